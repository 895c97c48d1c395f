// Monster ranged attacks: arrows, spell missiles, balls and breath cones at
// players (landing later as pending impacts), shots at monster targets,
// kiting, and the landing pass.
#include <algorithm>
#include <cmath>

#include "core/rng.h"
#include "imports/spell_balance.h"
#include "sim/combat/actor_incoming_mitigation.h"
#include "sim/combat/combat_authority.h"
#include "sim/combat/entity_combat_authority.h"
#include "sim/combat/projectile_los.h"
#include "sim/monsters/monster_authority_detail.h"
#include "sim/monsters/monster_hit_event.h"
#include "sim/monsters/monster_special_spells.h"

namespace vorthune::monster_step {

namespace monster_ranged_detail {
// Also the reach given to a spell that has no balance entry, not only that of arrows.
constexpr int64_t kArrowReach = 7;
constexpr double kArrowSpeed = 240, kArrowMuzzle = 10;
constexpr double kMissileSpeed = 280, kBallSpeed = 260, kSpellMuzzle = 8;
constexpr double kConeImpactDelay = 0.25;

// Zero stands for no area: a missing entry and a radius below 1 both end there, and the caller
// then flies the spell at the missile speed instead of the ball speed.
int64_t areaRadiusOf(int64_t spellId) {
  const SpellBalanceEntry* e = SpellBalanceData::entryFor(spellId);
  return e && e->areaRadius >= 1 ? e->areaRadius : 0;
}

int64_t reachOf(const MonsterRangedAttack& a) {
  if (a.kind == MonsterRangedKind::cone) return coneRangeTiles(a);
  return rangedAttackRangeTiles(a);
}

// Spends the cast and queues one impact for each actor caught, all with the same damage, which the
// caller has already rolled. The direction is fixed here from tile to tile, so what the target
// does afterwards does not turn the cone.
void fireCone(Context& c, HeadlessMonsterSnapshot& m, HeadlessActor& target, const MonsterRangedAttack& attack,
              int64_t damage) {
  HeadlessDungeonState& s = c.state;
  const TileXY mt = tileOf(m), tt = tileOf(target);
  const int64_t reach = coneRangeTiles(attack);
  double dx = double(tt.x - mt.x), dy = double(tt.y - mt.y);
  const double len = std::sqrt(dx * dx + dy * dy);
  // Scales the direction to length 1: a target 3 tiles right and 4 down gives length 5 and (0.6,
  // 0.8). On the monster's own tile the length is 0 and dividing would give no direction, so the
  // cone points along +x.
  if (len > 0) {
    dx /= len;
    dy /= len;
  } else {
    dx = 1;
    dy = 0;
  }
  // Set before the floor look-up below, so the pause and the cast event stand even when the cone
  // catches nobody.
  m.rangedCooldown = rollRangedInterval(attack, s);
  MonsterRangedCastEvent e;
  e.entityId = m.entityId;
  e.spellId = attack.spellId;
  e.targetActorId = target.id;
  e.floorId = m.floorId;
  e.fromWorldX = m.worldX + 8;
  e.fromWorldY = m.worldY + 8;
  e.toWorldX = target.worldX + 8;
  e.toWorldY = target.worldY + 8;
  e.isCone = true;
  e.dirX = dx;
  e.dirY = dy;
  e.coneRangeTiles = reach;
  e.coneHalfAngleRadians = projectile_los::kConeHalfAngleRadians;
  c.events.push_back(makeEvent(std::move(e)));
  const FloorIndex* f = c.floor(m.floorId);
  if (!f) return;
  // The aimed target gets no special treatment: it is queued only if it passes the same tests as
  // every other actor on the floor. Hiding is judged by each actor's own distance, and the line by
  // each actor's own tile.
  for (HeadlessActor* a : f->actors) {
    if (a->hp <= 0) continue;
    const TileXY at = tileOf(*a);
    if (MonsterAuthority::hiddenFromMonsters(*a, monster_ai::cheb(mt, at))) continue;
    if (!projectile_los::isInConeSector(dx, dy, mt.x, mt.y, reach, at.x, at.y)) continue;
    if (!c.seam.hostileSpellLineClear(s, m.floorId, mt.x, mt.y, at.x, at.y)) continue;
    PendingMonsterRangedImpact shot;
    shot.entityId = m.entityId;
    shot.targetActorId = a->id;
    shot.spellId = attack.spellId;
    shot.damage = damage;
    shot.element = elementForMonsterSpell(attack.spellId);
    shot.secondsToImpact = kConeImpactDelay;
    shot.fromTileX = mt.x;
    shot.fromTileY = mt.y;
    s.pendingMonsterRangedImpacts.push_back(std::move(shot));
  }
}
}  // namespace monster_ranged_detail

using namespace monster_ranged_detail;

int64_t rangedAttackRangeTiles(const MonsterRangedAttack& attack) {
  if (attack.kind == MonsterRangedKind::arrow) return kArrowReach;
  const SpellBalanceEntry* e = SpellBalanceData::entryFor(attack.spellId);
  return e ? e->range : kArrowReach;
}

// For a cone the area radius is its length; without a positive one it falls back to the spell's
// range, and without an entry to the arrow reach.
int64_t coneRangeTiles(const MonsterRangedAttack& attack) {
  const SpellBalanceEntry* e = SpellBalanceData::entryFor(attack.spellId);
  if (e && e->areaRadius > 0) return e->areaRadius;
  return rangedAttackRangeTiles(attack);
}

// An id missing from the table deals physical damage, so a new elemental spell needs its case
// here. The results are string literals and stay valid for the whole run.
const char* elementForMonsterSpell(int64_t id) {
  switch (id) {
    case 9002: case 9008: case 9009: case 9021: case 9029: case 9065: return "lightning";
    case 9003: case 9014: case 9030: case 9057: return "fire";
    case 9012: case 9015: case 9020: case 9028: case 9063: return "ice";
    case 9011: case 9013: case 9016: case 9019: case 9022: case 9064: return "earth";
    case 9010: case 9017: case 9023: case 9043: case 9044: case 9066: return "blood";
    case 9004: case 9018: case 9024: case 9026: case 9067: return "death";
    default: return "physical";
  }
}

// Two modes. The pair 1 and 99999 is a marker: the monster's own damage times the multiplier, with
// no roll and no limits. Any other pair is rolled with both ends included, then scaled, then held
// inside the same pair: for 10 to 20 at 1.5, a roll of 12 gives 18, but a roll of 16 gives 24 and
// is cut to 20.
int64_t monsterRangedDamage(const HeadlessMonsterSnapshot& m, const MonsterRangedAttack& a, Rng& rng) {
  if (a.damageMin == 1 && a.damageMax == 99999) return int64_t(std::round(double(m.damage) * a.damageMultiplier));
  const int64_t lo = std::min(a.damageMin, a.damageMax), hi = std::max(a.damageMin, a.damageMax);
  const int64_t rolled = lo < hi ? lo + rng.nextInt(hi - lo + 1) : lo;
  const double scaled = std::round(double(rolled) * a.damageMultiplier);
  // The inner clamp comes before the cast because turning a double beyond the int64 range into an
  // integer is undefined; 9.0e18 lies just inside it.
  return std::clamp<int64_t>(int64_t(std::clamp(scaled, -9.0e18, 9.0e18)), lo, hi);
}

// Equal ends take no draw, so a fixed interval leaves the state's random stream where it was.
// Otherwise a draw of 0.5 on 2 to 4 seconds gives 3.
double rollRangedInterval(const MonsterRangedAttack& a, HeadlessDungeonState& s) {
  if (a.intervalMax == a.intervalMin) return a.intervalMin;
  return a.intervalMin + s.random.nextDouble() * (a.intervalMax - a.intervalMin);
}

// Launches at most one attack and returns whether it did; the damage itself waits in the pending
// list for resolvePendingRangedImpacts. On false the cooldown is untouched, though
// rangedAttackIndex may have moved on.
bool tryRangedAttack(Context& c, HeadlessMonsterSnapshot& m, HeadlessActor& a) {
  HeadlessDungeonState& s = c.state;
  if (m.rangedAttacks.empty() || m.rangedCooldown > 0) return false;
  // A summon may shoot only those its owner may be hostile to. An owner no longer in the actor
  // table counts as having pvp off.
  if (m.isOwnedSummon()) {
    const HeadlessActor* o = s.actors.find(*m.ownerActorId());
    if (!s.actorVsActorHostileAllowed(*m.ownerActorId(), o && o->pvpEnabled, a.id)) return false;
  }
  const TileXY mt = tileOf(m), at = tileOf(a);
  const int64_t d = monster_ai::cheb(mt, at);
  if (MonsterAuthority::hiddenFromMonsters(a, d)) return false;
  if (!c.seam.hostileSpellLineClear(s, m.floorId, mt.x, mt.y, at.x, at.y)) return false;
  // Holds indices into rangedAttacks, not attacks. The loop's bound of 16 protects the array: once
  // it is full, later attacks in reach are not considered for this shot.
  int64_t usable[16];
  int n = 0;
  const int64_t count = int64_t(m.rangedAttacks.size());
  for (int64_t i = 0; i < count && n < 16; ++i) {
    if (reachOf(m.rangedAttacks[size_t(i)]) >= d) usable[n++] = i;
  }
  // Draws without putting back: an attack whose damage comes out below 1 is dropped and another is
  // tried, so one worthless entry does not cost the monster its shot. A single candidate takes no
  // draw for the pick.
  while (n > 0) {
    const int pick = n == 1 ? 0 : int(c.rng.nextInt(n));
    const int64_t index = usable[pick];
    // Closes the gap and keeps the order: with 0, 2, 3 and pick 1, the 3 moves down and n becomes
    // 2, leaving 0, 3. The ranges overlap, which std::copy allows when it copies toward the front.
    std::copy(usable + pick + 1, usable + n, usable + pick);
    --n;
    m.rangedAttackIndex = (index + 1) % count;
    const MonsterRangedAttack attack = m.rangedAttacks[size_t(index)];
    const int64_t damage = monsterRangedDamage(m, attack, c.rng);
    if (damage < 1) continue;
    if (attack.kind == MonsterRangedKind::cone) {
      fireCone(c, m, a, attack, damage);
      return true;
    }
    const bool arrow = attack.kind == MonsterRangedKind::arrow;
    m.rangedCooldown = rollRangedInterval(attack, s);
    // Turns tiles into world units, 16 to a tile: a radius of 3 becomes 48. Here it only sets the
    // flight speed and goes out in the event; the impact queued below names one actor.
    const int64_t radius = arrow ? 0 : areaRadiusOf(attack.spellId) * 16;
    const double fx = m.worldX + 8, fy = m.worldY + 8, tx = a.worldX + 8, ty = a.worldY + 8;
    // The flight time is settled now from where both stand, so a target that walks away does not
    // change when the shot lands.
    const double flight = arrow ? projectile_los::projectileFlightSeconds(fx, fy, tx, ty, kArrowMuzzle, kArrowSpeed)
                                : projectile_los::projectileFlightSeconds(fx, fy, tx, ty, kSpellMuzzle,
                                                                          radius > 0 ? kBallSpeed : kMissileSpeed);
    MonsterRangedCastEvent e;
    e.entityId = m.entityId;
    e.spellId = attack.spellId;
    e.targetActorId = a.id;
    e.floorId = m.floorId;
    e.fromWorldX = fx;
    e.fromWorldY = fy;
    e.toWorldX = tx;
    e.toWorldY = ty;
    e.radiusWorld = double(radius);
    e.isArrow = arrow;
    c.events.push_back(makeEvent(std::move(e)));
    PendingMonsterRangedImpact shot;
    shot.entityId = m.entityId;
    shot.targetActorId = a.id;
    shot.spellId = attack.spellId;
    shot.damage = damage;
    shot.element = arrow ? "physical" : elementForMonsterSpell(attack.spellId);
    shot.secondsToImpact = flight;
    // The firing tile is stored because the landing pass checks the line from there, even if the
    // monster has moved since.
    shot.fromTileX = mt.x;
    shot.fromTileY = mt.y;
    s.pendingMonsterRangedImpacts.push_back(std::move(shot));
    return true;
  }
  return false;
}

// Shots at another monster, with cones left out of the choice. The kill credit goes to the
// attacker's owner first, and to the target's owner only when the attacker has none.
bool tryEntityRangedAttacks(Context& c, HeadlessMonsterSnapshot& m, HeadlessMonsterSnapshot& target) {
  if (m.rangedAttacks.empty() || m.rangedCooldown > 0) return false;
  std::vector<int64_t> candidates;
  for (size_t i = 0; i < m.rangedAttacks.size(); ++i) {
    if (m.rangedAttacks[i].kind != MonsterRangedKind::cone) candidates.push_back(int64_t(i));
  }
  std::string credit;
  if (m.ownerActorId()) {
    credit = *m.ownerActorId();
  } else if (target.ownerActorId()) {
    credit = *target.ownerActorId();
  }
  const std::optional<int64_t> hit =
      MonsterSpellRotation::castFirstSuccessful(candidates, c.rng, [&](int64_t index) {
        return EntityCombatAuthority::appendRangedAttack(m.rangedAttacks[size_t(index)], credit, c.ports, c.rng, m,
                                                         target, &c.state, c.events);
      });
  if (!hit) return false;
  // Moves on only after a successful cast, unlike tryRangedAttack, which also moves on past
  // attacks that came to nothing.
  m.rangedAttackIndex = (*hit + 1) % int64_t(m.rangedAttacks.size());
  return true;
}

RangedMove tickRangedMovement(Context& c, HeadlessMonsterSnapshot& m, HeadlessActor& a, int64_t distance, bool rooted,
                              int64_t share) {
  RangedMove out;
  HeadlessDungeonState& s = c.state;
  // Attacks come before the movement, so they are made from the tile the monster stands on now,
  // and a rooted monster still gets them.
  out.attacked = tryOffensiveAttacks(c, m, a);
  if (rooted) return out;
  const TileXY mt = tileOf(m), at = tileOf(a);
  const bool line = projectileLineClear(s, m, mt, at);
  const MonsterMoveIntent intent = monster_ai::intent(m.attackRangeTiles, distance, m.kiteDistanceTiles, line);
  if (intent == MonsterMoveIntent::hold || m.stepCooldown > 0) return out;
  // Saved before the move, since the caller is given the place the step started from.
  const double ox = m.worldX, oy = m.worldY;
  if (intent == MonsterMoveIntent::flee) {
    const int64_t floorId = m.floorId, selfId = m.entityId;
    const bool wards = m.isOwnedSummon();
    auto walk = [&](int64_t x, int64_t y) { return s.canMonsterWalkTile(floorId, x, y, selfId, wards); };
    // Asks whether the target could still be shot from the candidate tile, not from the present
    // one, so that fleeing can weigh keeping a line of fire.
    auto shotFn = [&](int64_t x, int64_t y) { return projectileLineClear(s, floorId, {x, y}, at); };
    const TileQuery shot(shotFn);
    std::optional<TileXY> to = monster_ai::pickFleeStep(walk, mt, at, &shot, &c.budget);
    if (to && s.tryMoveMonsterToTile(m, to->x, to->y)) {
      setStepCooldownAfterMove(m, mt, *to, m.effectiveSpeed());
      m.stuckMoveFails = 0;
      out.moved = true;
      out.fromX = ox;
      out.fromY = oy;
    }
    return out;
  }
  const StepOutcome o = tryStepToward(c, m, at, share);
  if (o.moved) {
    setStepCooldownAfterMove(m, mt, tileOf(m), m.effectiveSpeed());
    m.stuckMoveFails = 0;
    out.moved = true;
    out.fromX = ox;
    out.fromY = oy;
  } else if (!o.budgetAborted && !o.blocked && distance > 1) {
    if (++m.stuckMoveFails >= 2) dropStuckActor(c, m, a.id);
  }
  return out;
}

SimEvents resolvePendingRangedImpacts(HeadlessDungeonState& s, CombatAuthorityPortsBase& ports,
                                      MonsterSpellSeam& seam, double dt) {
  SimEvents out;
  if (s.pendingMonsterRangedImpacts.empty()) return out;
  for (const PendingMonsterRangedImpact& shot : s.drainReadyMonsterRangedImpacts(dt)) {
    HeadlessActor* a = s.actors.find(shot.targetActorId);
    const HeadlessMonsterSnapshot* m = s.monsters.find(shot.entityId);
    // Everything is checked afresh at landing. The shooter must still be alive and on the target's
    // floor, so killing it or leaving the floor cancels its shots in flight.
    if (!a || a->hp < 1 || !m || !m->alive || m->floorId != a->floorId) continue;
    if (!s.actorCanInitiateHostileAction(a->id)) continue;
    // From the tile the shot was fired from to the tile the target is on now: stepping behind
    // cover during the flight avoids the hit.
    if (!seam.hostileSpellLineClear(s, a->floorId, shot.fromTileX, shot.fromTileY, a->tileX(), a->tileY())) continue;
    int64_t damage = mitigateIncomingOnHeadlessActor(
        shot.damage, damage_element::fromName(std::string_view(shot.element)), *a, m->worldX, m->worldY, 0, &s.rules);
    const std::optional<std::string> owner = m->ownerActorId();
    // A summon's hit on an actor is cut to 67 percent after mitigation, but a positive hit stays
    // at least 1: 10 becomes 7, and 1 stays 1.
    if (owner) damage = damage <= 0 ? 0 : std::max<int64_t>(1, int64_t(std::round(double(damage) * 0.67)));
    // Mitigation cannot bring a shot that had damage down to nothing; it still deals 1. This must
    // follow the summon's cut, which leaves 0 at 0.
    if (damage < 1 && shot.damage > 0) damage = 1;
    if (damage < 1) continue;
    HeadlessDungeonState::HitOptions options;
    options.sourceActorId = owner;
    options.sourceEntityId = shot.entityId;
    const std::string actorId = a->id;
    std::optional<ActorHitApply> hit = s.applyActorHit(actorId, damage, options);
    if (!hit) continue;
    // Looked up again by the copied id, as the hit may have changed the actor table; the steps
    // below allow for the actor being gone.
    a = s.actors.find(actorId);
    if (a) {
      SimEvents stealth = CombatAuthority::breakStealth(*a);
      out.insert(out.end(), stealth.begin(), stealth.end());
    }
    int64_t burned = 0;
    // This spell also burns mana, half the damage after mitigation but no more than the actor has:
    // 31 damage against 10 mana burns 10.
    if (shot.spellId == 9026 && a) {
      burned = std::min(std::max<int64_t>(0, damage / 2), std::max<int64_t>(0, a->mana));
      a->mana -= burned;
    }
    ActorDamagedEvent e = monsterHitEvent(actorId, *hit, shot.entityId, shot.element);
    // The hit result was taken before the burn, so the burn is worked into both mana figures here,
    // or the event would show more mana than the actor has left.
    e.mana = hit->mana - burned;
    e.manaPaid = hit->manaPaid + burned;
    e.sourceActorId = owner;
    e.spellId = shot.spellId;
    out.push_back(makeEvent(std::move(e)));
    if (a) {
      // Reflects from the hit points really lost, not the shot's damage, and its events follow the
      // hit that caused them.
      SimEvents thorns = ThornsReflect::fromActorVictim(hit->hpDamage, *a, s, ports, owner, shot.entityId);
      out.insert(out.end(), thorns.begin(), thorns.end());
    }
  }
  return out;
}

}  // namespace vorthune::monster_step
