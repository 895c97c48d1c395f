/*
 * Drives monster special spells, from choosing a caster's spell to the damage, statuses and
 * minions it leaves. Each step, tick clears minions whose summoner is gone, counts down cooldowns,
 * lets ready casters cast, then lands the shots whose flight has run out. A spell without a
 * projectile lands during the cast, while one with a projectile waits in the state's pending
 * impact list. Both paths meet in land, which picks the victims and applies the effects to them
 * one by one. Lingering damage is stored on the state and paid out separately by tickDots. Results
 * come back as events in the order they happened.
 */
#include "sim/monsters/monster_special_spells.h"

#include <algorithm>
#include <cmath>

#include "core/rng.h"
#include "imports/creature_balance.h"
#include "sim/combat/actor_incoming_mitigation.h"
#include "sim/combat/combat_authority.h"
#include "sim/combat/combat_ports.h"
#include "sim/combat/projectile_los.h"
#include "sim/monsters/monster_authority.h"
#include "sim/monsters/monster_hit_event.h"
#include "sim/monsters/monster_spell_seam.h"
#include "sim/world/headless_dungeon_state.h"

namespace vorthune {

namespace special_spell_detail {
// Both speeds are used with world coordinates, not tiles, so they count world units per second of
// flight.
constexpr double kSpecialMissileSpeed = 280, kSpecialBallSpeed = 260, kSpecialMuzzle = 8;

// Distance in tiles where a diagonal step costs the same as a straight one: from (0,0) to (3,-2)
// it is 3. Ranges and blast radii therefore cover squares, not circles.
int64_t chebTiles(int64_t ax, int64_t ay, int64_t bx, int64_t by) {
  return std::max(std::llabs(ax - bx), std::llabs(ay - by));
}

// Reports a status through the damage event with zero damage. Health and mana are read from the
// actor at the time of the call, so build it after the impact damage has been applied or it would
// show stale values.
SimEventPtr statusEvent(const HeadlessActor& a, const HeadlessMonsterSnapshot& caster,
                        const MonsterSpellDefinition& spell, const char* kind, double seconds, double slowSeconds = 0,
                        double slowFactor = 0) {
  ActorDamagedEvent e;
  e.actorId = a.id;
  e.damageDealt = 0;
  e.hp = a.hp;
  e.maxHp = a.maxHp;
  e.mana = a.mana;
  e.maxMana = a.maxMana;
  e.sourceEntityId = caster.entityId;
  e.element = std::string(damage_element::name(spell.element));
  e.statusKind = kind;
  e.statusSeconds = seconds;
  e.slowSeconds = slowSeconds;
  e.slowFactor = slowFactor;
  return makeEvent(std::move(e));
}

// A roll of zero or less ends here with no event, and stealth is left intact. Otherwise the events
// run in a fixed order: stealth break, damage, then thorns.
SimEvents applyImpactDamage(HeadlessDungeonState& s, CombatAuthorityPortsBase& ports,
                            const HeadlessMonsterSnapshot& caster, const std::string& actorId,
                            const MonsterSpellDefinition& spell, Rng& rng) {
  SimEvents out;
  const int64_t rolled = spell.rollImpactDamage(rng);
  if (rolled <= 0) return out;
  HeadlessActor* a = s.actors.find(actorId);
  if (!a) return out;
  // Mitigation can't reduce a successful roll to nothing: a roll of 3 mitigated to 0 still hits
  // for 1.
  const int64_t damage = std::max<int64_t>(
      1, mitigateIncomingOnHeadlessActor(rolled, spell.element, *a, caster.worldX, caster.worldY, 0, &s.rules));
  HeadlessDungeonState::HitOptions options;
  options.sourceEntityId = caster.entityId;
  const std::optional<ActorHitApply> hit = s.applyActorHit(actorId, damage, options);
  if (!hit) return out;
  // Looked up afresh after the hit instead of trusting the earlier pointer. If the actor is no
  // longer there, stealth and thorns are skipped but the damage event is still sent from the hit
  // result.
  a = s.actors.find(actorId);
  if (a) {
    SimEvents stealth = CombatAuthority::breakStealth(*a);
    out.insert(out.end(), stealth.begin(), stealth.end());
  }
  ActorDamagedEvent e =
      monsterHitEvent(actorId, *hit, caster.entityId, std::string(damage_element::name(spell.element)));
  // Ids below 1 mean there is no visual to name, so the event keeps its default spell id.
  if (spell.visualSpellId >= 1) e.spellId = spell.visualSpellId;
  out.push_back(makeEvent(std::move(e)));
  if (a) {
    // Thorns work from the health actually lost, as recorded in the hit, and not from the rolled
    // or mitigated amount.
    SimEvents thorns = ThornsReflect::fromActorVictim(hit->hpDamage, *a, s, ports, std::nullopt, caster.entityId);
    out.insert(out.end(), thorns.begin(), thorns.end());
  }
  return out;
}

// Deals one tick of lingering damage, or returns nothing when hostility isn't allowed, the roll is
// zero or the hit isn't applied. The caller has already advanced the timer, so such a tick is
// spent and not retried. Unlike an impact, a tick neither breaks stealth nor triggers thorns here.
std::optional<SimEventPtr> deliverDotTick(HeadlessDungeonState& s, HeadlessActor& a, const MonsterDotState& dot,
                                          Rng& rng) {
  if (!s.monsterVsActorHostileAllowed(a)) return std::nullopt;
  const int64_t rolled = rollMonsterSpellRange(dot.damageMin, dot.damageMax, rng);
  if (rolled <= 0) return std::nullopt;
  // Mitigation needs a source position. The victim's own position stands in when the caster has
  // left the monster table, so the effect goes on working after its caster is gone.
  double sx = a.worldX, sy = a.worldY;
  if (const HeadlessMonsterSnapshot* caster = s.monsters.find(dot.monsterId)) {
    sx = caster->worldX;
    sy = caster->worldY;
  }
  const int64_t damage =
      std::max<int64_t>(1, mitigateIncomingOnHeadlessActor(rolled, dot.element, a, sx, sy, 0, &s.rules));
  HeadlessDungeonState::HitOptions options;
  options.sourceEntityId = dot.monsterId;
  const std::string actorId = a.id;
  const std::optional<ActorHitApply> hit = s.applyActorHit(actorId, damage, options);
  if (!hit) return std::nullopt;
  ActorDamagedEvent e = monsterHitEvent(actorId, *hit, dot.monsterId, std::string(damage_element::name(dot.element)));
  e.statusKind = "damage_over_time";
  e.statusSeconds = dot.remainingSeconds();
  return makeEvent(std::move(e));
}

// The monster's special spell ids (its own, else its creature's), or null
// when it has none.
const std::vector<int64_t>* specialSpellIdsOf(const HeadlessMonsterSnapshot& m) {
  if (!m.specialSpellIds.empty()) return &m.specialSpellIds;
  const CreatureBalanceEntry* row = CreatureBalanceData::entryFor(m.spriteId);
  return row && !row->specialSpellIds.empty() ? &row->specialSpellIds : nullptr;
}

// The list must be sorted in ascending order, since this is a binary search; an unsorted list
// could miss a floor and leave its monsters idle.
bool watchedFloor(const std::vector<int64_t>& watched, int64_t floorId) {
  return std::binary_search(watched.begin(), watched.end(), floorId);
}
}  // namespace special_spell_detail

using namespace special_spell_detail;

// A list of one is answered without drawing from the generator, so the random sequence moves on
// only when there is a real choice. An empty list gives no pick.
std::optional<int64_t> MonsterSpellRotation::pick(const std::vector<int64_t>& list, Rng& rng) {
  if (list.empty()) return std::nullopt;
  if (list.size() == 1) return list.front();
  return list[size_t(rng.nextInt(int64_t(list.size())))];
}

// Tries candidates in random order without repeating a failed entry, until one attempt succeeds or
// none are left. The last remaining candidate is tried without a random draw.
std::optional<int64_t> MonsterSpellRotation::castFirstSuccessful(const std::vector<int64_t>& candidates, Rng& rng,
                                                                 const std::function<bool(int64_t)>& attempt) {
  std::vector<int64_t> left = candidates;
  while (!left.empty()) {
    const int64_t v = left.size() == 1 ? left.front() : left[size_t(rng.nextInt(int64_t(left.size())))];
    if (attempt(v)) return v;
    // Removes one entry per failure, so a value listed twice gets two tries and is also more
    // likely to be drawn early.
    left.erase(std::find(left.begin(), left.end(), v));
  }
  return std::nullopt;
}

// How many minions this cast may add. Dead or missing minions don't count as active: with a count
// of 3, a maximum of 4 and 2 alive, the result is 2. It can fall below zero when more are alive
// than the maximum, so callers must compare against zero, not test for equality.
int64_t MonsterSpecialSpellAuthority::summonBudget(HeadlessDungeonState& s, int64_t casterId,
                                                   const MonsterSpellSummon& summon) {
  const int64_t active = s.monsterSpellSummons.activeCount(casterId, [&](int64_t id) {
    const HeadlessMonsterSnapshot* m = s.monsters.find(id);
    return m && m->alive;
  });
  return std::min(summon.count, summon.maxActive - active);
}

bool MonsterSpecialSpellAuthority::canCast(HeadlessDungeonState& s, MonsterSpellSeam& seam,
                                           const HeadlessMonsterSnapshot& m, const HeadlessActor& target,
                                           const MonsterSpellDefinition& spell) {
  // A threshold of 1 or more means no health condition. Below that, the caster must be at or under
  // the fraction: with 0.5, 50 of 100 health passes and 51 doesn't. A maximum health under 1 is
  // refused before the division.
  if (spell.hpThreshold < 1) {
    if (m.maxHp < 1 || double(m.hp) / double(m.maxHp) > spell.hpThreshold) return false;
  }
  const int64_t d = chebTiles(m.tileX(), m.tileY(), target.tileX(), target.tileY());
  if (d > spell.range) return false;
  if (MonsterAuthority::hiddenFromMonsters(target, d)) return false;
  // A spell that affects its target is judged by the line to the target alone, even if it also
  // summons. The summon budget isn't looked at here, which is why castSummon checks it again.
  if (spell.hasTargetEffect()) {
    return seam.hostileSpellLineClear(s, m.floorId, m.tileX(), m.tileY(), target.tileX(), target.tileY());
  }
  return spell.summon && summonBudget(s, m.entityId, *spell.summon) > 0;
}

// Searches outward from the caster's tile, first the 8 tiles around it, then the 16 beyond, and
// stops once n are found. It may return fewer than n, or none in a cramped spot, and callers spawn
// just what they get.
std::vector<std::pair<int64_t, int64_t>> MonsterSpecialSpellAuthority::summonTiles(const HeadlessDungeonState& s,
                                                                                   int64_t n, int64_t floorId,
                                                                                   int64_t x, int64_t y) {
  std::vector<std::pair<int64_t, int64_t>> out;
  HeadlessDungeonState::WalkExceptions except;
  except.allowStairs = false;
  for (int64_t ring = 1; ring <= 2 && int64_t(out.size()) < n; ++ring) {
    for (int64_t dy = -ring; dy <= ring && int64_t(out.size()) < n; ++dy) {
      for (int64_t dx = -ring; dx <= ring && int64_t(out.size()) < n; ++dx) {
        // Keeps to the border of the current ring; the inner tiles were covered by the previous
        // ring, and the centre is the caster's own.
        if (std::max(std::llabs(dx), std::llabs(dy)) != ring) continue;
        const int64_t tx = x + dx, ty = y + dy;
        if (!s.canWalkTile(floorId, tx, ty, except)) continue;
        auto blocks = [&](int64_t bx, int64_t by) { return s.blocksProjectileTile(floorId, bx, by); };
        // The tile must also be reachable in a straight line from the centre, so a minion doesn't
        // appear on the far side of a wall.
        if (projectile_los::firstSegmentBlocker(blocks, x, y, tx, ty)) continue;
        out.emplace_back(tx, ty);
      }
    }
  }
  return out;
}

SimEvents MonsterSpecialSpellAuthority::castSummon(HeadlessDungeonState& s, int64_t casterId,
                                                   const std::string& targetId, const MonsterSpellSummon& summon) {
  SimEvents out;
  const CreatureBalanceEntry* row = CreatureBalanceData::entryFor(summon.creatureId);
  if (!row) return out;
  const int64_t budget = summonBudget(s, casterId, summon);
  if (budget <= 0) return out;
  const HeadlessMonsterSnapshot* caster = s.monsters.find(casterId);
  if (!caster) return out;
  // Copied, and the tiles are worked out before the first spawn, because spawning can move the
  // monster table and leave the caster pointer dangling. Don't read the caster inside the loop.
  const int64_t floorId = caster->floorId;
  for (const auto& [tx, ty] : summonTiles(s, budget, floorId, caster->tileX(), caster->tileY())) {
    HeadlessDungeonState::MonsterSpawn spawn = HeadlessDungeonState::spawnFromBalance(row, summon.creatureId);
    spawn.floorId = floorId;
    spawn.tileX = tx;
    spawn.tileY = ty;
    // The spell sets the reward, replacing whatever the creature's balance row supplied.
    spawn.experienceReward = summon.experience;
    const int64_t minionId = s.spawnMonster(spawn);
    // This link is what counts the minion against the caster's budget and lets it be removed once
    // the caster dies.
    s.monsterSpellSummons.add(casterId, minionId);
    s.setMonsterTarget(minionId, targetId);
    if (const HeadlessMonsterSnapshot* minion = s.monsters.find(minionId)) {
      out.push_back(HeadlessDungeonState::entitySnapshotEvent(*minion));
    }
  }
  return out;
}

SimEvents MonsterSpecialSpellAuthority::despawnOrphanedMinions(HeadlessDungeonState& s) {
  SimEvents out;
  if (s.monsterSpellSummons.empty()) return out;
  // Gathered first, because taking a summoner's minions changes the records being walked.
  std::vector<int64_t> orphaned;
  for (int64_t id : s.monsterSpellSummons.summonerIds()) {
    const HeadlessMonsterSnapshot* m = s.monsters.find(id);
    if (!m || !m->alive) orphaned.push_back(id);
  }
  for (int64_t summoner : orphaned) {
    for (int64_t minion : s.monsterSpellSummons.takeMinions(summoner)) {
      const HeadlessMonsterSnapshot* m = s.monsters.find(minion);
      // A minion that is already dead or gone is just dropped from the records; no despawn event
      // is sent for it. Living ones are unregistered and announced.
      if (!m || !m->alive) {
        s.monsterSpellSummons.forgetMinion(minion);
        continue;
      }
      s.unregisterMonster(minion);
      EntityDespawnedEvent e;
      e.entityId = minion;
      out.push_back(makeEvent(std::move(e)));
    }
  }
  return out;
}

// For a ball, the victims are all hittable actors within the radius of the burst tile; for other
// shapes it is the target alone, and tx and ty are ignored. The named target has no special claim
// on a ball and escapes if it has moved out of the area.
std::vector<std::string> MonsterSpecialSpellAuthority::victimsFor(HeadlessDungeonState& s, MonsterSpellSeam& seam,
                                                                  const HeadlessMonsterSnapshot& caster,
                                                                  const MonsterSpellDefinition& spell, int64_t tx,
                                                                  int64_t ty, const std::string& targetId) {
  std::vector<std::string> out;
  auto hittable = [&](const HeadlessActor& a) {
    return a.hp > 0 && a.floorId == caster.floorId && s.monsterVsActorHostileAllowed(a);
  };
  if (spell.shape != MonsterSpellShape::ball) {
    if (const HeadlessActor* a = s.actors.find(targetId); a && hittable(*a)) out.push_back(targetId);
    return out;
  }
  // A negative radius counts as 0, which still hits actors standing on the burst tile itself.
  const int64_t radius = std::max<int64_t>(0, spell.areaRadius);
  for (auto [id, a] : s.actors) {
    if (!hittable(a) || chebTiles(a.tileX(), a.tileY(), tx, ty) > radius) continue;
    // The line is drawn from the burst tile, not from the caster, so walls shelter actors from the
    // blast even if the caster can see them.
    if (!seam.hostileSpellLineClear(s, caster.floorId, tx, ty, a.tileX(), a.tileY())) continue;
    out.push_back(id);
  }
  return out;
}

// Applies impact damage first, then lingering damage, slow, stun and snare. An actor killed by the
// impact gets none of the statuses.
SimEvents MonsterSpecialSpellAuthority::applyToActor(HeadlessDungeonState& s, CombatAuthorityPortsBase& ports,
                                                     const HeadlessMonsterSnapshot& caster, const std::string& actorId,
                                                     const MonsterSpellDefinition& spell, Rng& rng) {
  SimEvents out;
  if (spell.impactDamageMax > 0) out = applyImpactDamage(s, ports, caster, actorId, spell, rng);
  HeadlessActor* a = s.actors.find(actorId);
  if (!a || a->hp <= 0) return out;
  if (spell.dot) {
    MonsterDotState dot;
    dot.monsterId = caster.entityId;
    dot.spellId = spell.id;
    dot.element = spell.element;
    dot.damageMin = spell.dot->damageMin;
    dot.damageMax = spell.dot->damageMax;
    dot.tickInterval = spell.dot->tickInterval;
    dot.totalTicks = MonsterDotState::ticksFor(spell.dot->duration, spell.dot->tickInterval);
    // The event reports the stored state that apply returns, not the one just built, so clients
    // see the time that is really running.
    const MonsterDotState& now = s.monsterDots.apply(actorId, dot);
    out.push_back(statusEvent(*a, caster, spell, "damage_over_time", now.remainingSeconds()));
  }
  if (spell.slow) {
    a->applySlow(spell.slow->duration, spell.slow->speedFactor());
    // Reads back the actor's own values after the slow, and stays silent if no slow is in force.
    if (a->slowRemaining > 0) {
      out.push_back(statusEvent(*a, caster, spell, "slow", a->slowRemaining, a->slowRemaining, a->slowFactor));
    }
  }
  // While immunity from an earlier monster stun runs, the stun is skipped altogether, which stops
  // monsters from chaining stuns on one actor.
  if (spell.stun && !(a->monsterStunImmunityRemaining > 0)) {
    if (s.applyIncomingStunToActor(actorId, spell.stun->duration, false, false)) {
      a = s.actors.find(actorId);
      // Must come after the stun has been applied, since the immunity is sized from the stun time
      // the actor ended up with, not from the spell's nominal duration.
      a->monsterStunImmunityRemaining = MonsterStunImmunity::armFor(a->stunnedSeconds);
      out.push_back(statusEvent(*a, caster, spell, "stun", a->stunnedSeconds));
    }
  }
  if (spell.snare) {
    a = s.actors.find(actorId);
    const double seconds = a->applySnare(spell.snare->duration);
    if (seconds > 0) out.push_back(statusEvent(*a, caster, spell, "snare", seconds));
  }
  return out;
}

SimEvents MonsterSpecialSpellAuthority::land(HeadlessDungeonState& s, CombatAuthorityPortsBase& ports,
                                             MonsterSpellSeam& seam, const HeadlessMonsterSnapshot& caster,
                                             const MonsterSpellDefinition& spell, int64_t tx, int64_t ty,
                                             const std::string& targetId, Rng& rng) {
  SimEvents out;
  // The caster's record is copied: a hit may change the monster table.
  const HeadlessMonsterSnapshot self = caster;
  for (const std::string& id : victimsFor(s, seam, self, spell, tx, ty, targetId)) {
    SimEvents ev = applyToActor(s, ports, self, id, spell, rng);
    out.insert(out.end(), ev.begin(), ev.end());
  }
  return out;
}

// Summons first, then handles the effect on the target. If the caster or target is gone by then,
// the summon's events are still returned.
SimEvents MonsterSpecialSpellAuthority::cast(HeadlessDungeonState& s, CombatAuthorityPortsBase& ports,
                                             MonsterSpellSeam& seam, int64_t monsterId, const std::string& targetId,
                                             const MonsterSpellDefinition& spell, Rng& rng) {
  SimEvents out;
  if (spell.summon) out = castSummon(s, monsterId, targetId, *spell.summon);
  if (!spell.hasTargetEffect()) return out;
  // Fetched only after the summon, because spawned minions can move the monster table.
  const HeadlessMonsterSnapshot* m = s.monsters.find(monsterId);
  const HeadlessActor* a = s.actors.find(targetId);
  if (!m || !a) return out;
  const int64_t tx = a->tileX(), ty = a->tileY();
  if (!spell.hasProjectile()) {
    SimEvents ev = land(s, ports, seam, *m, spell, tx, ty, targetId, rng);
    out.insert(out.end(), ev.begin(), ev.end());
    return out;
  }
  const bool ball = spell.shape == MonsterSpellShape::ball;
  const double fx = m->worldX + 8, fy = m->worldY + 8, toX = a->worldX + 8, toY = a->worldY + 8;
  PendingMonsterSpecialImpact p;
  p.monsterId = monsterId;
  p.targetActorId = targetId;
  p.fromTileX = m->tileX();
  p.fromTileY = m->tileY();
  p.toTileX = tx;
  p.toTileY = ty;
  // Keeps a pointer to the definition, not a copy, so the definition must outlive the flight.
  // Those passed by tick come from the spell catalog.
  p.spell = &spell;
  // Fixed at launch from the target's position at that moment; later movement neither lengthens
  // nor shortens the flight.
  p.secondsLeft = projectile_los::projectileFlightSeconds(fx, fy, toX, toY, kSpecialMuzzle,
                                                          ball ? kSpecialBallSpeed : kSpecialMissileSpeed);
  s.pendingMonsterSpecialImpacts.push_back(p);
  MonsterRangedCastEvent e;
  e.entityId = monsterId;
  e.spellId = spell.visualSpellId;
  e.targetActorId = targetId;
  e.floorId = m->floorId;
  e.fromWorldX = fx;
  e.fromWorldY = fy;
  e.toWorldX = toX;
  e.toWorldY = toY;
  // Turns tiles into world units at 16 per tile, so a radius of 2 is sent as 32. Other shapes send
  // 0.
  e.radiusWorld = ball ? double(std::max<int64_t>(0, spell.areaRadius) * 16) : 0;
  out.push_back(makeEvent(std::move(e)));
  return out;
}

namespace special_spell_detail {
SimEvents resolvePendingImpacts(HeadlessDungeonState& s, CombatAuthorityPortsBase& ports, MonsterSpellSeam& seam,
                                Rng& rng, double dt) {
  SimEvents out;
  if (s.pendingMonsterSpecialImpacts.empty()) return out;
  std::vector<PendingMonsterSpecialImpact> due;
  auto keep = s.pendingMonsterSpecialImpacts.begin();
  for (auto it = s.pendingMonsterSpecialImpacts.begin(); it != s.pendingMonsterSpecialImpacts.end(); ++it) {
    it->secondsLeft -= dt;
    if (it->secondsLeft <= 0) {
      due.push_back(std::move(*it));
    } else {
      if (keep != it) *keep = std::move(*it);  // never onto itself
      ++keep;
    }
  }
  s.pendingMonsterSpecialImpacts.erase(keep, s.pendingMonsterSpecialImpacts.end());
  for (const PendingMonsterSpecialImpact& p : due) {
    const HeadlessMonsterSnapshot* caster = s.monsters.find(p.monsterId);
    // A shot whose caster has died or vanished is dropped without effect.
    if (!caster || !caster->alive || !p.spell) continue;
    const int64_t floorId = caster->floorId;
    // A ball goes for the tile aimed at on launch. Blocking tiles are checked now, on the caster's
    // current floor, and the burst is centred on the tile that check returns.
    if (p.spell->shape == MonsterSpellShape::ball) {
      auto blocks = [&](int64_t x, int64_t y) { return s.blocksProjectileTile(floorId, x, y); };
      const projectile_los::TileXY at =
          projectile_los::resolveProjectileImpactTile(blocks, p.fromTileX, p.fromTileY, p.toTileX, p.toTileY);
      SimEvents ev =
          MonsterSpecialSpellAuthority::land(s, ports, seam, *caster, *p.spell, at.x, at.y, p.targetActorId, rng);
      out.insert(out.end(), ev.begin(), ev.end());
      continue;
    }
    const HeadlessActor* a = s.actors.find(p.targetActorId);
    // Other shapes follow the target: the line runs from the launch tile to where the target
    // stands now, and a blocked line means a miss.
    if (!a || !seam.hostileSpellLineClear(s, floorId, p.fromTileX, p.fromTileY, a->tileX(), a->tileY())) continue;
    SimEvents ev = MonsterSpecialSpellAuthority::land(s, ports, seam, *caster, *p.spell, p.toTileX, p.toTileY,
                                                      p.targetActorId, rng);
    out.insert(out.end(), ev.begin(), ev.end());
  }
  return out;
}
}  // namespace special_spell_detail

// Cleanup and pending shots run even when mayHaveCasters is false, which skips just the search for
// new casters. Shots are resolved after casting with the same dt, so one launched in this step
// loses dt from its flight at once and can land in the same step.
SimEvents MonsterSpecialSpellAuthority::tick(HeadlessDungeonState& s, CombatAuthorityPortsBase& ports,
                                             MonsterSpellSeam& seam, const std::vector<int64_t>& watched, Rng& rng,
                                             double dt, bool mayHaveCasters) {
  SimEvents out = despawnOrphanedMinions(s);
  // Reused from step to step; the caster ids come first, since summons add
  // monsters to the table.
  static thread_local std::vector<int64_t> casters;
  // Their records, read while the table's layout holds (a summon moves it).
  static thread_local std::vector<HeadlessMonsterSnapshot*> casterRecords;
  static thread_local std::vector<const MonsterSpellDefinition*> spells;
  static thread_local std::vector<int64_t> available;
  casters.clear();
  casterRecords.clear();
  // Taken before the records are gathered. A changed stamp later means the saved pointers may be
  // stale, and the caster is then found again by id.
  const uint64_t layout = s.monsters.layoutStamp();
  // A monster without special spells does nothing below: it is left out
  // here, so the walk over every record reads no more of it than this.
  auto warm = [](const int64_t&, const HeadlessMonsterSnapshot& m) {
    __builtin_prefetch(&m.entityId);
    __builtin_prefetch(&m.specialSpellIds);
  };
  if (mayHaveCasters)
    s.monsters.forEachWarmed(warm, [&](const int64_t& id, HeadlessMonsterSnapshot& m) {
      // Summoned monsters that belong to an owner are left out and don't cast from here.
      if (m.alive && m.hp > 0 && watchedFloor(watched, m.floorId) && specialSpellIdsOf(m) && !m.isOwnedSummon()) {
        casters.push_back(id);
        casterRecords.push_back(&m);
      }
    });
  for (size_t ci = 0; ci < casters.size(); ++ci) {
    const int64_t id = casters[ci];
    const HeadlessMonsterSnapshot* m = s.monsters.layoutStamp() == layout ? casterRecords[ci] : s.monsters.find(id);
    // Checked again because casts earlier in this loop may have changed this monster since it was
    // gathered.
    if (!m || !m->alive || m->hp <= 0) continue;
    const std::vector<int64_t>* ids = specialSpellIdsOf(*m);
    if (!ids) continue;
    // From here on, positions in this list match positions in the runtime's cooldowns. Ids unknown
    // to the catalog are dropped before either is built, so the two stay aligned.
    spells.clear();
    for (int64_t sid : *ids) {
      if (const MonsterSpellDefinition* d = MonsterSpellCatalog::byId(sid)) spells.push_back(d);
    }
    if (spells.empty()) continue;
    MonsterSpecialSpellRuntime* rt = s.monsterSpecialSpellRuntimes.find(id);
    // A first sighting, or a changed spell list, starts over with the initial delays, and any
    // cooldowns in progress are lost.
    if (!rt || !rt->matches(spells)) {
      MonsterSpecialSpellRuntime fresh;
      for (const MonsterSpellDefinition* d : spells) {
        fresh.spellIds.push_back(d->id);
        fresh.cooldowns.push_back(d->initialDelay);
      }
      rt = &s.monsterSpecialSpellRuntimes.set(id, std::move(fresh));
    }
    if (dt > 0) {
      for (double& cd : rt->cooldowns) cd = std::max(0.0, cd - dt);
    }
    // Placed after the countdown on purpose of effect: talking, stunned or frozen monsters can't
    // cast, yet their cooldowns keep running.
    if (m->talkRemainingSeconds > 0 || m->stunRemainingSeconds > 0 || m->freezeRemainingSeconds > 0) continue;
    if (!m->targetActorId) continue;
    const HeadlessActor* target = s.targetActorOf(*m);
    if (!target || target->hp < 1 || target->floorId != m->floorId || !s.monsterVsActorHostileAllowed(*target))
      continue;
    available.clear();
    for (size_t i = 0; i < spells.size(); ++i) {
      if (rt->cooldowns[i] > 0) continue;
      if (canCast(s, seam, *m, *target, *spells[i])) available.push_back(int64_t(i));
    }
    const std::optional<int64_t> index = MonsterSpellRotation::pick(available, rng);
    if (!index) continue;
    const MonsterSpellDefinition& spell = *spells[size_t(*index)];
    // The cooldown is set before the chance roll, so a failed roll still costs the full wait.
    // Otherwise the monster would roll again every step and the chance would hardly matter.
    rt->cooldowns[size_t(*index)] = spell.rollCooldownSeconds(rng);
    if (!spell.rollChance(rng)) continue;
    const std::string targetId = target->id;
    SimEvents ev = cast(s, ports, seam, id, targetId, spell, rng);
    out.insert(out.end(), ev.begin(), ev.end());
  }
  SimEvents landed = resolvePendingImpacts(s, ports, seam, rng, dt);
  out.insert(out.end(), landed.begin(), landed.end());
  return out;
}

// Advances the lingering damage on each actor and draws its rolls from the state's own combat
// generator, not from one passed in.
SimEvents MonsterSpecialSpellAuthority::tickDots(HeadlessDungeonState& s, double dt) {
  SimEvents out;
  if (s.monsterDots.empty()) return out;
  Rng& rng = s.combatRandom;
  for (const std::string& actorId : s.monsterDots.actorIds()) {
    HeadlessActor* a = s.actors.find(actorId);
    if (!a || a->hp < 1) {
      s.monsterDots.forgetActor(actorId);
      continue;
    }
    for (const MonsterDotState& copy : s.monsterDots.dotsOn(actorId)) {
      // The listed entry serves as a key; the live one is fetched by it, so an effect removed by
      // an earlier tick in this loop is skipped.
      MonsterDotState* dot = s.monsterDots.find(actorId, copy.key());
      if (!dot) continue;
      const int64_t due = dot->advance(dt);
      // Copied because a hit may change the stored effects. When several ticks fall due together,
      // their events all show the same remaining time.
      const MonsterDotState now = *dot;
      // A long step can owe several ticks, each rolled and mitigated separately. Those left over
      // when the actor dies are discarded.
      for (int64_t k = 0; k < due; ++k) {
        a = s.actors.find(actorId);
        if (!a || a->hp <= 0) break;
        if (std::optional<SimEventPtr> e = deliverDotTick(s, *a, now, rng)) out.push_back(*e);
      }
    }
    // Clears the effects in the same step as the death, so they can't carry on if the actor comes
    // back.
    a = s.actors.find(actorId);
    if (!a || a->hp < 1) s.monsterDots.forgetActor(actorId);
  }
  s.monsterDots.prune();
  return out;
}

}  // namespace vorthune
