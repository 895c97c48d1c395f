// The area balls: a ball flies to a creature or a point and bursts there on
// every creature around it that it can see. The burst predicts statuses; the
// simulation deals the damage.
#include <algorithm>
#include <cmath>

#include "components/game/creatures/creature.h"
#include "components/game/creatures/creature_manager.h"
#include "components/game/map/world_manager.h"
#include "components/game/spells/remote_spell_fx.h"
#include "components/game/spells/spell_cast_road.h"
#include "components/game/spells/spell_caster.h"
#include "components/game/spells/spell_casts.h"
#include "components/game/spells/spell_presentation.h"
#include "components/game/spells/spell_cooldowns.h"
#include "components/game/spells/spells.h"
#include "core/rng.h"
#include "imports/spell_balance.h"
#include "net/client/net_spell_fx.h"
#include "sim/combat/combat_math.h"
#include "sim/combat/spell_damage_authority.h"

namespace vorthune::Spells {
namespace {

// Carries an area ball from cast request to burst. Both cast entry points end in _fireAreaBall,
// which pays, broadcasts the record and launches the projectile. The landing callback runs
// _applyAreaBallImpact, which draws the burst and then hits each creature that _areaBallVictimsAt
// hands it, with damage scaled by distance. Radii travel in two units: tiles in the spell
// definition and the victim test, pixels (16 per tile) in the drawing and the record.
std::string areaBallElementOf(int64_t id) {
  const std::string e = elementForSpell(id);
  return e.empty() ? std::string("fire") : e;
}

// Null when the body has no world manager. Hold the returned pointer for as long as the raw layer
// is in use.
std::shared_ptr<MapLayer> areaObstacles(const SpellCaster& character) {
  const WorldManager* w = character.body().worldManager;
  return w ? w->getObstaclesLayer() : nullptr;
}

}  // namespace

std::pair<uint32_t, uint32_t> areaBallBurstColors(const std::string& element) {
  const MissileLook& look = areaBallLookFor(element);
  return {look.burst, look.spark};
}

// A straight line down from 1.0 per hop, held at the configured minimum. With a step of 0.1 and a
// minimum of 0.5, hop 2 gives 0.8 and hop 7 gives 0.5 instead of 0.3.
double chainFalloff(int64_t hop) {
  const auto& g = SpellBalanceData::global();
  return std::max(1.0 - double(hop) * g.chainFalloffPerHop, g.chainFalloffMin);
}

bool _blastCenterProjectileLineClear(engine::e2d::Vector2 point, const Creature& creature, const MapLayer* obstacles) {
  return _worldCentersProjectileLineClear(point, creatureCenter(creature), obstacles);
}

int64_t genericRuneDamage(int64_t level) { return SpellDamageAuthority::genericRuneDamage(level); }

int64_t stoneBallDamage(int64_t level) { return SpellDamageAuthority::baseDamageForSpell(9025, level); }

int64_t areaBallDamageFor(int64_t spellId, int64_t level) {
  return spellId == 9025 ? stoneBallDamage(level) : genericRuneDamage(level);
}

// Damage below 1 returns early, since the clamp needs its lower bound of 1 not to exceed the
// damage. Otherwise a hit is worth at least 1: damage 50 at a falloff of 0.004 rounds to 0 and
// becomes 1. A radius of zero or less means no falloff.
int64_t areaBallHitDamage(int64_t damage, double distancePixels, double radiusTiles) {
  if (damage < 1) return damage;
  const double g = radiusTiles <= 0 ? 1.0 : gfbFalloff(radiusTiles, distancePixels / 16.0);
  return std::clamp<int64_t>(int64_t(std::llround(g * double(damage))), 1, damage);
}

// The primary is visited first and skips the radius test, but it must be alive, harmable and in
// clear line of the burst. The rest must also lie within the radius.
void _areaBallVictimsAt(const SpellCaster& character, engine::e2d::Vector2 at, Creature* primary, double radiusTiles,
                        const std::function<void(Creature&)>& visit) {
  const Creature& caster = character.body();
  const CreatureManager* m = caster.manager;
  const auto obstacles = areaObstacles(character);
  const auto harmable = [m](const Creature& c) { return m ? m->pvpAllowsHarm(c) : PvpPolicy::canHarm(c); };
  Creature* first = nullptr;
  if (primary && !primary->dead() && primary->hitPoints > 0 && harmable(*primary) &&
      _blastCenterProjectileLineClear(at, *primary, obstacles.get())) {
    // Set only when the primary was really visited, so the loop below skips it then and never hits
    // it twice.
    first = primary;
    visit(*primary);
  }
  // Without a manager there is no creature list, so only the primary can be hit.
  if (!m) return;
  // A snapshot: a hit may change the creature set.
  std::vector<std::shared_ptr<Creature>> members = m->members();
  // The copy holds shared pointers, so a creature removed by a visit stays valid until the loop
  // ends. Life is checked at each turn, which passes over one killed by an earlier visit.
  for (const auto& c : members) {
    if (c.get() == &caster || c.get() == first) continue;
    if (c->dead() || c->hitPoints < 1) continue;
    if (!_inChebyshevRadius(*c, at, radiusTiles)) continue;
    if (c->kind() == CreatureKind::remotePlayerSim && !PvpPolicy::enabled() && !PvpPolicy::isAsleepBot(*c)) continue;
    if (!_worldCentersProjectileLineClear(at, creatureCenter(*c), obstacles.get())) continue;
    visit(*c);
  }
}

// The pixel radius shapes only the burst and its light; who is hit, and how hard, follows the
// spell's own radius in tiles.
void _applyAreaBallImpact(SpellCaster& character, engine::e2d::Vector2 at, int64_t damage, const std::string& element,
                          Creature* primary, const SpellDef& spell, double impactRadiusPixels,
                          const std::function<void(Creature&)>& onVictimHit) {
  SpellFxPort& fx = character.spellFx();
  _playAreaBallImpact(fx, element, at, impactRadiusPixels);
  fx.illuminate(at, areaBallLookFor(element).light, 0.85, impactRadiusPixels / 16);
  const double r = double(spell.areaRadius);
  SpellHit hit;
  if (spell.id == 9025) hit.statusKind = "confusion";
  if (spell.id == 9043) hit.statusKind = "bleeding";
  if (hit.statusKind) hit.statusSeconds = spell.buffDurationSeconds;
  Creature& caster = character.body();
  _areaBallVictimsAt(character, at, primary, r, [&](Creature& victim) {
    const auto c = creatureCenter(victim);
    // Distance runs from the burst point, so even the primary takes a reduced share if it is off
    // centre on landing.
    const int64_t share = areaBallHitDamage(damage, std::hypot(c.x - at.x, c.y - at.y), r);
    _hit(caster, victim, share, element, spell.id, hit);
    if (onVictimHit) onVictimHit(victim);
  });
}

// True means the ball was launched, not that it hit. Damage is fixed here from the level at
// launch.
bool _fireAreaBall(SpellCaster& character, const SpellDef& spell, engine::e2d::Vector2 aim, Creature* target) {
  if (isOnCooldown(spell.id) || !canAfford(character, spell)) return false;
  CastTarget t;
  t.aim = aim;
  t.victim = target;
  // Nothing after this refuses the cast, so all checks must come before the payment.
  _payAndLock(character, spell, t);
  const std::string element = areaBallElementOf(spell.id);
  const int64_t damage = areaBallDamageFor(spell.id, character.level());
  const auto from = creatureCenter(character.body());
  const double radius = double(spell.areaRadius) * 16;
  _broadcastSpellFx(character, _spellFxRecord(character, areaBallNetKind(element), from, aim, radius));
  // The target may vanish during the flight. The weak reference then yields null and the ball
  // still bursts where it lands, without a primary.
  std::weak_ptr<engine::e2d::Component> targetRef;
  if (target) targetRef = target->weak_from_this();
  // The callback runs after this function has returned, so it needs its own copy, not the
  // reference.
  const SpellDef ball = spell;
  character.spellFx().launchProjectile(
      ProjectileLook::heavyMissile, element, from, aim, target,
      [caster = CasterRef(character), element, damage, targetRef, ball, radius](engine::e2d::Vector2 at) {
        SpellCaster* alive = caster.get();
        // With the caster gone, the landing draws no burst and deals no hits.
        if (!alive) return;
        SpellCaster& character = *alive;
        auto primary = std::dynamic_pointer_cast<Creature>(targetRef.lock());
        _applyAreaBallImpact(character, at, damage, element, primary.get(), ball, radius);
      });
  return true;
}

// Without a target a ready spell only enters launch mode: that returns true, yet nothing is paid
// or fired.
bool _castAreaBall(SpellCaster& character, const SpellDef& spell) {
  Creature* target = activeTarget(character);
  const bool ready = !isOnCooldown(spell.id) && canAfford(character, spell);
  if (!target) {
    if (!ready) return false;
    _enterLaunchMode(character, spell.id);
    return true;
  }
  if (!ready || !targetInSpellRange(character.body(), *target, spell.range)) return false;
  return _fireAreaBall(character, spell, creatureCenter(*target), target);
}

// A null target means no primary, so each victim has to pass the radius test.
bool _castAreaBallAtPoint(SpellCaster& character, const SpellDef& spell, engine::e2d::Vector2 point) {
  if (character.body().dead() || isOnCooldown(spell.id) || !canAfford(character, spell)) return false;
  if (!_pointInSpellRange(character.body(), point, spell.range)) return false;
  return _fireAreaBall(character, spell, point, nullptr);
}

}  // namespace vorthune::Spells
