// Light healing, friend healing, breath of the forest and revive. With a
// simulation attached it heals and raises, and the client only presents.
#include <algorithm>
#include <cmath>

#include "components/game/creatures/creature.h"
#include "components/game/creatures/creature_manager.h"
#include "components/game/creatures/net_player_proxy.h"
#include "components/game/creatures/net_presence_layer.h"
#include "components/game/creatures/remote_player_sim.h"
#include "components/game/animation/status_marks.h"
#include "components/game/map/world_manager.h"
#include "components/game/spells/friend_heal_pin.h"
#include "components/game/spells/remote_follow_fx.h"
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

// Merges two kinds of absence, no profile for the spell and a profile without this field, into one
// empty result, so each caller can supply its own fallback.
std::optional<double> healPowerField(int64_t spellId, SpellPowerProfile::Field f) {
  const auto p = SpellBalanceData::resolvedPowerFor(spellId);
  if (!p) return std::nullopt;
  return (*p)[f];
}

double earthOf(const SpellCaster& character) {
  return double(character.body().proficiencyFor(DamageElement::earth));
}

// The own body is recognised by address, the other players by kind. Monsters can be healed but
// fail this test, which keeps them out of the direct friend heal and the breath relay.
bool isPlayerOrSelf(const SpellCaster& character, const Creature& c) {
  return &c == &character.body() || c.kind() == CreatureKind::remotePlayerSim;
}

// Shows the heal here and relays it at the target's centre. It changes no hit points; the caller
// has either written them already or left them to the simulation.
void relayHeal(SpellCaster& character, Creature& target, bool decidedBySimulation) {
  character.spellFx().healingEffect(target);
  const auto at = creatureCenter(target);
  NetSpellFx fx = _spellFxRecord(character, "exura", at, at);
  if (target.kind() == CreatureKind::remotePlayerSim) {
    // The same actor id goes into one of two fields: targetId when the simulation decides the
    // heal, peerId when this client has applied it itself. For a target that is not a remote
    // player both stay unset.
    if (decidedBySimulation)
      fx.targetId = target.remoteActorId();
    else
      fx.peerId = target.remoteActorId();
  }
  _broadcastSpellFx(character, fx);
}

}  // namespace

// With the fallbacks 30 and 2, level 10 heals 30 + 10 * 2 = 50. Both values are cut to whole
// numbers before use, so 2.9 per level counts as 2.
int64_t lightHealingAmount(int64_t level) {
  const double base = healPowerField(spell_ids::kLightHealing, SpellPowerProfile::healBase).value_or(30);
  const double perLevel = healPowerField(spell_ids::kLightHealing, SpellPowerProfile::healPerLevel).value_or(2);
  return int64_t(base) + level * int64_t(perLevel);
}

// Builds on the light healing amount for the same level, so a balance change to light healing also
// feeds into this spell.
int64_t friendHealingAmount(int64_t level, double earthProficiency) {
  return heal_math::friendHealingPower(earthProficiency,
                                       healPowerField(spell_ids::kFriendHealing, SpellPowerProfile::healMultiplier),
                                       lightHealingAmount(level));
}

// Unset fields are passed on as empty, not as 0, so the formula can tell "not configured" from
// "configured as zero". Set values are cut to whole numbers.
int64_t breathOfForestHealAmount(int64_t level, double earthProficiency) {
  const auto& g = SpellBalanceData::global();
  const auto base = healPowerField(spell_ids::kBreathOfForest, SpellPowerProfile::healBase);
  const auto perLevel = healPowerField(spell_ids::kBreathOfForest, SpellPowerProfile::healPerLevel);
  return heal_math::breathOfForestTickHeal(earthProficiency, g.healBase, g.healPerLevel,
                                           base ? std::optional<int64_t>(int64_t(*base)) : std::nullopt,
                                           perLevel ? std::optional<int64_t>(int64_t(*perLevel)) : std::nullopt, level);
}

// Monsters are accepted as well as players. The flag separates the two spells: a friend heal needs
// lost health, the breath may also go to someone at full health.
bool isAllyHealTarget(const Creature& c, bool needsMissingHealth) {
  if (c.dead() || c.hitPoints <= 0) return false;
  if (needsMissingHealth && c.hitPoints >= c.maxHitPoints) return false;
  const CreatureKind k = c.kind();
  return k == CreatureKind::character || k == CreatureKind::remotePlayerSim || k == CreatureKind::monster ||
         k == CreatureKind::netMonsterProxy;
}

// The own body skips the test of kinds but must still be alive and hurt, like everyone else.
bool _isFriendHealTarget(const SpellCaster& character, const Creature& c) {
  return (&c == &character.body() || isAllyHealTarget(c, true)) && !c.dead() && c.hitPoints > 0 &&
         c.hitPoints < c.maxHitPoints;
}

bool _isBreathTarget(const SpellCaster& character, const Creature& c) {
  return (&c == &character.body() || isAllyHealTarget(c, false)) && !c.dead() && c.hitPoints > 0;
}

// Being dead is not enough: monsters are not among the kinds that can be raised.
bool isReviveTarget(const Creature& c) {
  // Death clears only through a revive or a respawn: while dead it lies fallen.
  return (c.kind() == CreatureKind::character || c.kind() == CreatureKind::remotePlayerSim) && c.dead();
}

// Full health is refused before paying, so the spell cannot be used just to shake off crowd
// control. The heal is applied here directly, whether or not a simulation is attached.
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
  // The result stops at the maximum: 90 of 100 hit points with a heal of 30 gives 100, not 120.
  const int64_t next = std::clamp<int64_t>(target.hitPoints + friendHealingAmount(character.level(), earthOf(character)),
                                           0, target.maxHitPoints);
  // Only a client that heals by itself refuses a heal without gain. With a simulation the cast is
  // sent regardless of this forecast, and the computed value is not written.
  const bool local = !hasIntentSubmitter(character);
  if (local && next <= target.hitPoints) return false;
  CastTarget t;
  t.victim = &target;
  _payAndLock(character, spell, t);
  // Hit points and crowd control are touched only on this branch. On the other one the client
  // pays, shows and relays, and the new health has to come from the simulation.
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

// Null covers both "nothing pinned" and "pinned but not present". _castFriendHealing therefore
// asks for the pin itself first, to tell the two apart.
Creature* pinnedFriendHealTarget(SpellCaster& character) {
  const auto& pin = friendHealPin().pinnedActorId();
  if (!pin) return nullptr;
  Creature& self = character.body();
  CreatureManager* m = self.manager;
  const std::string local = m ? m->localActorId() : std::string("local");
  if (*pin == local) return &self;
  if (!m) return nullptr;
  for (const auto& c : m->members())
    if (c && c->kind() == CreatureKind::remotePlayerSim && c->remoteActorId() == *pin) return c.get();
  return nullptr;
}

bool _castFriendHealing(SpellCaster& character, const SpellDef& spell) {
  if (isOnCooldown(spell.id) || !canAfford(character, spell)) return false;
  // A pin is binding. If the pinned player is absent, dead, unhurt or out of range, the cast
  // fails; it does not switch to the current target or to aiming.
  if (friendHealPin().pinnedActorId()) {
    Creature* pinned = pinnedFriendHealTarget(character);
    return pinned && _applyFriendHeal(character, spell, *pinned);
  }
  Creature* t = activeTarget(character);
  // A targeted monster is not healed directly, even if hurt. The spell goes on to aiming, where a
  // click on the monster can still choose it.
  if (t && isPlayerOrSelf(character, *t) && _isFriendHealTarget(character, *t))
    return _applyFriendHeal(character, spell, *t);
  _enterLaunchMode(character, spell.id);
  return true;
}

double breathOfForestDurationSeconds() {
  const SpellBalanceEntry* e = SpellBalanceData::entryFor(spell_ids::kBreathOfForest);
  return e ? e->buffDurationSeconds : 10;
}

double breathOfForestPulseSeconds() {
  const SpellBalanceEntry* e = SpellBalanceData::entryFor(spell_ids::kBreathOfForest);
  // A non-positive interval would never drain the pulse clock.
  return e && e->tickIntervalSeconds > 0 ? e->tickIntervalSeconds : 1;
}

// Order matters: the tests come before paying, the old breath is stopped before the new values are
// written, and those are written before the first pulse, which reads them.
bool _applyBreathOfForest(SpellCaster& character, const SpellDef& spell, Creature& target) {
  if (!_isBreathTarget(character, target)) return false;
  if (!targetInSpellRange(character.body(), target, spell.range)) return false;
  CastTarget t;
  t.victim = &target;
  _payAndLock(character, spell, t);
  target.clearCrowdControl();
  // A new cast restarts the breath: it never stacks.
  target.stopBreathOfForest();
  const double seconds = breathOfForestDurationSeconds();
  // The amount per pulse is fixed at the cast, so later changes to the caster's level or
  // proficiency do not affect a running breath. The accumulator starts at 0, which puts the next
  // pulse one full interval after the first.
  Creature::BreathOfForest& b = target.breathOfForest;
  b.secondsLeft = seconds;
  b.accumulator = 0;
  b.healPerPulse = breathOfForestHealAmount(character.level(), earthOf(character));
  if (target.kind() == CreatureKind::remotePlayerSim) b.relayActorId = target.remoteActorId();
  // The first pulse lands at once, in every mode.
  if (CreatureManager* m = character.body().manager)
    _pulseBreathOfForest(character, *m, target);
  else if (target.hitPoints < target.maxHitPoints)
    target.hitPoints = std::clamp<int64_t>(target.hitPoints + b.healPerPulse, 0, target.maxHitPoints);
  // The aura holds while seconds are left; with the simulation healing
  // nothing counts them down here, so it shows for the breath's duration.
  if (CreatureManager* m = character.body().manager) {
    auto shared = std::dynamic_pointer_cast<engine::e2d::PositionComponent>(target.weak_from_this().lock());
    std::weak_ptr<engine::e2d::Component> watched = shared;
    // Decides how the aura knows its end. Without a simulation it follows secondsLeft, which
    // tickBreathOfForest counts down; with one it compares the clock with a fixed end, such as 10
    // seconds = 10,000,000 microseconds from now.
    const bool ticked = !hasIntentSubmitter(character);
    const int64_t until = RemoteFollowFx::nowMicros() + int64_t(std::llround(seconds * 1e6));
    Creature* raw = &target;
    const std::optional<int64_t> floor = target.fxFloorId();
    OrbitAuraEffect::ensure([m, floor](const std::shared_ptr<FxComponent>& fx) { m->addFx(fx, floor); },
                            [watched, raw, ticked, until] {
                              // The weak pointer must be asked first: the raw pointer may be read
                              // only while the creature still exists.
                              if (watched.expired() || raw->dead()) return false;
                              if (ticked) return raw->breathOfForest.secondsLeft > 0;
                              return RemoteFollowFx::nowMicros() < until;
                            },
                            shared, OrbitAuraStyle::breathHelix, nullptr);
  }
  // Only the caster and other players get the aura relayed. A monster's aura shows on this client
  // alone, although its single pulses are relayed.
  if (isPlayerOrSelf(character, target)) {
    RemoteFollowFx::Send send;
    send.seconds = seconds;
    send.targetId = target.kind() == CreatureKind::remotePlayerSim ? target.remoteActorId() : std::nullopt;
    RemoteFollowFx::broadcast("breath", creatureCenter(target), _localFloor(character), send,
                              [&character](const NetSpellFx& fx) { character.broadcastSpellFx(fx); });
  }
  return true;
}

// At full health only the heal is skipped; the effect and the relay still happen. Both kinds of
// caller make sure the creature is alive, because this function does not test for it.
void _pulseBreathOfForest(SpellCaster& character, CreatureManager& creatures, Creature& c) {
  if (c.hitPoints < c.maxHitPoints)
    c.hitPoints = std::clamp<int64_t>(c.hitPoints + c.breathOfForest.healPerPulse, 0, c.maxHitPoints);
  character.spellFx().healingEffect(c);
  const auto at = creatureCenter(c);
  NetSpellFx fx = spellFxRecordOnFloor("exura", creatures.viewedFloor().value_or(0), at, at);
  fx.peerId = c.breathOfForest.relayActorId;
  fx.targetId = c.breathOfForest.relayActorId;
  _broadcastSpellFx(character, fx);
  if (&c == &character.body()) character.combat().notifyEquipmentUI();
}

namespace {
// Counts one creature's breath down by a frame. With 10 seconds, an interval of 1 and steps of
// exactly 1, the pulse at the cast is followed by nine here; the tenth step brings secondsLeft to
// 0 and ends the breath without a pulse.
void tickBreathOn(SpellCaster& character, CreatureManager& creatures, Creature& c, double dt, double interval) {
  Creature::BreathOfForest& b = c.breathOfForest;
  if (!(b.secondsLeft > 0)) return;
  if (!c.dead() && c.hitPoints > 0) {
    b.secondsLeft -= dt;
    b.accumulator += dt;
    // A long frame catches up: with interval 1 and dt 2.5, two pulses land and 0.5 stays in the
    // accumulator for the next frame.
    while (b.accumulator >= interval) {
      b.accumulator -= interval;
      // The whole frame was already deducted, so a frame in which the breath runs out gives no
      // pulse: 2 seconds left and dt 2.5 leave -0.5, and the loop ends at once.
      if (!(b.secondsLeft > 0)) break;
      _pulseBreathOfForest(character, creatures, c);
    }
    if (b.secondsLeft > 0) return;
  }
  // Reached when the time has run out, and also when the target died during the breath, so a
  // raised creature does not resume an old one.
  c.stopBreathOfForest();
}
}  // namespace

void tickBreathOfForest(SpellCaster& character, CreatureManager& creatures, double dt) {
  // With the simulation deciding, its events bring the heals.
  if (hasIntentSubmitter(character)) return;
  const double interval = breathOfForestPulseSeconds();
  Creature& self = character.body();
  // The own body ticks by itself, whether or not it is among the members. The loop below skips it,
  // or it would lose time twice per frame.
  tickBreathOn(character, creatures, self, dt, interval);
  // A copy: a pulse's relay may reach code that changes the members.
  const std::vector<CreatureManager::CreaturePtr> members = creatures.members();
  for (const auto& c : members)
    if (c && c.get() != &self) tickBreathOn(character, creatures, *c, dt, interval);
}

// Tries the target, then the caster, then aiming. A target that fits but is out of range fails the
// cast; it does not pass the breath on to the caster.
bool _castBreathOfForest(SpellCaster& character, const SpellDef& spell) {
  const bool ready = !isOnCooldown(spell.id) && canAfford(character, spell);
  Creature* t = activeTarget(character);
  if (t && _isBreathTarget(character, *t)) {
    if (!ready) return false;
    return _applyBreathOfForest(character, spell, *t);
  }
  // Full health does not rule the caster out, so without a fitting target the breath normally goes
  // to the own body.
  if (_isBreathTarget(character, character.body())) {
    return ready && _applyBreathOfForest(character, spell, character.body());
  }
  if (!ready) return false;
  _enterLaunchMode(character, spell.id);
  return true;
}

// ---- ground-aimed heals

Creature* _pickAllyHealTarget(SpellCaster& character, engine::e2d::Vector2 point, bool needsMissingHealth) {
  // The caster is listed first and the comparison below is strict, so on equal distance the caster
  // wins. Without a manager it is the sole candidate.
  Creature& self = character.body();
  std::vector<Creature*> candidates{&self};
  if (self.manager) {
    const auto near = self.manager->getCreaturesNear(point, 1, &self);
    candidates.insert(candidates.end(), near.begin(), near.end());
  }
  Creature* best = nullptr;
  double bestDistance = 0;
  for (Creature* c : candidates) {
    // Unfit creatures drop out before distances are compared. Where two bodies overlap at the
    // point, a friend heal thus finds the hurt one even if the unhurt one's centre is nearer.
    if (!c || !isAllyHealTarget(*c, needsMissingHealth) || !_pointOverlapsCreature(*c, point)) continue;
    const auto d = creatureCenter(*c) - point;
    const double distance = std::hypot(d.x, d.y);
    if (!best || distance < bestDistance) {
      best = c;
      bestDistance = distance;
    }
  }
  return best;
}

namespace {
// friendHeal does double duty: it selects the spell to apply and also asks the picker for missing
// health. Unlike a wild growth cast, a point without a creature under it fails.
bool castHealAtPoint(SpellCaster& character, const SpellDef& spell, engine::e2d::Vector2 point, bool friendHeal) {
  if (character.body().dead() || isOnCooldown(spell.id) || !canAfford(character, spell)) return false;
  Creature* t = _pickAllyHealTarget(character, point, friendHeal);
  if (!t || !targetInSpellRange(character.body(), *t, spell.range)) return false;
  return friendHeal ? _applyFriendHeal(character, spell, *t) : _applyBreathOfForest(character, spell, *t);
}
}  // namespace

bool _castFriendHealingAtPoint(SpellCaster& character, const SpellDef& spell, engine::e2d::Vector2 point) {
  return castHealAtPoint(character, spell, point, true);
}

bool _castBreathOfForestAtPoint(SpellCaster& character, const SpellDef& spell, engine::e2d::Vector2 point) {
  return castHealAtPoint(character, spell, point, false);
}

// ---- revive

std::optional<std::string> _reviveTargetActorId(const SpellCaster& character, const Creature& c) {
  // An empty id is turned into no id, since _castReviveOnTarget refuses a cast without one.
  // Creatures that are neither remote players nor the caster have no id here.
  if (c.kind() == CreatureKind::remotePlayerSim) {
    auto id = c.remoteActorId();
    return id && !id->empty() ? id : std::nullopt;
  }
  if (&c == &character.body()) {
    const CreatureManager* m = character.body().manager;
    return m ? m->localActorId() : std::string("local");
  }
  return std::nullopt;
}

// The layer is looked up among the children of the body's parent, so an unmounted body finds none.
// The first match is taken.
NetPresenceLayer* _netPresenceLayer(const SpellCaster& character) {
  const engine::e2d::Component* parent = character.body().parent();
  if (!parent) return nullptr;
  for (const auto& child : parent->children())
    if (auto* layer = dynamic_cast<NetPresenceLayer*>(child.get())) return layer;
  return nullptr;
}

namespace {
// The static cast rests on the kind test just before it. The result is not owned, and it is null
// when the peer has no simulated body among the members.
RemotePlayerSim* counterpartOf(const SpellCaster& character, const std::string& peerId) {
  const CreatureManager* m = character.body().manager;
  if (!m) return nullptr;
  for (const auto& c : m->members())
    if (c && c->kind() == CreatureKind::remotePlayerSim && c->remoteActorId() == peerId)
      return static_cast<RemotePlayerSim*>(c.get());
  return nullptr;
}
}  // namespace

RevivePick _revivePickFromProxy(SpellCaster& character, NetPlayerProxy& proxy) {
  const WorldManager* w = character.body().worldManager;
  // Must run before counterpartOf, so that a player known only as a proxy gets a simulated body to
  // find. The lookup can still return null, and the code below allows for that.
  if (w && w->world) w->world->ensureRemoteSim(proxy.peerId);
  RemotePlayerSim* sim = counterpartOf(character, proxy.peerId);
  const bool down = proxy.hp < 1;
  // The proxy's health decides. If it shows the player down while the simulated body still stands,
  // that body is laid down first, because isReviveTarget accepts only the dead.
  if (sim && down && !sim->dead()) sim->beginDeath(nullptr);
  RevivePick pick;
  pick.creature = sim;
  pick.point = proxy.position + engine::e2d::Vector2{8, 8};
  // A fallen simulated body supplies the id; without one a downed proxy is enough. If neither is
  // down, the id stays empty and the caller refuses the cast.
  if (sim && isReviveTarget(*sim))
    pick.actorId = sim->peerId;
  else if (down)
    pick.actorId = proxy.peerId;
  if (pick.actorId && pick.actorId->empty()) pick.actorId.reset();
  return pick;
}

bool tryReviveOnNetProxy(SpellCaster& character, NetPlayerProxy& proxy) {
  // Works only while revive is being aimed, so a click on a fallen player does nothing otherwise.
  if (launchSpellId() != spell_ids::kRevive || proxy.hp >= 1) return false;
  const RevivePick pick = _revivePickFromProxy(character, proxy);
  if (!pick.actorId) return false;
  return _castReviveOnTarget(character, revive(), pick.creature, pick.point, pick.actorId);
}

// Only starts the aim. Paying waits for _castReviveOnTarget, which has a target and an actor id to
// check.
bool _castRevive(SpellCaster& character, const SpellDef& spell) {
  if (character.body().dead() || isOnCooldown(spell.id) || !canAfford(character, spell)) return false;
  _enterLaunchMode(character, spell.id);
  return true;
}

// Uses the current target in place of a click. Launch mode and target are cleared only after a
// channel has really started, so a failed try leaves the aim as it was.
bool _tryLaunchReviveOnTarget(SpellCaster& character) {
  const SpellDef& spell = revive();
  if (isOnCooldown(spell.id) || !canAfford(character, spell)) return false;
  Creature& self = character.body();
  Creature* t = self.target();
  if (!t || t == &self) return false;
  bool started = false;
  if (isReviveTarget(*t)) {
    started = _castReviveOnTarget(character, spell, t, creatureCenter(*t), _reviveTargetActorId(character, *t));
  } else if (t->kind() == CreatureKind::remotePlayerSim) {
    // The target's simulated body may still stand although its proxy already reports less than one
    // hit point. The proxy with the same peer id then decides.
    NetPresenceLayer* layer = _netPresenceLayer(character);
    const auto peer = t->remoteActorId();
    NetPlayerProxy* down = nullptr;
    if (layer && peer)
      for (NetPlayerProxy* p : layer->proxies())
        if (p && p->peerId == *peer && p->hp < 1) {
          down = p;
          break;
        }
    started = down && tryReviveOnNetProxy(character, *down);
  }
  if (!started) return false;
  // Has to come after the attempt: tryReviveOnNetProxy refuses unless revive is still the aimed
  // spell.
  clearLaunchMode(character);
  self.setTarget(nullptr);
  character.combat().notifyEquipmentUI();
  return true;
}

bool _castReviveOnTarget(SpellCaster& character, const SpellDef& spell, Creature* creature, engine::e2d::Vector2 point,
                         const std::optional<std::string>& actorId) {
  Creature& self = character.body();
  if (self.dead() || character.channelRunning() || isOnCooldown(spell.id)) return false;
  // Without an actor id nobody could be raised: refused before paying.
  if (!canAfford(character, spell) || !actorId || actorId->empty()) return false;
  if (!_pointInSpellRange(self, point, spell.range)) return false;
  // The price is paid when the channel starts, but the raising itself, or the intent that asks for
  // it, waits for finishReviveChannel.
  _payAndLock(character, spell, {}, false);
  // For revive, the spell's buff duration serves as the length of the channel. The creature may be
  // null when only the actor id is known.
  character.startSpellChannel(creature, actorId, spell.buffDurationSeconds);
  return true;
}

// Looks through the net proxies first and the creatures second. A fallen proxy under the point
// wins even if a fallen creature's centre is nearer.
std::optional<RevivePick> _pickReviveTarget(SpellCaster& character, engine::e2d::Vector2 point) {
  Creature& self = character.body();
  if (NetPresenceLayer* layer = _netPresenceLayer(character)) {
    NetPlayerProxy* best = nullptr;
    double bestDistance = 0;
    for (NetPlayerProxy* p : layer->proxies()) {
      // Skips proxies on another floor, proxies without a pose yet, and players who still have hit
      // points.
      if (!p || !p->onLocalFloor || !p->hasPose() || p->hp >= 1) continue;
      // The test wants a point relative to the proxy: a proxy at (160, 80) and a click at (170,
      // 85) give (10, 5).
      if (!p->containsLocalPoint(point - p->position)) continue;
      const auto d = p->position + engine::e2d::Vector2{8, 8} - point;
      const double distance = std::hypot(d.x, d.y);
      if (!best || distance < bestDistance) {
        best = p;
        bestDistance = distance;
      }
    }
    if (best) return _revivePickFromProxy(character, *best);
  }
  if (!self.manager) return std::nullopt;
  Creature* best = nullptr;
  double bestDistance = 0;
  for (Creature* c : self.manager->getCreaturesNear(point, 2, &self)) {
    if (!c || !isReviveTarget(*c) || !_pointOverlapsCreature(*c, point)) continue;
    const auto d = creatureCenter(*c) - point;
    const double distance = std::hypot(d.x, d.y);
    if (!best || distance < bestDistance) {
      best = c;
      bestDistance = distance;
    }
  }
  if (!best) return std::nullopt;
  // The id can be empty here; _castReviveOnTarget then refuses the pick before anything is paid.
  return RevivePick{best, creatureCenter(*best), _reviveTargetActorId(character, *best)};
}

bool _castReviveAtPoint(SpellCaster& character, const SpellDef& spell, engine::e2d::Vector2 point) {
  const auto pick = _pickReviveTarget(character, point);
  return pick && _castReviveOnTarget(character, spell, pick->creature, pick->point, pick->actorId);
}

// The channel took time, so the conditions from its start may no longer hold. Without a simulation
// the body is tested again; with one, an actor id is enough and the creature may be null.
void finishReviveChannel(SpellCaster& character, Creature* creature, const std::optional<std::string>& actorId) {
  const SpellDef& spell = revive();
  Creature& self = character.body();
  const bool local = !hasIntentSubmitter(character);
  if (local) {
    // Raised meanwhile by someone else, or walked out of reach: nothing.
    if (!creature || !isReviveTarget(*creature) || !targetInSpellRange(self, *creature, spell.range)) return;
  } else if (!actorId || actorId->empty()) {
    return;
  }
  // Shown only while no remote session is connected, and only when there is a body to place it on.
  if (!character.remoteSessionConnected() && creature) {
    const auto at = creatureCenter(*creature);
    character.spellFx().burst(at, 0xFF2E7D32, 0xFFE8F5E9, 0.55, 28.8, 20);
    character.spellFx().illuminate(at, 0x6E78DC8C, 0.6, 3);
  }
  if (!local || !creature) {
    CastTarget t;
    t.victim = creature;
    // Names the player to raise even when no creature stands for them on this client.
    t.targetActorIdOverride = actorId;
    _sendCastSpellIntent(character, spell, t);
  } else {
    // Reached only without a simulation, so the body is raised right here: the own one through the
    // character, a remote player through its simulated body.
    creature->clearCrowdControl();
    if (creature == &self)
      character.reviveFromDenyDeath();
    else if (creature->kind() == CreatureKind::remotePlayerSim)
      static_cast<RemotePlayerSim*>(creature)->reviveFromDenyDeath();
    character.spellFx().healingEffect(*creature);
  }
  // Only a client that raised the body itself relays the effect; with a simulation just the intent
  // goes out. The id handed to the channel takes precedence over the one read from the creature.
  if (local) {
    const auto at = creatureCenter(creature ? *creature : self);
    NetSpellFx fx = _spellFxRecord(character, "deny_death", at, at);
    fx.peerId = actorId ? actorId : (creature ? creature->remoteActorId() : std::nullopt);
    _broadcastSpellFx(character, fx);
  }
}

}  // namespace vorthune::Spells
