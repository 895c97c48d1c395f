// The spells that strike from above or along a bolt: lightning, chain
// lightning, hailstorm and force of nature. Chain lightning and the vine
// field settle their own hits only when no simulation is attached.
#include <algorithm>
#include <cmath>

#include "components/game/creatures/creature.h"
#include "components/game/creatures/creature_manager.h"
#include "components/game/map/world_manager.h"
#include "components/game/spells/spell_cast_road.h"
#include "components/game/spells/spell_caster.h"
#include "components/game/spells/spell_casts.h"
#include "components/game/spells/spell_cooldowns.h"
#include "components/game/spells/spells.h"
#include "components/game/creatures/pvp_policy.h"
#include "core/spell_ids.h"
#include "net/client/net_spell_fx.h"
#include "sim/combat/spell_damage_authority.h"
#include "sim/protocol/intent_combat.h"
#include "sim/client_runtime.h"

namespace vorthune::Spells {
namespace {

using engine::e2d::Vector2;

// A creature that has left the component tree can still be held by a pointer, so the parent is
// tested as well as its health.
bool strikeVictimLive(const Creature& c) { return c.parent() && !c.dead() && c.hitPoints >= 1; }

// Effects in flight hold this weak reference, so they neither keep a removed creature alive nor
// touch a freed one. A null creature gives an empty reference, which later locks to null just as a
// vanished one does.
std::weak_ptr<engine::e2d::Component> strikeRef(Creature* c) {
  return c ? c->weak_from_this() : std::weak_ptr<engine::e2d::Component>();
}

std::shared_ptr<Creature> strikeLock(const std::weak_ptr<engine::e2d::Component>& w) {
  return std::dynamic_pointer_cast<Creature>(w.lock());
}

// Where a flying shard or seed comes down: the target while it lives, else the aim.
Vector2 strikeLanding(const std::weak_ptr<engine::e2d::Component>& target, Vector2 aim) {
  // Decided at the moment of landing. If the target died or left while the shard flew, the point
  // fixed at the cast is used instead.
  auto t = strikeLock(target);
  return t && strikeVictimLive(*t) ? creatureCenter(*t) : aim;
}

void strikeLight(SpellCaster& character, Vector2 at, uint32_t argb, double seconds, double radiusTiles) {
  character.spellFx().illuminate(at, argb, seconds, radiusTiles);
}

// Launch mode without a target; a target out of range refuses.
template <class Fire>
bool strikeTargetedOrArm(SpellCaster& character, const SpellDef& spell, Fire fire) {
  // Returns true when the spell was only armed, although nothing has been paid at that point.
  // Payment belongs to the fire function, which runs here only with a target in range.
  Creature* target = activeTarget(character);
  if (!target) {
    if (isOnCooldown(spell.id) || !canAfford(character, spell)) return false;
    _enterLaunchMode(character, spell.id);
    return true;
  }
  if (!targetInSpellRange(character.body(), *target, spell.range)) return false;
  return fire(creatureCenter(*target), target);
}

// Checks for the second half of a launch-mode cast, where the player has picked a point. Death,
// cooldown and cost are tested here because the state may have changed since the spell was armed.
bool strikePointReady(SpellCaster& character, const SpellDef& spell, Vector2 point) {
  if (character.body().dead() || isOnCooldown(spell.id) || !canAfford(character, spell)) return false;
  return _pointInSpellRange(character.body(), point, spell.range);
}

constexpr uint32_t kHailShardColor = 0xFF9AD8FF;
constexpr uint32_t kSeedColor = 0xFF5CB85A;

}  // namespace

int64_t lightningDamage(int64_t level) { return SpellDamageAuthority::baseDamageForSpell(9009, level); }
int64_t chainLightningDamage(int64_t level) { return SpellDamageAuthority::baseDamageForSpell(9008, level); }
int64_t forceOfNatureDamage(int64_t level) { return SpellDamageAuthority::baseDamageForSpell(9011, level); }

// The clamp comes after rounding, so a distant hop still deals something: damage 3 at a falloff of
// 0.1 is 0.3, rounds to 0 and is raised to 1. The upper end is 9999.
int64_t chainHopDamage(int64_t damage, int64_t hop) {
  return std::clamp<int64_t>(int64_t(std::llround(double(damage) * chainFalloff(hop))), 1, 9999);
}

// ---- lightning

bool _castLightning(SpellCaster& character, const SpellDef& spell) {
  Creature* target = activeTarget(character);
  if (!target || !targetInSpellRange(character.body(), *target, spell.range)) return false;
  return _castLightningAt(character, spell, *target);
}

// Assumes the range has been tested by the caller; only the victim's life is checked here. Payment
// follows that last refusal, so a false result costs nothing.
bool _castLightningAt(SpellCaster& character, const SpellDef& spell, Creature& victim) {
  if (!strikeVictimLive(victim)) return false;
  CastTarget t;
  t.victim = &victim;
  _payAndLock(character, spell, t);
  // Damage and stun length are fixed at the cast and copied into the callback, so a level gained
  // before the bolt lands does not change them.
  const int64_t damage = lightningDamage(character.level());
  const Vector2 from = creatureCenter(character.body()), to = creatureCenter(victim);
  _broadcastSpellFx(character, _spellFxRecord(character, "lightning", from, to));
  const double stun = spell.buffDurationSeconds;
  const auto victimRef = strikeRef(&victim);
  // The bolt has a single end point, so hop 0 is the only one that strikes. Caster and victim are
  // looked up again in the callback, since either may be gone by then; in that case the hit, burst
  // and light are all dropped.
  character.spellFx().chainBolt(from, {to}, 0.09, 0.16,
                                [caster = CasterRef(character), victimRef, damage, stun](int64_t hop) {
                                  SpellCaster* alive = caster.get();
                                  auto v = strikeLock(victimRef);
                                  if (!alive || !v || hop != 0) return;
                                  SpellHit hit;
                                  hit.statusKind = "stun";
                                  hit.statusSeconds = stun;
                                  _hit(alive->body(), *v, damage, "lightning", 9009, hit);
                                  // The stun travels with the hit for each victim, but it is also
                                  // applied locally only to creatures that are not remote players.
                                  if (v->kind() != CreatureKind::remotePlayerSim) _applyCrowdControl(*v, false, stun);
                                  // Read after the hit, so the burst follows a victim that moved
                                  // during the bolt. The shared pointer held in v keeps the
                                  // creature valid even if the hit removed it.
                                  const Vector2 at = creatureCenter(*v);
                                  alive->spellFx().burst(at, 0xFF1E5CFF, 0xFFE8F4FF, 0.4, 16, 18);
                                  strikeLight(*alive, at, 0x962864FF, 0.45, 2.8);
                                });
  return true;
}

// ---- chain lightning

std::vector<Creature*> _buildLightningChain(const Creature& caster, Creature& first, int64_t radiusTiles,
                                            int64_t jumps) {
  // The result is in strike order with the first victim at index 0, and holds at most jumps + 1
  // creatures. With 3 jumps it can reach four; if the second jump finds nobody it ends at two. The
  // pointers are not owning.
  std::vector<Creature*> chain;
  // Either creature's manager will do. It supplies the neighbours and, when the caster has no
  // simulation floor, the viewed floor.
  const CreatureManager* m = caster.manager ? caster.manager : first.manager;
  std::optional<int64_t> floor = creatureSimulationFloorId(caster);
  if (!floor && m) floor = m->viewedFloor();
  // An empty chain tells the caller to refuse the cast. That differs from the case below, where
  // having no manager still lets the first victim be struck alone.
  if (floor && !creatureIsOnPresentationFloor(first, *floor)) return chain;
  chain.push_back(&first);
  if (!m) return chain;
  Creature* current = &first;
  for (int64_t j = 0; j < jumps; ++j) {
    Creature* next = nullptr;
    // The search is centred on the last creature struck, not on the caster, so the chain can
    // travel beyond the spell's own range. It takes the first acceptable creature in the order the
    // manager returns them and never goes back to try another path.
    for (Creature* c : m->getCreaturesNear(current->position, radiusTiles, current)) {
      // Only what stands in the scene: a held creature off it is not there.
      if (c == &caster || !c->parent() || c->dead() || c->hitPoints <= 0) continue;
      const auto cf = creatureSimulationFloorId(*c);
      // Creatures are skipped only when both floors are known and differ; an unknown floor does
      // not exclude anyone.
      if (floor && cf && *cf != *floor) continue;
      // Keeps the bolt from bouncing back, so no creature appears twice and each is hit at most
      // once per cast.
      if (std::find(chain.begin(), chain.end(), c) != chain.end()) continue;
      next = c;
      break;
    }
    if (!next) break;
    chain.push_back(next);
    current = next;
  }
  return chain;
}

bool _castChainLightning(SpellCaster& character, const SpellDef& spell) {
  Creature* target = activeTarget(character);
  if (!target || !targetInSpellRange(character.body(), *target, spell.range)) return false;
  return _castChainLightningAt(character, spell, *target);
}

bool _castChainLightningAt(SpellCaster& character, const SpellDef& spell, Creature& first) {
  if (!first.parent() || first.dead() || first.hitPoints <= 0) return false;
  // Built before paying, because an empty chain must refuse the cast without taking mana or
  // starting the cooldown.
  const std::vector<Creature*> chain =
      _buildLightningChain(character.body(), first, spell.areaRadius, spell.chainJumps);
  if (chain.empty()) return false;
  CastTarget t;
  t.victim = &first;
  _payAndLock(character, spell, t);
  // Read once at the cast and copied, so every hop of this bolt follows the same rule even if a
  // simulation attaches while it is travelling.
  const bool settlesHits = !hasIntentSubmitter(character);
  const int64_t damage = chainLightningDamage(character.level());
  std::vector<Vector2> points;
  // The relayed form of the points, as x and y in turn: centres (8, 24) and (40, 24) become 8, 24,
  // 40, 24. The loop fills the points and the weak references together, so a hop number indexes
  // both alike.
  std::vector<double> flat;
  std::vector<std::weak_ptr<engine::e2d::Component>> refs;
  for (Creature* c : chain) {
    points.push_back(creatureCenter(*c));
    flat.push_back(points.back().x);
    flat.push_back(points.back().y);
    refs.push_back(strikeRef(c));
  }
  const Vector2 from = creatureCenter(character.body());
  NetSpellFx fx = _spellFxRecord(character, "chain", from, points.front());
  fx.points = flat;
  _broadcastSpellFx(character, fx);
  // Runs once per hop with the caster and that hop's creature looked up afresh. A creature that
  // has vanished loses only its own hit and burst, and the hops after it still run.
  character.spellFx().chainBolt(
      from, points, 0.07, 0.1, [caster = CasterRef(character), refs, damage, settlesHits](int64_t hop) {
        SpellCaster* alive = caster.get();
        if (!alive || hop < 0 || size_t(hop) >= refs.size()) return;
        auto c = strikeLock(refs[size_t(hop)]);
        if (!c) return;
        // With an intent submitter attached, the hop is only drawn. Dealing damage here too would
        // count it a second time beside the simulation's.
        if (settlesHits) {
          SpellHit hit;
          hit.statusKind = "slow";
          hit.statusSeconds = 2.0;
          _hit(alive->body(), *c, chainHopDamage(damage, hop), "lightning", 9008, hit);
          // The hit may just have killed the creature, so death is tested again before slowing it.
          if (c->kind() != CreatureKind::remotePlayerSim && !c->dead()) c->applySlow(2.0);
        }
        const Vector2 at = creatureCenter(*c);
        alive->spellFx().burst(at, 0xFF2A6BFF, 0xFFB8F7FF, 0.28, 12, 10);
        strikeLight(*alive, at, 0x82328CFF, 0.32, 2.2);
      });
  return true;
}

// ---- hailstorm

bool _castHailstorm(SpellCaster& character, const SpellDef& spell) {
  // The lambda may capture by reference because it is called before this function returns, not
  // stored for later.
  return strikeTargetedOrArm(character, spell,
                             [&](Vector2 aim, Creature* target) { return _fireHailstorm(character, spell, aim, target); });
}

// No target is handed on, so the shard comes down on the chosen point whatever walks there.
bool _castHailstormAtPoint(SpellCaster& character, const SpellDef& spell, Vector2 point) {
  if (!strikePointReady(character, spell, point)) return false;
  return _fireHailstorm(character, spell, point, nullptr);
}

// Both ways of casting meet here with their checks done, so it pays at once and always returns
// true. A null target means a cast at a point.
bool _fireHailstorm(SpellCaster& character, const SpellDef& spell, Vector2 aim, Creature* target) {
  CastTarget t;
  t.aim = aim;
  t.victim = target;
  _payAndLock(character, spell, t);
  const Vector2 from = creatureCenter(character.body());
  const double radiusTiles = double(spell.areaRadius);
  // The radius is relayed in pixels, at 16 to a tile: an area radius of 3 is sent as 48.
  _broadcastSpellFx(character, _spellFxRecord(character, "hailstorm", from, aim, radiusTiles * 16));
  const double seconds = spell.buffDurationSeconds;
  const auto targetRef = strikeRef(target);
  // The callback ignores the point the missile reports and works out the landing itself. The
  // viewed floor is also read on landing, so the impact uses the floor seen then and not the one
  // seen at the cast.
  character.spellFx().launchMagicMissile(
      kHailShardColor, 300, from, aim, target,
      [caster = CasterRef(character), targetRef, aim, radiusTiles, seconds](Vector2) {
        SpellCaster* alive = caster.get();
        if (!alive) return;
        const Vector2 at = strikeLanding(targetRef, aim);
        const CreatureManager* m = alive->body().manager;
        _applyHailstormImpact(alive->body(), at, radiusTiles, seconds, m ? m->viewedFloor() : std::nullopt,
                              [] { return PvpPolicy::enabled(); });
        // The extra half tile reaches from the centre of the outermost tile to its edge: radius 3
        // gives 56 pixels.
        alive->spellFx().groundField(GroundFieldLook::frost, at, (radiusTiles + 0.5) * 16, 0.8);
      });
  return true;
}

// Applies crowd control to monsters and, when the switch allows, remote players within the square
// radius. Without a manager nothing happens. Monsters get no damage from this function.
void _applyHailstormImpact(Creature& caster, Vector2 at, double radiusTiles, double seconds,
                           std::optional<int64_t> floorId, const std::function<bool()>& includePlayers) {
  CreatureManager* m = caster.manager;
  if (!m) return;
  // A copy of shared pointers, so a creature added or removed while effects are applied cannot
  // upset the loop or leave it with a dangling pointer.
  std::vector<std::shared_ptr<Creature>> members = m->members();
  // Only an online session has an actor of its own to send the hit for.
  const std::optional<std::string> sessionActor = m->world().sessionActorId();
  for (const auto& c : members) {
    if (c.get() == &caster || c->dead() || c->hitPoints <= 0) continue;
    const std::optional<int64_t> simFloor = c->simulationFloorId();
    if (floorId && simFloor && *simFloor != *floorId) continue;
    const CreatureKind k = c->kind();
    const bool monster = k == CreatureKind::monster || k == CreatureKind::netMonsterProxy;
    // The switch lives in the settings store: read only when a player is hit.
    const bool remote = k == CreatureKind::remotePlayerSim && includePlayers && includePlayers();
    if (!monster && !remote) continue;
    if (!_inChebyshevRadius(*c, at, radiusTiles)) continue;
    // Stays empty for monsters, so only remote players with a known actor id lead to an intent
    // below.
    const std::optional<std::string> target = remote ? c->remoteActorId() : std::nullopt;
    if (target && sessionActor && caster.worldManager && caster.worldManager->clientRuntime) {
      auto hit = std::make_shared<AttackActorIntent>();
      hit->actorId = *sessionActor;
      hit->targetActorId = *target;
      hit->attackKind = "spell";
      hit->spellId = spell_ids::kHailstorm;
      hit->element = "ice";
      hit->armorPenetration = 0;
      caster.worldManager->clientRuntime->submitIntent(hit);
    }
    // Runs whether or not an intent was sent, so an offline session still sees the effect.
    _applyCrowdControl(*c, true, seconds);
  }
}

// ---- force of nature

bool _castForceOfNature(SpellCaster& character, const SpellDef& spell) {
  return strikeTargetedOrArm(
      character, spell, [&](Vector2 aim, Creature* target) { return _fireForceOfNature(character, spell, aim, target); });
}

// Like the hailstorm's point cast: the same readiness test, then a launch with no target to
// follow.
bool _castFonAtPoint(SpellCaster& character, const SpellDef& spell, Vector2 point) {
  if (!strikePointReady(character, spell, point)) return false;
  return _fireForceOfNature(character, spell, point, nullptr);
}

bool _fireForceOfNature(SpellCaster& character, const SpellDef& spell, Vector2 aim, Creature* target) {
  CastTarget t;
  t.aim = aim;
  t.victim = target;
  _payAndLock(character, spell, t);
  // Level and area upgrades are read at the cast for the damage and the relayed radius. The vines
  // read their own radius again on landing.
  const int64_t damage = forceOfNatureDamage(character.level());
  const Vector2 from = creatureCenter(character.body());
  const double radius = double(areaRadiusTilesFor(&character, spell)) * 16;
  _broadcastSpellFx(character, _spellFxRecord(character, "force_of_nature", from, aim, radius));
  const auto targetRef = strikeRef(target);
  // The callback outlives this call, so it carries its own copy of the definition instead of the
  // reference.
  const SpellDef seed = spell;
  character.spellFx().launchMagicMissile(kSeedColor, 280, from, aim, target,
                                         [caster = CasterRef(character), targetRef, aim, seed, damage](Vector2) {
                                           SpellCaster* alive = caster.get();
                                           if (!alive) return;
                                           _applyForceOfNatureAt(strikeLanding(targetRef, aim), *alive, seed, damage);
                                         });
  return true;
}

// Called when the seed lands, with a caster known to be alive. Whether the vines deal damage is
// decided at this moment, unlike chain lightning, which settles that at the cast.
void _applyForceOfNatureAt(Vector2 point, SpellCaster& character, const SpellDef& spell, int64_t damage) {
  SpellFxPort& fx = character.spellFx();
  fx.burst(point, 0xFF2E7D32, 0xFFC5E1A5, 0.45, 25.6, 18);
  strikeLight(character, point, 0x783CA032, 0.5, 3);
  // The vines sting only while this client owns combat; else the simulation's
  // own field deals the hits.
  fx.vineTrap(point, areaRadiusTilesFor(&character, spell), damage, !hasIntentSubmitter(character),
              &character.body());
}

}  // namespace vorthune::Spells
