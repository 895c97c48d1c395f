#pragma once
// The monster step's shared pieces: the step context with its per-floor
// indexes (reused buffers), and the helpers of the movement, combat, ranged
// and heal passes. Internal to the monster rules.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "sim/combat/combat_ports.h"
#include "sim/monsters/monster_ai.h"
#include "sim/monsters/monster_authority.h"
#include "sim/monsters/monster_spell_seam.h"
#include "sim/world/headless_dungeon_state.h"

namespace vorthune {

class Rng;

namespace monster_step {

constexpr int64_t kUnobservedCreature = 1213;
constexpr int64_t kMaxShare = 96;
constexpr int64_t kMinShare = 8;
constexpr int64_t kAcquireRadius = MonsterAuthority::kAcquireRadiusTiles;
constexpr int64_t kSummonPreferRadius = 12;
constexpr int64_t kKeepRadius = 28;
constexpr double kWalkHomeAfterSeconds = 30;
// A monster left without a target this near protected ground (a respawn
// point, a temple) walks home at once instead of waiting there.
constexpr int64_t kProtectedGroundClearance = 4;
constexpr double kRoamPauseSeconds = 3;
constexpr double kRepathPauseSeconds = 0.5;
constexpr double kMeleeCooldownSeconds = 3;

// Plans cut short by the budget on this thread (read by the benchmarks).
inline thread_local int64_t abortedPlanCount = 0;

struct StepOutcome {
  bool budgetAborted = false;
  bool moved = false;
  bool blocked = false;
};

// Whether an actor was protected (spawn protection, non-PvP or sanctuary
// ground) where it stood when the step began; asked again only if it moved.
struct ActorProtectionMark {
  int64_t floorId = 0, x = 0, y = 0;
  bool isProtected = false;
};

// Where an actor stood when the step began, and its tile there: every
// monster of the floor asks how far each actor is, and the tile is worked
// out once instead of per monster.
struct ActorSpot {
  double worldX = 0, worldY = 0;
  TileXY tile;
};

// Built once per step: who stands on which floor, in table order.
struct FloorIndex {
  std::vector<HeadlessActor*> actors;           // actor-table order
  std::vector<ActorProtectionMark> protection;  // one per actor, same order
  std::vector<ActorSpot> spots;                 // one per actor, same order
  // The spots' tiles again, packed and cut to 32 bits (see forSpotsMaybeWithin).
  std::vector<uint32_t> spotXs, spotYs;
  std::vector<int64_t> roster;                  // live monsters, monster-table order
  std::vector<int64_t> summons;                 // the owned summons of the roster
  // The roster's wounded monsters, gathered by the first friend heal of the
  // heal pass; heals only raise hit points, so it can only over-include.
  std::vector<int64_t> wounded;
  bool woundedGathered = false;
  // The count of actor coordinate writes when the spots were taken.
  uint64_t spotsTakenAt = 0;
  // The tiles within one of a spot, as bits over the spots' box grown by a
  // tile, row by row (none: the box was too large to mark).
  int64_t nearX0 = 0, nearY0 = 0, nearW = 0, nearH = 0;
  std::vector<uint64_t> nearBits;

  void clear() {
    actors.clear();
    protection.clear();
    spots.clear();
    spotXs.clear();
    spotYs.clear();
    roster.clear();
    summons.clear();
    wounded.clear();
    woundedGathered = false;
    nearBits.clear();
  }
  // Whether no actor's coordinate was written since the spots were taken:
  // then every actor stands on its spot, and a scan of the floor's actors
  // reads the spots alone, not a line of each actor's record per monster.
  bool spotsHold() const { return ActorCoord::writes() == spotsTakenAt; }
  // Actor i's tile: the spot's while the actor stands where it stood when
  // the step began (compared by position, so a move in the step is seen).
  // `hold` is spotsHold(), asked once for a whole scan.
  TileXY actorTile(size_t i, bool hold) const {
    if (i < spots.size()) {
      const ActorSpot& p = spots[i];
      if (hold) return p.tile;
      const HeadlessActor& a = *actors[i];
      if (p.worldX == a.worldX && p.worldY == a.worldY) return p.tile;
    }
    const HeadlessActor& a = *actors[i];
    return {a.tileX(), a.tileY()};
  }
  void addSpot(const ActorSpot& p) {
    spots.push_back(p);
    spotXs.push_back(static_cast<uint32_t>(p.tile.x));
    spotYs.push_back(static_cast<uint32_t>(p.tile.y));
  }
  // Calls `visit(i)` for each spot i that may lie within `radius` of `t`
  // (radius >= 0), in spot order, until a visit returns true. Every monster
  // of a floor asks this of the floor's actors each step and most have none
  // near: one pass without branches over the packed tiles finds the few,
  // where a walk over the spots took an eighth of the tick. Differences are
  // taken modulo 2^32, so a visit may be far (tiles 2^32 apart), a near spot
  // is never left out: the caller tests each visited spot exactly.
  template <class Visit>
  void forSpotsMaybeWithin(TileXY t, int64_t radius, Visit&& visit) const {
    const uint32_t r = static_cast<uint32_t>(radius), span = 2 * r;
    const uint32_t x = static_cast<uint32_t>(t.x), y = static_cast<uint32_t>(t.y);
    const size_t n = spotXs.size();
    for (size_t base = 0; base < n; base += 64) {
      const size_t end = std::min(n, base + 64);
      uint64_t near = 0;
      for (size_t i = base; i < end; ++i)
        near |= uint64_t(uint32_t(spotXs[i] - x + r <= span) & uint32_t(spotYs[i] - y + r <= span)) << (i - base);
      for (; near != 0; near &= near - 1)
        if (visit(base + size_t(std::countr_zero(near)))) return;
    }
  }
  // False when no spot lies within `radius` of `t` (a true may be wrong), by
  // the same test in one pass.
  bool mayHoldSpotWithin(TileXY t, int64_t radius) const {
    const uint32_t r = static_cast<uint32_t>(radius), span = 2 * r;
    const uint32_t x = static_cast<uint32_t>(t.x), y = static_cast<uint32_t>(t.y);
    uint32_t any = 0;
    for (size_t i = 0; i < spotXs.size(); ++i)
      any |= uint32_t(spotXs[i] - x + r <= span) & uint32_t(spotYs[i] - y + r <= span);
    return any != 0;
  }
  // The same over the actors, in actor order, `visit(i, tile)` with the
  // actor's tile: while the spots hold (`hold` is spotsHold()) and cover
  // every actor, the actors the spots put near; else every actor.
  template <class Visit>
  void forActorsMaybeWithin(TileXY t, int64_t radius, bool hold, Visit&& visit) const {
    if (hold && spots.size() == actors.size())
      return forSpotsMaybeWithin(t, radius, [&](size_t i) { return visit(i, spots[i].tile); });
    for (size_t i = 0; i < actors.size(); ++i)
      if (visit(i, actorTile(i, hold))) return;
  }
  // Marks the tiles within one of the spots, once they are all taken. The
  // monsters that target an actor ask each step whether one stands beside
  // them (most stand behind others): one bit read, not a pass over the spots.
  void markNearSpots() {
    nearBits.clear();
    if (spots.empty()) return;
    int64_t x0 = spots[0].tile.x, x1 = x0, y0 = spots[0].tile.y, y1 = y0;
    for (const ActorSpot& p : spots) {
      x0 = std::min(x0, p.tile.x), x1 = std::max(x1, p.tile.x);
      y0 = std::min(y0, p.tile.y), y1 = std::max(y1, p.tile.y);
    }
    constexpr uint64_t kMaxSide = 1024;
    if (uint64_t(x1) - uint64_t(x0) > kMaxSide || uint64_t(y1) - uint64_t(y0) > kMaxSide) return;
    nearX0 = x0 - 1, nearY0 = y0 - 1, nearW = x1 - x0 + 3, nearH = y1 - y0 + 3;
    nearBits.assign(size_t((nearW * nearH + 63) / 64), 0);
    for (const ActorSpot& p : spots)
      for (int64_t dy = -1; dy <= 1; ++dy)
        for (int64_t dx = -1; dx <= 1; ++dx) {
          const int64_t i = (p.tile.y + dy - nearY0) * nearW + (p.tile.x + dx - nearX0);
          nearBits[size_t(i >> 6)] |= uint64_t(1) << (i & 63);
        }
  }
  // Whether a spot lies within one tile of `t` (asked while the spots hold).
  bool spotWithinOne(TileXY t) const {
    if (nearBits.empty()) return mayHoldSpotWithin(t, 1);
    const uint64_t x = uint64_t(t.x) - uint64_t(nearX0), y = uint64_t(t.y) - uint64_t(nearY0);
    if (x >= uint64_t(nearW) || y >= uint64_t(nearH)) return false;
    const uint64_t i = y * uint64_t(nearW) + x;
    return (nearBits[i >> 6] >> (i & 63)) & 1;
  }
  bool actorProtected(const HeadlessDungeonState& s, size_t i) const {
    const HeadlessActor& a = *actors[i];
    if (i < protection.size()) {
      const ActorProtectionMark& p = protection[i];
      if (p.floorId == a.floorId && p.x == a.tileX() && p.y == a.tileY()) return p.isProtected;
    }
    return s.isActorProtected(&a);
  }
  // The same for an actor found by id (asked live when not on this floor).
  bool actorProtected(const HeadlessDungeonState& s, const HeadlessActor* a) const {
    if (const size_t i = a->monsterStepPlace; i < actors.size() && actors[i] == a) return actorProtected(s, i);
    for (size_t i = 0; i < actors.size(); ++i)
      if (actors[i] == a) return actorProtected(s, i);
    return s.isActorProtected(a);
  }
};

struct Context {
  HeadlessDungeonState& state;
  CombatAuthorityPortsBase& ports;
  MonsterSpellSeam& seam;
  PathFrameBudget& budget;
  SimEvents& events;
  Rng& rng;
  double dt;
  std::unordered_map<int64_t, FloorIndex>& floors;
  // Reused by target selection (never kept across monsters).
  std::vector<std::pair<int64_t, HeadlessActor*>>& candidates;
  mutable int64_t lastFloorId = 0;
  mutable FloorIndex* lastFloor = nullptr;
  FloorIndex* floor(int64_t floorId) const {
    // Monsters of one floor come in runs, and each asks several times: the
    // last floor found answers without a hash. Entries stay put for the
    // step (a map's nodes never move, none is erased), so a hit holds.
    if (lastFloor && lastFloorId == floorId) return lastFloor;
    auto it = floors.find(floorId);
    if (it == floors.end()) return nullptr;
    lastFloorId = floorId;
    lastFloor = &it->second;
    return lastFloor;
  }
  bool watched(int64_t floorId) const {
    const FloorIndex* f = floor(floorId);
    return f && !f->actors.empty();
  }
};

inline TileXY tileOf(const HeadlessMonsterSnapshot& m) { return {m.tileX(), m.tileY()}; }
inline TileXY tileOf(const HeadlessActor& a) { return {a.tileX(), a.tileY()}; }
inline int64_t signOf(int64_t v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); }

SimEventPtr snapshotFor(const HeadlessMonsterSnapshot& m, int64_t tick, double speed, int64_t faceX = 0,
                        int64_t faceY = 0, std::optional<double> fromX = std::nullopt,
                        std::optional<double> fromY = std::nullopt, bool moving = false);
void setTargetActor(Context& c, HeadlessMonsterSnapshot& m, std::optional<std::string> actorId);

bool projectileLineClear(const HeadlessDungeonState& s, int64_t floorId, TileXY a, TileXY b);
bool openChaseLine(const HeadlessDungeonState& s, int64_t floorId, TileXY a, TileXY b);
// The same for a monster's own lines: the answers of its last four lines
// are kept in its record and given again while their ends and the terrain
// are unchanged. Likewise the shot's line and the foot gap test of a line.
bool openChaseLine(const HeadlessDungeonState& s, HeadlessMonsterSnapshot& m, TileXY a, TileXY b);
bool projectileLineClear(const HeadlessDungeonState& s, HeadlessMonsterSnapshot& m, TileXY a, TileXY b);
bool lineCrossesFootGap(const HeadlessDungeonState& s, HeadlessMonsterSnapshot& m, TileXY a, TileXY b);
// Whether the terrain the line memo was begun under still stands. The memo
// starts again, and drops a kept planning, whenever it is asked under other
// terrain; so while it holds, the terrain is the same as when the record's
// kept planning was made.
inline bool lineTerrainHeld(const HeadlessDungeonState& s, const HeadlessMonsterSnapshot& m) {
  return m.chaseLine.floorId == m.floorId && m.chaseLine.terrain == s.lineTerrainStamp();
}
// `mt` and `at`: the monster's and the actor's tiles, which callers have.
bool canAttackNow(const HeadlessMonsterSnapshot& m, const HeadlessActor& a, TileXY mt, TileXY at);
bool canStrikeActorNow(const HeadlessDungeonState& s, HeadlessMonsterSnapshot& m, const HeadlessActor& a, TileXY mt,
                       TileXY at);
bool inMeleeContactReach(const HeadlessMonsterSnapshot& m, const HeadlessActor& a);
bool actorReachable(Context& c, HeadlessMonsterSnapshot& m, const HeadlessActor& a, int64_t share);

// Movement.
PathResult chasePathTo(const HeadlessDungeonState& s, int64_t floorId, TileXY from, TileXY to, bool crossesWards,
                       int64_t share, PathFrameBudget& budget);
StepOutcome tryStepToward(Context& c, HeadlessMonsterSnapshot& m, TileXY goal, int64_t share);
std::optional<TileXY> tryRoamStep(Context& c, HeadlessMonsterSnapshot& m);
void setStepCooldownAfterMove(HeadlessMonsterSnapshot& m, TileXY from, TileXY to, double speed);
void syncChaseQueueTarget(HeadlessMonsterSnapshot& m, TileXY goal);

// Combat.
// `known` is the monster's record when the caller holds it while the
// table's layout stamp it was found under still holds (else null);
// `knownTarget` its actor target when the caller has just found it so.
void applyCurrentTargetCombat(Context& c, int64_t monsterId, int64_t share, bool rooted,
                              HeadlessMonsterSnapshot* known = nullptr, HeadlessActor* knownTarget = nullptr);
// `inContact`, when given: whether the monster stood in melee contact with
// `a` (asked after any shot, before any strike).
bool tryOffensiveAttacks(Context& c, HeadlessMonsterSnapshot& m, HeadlessActor& a, bool* inContact = nullptr);
bool meleeAttack(Context& c, HeadlessMonsterSnapshot& m, HeadlessActor& a);
// Gives the actor up after two failed chase steps; remembered at acquisition.
void dropStuckActor(Context& c, HeadlessMonsterSnapshot& m, const std::string& actorId);

// Ranged.
int64_t rangedAttackRangeTiles(const MonsterRangedAttack& attack);
int64_t coneRangeTiles(const MonsterRangedAttack& attack);
const char* elementForMonsterSpell(int64_t spellId);
int64_t monsterRangedDamage(const HeadlessMonsterSnapshot& m, const MonsterRangedAttack& attack, Rng& rng);
double rollRangedInterval(const MonsterRangedAttack& attack, HeadlessDungeonState& s);
bool tryRangedAttack(Context& c, HeadlessMonsterSnapshot& m, HeadlessActor& a);
bool tryEntityRangedAttacks(Context& c, HeadlessMonsterSnapshot& m, HeadlessMonsterSnapshot& target);
struct RangedMove {
  bool attacked = false;
  bool moved = false;
  double fromX = 0, fromY = 0;
};
RangedMove tickRangedMovement(Context& c, HeadlessMonsterSnapshot& m, HeadlessActor& a, int64_t distance,
                              bool rooted, int64_t share);
SimEvents resolvePendingRangedImpacts(HeadlessDungeonState& s, CombatAuthorityPortsBase& ports,
                                      MonsterSpellSeam& seam, double dt);

// Healing.
int64_t monsterHealAmountForSpell(int64_t spellId, double multiplier);
void runHealPass(Context& c, const std::vector<int64_t>* healMonsterIds);

}  // namespace monster_step
}  // namespace vorthune
