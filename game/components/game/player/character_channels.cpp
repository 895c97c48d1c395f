// The hero's lasting area spells: the blood aura's pulses. With a
// simulation the pulses are the simulation's and the aura only counts down
// here; in a detached world it deals and heals itself.
#include <cmath>

#include "components/game/creatures/creature_manager.h"
#include "components/game/map/world_manager.h"
#include "components/game/player/character.h"
#include "components/game/spells/spell_cast_road.h"
#include "core/spell_ids.h"
#include "imports/spell_balance.h"
#include "sim/combat/combat_math.h"
#include "sim/spells/spell_tuning.h"

namespace vorthune {

void Character::applyBloodAura(int64_t radiusTiles, double seconds) {
  bloodAuraRemainingSeconds = _clampedSeconds(seconds, 3600);
  _bloodAuraPulseClock = 0;
  bloodAuraRadiusTiles = std::max<int64_t>(0, radiusTiles);
  if (ports.notifyEquipmentUI) ports.notifyEquipmentUI();
}

void Character::clearBloodAura() {
  if (!(bloodAuraRemainingSeconds > 0)) return;
  bloodAuraRemainingSeconds = _bloodAuraPulseClock = 0;
  if (ports.notifyEquipmentUI) ports.notifyEquipmentUI();
}

void Character::_tickBloodAura(double dt) {
  if (!(bloodAuraRemainingSeconds > 0)) return;
  if (dead()) return clearBloodAura();
  bloodAuraRemainingSeconds -= dt;
  _bloodAuraPulseClock += dt;
  // A pulse falls on each whole second while time is left: a 20 s aura
  // pulses 19 times, never on its last instant.
  while (_bloodAuraPulseClock >= 1) {
    _bloodAuraPulseClock -= 1;
    if (!(bloodAuraRemainingSeconds > 0)) break;
    bloodAuraPulse();
  }
  if (!(bloodAuraRemainingSeconds > 0)) clearBloodAura();
}

bool Character::_inBloodAuraRadius(const Creature& c, engine::e2d::Vector2 centre, int64_t radiusTiles) {
  const double cx = c.position.x + c.size.x / 2, cy = c.position.y + c.size.y / 2;
  const double r = double(radiusTiles);
  return std::abs(cx - centre.x) / 16 <= r && std::abs(cy - centre.y) / 16 <= r;
}

void Character::bloodAuraPulse() {
  if (!(bloodAuraRemainingSeconds > 0) || !manager || !clientAppliesLocalCombatOutcome()) return;
  using namespace spell_ids;
  const auto power = SpellBalanceData::resolvedPowerFor(kBloodAura);
  auto powerOr = [&](SpellPowerProfile::Field f, double fallback) { return power && power->has(f) ? *(*power)[f] : fallback; };
  int64_t pulse = combat_math::applyVampireBloodDamage(
      BloodAura::baseAmount(level, totalDamage), double(proficiencyFor(DamageElement::blood)),
      double(proficiencyFor(DamageElement::physical)), powerOr(SpellPowerProfile::bloodProficiencyMultiplier, 1.0),
      powerOr(SpellPowerProfile::physicalProficiencyMultiplier, 1.0));
  pulse = SpellDamageTuning::apply(pulse, kBloodAura, hunterClassId);
  const engine::e2d::Vector2 centre{position.x + size.x / 2, position.y + size.y / 2};
  const MapLayer* obstacles = worldManager ? worldManager->getObstaclesLayer().get() : nullptr;
  // A copy: a hit may kill and remove a member.
  const std::vector<CreatureManager::CreaturePtr> members = manager->members();
  int64_t total = 0;
  for (const auto& c : members) {
    if (!c || c.get() == this || c->dead() || c->hitPoints < 1) continue;
    if (!_inBloodAuraRadius(*c, centre, bloodAuraRadiusTiles)) continue;
    if (!Spells::_creatureProjectileLineClear(*this, *c, obstacles)) continue;
    if (c->kind() == CreatureKind::remotePlayerSim && !manager->pvpAllowsHarm(*c)) continue;
    const int64_t before = c->hitPoints;
    DealDamageOptions o;
    o.element = DamageElement::blood;  // no spell id: a spell hit is the simulation's
    manager->dealDamage(*c, pulse, this, o);
    total += std::max<int64_t>(0, before - c->hitPoints);
  }
  const int64_t heal = BloodAura::healForDamage(total);
  if (heal > 0 && hitPoints < maxHitPoints) applyIncomingHeal(heal);
}

}  // namespace vorthune
