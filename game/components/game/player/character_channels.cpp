// The hero's channels and lasting area spells: life drain, consume soul
// and the blood aura. With a simulation their hits are the simulation's and
// they only run, stop and show here; in a detached world they deal and heal.
#include <cmath>

#include "components/game/creatures/creature_manager.h"
#include "components/game/animation/channel_effects.h"
#include "components/game/map/world_manager.h"
#include "components/game/player/character.h"
#include "components/game/spells/remote_follow_fx.h"
#include "components/game/spells/spell_cast_road.h"
#include "components/game/spells/spell_casts.h"
#include "components/game/spells/spells.h"
#include "core/spell_ids.h"
#include "net/client/net_spell_fx.h"
#include "imports/spell_balance.h"
#include "sim/combat/combat_math.h"
#include "sim/spells/spell_tuning.h"

namespace vorthune {

// A new cast replaces a running aura instead of adding to it. The pulse clock starts at 0, so the
// first pulse comes a full second after the cast. A negative radius becomes 0.
void Character::applyBloodAura(int64_t radiusTiles, double seconds) {
  bloodAuraRemainingSeconds = _clampedSeconds(seconds, 3600);
  _bloodAuraPulseClock = 0;
  bloodAuraRadiusTiles = std::max<int64_t>(0, radiusTiles);
  _world().notifyEquipmentUI();
}

void Character::clearBloodAura() {
  // Nothing to clear means no redraw of the equipment panel either. The negated test also treats a
  // NaN time as no aura.
  if (!(bloodAuraRemainingSeconds > 0)) return;
  bloodAuraRemainingSeconds = _bloodAuraPulseClock = 0;
  _world().notifyEquipmentUI();
}

void Character::_tickBloodAura(double dt) {
  if (!(bloodAuraRemainingSeconds > 0)) return;
  if (dead()) return clearBloodAura();
  bloodAuraRemainingSeconds -= dt;
  _bloodAuraPulseClock += dt;
  // A pulse falls on each whole second while time is left: a 20 s aura
  // pulses 19 times, never on its last instant.
  while (_bloodAuraPulseClock >= 1) {
    // Subtracting a second rather than zeroing the clock keeps the remainder. A long frame of 2.5
    // s with 10 s left pulses twice and carries 0.5 s over.
    _bloodAuraPulseClock -= 1;
    if (!(bloodAuraRemainingSeconds > 0)) break;
    bloodAuraPulse();
  }
  // The time may have run out between two pulses or inside the loop; both end here with one
  // cleanup.
  if (!(bloodAuraRemainingSeconds > 0)) clearBloodAura();
}

// The area is a square, not a circle: each axis is tested alone, from centre to centre, at 16
// pixels to the tile. With radius 3 a creature 48 pixels off on both axes is inside, and one 49
// pixels off on a single axis is outside.
bool Character::_inBloodAuraRadius(const Creature& c, engine::e2d::Vector2 centre, int64_t radiusTiles) {
  const double cx = c.position.x + c.size.x / 2, cy = c.position.y + c.size.y / 2;
  const double r = double(radiusTiles);
  return std::abs(cx - centre.x) / 16 <= r && std::abs(cy - centre.y) / 16 <= r;
}

void Character::bloodAuraPulse() {
  // With a simulation the clocks above still run, but the hit and the heal are left to it.
  if (!(bloodAuraRemainingSeconds > 0) || !manager || !clientAppliesLocalCombatOutcome()) return;
  using namespace spell_ids;
  const auto power = SpellBalanceData::resolvedPowerFor(kBloodAura);
  // Reads one multiplier of the spell's balance entry and takes the fallback when the entry or the
  // field is absent.
  auto powerOr = [&](SpellPowerProfile::Field f, double fallback) { return power && power->has(f) ? *(*power)[f] : fallback; };
  int64_t pulse = combat_math::applyVampireBloodDamage(
      BloodAura::baseAmount(level, totalDamage), double(proficiencyFor(DamageElement::blood)),
      double(proficiencyFor(DamageElement::physical)), powerOr(SpellPowerProfile::bloodProficiencyMultiplier, 1.0),
      powerOr(SpellPowerProfile::physicalProficiencyMultiplier, 1.0));
  // Tuned once before the loop, so every creature in the area is hit for the same base amount.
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
    // The heal is based on what the target's hit points fell by, not on the size of the pulse. A
    // fall from 80 to 50 adds 30 however large the hit was, and a rise counts as 0.
    const int64_t before = c->hitPoints;
    DealDamageOptions o;
    o.element = DamageElement::blood;  // no spell id: a spell hit is the simulation's
    manager->dealDamage(*c, pulse, this, o);
    total += std::max<int64_t>(0, before - c->hitPoints);
  }
  // One heal from the sum of all targets, given after the last hit.
  const int64_t heal = BloodAura::healForDamage(total);
  if (heal > 0 && hitPoints < maxHitPoints) applyIncomingHeal(heal);
}

namespace {
// Gives null when no shared pointer owns the creature any more, so callers must test the result.
std::shared_ptr<Creature> sharedCreature(Creature& c) {
  return std::static_pointer_cast<Creature>(c.weak_from_this().lock());
}
engine::e2d::Vector2 centreOf(const Creature& c) { return c.position + c.size / 2; }
}  // namespace

void Character::_relayChannel(std::string_view kind, const Creature* victim, bool end, double seconds) {
  RemoteFollowFx::Send s;
  s.end = end;
  s.seconds = end ? 0 : seconds;
  // Without a victim the record goes out with no end point set.
  if (victim) s.to = centreOf(*victim);
  _sendFollowFx(kind, s);
}

// The stream from the victim to the hero, alive while this channel holds
// the same victim (weakly: either may leave the world first), and its relay.
void Character::_showChannel(const std::shared_ptr<Creature>& victim, bool consumeSoul) {
  auto self = std::static_pointer_cast<Character>(weak_from_this().lock());
  if (manager && self) {
    std::weak_ptr<Character> me = self;
    std::weak_ptr<Creature> watched = victim;
    // The test compares with the hero's current target, so switching to another victim ends the
    // old stream even while both creatures are still in the world.
    auto runs = [me, watched, consumeSoul] {
      auto hero = me.lock();
      auto v = watched.lock();
      return hero && v && (consumeSoul ? hero->consumeSoulTarget() : hero->lifeDrainTarget()) == v.get();
    };
    manager->addFx(std::make_shared<LifeDrainEffect>(self, victim, consumeSoul, std::nullopt, runs), fxFloorId());
  }
  // Sent even when no local effect could be added.
  _relayChannel(consumeSoul ? "consume_soul" : "life_drain", victim.get(), false);
}

// ---- life drain --------------------------------------------------------------------------

void Character::startLifeDrain(Creature& victim) {
  // The old channel is ended first, while its victim is still known, so that its end is relayed.
  // Both clocks then start from 0.
  stopLifeDrain();
  auto v = sharedCreature(victim);
  if (!v) return;
  _lifeDrainVictim = v;
  lifeDrainElapsed = _lifeDrainTickClock = 0;
  _showChannel(v, false);
}

void Character::stopLifeDrain() {
  // The relay needs the victim, so it comes before the reset. With no live target nothing is sent,
  // and the fields are still cleared.
  if (Creature* v = lifeDrainTarget()) _relayChannel("life_drain", v, true);
  _lifeDrainVictim.reset();
  lifeDrainElapsed = _lifeDrainTickClock = 0;
}

void Character::_tickLifeDrain(double dt) {
  Creature* v = lifeDrainTarget();
  if (!v) {
    // The victim has gone but a clock or the weak hold is left over. One stop clears them, and
    // later ticks fall through without doing anything.
    if (!_lifeDrainVictim.expired() || lifeDrainElapsed > 0) stopLifeDrain();
    return;
  }
  const MapLayer* obstacles = worldManager ? worldManager->getObstaclesLayer().get() : nullptr;
  // Every condition is tested on each tick before time is counted, so a victim that dies or steps
  // behind an obstacle ends the channel without another pulse or mana payment.
  if (dead() || isStunned() || isFrozen() || spellChannelRunning() || v->dead() || v->hitPoints < 1 ||
      (manager && !manager->pvpAllowsHarm(*v)) || !Spells::targetInSpellRange(*this, *v, Spells::lifeDrain().range) ||
      !Spells::_creatureProjectileLineClear(*this, *v, obstacles))
    return stopLifeDrain();
  lifeDrainElapsed += dt;
  // Tested ahead of the pulse loop, so the pulse that would fall on the channel's last instant is
  // not given.
  if (lifeDrainElapsed >= kChannelSeconds) return stopLifeDrain();
  _lifeDrainTickClock += dt;
  while (_lifeDrainTickClock >= 1) {
    _lifeDrainTickClock -= 1;
    if (clientAppliesLocalCombatOutcome()) {
      // Each pulse is paid for in advance. With 12 mana the hero gets two pulses (12, 7, 2), and
      // the third second ends the channel.
      if (mana < 5) return stopLifeDrain();
      mana -= 5;
    }
    lifeDrainPulse();
    // The pulse may have ended the channel. Leaving here keeps a long frame from charging mana for
    // a victim that is no longer held.
    if (!lifeDrainTarget()) return;
  }
}

void Character::lifeDrainPulse() {
  Creature* v = lifeDrainTarget();
  // Checked again although the tick has done so, because an earlier pulse in the same frame may
  // have killed the victim.
  if (!v || v->dead() || v->hitPoints < 1 || (manager && !manager->pvpAllowsHarm(*v))) return stopLifeDrain();
  if (clientAppliesLocalCombatOutcome() && manager) {
    const auto power = SpellBalanceData::resolvedPowerFor(spell_ids::kLifeDrain);
    auto powerOr = [&](SpellPowerProfile::Field f, double fallback) { return power && power->has(f) ? *(*power)[f] : fallback; };
    const int64_t amount = LifeDrainMath::hpPerTick(double(proficiencyFor(DamageElement::blood)), level, totalDamage,
                                                    powerOr(SpellPowerProfile::bloodProficiencyMultiplier, 1.0),
                                                    powerOr(SpellPowerProfile::weaponDamageMultiplier, 0.0));
    DealDamageOptions o;
    o.element = DamageElement::blood;
    o.breaksStalk = true;
    manager->dealDamage(*v, amount, this, o);
    // The heal is the computed hit itself, not what the victim lost, which is how it differs from
    // the blood aura.
    if (hitPoints < maxHitPoints) applyIncomingHeal(amount);
  }
  _world().notifyEquipmentUI();
}

// ---- consume soul ------------------------------------------------------------------------

void Character::startConsumeSoul(Creature& victim) {
  stopConsumeSoul();
  auto v = sharedCreature(victim);
  if (!v) return;
  _consumeSoulVictim = v;
  consumeSoulElapsed = 0;
  _showChannel(v, true);
}

void Character::stopConsumeSoul() {
  if (Creature* v = consumeSoulTarget()) _relayChannel("consume_soul", v, true);
  _consumeSoulVictim.reset();
  consumeSoulElapsed = 0;
}

void Character::_tickConsumeSoul(double dt) {
  Creature* v = consumeSoulTarget();
  if (!v) {
    // The same one-time cleanup as for life drain when the victim has left.
    if (!_consumeSoulVictim.expired() || consumeSoulElapsed > 0) stopConsumeSoul();
    return;
  }
  // Stricter than life drain in one respect: a step, or one waiting in the move queue, ends this
  // channel. The tick only counts time; it deals no hit and tests no end time.
  if (dead() || isStunned() || isFrozen() || moving() || moveQueue.isNotEmpty() || spellChannelRunning() ||
      v->dead() || v->hitPoints < 1 ||
      !Spells::targetInSpellRange(*this, *v, Spells::consumeSoul().range))
    return stopConsumeSoul();
  consumeSoulElapsed += dt;
}

// ---- the spell channel (revive) ----------------------------------------------------------

void Character::startSpellChannel(Creature* target, std::optional<std::string> targetActorId, double seconds) {
  // A hero holding a spell channel cannot keep draining: the drain's own tick would stop it as
  // well, only a frame later.
  stopLifeDrain();
  channelSpellId = spell_ids::kRevive;
  // A negative time becomes 0, and such a channel completes on its first tick if the conditions
  // there hold.
  channelRemainingSeconds = std::max(0.0, seconds);
  _channelTarget = target ? sharedCreature(*target) : std::shared_ptr<Creature>();
  channelTargetActorId = std::move(targetActorId);
  // With only an actor id and no creature at hand there is nothing to draw a stream to, so neither
  // the effect nor the relay starts. The channel itself still runs.
  if (target) {
    auto self = std::static_pointer_cast<Character>(weak_from_this().lock());
    if (manager && self) {
      // The stream lasts while this channel holds the same target.
      std::weak_ptr<Character> me = self;
      std::weak_ptr<Creature> watched = _channelTarget;
      auto runs = [me, watched] {
        auto hero = me.lock();
        auto t = watched.lock();
        return hero && t && hero->spellChannelRunning() && hero->channelTarget() == t.get();
      };
      manager->addFx(std::make_shared<ReviveChannelEffect>(self, _channelTarget.lock(), std::nullopt, runs),
                     fxFloorId());
    }
    _relayChannel("revive_channel", target, false, channelRemainingSeconds);
  }
  _world().notifyEquipmentUI();
}

void Character::cancelSpellChannel() {
  // Makes a second cancel harmless: the end is relayed and the panel redrawn once per channel.
  if (!channelSpellId) return;
  // Relayed before the target is dropped, since the record takes its end point from it.
  _relayChannel("revive_channel", channelTarget(), true);
  channelSpellId.reset();
  channelRemainingSeconds = 0;
  _channelTarget.reset();
  channelTargetActorId.reset();
  _world().notifyEquipmentUI();
}

void Character::_tickSpellChannel(double dt) {
  if (!spellChannelRunning()) return;
  if (dead() || isStunned() || isFrozen() || moving() || moveQueue.isNotEmpty()) return cancelSpellChannel();
  if (*channelSpellId == spell_ids::kRevive) {
    // In a remote session an actor id is enough and the creature is not examined here. Otherwise
    // the target is checked on every tick, so one that walks out of range or can no longer be
    // revived cancels the channel.
    const bool remote = _world().remoteSessionConnected();
    if (remote) {
      if (!channelTargetActorId || channelTargetActorId->empty()) return cancelSpellChannel();
    } else {
      Creature* t = channelTarget();
      if (!t || !Spells::isReviveTarget(*t) || !Spells::targetInSpellRange(*this, *t, Spells::revive().range))
        return cancelSpellChannel();
    }
  }
  channelRemainingSeconds -= dt;
  if (channelRemainingSeconds <= 0) _completeSpellChannel();
}

void Character::_completeSpellChannel() {
  // The id, target and actor id are copied out because the cancel clears all three. Completion
  // goes through the cancel so that the end is relayed and the state is clear before the spell
  // port finishes the revive.
  const std::optional<int64_t> id = channelSpellId;
  Creature* target = channelTarget();
  // Held across the cancel, which drops the weak hold and the id.
  const std::shared_ptr<Creature> held = _channelTarget.lock();
  const std::optional<std::string> actorId = channelTargetActorId;
  cancelSpellChannel();
  if (id == spell_ids::kRevive && ports.spells) ports.spells->finishReviveChannel(*this, target, actorId);
}

}  // namespace vorthune
