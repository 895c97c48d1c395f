// Light healing, friend healing, breath of the forest and the arming of
// revive. With a simulation attached it heals and the client only presents.
#include <algorithm>

#include "components/game/creatures/creature.h"
#include "components/game/creatures/creature_manager.h"
#include "components/game/spells/spell_cast_road.h"
#include "components/game/spells/spell_caster.h"
#include "components/game/spells/spell_casts.h"
#include "components/game/spells/spell_cooldowns.h"
#include "components/game/spells/spells.h"
#include "core/spell_ids.h"
#include "imports/spell_balance.h"
#include "net/client/net_spell_fx.h"
#include "sim/combat/heal_math.h"

namespace vorthune::Spells {
namespace {

std::optional<double> healPowerField(int64_t spellId, SpellPowerProfile::Field f) {
  const auto p = SpellBalanceData::resolvedPowerFor(spellId);
  if (!p) return std::nullopt;
  return (*p)[f];
}

double earthOf(const SpellCaster& character) {
  return double(character.body().proficiencyFor(DamageElement::earth));
}

bool isPlayerOrSelf(const SpellCaster& character, const Creature& c) {
  return &c == &character.body() || c.kind() == CreatureKind::remotePlayerSim;
}

void relayHeal(SpellCaster& character, Creature& target, bool decidedBySimulation) {
  character.spellFx().healingEffect(target);
  const auto at = creatureCenter(target);
  NetSpellFx fx = _spellFxRecord(character, "exura", at, at);
  if (target.kind() == CreatureKind::remotePlayerSim) {
    if (decidedBySimulation)
      fx.targetId = target.remoteActorId();
    else
      fx.peerId = target.remoteActorId();
  }
  _broadcastSpellFx(character, fx);
}

}  // namespace

int64_t lightHealingAmount(int64_t level) {
  const double base = healPowerField(spell_ids::kLightHealing, SpellPowerProfile::healBase).value_or(30);
  const double perLevel = healPowerField(spell_ids::kLightHealing, SpellPowerProfile::healPerLevel).value_or(2);
  return int64_t(base) + level * int64_t(perLevel);
}

int64_t friendHealingAmount(int64_t level, double earthProficiency) {
  return heal_math::friendHealingPower(earthProficiency,
                                       healPowerField(spell_ids::kFriendHealing, SpellPowerProfile::healMultiplier),
                                       lightHealingAmount(level));
}

int64_t breathOfForestHealAmount(int64_t level, double earthProficiency) {
  const auto& g = SpellBalanceData::global();
  const auto base = healPowerField(spell_ids::kBreathOfForest, SpellPowerProfile::healBase);
  const auto perLevel = healPowerField(spell_ids::kBreathOfForest, SpellPowerProfile::healPerLevel);
  return heal_math::breathOfForestTickHeal(earthProficiency, g.healBase, g.healPerLevel,
                                           base ? std::optional<int64_t>(int64_t(*base)) : std::nullopt,
                                           perLevel ? std::optional<int64_t>(int64_t(*perLevel)) : std::nullopt, level);
}

bool isAllyHealTarget(const Creature& c, bool needsMissingHealth) {
  if (c.dead() || c.hitPoints <= 0) return false;
  if (needsMissingHealth && c.hitPoints >= c.maxHitPoints) return false;
  const CreatureKind k = c.kind();
  return k == CreatureKind::character || k == CreatureKind::remotePlayerSim || k == CreatureKind::monster ||
         k == CreatureKind::netMonsterProxy;
}

bool _isFriendHealTarget(const SpellCaster& character, const Creature& c) {
  return (&c == &character.body() || isAllyHealTarget(c, true)) && !c.dead() && c.hitPoints > 0 &&
         c.hitPoints < c.maxHitPoints;
}

bool _isBreathTarget(const SpellCaster& character, const Creature& c) {
  return (&c == &character.body() || isAllyHealTarget(c, false)) && !c.dead() && c.hitPoints > 0;
}

bool _isReviveTarget(const SpellCaster& character, const Creature& c) {
  return (&c == &character.body() || c.kind() == CreatureKind::remotePlayerSim) && c.dead();
}

bool _castLightHealing(SpellCaster& character, const SpellDef& spell) {
  Creature& self = character.body();
  if (self.hitPoints >= self.maxHitPoints) return false;
  _payAndLock(character, spell);
  self.clearCrowdControl();
  character.applyIncomingHeal(lightHealingAmount(character.level()));
  character.spellFx().healingEffect(self);
  // Relayed at the caster's corner, as the other clients place it.
  _broadcastSpellFx(character, _spellFxRecord(character, "exura", self.position, self.position));
  character.combat().notifyEquipmentUI();
  return true;
}

bool _applyFriendHeal(SpellCaster& character, const SpellDef& spell, Creature& target) {
  if (!_isFriendHealTarget(character, target)) return false;
  if (!targetInSpellRange(character.body(), target, spell.range)) return false;
  const int64_t next = std::clamp<int64_t>(target.hitPoints + friendHealingAmount(character.level(), earthOf(character)),
                                           0, target.maxHitPoints);
  const bool local = !hasIntentSubmitter(character);
  if (local && next <= target.hitPoints) return false;
  CastTarget t;
  t.victim = &target;
  _payAndLock(character, spell, t);
  if (local) {
    target.clearCrowdControl();
    target.hitPoints = next;
    relayHeal(character, target, false);
    if (&target == &character.body()) character.combat().notifyEquipmentUI();
  } else {
    relayHeal(character, target, true);
  }
  return true;
}

bool _castFriendHealing(SpellCaster& character, const SpellDef& spell) {
  if (isOnCooldown(spell.id) || !canAfford(character, spell)) return false;
  Creature* t = activeTarget(character);
  if (t && isPlayerOrSelf(character, *t) && _isFriendHealTarget(character, *t))
    return _applyFriendHeal(character, spell, *t);
  _enterLaunchMode(character, spell.id);
  return true;
}

bool _applyBreathOfForest(SpellCaster& character, const SpellDef& spell, Creature& target) {
  if (!_isBreathTarget(character, target)) return false;
  if (!targetInSpellRange(character.body(), target, spell.range)) return false;
  CastTarget t;
  t.victim = &target;
  _payAndLock(character, spell, t);
  target.clearCrowdControl();
  const int64_t heal = breathOfForestHealAmount(character.level(), earthOf(character));
  // The first pulse lands at once, in every mode.
  if (target.hitPoints < target.maxHitPoints)
    target.hitPoints = std::clamp<int64_t>(target.hitPoints + heal, 0, target.maxHitPoints);
  relayHeal(character, target, hasIntentSubmitter(character));
  if (&target == &character.body()) character.combat().notifyEquipmentUI();
  return true;
}

bool _castBreathOfForest(SpellCaster& character, const SpellDef& spell) {
  const bool ready = !isOnCooldown(spell.id) && canAfford(character, spell);
  Creature* t = activeTarget(character);
  if (t && _isBreathTarget(character, *t)) {
    if (!ready) return false;
    return _applyBreathOfForest(character, spell, *t);
  }
  if (_isBreathTarget(character, character.body())) {
    return ready && _applyBreathOfForest(character, spell, character.body());
  }
  if (!ready) return false;
  _enterLaunchMode(character, spell.id);
  return true;
}

bool _castRevive(SpellCaster& character, const SpellDef& spell) {
  if (character.body().dead() || isOnCooldown(spell.id) || !canAfford(character, spell)) return false;
  _enterLaunchMode(character, spell.id);
  return true;
}

bool _launchReviveOnTarget(SpellCaster& character, const SpellDef& spell) {
  // The revive channel belongs to the player character; until it is wired a
  // launch on a fallen player does not start one.
  (void)character;
  (void)spell;
  return false;
}

}  // namespace vorthune::Spells
