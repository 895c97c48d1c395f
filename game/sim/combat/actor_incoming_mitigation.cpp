/*
 * Takes one hit's damage through the victim's defences in a fixed order, each stage working on
 * what the one before left. Armour and resistances come first, then class and distance reductions,
 * the worn gear's scale and last the ward.
 */
#include "sim/combat/actor_incoming_mitigation.h"

#include <algorithm>

#include "sim/combat/combat_math.h"
#include "sim/progression/skill_loadout.h"
#include "sim/spells/skill_spell_mods.h"
#include "sim/world/headless_actor.h"
#include "sim/world/headless_rule_ports.h"

namespace vorthune {

int64_t mitigateIncomingOnHeadlessActor(int64_t damage, DamageElement element, const HeadlessActor& a, double ax,
                                        double ay, int64_t armorPenetration, const HeadlessRulePorts* rules) {
  // Damage below 1 ends here as 0, before any defence is read.
  if (damage < 1) return 0;
  const int64_t distance = combat_math::chebTiles(ax, ay, a.worldX, a.worldY);
  const auto defence = hunter_class::incomingDefense(a.hp, a.hunterClassId, a.maxHp, a.skillPoints, double(distance),
                                                     a.physicalResistancePercent);
  // The tree's keystones add to the sheet's resistances while they hold.
  const double elemental = SkillSpellMods::elementalResistanceBonusPercent(a);
  const auto resistanceOf = [&a, elemental](DamageElement e) {
    const double p = a.resistances.percentFor(e);
    // The 0 to 75 limit applies only while a bonus holds: 60 + 20 becomes 75, but a sheet value
    // passes unchanged without one. Physical is left out because its bonus is added to the
    // physical defence below.
    return elemental > 0 && e != DamageElement::physical ? std::clamp(p + elemental, 0.0, 75.0) : p;
  };
  int64_t d = combat_math::applyIncomingDamage(
      damage, element, resistanceOf,
      {a.armor, armorPenetration, a.elementalResistanceArmor,
       defence.physicalDefensePercent + SkillSpellMods::physicalResistanceBonusPercent(a)});
  d = combat_math::applyDefenderDamageReduction(
      d, {defence.classDamageReductionPercent, false, defence.distanceNegationPercent});
  if (rules && rules->vitals) d = rules->vitals->scaleDamageReceived(a, d);
  return SkillSpellMods::breathOfForestWarded(d, a);
}

}  // namespace vorthune
