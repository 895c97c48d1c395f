#include "sim/combat/actor_incoming_mitigation.h"

#include <algorithm>

#include "sim/combat/combat_math.h"
#include "sim/progression/skill_loadout.h"
#include "sim/world/headless_actor.h"
#include "sim/world/headless_rule_ports.h"

namespace vorthune {

int64_t mitigateIncomingOnHeadlessActor(int64_t damage, DamageElement element, const HeadlessActor& a, double ax,
                                        double ay, int64_t armorPenetration, const HeadlessRulePorts* rules) {
  if (damage < 1) return 0;
  const int64_t distance = combat_math::chebTiles(ax, ay, a.worldX, a.worldY);
  const auto defence = hunter_class::incomingDefense(a.hp, a.hunterClassId, a.maxHp, a.skillPoints, double(distance),
                                                     a.physicalResistancePercent);
  int64_t d = combat_math::applyIncomingDamage(
      damage, element, [&a](DamageElement e) { return a.resistances.percentFor(e); },
      {a.armor, armorPenetration, a.elementalResistanceArmor, defence.physicalDefensePercent});
  d = combat_math::applyDefenderDamageReduction(
      d, {defence.classDamageReductionPercent, false, defence.distanceNegationPercent});
  return rules && rules->scaleDamageReceived ? rules->scaleDamageReceived(a, d) : d;
}

}  // namespace vorthune
