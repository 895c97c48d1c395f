// Taunts and player-owned summons: what the monster AI runs for them each
// world tick, and the casts that make and unmake them.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/numbers.h"
#include "core/spell_ids.h"
#include "imports/creature_balance.h"
#include "sim/combat/combat_math.h"
#include "sim/combat/projectile_los.h"
#include "sim/world/headless_monster.h"
#include "sim/path_search.h"
#include "sim/progression/skill_loadout.h"
#include "sim/spells/monster_spell_hooks.h"
#include "sim/spells/spell_authority.h"
#include "core/tile_geometry.h"
#include "sim/world/headless_dungeon_state.h"
#include "sim/spells/summon_capture_flag.h"
#include "sim/monsters/monster_walk_test.h"

namespace vorthune {

namespace summon_detail {

using Offsets = std::array<std::pair<int64_t, int64_t>, 8>;
// The order is the preference, since spawnTile takes the first walkable entry. New summons try (0,
// -1) first and then go round the ring.
constexpr Offsets kSpawnOffsets = {{{0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}}};
// A summon pulled back to its owner tries the corners (1, -1) and (-1, -1) before the tile at (0,
// -1).
constexpr Offsets kLeashOffsets = {{{1, -1}, {-1, -1}, {0, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}}};
constexpr int64_t kLeashTiles = 9;

// Tries the eight neighbours in table order and never the owner's own tile. Nullopt means all of
// them are blocked, and callers must treat that as a normal outcome.
std::optional<TileXY> spawnTile(const HeadlessDungeonState& state, const HeadlessActor& owner,
                                std::optional<int64_t> except, const Offsets& offsets = kSpawnOffsets) {
  for (const auto& [dx, dy] : offsets) {
    const int64_t x = owner.tileX() + dx, y = owner.tileY() + dy;
    if (state.canMonsterWalkTile(owner.floorId, x, y, except, true)) return TileXY{x, y};
  }
  return std::nullopt;
}

SimEventPtr despawned(int64_t entityId) {
  EntityDespawnedEvent e;
  e.entityId = entityId;
  return makeEvent(std::move(e));
}

// The summon's state, with its owner and summon id, at rest or stepping.
SimEventPtr snapshot(const HeadlessMonsterSnapshot& m, std::optional<double> fromX = std::nullopt,
                     std::optional<double> fromY = std::nullopt, bool moving = false, int64_t dirX = 0,
                     int64_t dirY = 0) {
  EntitySnapshotEvent e;
  fillMonsterSnapshotBase(e, m);
  e.fromX = fromX;
  e.fromY = fromY;
  e.dirX = dirX;
  e.dirY = dirY;
  // A resting summon reports speed 0 even though its own speed is set, so speed and moving agree
  // in the event.
  e.speed = moving ? m.speed : 0;
  e.moving = moving;
  e.motionSequence = 0;
  return makeEvent(std::move(e));
}

// Turns a summon id back into a creature id. Two goblin names are fixed, and the rest must be the
// prefix followed by digits alone: "creature_27" gives 27, while "creature_", "creature_-3" and
// "creature_0" give nullopt.
std::optional<int64_t> creatureForSummonId(const std::string& summonId) {
  if (summonId == "goblin_fighter") return 1148;
  if (summonId == "goblin_occultist") return 1149;
  constexpr std::string_view kPrefix = "creature_";
  if (summonId.rfind(kPrefix, 0) != 0) return std::nullopt;
  const std::string digits = summonId.substr(kPrefix.size());
  // Eighteen digits always fit in int64_t, so the std::stoll below cannot throw for range. The
  // digit test likewise rules out its invalid-argument throw.
  if (digits.empty() || digits.size() > 18 || !std::all_of(digits.begin(), digits.end(), ::isdigit)) {
    return std::nullopt;
  }
  const int64_t n = std::stoll(digits);
  return n > 0 ? std::optional(n) : std::nullopt;
}

// The hostile line of effect on the world itself (no ports at hand here).
bool lineClear(const HeadlessDungeonState& state, int64_t floorId, int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
  // Both end tiles are tested for a magic wall before the same-tile shortcut, so two creatures
  // sharing a walled tile still have no clear line.
  if (state.magicWallAt(floorId, x0, y0) || state.magicWallAt(floorId, x1, y1)) return false;
  if (x0 == x1 && y0 == y1) return true;
  return projectile_los::segmentClear(
      [&](int64_t x, int64_t y) { return state.blocksProjectileTile(floorId, x, y); }, x0, y0, x1, y1);
}

// A taunt holds only while its taunter is alive, connected, unprotected and on the given floor.
// Both forcedTarget and tick use this test, so they agree on when a taunt ends.
bool tauntValid(HeadlessDungeonState& state, const ChallengeTauntState& t, int64_t floorId) {
  const HeadlessActor* a = state.actorState(t.taunterActorId);
  return a && a->hp > 0 && !a->connectionLost && a->floorId == floorId && !state.isActorProtected(a);
}

}  // namespace summon_detail

std::optional<int64_t> SummonDefinitions::creatureFor(const std::string& summonId) {
  return summon_detail::creatureForSummonId(summonId);
}

// Must stay readable by creatureForSummonId, because tickLifecycle stops early on an id that does
// not parse. 1149 becomes "creature_1149" here, not "goblin_occultist", and both parse to 1149.
std::string SummonDefinitions::summonIdFor(int64_t creatureId) {
  return creatureId == 1148 ? "goblin_fighter" : "creature_" + std::to_string(creatureId);
}

// --- Taunts -----------------------------------------------------------------

std::vector<int64_t> ChallengeTaunt::apply(HeadlessDungeonState& state, const HeadlessActor& taunter,
                                           int64_t radiusTiles, double seconds) {
  // Written as !(seconds > 0) so that a NaN duration is refused along with zero and negative ones.
  if (taunter.hp <= 0 || !(seconds > 0) || radiusTiles <= 0) return {};
  if (state.isActorProtected(&taunter)) return {};
  const int64_t tx = taunter.tileX(), ty = taunter.tileY();
  std::vector<int64_t> taunted;
  for (auto [id, m] : state.monsters) {
    // Owned summons and monsters with idle AI are not taunted, nor are stunned, frozen or
    // other-floor ones below.
    if (!m.alive || m.isOwnedSummon() || m.ai == MonsterAiType::idle) continue;
    if (m.stunRemainingSeconds > 0 || m.freezeRemainingSeconds > 0 || m.floorId != taunter.floorId) continue;
    // Distance is the larger of the two axis gaps, so the area is a square. With radius 3, a
    // monster at offset (3, -2) is inside and one at (4, 0) is outside.
    if (std::max(std::llabs(m.tileX() - tx), std::llabs(m.tileY() - ty)) > radiusTiles) continue;
    if (!summon_detail::lineClear(state, m.floorId, tx, ty, m.tileX(), m.tileY())) continue;
    state.spells.taunts.set(id, ChallengeTauntState{taunter.id, seconds});
    taunted.push_back(id);
  }
  // Sorted so that the returned ids do not depend on the order in which the monsters are stored.
  std::sort(taunted.begin(), taunted.end());
  return taunted;
}

// Gives the taunter's actor id while the taunt holds. An invalid taunt is erased on the spot, so
// the monster is free without waiting for tick. Remaining time is not looked at here, since tick
// handles expiry.
std::optional<std::string> ChallengeTaunt::forcedTarget(HeadlessDungeonState& state,
                                                        const HeadlessMonsterSnapshot& monster) {
  if (state.spells.taunts.empty()) return std::nullopt;  // every monster asks each step
  const ChallengeTauntState* t = state.spells.taunts.find(monster.entityId);
  if (!t) return std::nullopt;
  if (summon_detail::tauntValid(state, *t, monster.floorId)) return t->taunterActorId;
  state.spells.taunts.erase(monster.entityId);
  return std::nullopt;
}

void ChallengeTaunt::tick(HeadlessDungeonState& state, double dt) {
  if (state.spells.taunts.empty()) return;
  // Ids are gathered first and erased after the loop, so the map is not changed while it is being
  // walked.
  std::vector<int64_t> dropped;
  for (auto [entityId, t] : state.spells.taunts) {
    t.secondsLeft -= dt;
    const HeadlessMonsterSnapshot* m = state.monster(entityId);
    // Reaching exactly zero ends the taunt: 1.0 seconds with a dt of 0.25 is dropped on the fourth
    // tick. A taunt also goes when its monster is dead or no longer in the state.
    if (!(t.secondsLeft > 0) || !m || !m->alive || !summon_detail::tauntValid(state, t, m->floorId)) {
      dropped.push_back(entityId);
    }
  }
  for (int64_t id : dropped) state.spells.taunts.erase(id);
}

// --- Summons ----------------------------------------------------------------

bool SummonAuthority::canSpawnGoblin(const HeadlessDungeonState& state, const std::string& actorId) {
  const HeadlessActor* a = state.actorState(actorId);
  if (!a) return false;
  // The current summon's id is passed as the exception for the tile test, unlike in
  // castCapturedSummon, which passes none.
  const int64_t* current = state.summons.find(actorId);
  return summon_detail::spawnTile(state, *a, current ? std::optional(*current) : std::nullopt).has_value();
}

SimEvents SummonAuthority::revokeSummon(const std::string& ownerActorId, HeadlessDungeonState& state) {
  const int64_t* entityId = state.summons.find(ownerActorId);
  if (!entityId) return {};
  // Copied out because the pointer leads into the map entry that is erased below.
  const int64_t id = *entityId;
  state.unregisterMonster(id);
  state.summons.erase(ownerActorId);
  SimEvents out;
  out.push_back(summon_detail::despawned(id));
  return out;
}

SimEvents SummonAuthority::castCapturedSummon(HeadlessActor& caster, HeadlessDungeonState& state) {
  if (!caster.capturedSummonCreatureId) return {};
  const int64_t creatureId = *caster.capturedSummonCreatureId;
  const CreatureBalanceEntry* row = CreatureBalanceData::entryFor(creatureId);
  const auto tile = summon_detail::spawnTile(state, caster, std::nullopt);
  // Both the balance row and the tile are settled before anything changes, so a cast that fails
  // here leaves the old summon in place and yields no events.
  if (!row || !tile) return {};
  SimEvents out;
  if (const int64_t* old = state.summons.find(caster.id)) {
    const int64_t oldId = *old;
    if (state.monster(oldId)) {
      state.unregisterMonster(oldId);
      out.push_back(summon_detail::despawned(oldId));
    }
  }
  const auto loadout = caster.skills();
  const double power = state.spells.uniques ? state.spells.uniques->summonPowerPercent(caster) : 0.0;
  const double treePower = loadout->value(SkillStat::summonPowerPercent);
  // Power from uniques and from the skill tree is added, not multiplied. With 10 and 15, p is 25;
  // if the max hp skill gives 20, hp is scaled with 45 and damage with 25.
  const double p = power + treePower;
  HeadlessDungeonState::MonsterSpawn spawn = HeadlessDungeonState::spawnFromBalance(row, creatureId);
  spawn.floorId = caster.floorId;
  spawn.tileX = tile->x;
  spawn.tileY = tile->y;
  spawn.hp = combat_math::scaledMaxVital(spawn.hp, loadout->value(SkillStat::summonMaxHpPercent) + p);
  spawn.maxHp = spawn.hp;
  spawn.damage = combat_math::scaledMaxVital(spawn.damage, p);
  if (p > 0) {
    for (MonsterRangedAttack& r : spawn.rangedAttacks) r = r.empowered(p);
  }
  // tickLifecycle needs both fields: without an owner or a readable summon id it finishes before
  // any following or leash work.
  spawn.disposition.ownerActorId = caster.id;
  spawn.disposition.summonId = SummonDefinitions::summonIdFor(creatureId);
  const int64_t id = state.spawnMonster(spawn);
  state.summons.set(caster.id, id);
  if (const HeadlessMonsterSnapshot* m = state.monster(id)) out.push_back(summon_detail::snapshot(*m));
  return out;
}

// Turns a monster into the actor's stored creature. Each failed condition returns no events and
// changes nothing.
SimEvents SummonAuthority::captureMonster(const std::string& actorId, int64_t entityId, HeadlessDungeonState& state) {
  HeadlessActor* a = state.actorState(actorId);
  const HeadlessMonsterSnapshot* m = state.monster(entityId);
  if (!a || !m || m->isOwnedSummon()) return {};
  const MonsterHitCredit::DamageByActor* credit = state.monsterHitCredit.damageFor(entityId);
  if (!credit) return {};
  int64_t total = 0;
  for (const auto& [id, d] : *credit) total += d;
  // The actor must be the sole one credited, with at least the monster's full hp. For 120 max hp,
  // 120 alone passes, while 119 alone, or 100 and 20 from two actors, fails.
  if (total <= 0 || total < m->maxHp || credit->size() != 1 || !credit->find(actorId)) return {};
  SimEvents out;
  if (const int64_t* current = state.summons.find(actorId)) {
    const int64_t old = *current;
    if (old != entityId && state.monster(old)) {
      state.unregisterMonster(old);
      out.push_back(summon_detail::despawned(old));
    }
  }
  a->capturedSummonCreatureId = m->spriteId;
  a->storyFlags.set(kFirstCaptureStoryFlag, true);
  // Read before unregisterMonster below, after which m must not be used.
  const int64_t creatureId = m->spriteId;
  state.takeMonsterHitDamage(entityId);
  state.unregisterMonster(entityId);
  out.push_back(summon_detail::despawned(entityId));
  CapturedSummonUpdatedEvent c;
  c.actorId = actorId;
  c.creatureId = creatureId;
  out.push_back(makeEvent(std::move(c)));
  return out;
}

// Runs one summon's cooldowns, targets and leash. Result finished is set when the owner or summon
// id is unusable or the owner is out of leash range; otherwise follow tells whether the summon
// lacks a target on its floor.
SummonAuthority::Lifecycle SummonAuthority::tickLifecycle(HeadlessDungeonState& state, HeadlessMonsterSnapshot& s,
                                                          double dt) {
  Lifecycle r;
  if (!s.disposition.ownerActorId) {
    r.finished = true;
    return r;
  }
  s.stepCooldown = std::max(s.stepCooldown - dt, 0.0);
  s.attackCooldown = std::max(s.attackCooldown - dt, 0.0);
  s.rangedCooldown = std::max(s.rangedCooldown - dt, 0.0);
  const std::string ownerId = *s.disposition.ownerActorId;
  HeadlessActor* owner = state.actorState(ownerId);
  if (!owner) {
    // The id is saved first because s is the monster being unregistered and must not be read
    // afterwards.
    const int64_t id = s.entityId;
    state.unregisterMonster(id);
    r.finished = true;
    r.events.push_back(summon_detail::despawned(id));
    return r;
  }
  if (!s.disposition.summonId || !SummonDefinitions::creatureFor(*s.disposition.summonId)) {
    r.finished = true;
    return r;
  }
  // With the owner at (10, 10), a summon at (19, 3) is near, as its larger gap is 9. One at (20,
  // 10) is not, and neither is one on another floor.
  const bool near = owner->floorId == s.floorId &&
                    std::max(std::llabs(owner->tileX() - s.tileX()), std::llabs(owner->tileY() - s.tileY())) <=
                        summon_detail::kLeashTiles;
  if (near) {
    const auto monsterTarget = state.currentMonsterTarget(ownerId);
    const auto actorTarget = state.currentActorTarget(ownerId);
    // The owner's targets are copied every tick, so the summon drops its own when the owner has
    // none. A monster target on this floor wins over an actor target.
    s.targetEntityId = monsterTarget;
    s.targetActorId = actorTarget;
    const HeadlessMonsterSnapshot* tm = monsterTarget ? state.monster(*monsterTarget) : nullptr;
    if (tm && tm->floorId == s.floorId) return r;
    const HeadlessActor* ta = actorTarget ? state.actorState(*actorTarget) : nullptr;
    r.follow = !(ta && ta->floorId == s.floorId);
    return r;
  }
  // Set before the tile search, so the tick ends here even when no tile is free. The summon then
  // stays where it is, and the next tick tries again.
  r.finished = true;
  const auto tile = summon_detail::spawnTile(state, *owner, s.entityId, summon_detail::kLeashOffsets);
  if (!tile) return r;
  s.floorId = owner->floorId;
  s.worldX = double(tile->x * kTileSize);
  s.worldY = double(tile->y * kTileSize);
  // Has to follow the position writes above, which change only the coordinates and not the
  // occupancy record.
  state.reconcileMonsterOccupancy(s.entityId);
  r.events.push_back(summon_detail::snapshot(s));
  return r;
}

// Moves the summon one tile towards its owner: first a direct step if the line is clear, then a
// bounded path search. Returns no events while the step cooldown runs, when already adjacent, or
// when no step works.
SimEvents SummonAuthority::followOwner(HeadlessDungeonState& state, HeadlessMonsterSnapshot& s,
                                       PathFrameBudget* pathBudget, int64_t maxExpansions) {
  const HeadlessActor* owner = s.disposition.ownerActorId ? state.actorState(*s.disposition.ownerActorId) : nullptr;
  if (!owner || s.stepCooldown > 0) return {};
  const int64_t gx = owner->tileX(), gy = owner->tileY();
  const int64_t sx = s.tileX(), sy = s.tileY();
  if (std::max(std::llabs(gx - sx), std::llabs(gy - sy)) <= 1) return {};
  const int64_t m = std::min<int64_t>(maxExpansions, 96);
  const int64_t floorId = s.floorId;
  auto stepOk = [&](int64_t x, int64_t y) { return state.canMonsterWalkTile(floorId, x, y, s.entityId, true); };
  std::optional<TileXY> step;
  if (summon_detail::lineClear(state, floorId, sx, sy, gx, gy)) {
    // Sign of each gap. From (10, 10) to an owner at (14, 8) it is (1, -1), so the direct step is
    // to (11, 9).
    const int64_t dx = (gx > sx) - (gx < sx), dy = (gy > sy) - (gy < sy);
    if (stepOk(sx + dx, sy + dy)) step = TileXY{sx + dx, sy + dy};
  }
  // A null budget means no shared limit, while a spent one skips the search. A maxExpansions of
  // zero or less also leaves only the direct step.
  if (!step && m > 0 && (!pathBudget || pathBudget->remaining > 0)) {
    PathSearchLimits limits;
    limits.maxExpansions = m;
    const MonsterPathTest walk(state, floorId, TileXY{gx, gy}, true);
    const PathResult path = findPathResult(walk, 2, 3, pathBudget, TileXY{sx, sy}, TileXY{gx, gy}, limits);
    if (path.status == PathStatus::found && !path.path.empty() && stepOk(path.path.front().x, path.path.front().y)) {
      step = path.path.front();
    }
  }
  if (!step) return {};
  // Saved before the move, because the event must carry where the step began.
  const double fromX = s.worldX, fromY = s.worldY;
  if (!state.tryMoveMonsterToTile(s, step->x, step->y)) return {};
  // Taken from the step really made, since a path around an obstacle may head another way than the
  // direct line.
  const int64_t dirX = (step->x > sx) - (step->x < sx), dirY = (step->y > sy) - (step->y < sy);
  const double u = s.speed > 0 ? s.speed : 1.0;
  // A diagonal step covers more ground at three quarters of the speed. At speed 32 a straight step
  // costs 0.5 seconds and a diagonal one about 0.94. The fallback speed of 1 above avoids dividing
  // by zero.
  s.stepCooldown = dirX != 0 && dirY != 0 ? std::sqrt(2.0) * 16 / (u * 0.75) : 16 / u;
  return {summon_detail::snapshot(s, fromX, fromY, true, dirX, dirY)};
}

}  // namespace vorthune
