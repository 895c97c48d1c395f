// Monster movement: one tile toward a goal through a short queue of planned
// steps, roaming around home, and the step timing.
#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cmath>
#include <optional>
#include <utility>

#include "sim/monsters/monster_authority_detail.h"
#include "sim/monsters/monster_walk_test.h"

namespace vorthune::monster_step {

namespace {

// The answers of one of a monster's walk tests for the tiles around it,
// kept for one planning: the slot pick asks the chaser's neighbours again
// for each slot it tries, its searches and the queued steps ask the same
// tiles, and nothing moves until the step is taken. A tile past the box is
// asked of the test each time, and noted.
template <bool kCornerCut>
class RememberedWalk {
 public:
  static constexpr uint64_t kSide = 16;
  using Bits = std::array<uint64_t, kSide * kSide / 64>;

  RememberedWalk(const MonsterWalkTest& walk, TileXY centre)
      : _walk(walk), _x0(centre.x - int64_t(kSide / 2)), _y0(centre.y - int64_t(kSide / 2)) {}
  bool operator()(int64_t x, int64_t y) {
    const uint64_t dx = uint64_t(x) - uint64_t(_x0), dy = uint64_t(y) - uint64_t(_y0);
    if (dx >= kSide || dy >= kSide) {
      _askedOutside = true;
      return ask(x, y);
    }
    const uint64_t i = dy * kSide + dx, bit = uint64_t(1) << (i & 63);
    uint64_t& known = _known[i >> 6];
    if (known & bit) return (_open[i >> 6] & bit) != 0;
    known |= bit;
    const bool open = ask(x, y);
    if (open) _open[i >> 6] |= bit;
    return open;
  }
  bool askedOutside() const { return _askedOutside; }
  const Bits& known() const { return _known; }
  const Bits& open() const { return _open; }

 private:
  bool ask(int64_t x, int64_t y) const { return kCornerCut ? _walk.cornerCut(x, y) : _walk(x, y); }

  const MonsterWalkTest& _walk;
  int64_t _x0, _y0;
  Bits _known = {};
  Bits _open = {};
  bool _askedOutside = false;
};

// A kept planning's tiles: 8 x 8 of a planning's 16 x 16 box, placed where
// the tiles it asked lie (from its chaser's neighbours to its goal's).
constexpr int64_t kKeptSide = 8;
using Box = RememberedWalk<false>::Bits;
constexpr int64_t kBoxSide = int64_t(RememberedWalk<false>::kSide);

uint64_t boxRow(const Box& bits, int64_t row) {
  return bits[size_t(row * kBoxSide / 64)] >> (row * kBoxSide % 64) & 0xffff;
}

// The corner of the kept tiles in the box: the corner of the tiles asked,
// none when they do not fit in kKeptSide a side (or none was asked).
std::optional<TileXY> keptCorner(const Box& asked) {
  int64_t x0 = kBoxSide, x1 = -1, y0 = kBoxSide, y1 = -1;
  for (int64_t row = 0; row < kBoxSide; ++row) {
    const uint64_t word = boxRow(asked, row);
    if (!word) continue;
    y0 = std::min(y0, row), y1 = row;
    x0 = std::min<int64_t>(x0, std::countr_zero(word));
    x1 = std::max<int64_t>(x1, 63 - std::countl_zero(word));
  }
  if (y1 < 0 || x1 - x0 >= kKeptSide || y1 - y0 >= kKeptSide) return std::nullopt;
  return TileXY{std::min(x0, kBoxSide - kKeptSide), std::min(y0, kBoxSide - kKeptSide)};
}

// The box's bits of the kept tiles, 8 to a row from `corner`.
uint64_t keptTiles(const Box& bits, TileXY corner) {
  uint64_t out = 0;
  for (int64_t row = 0; row < kKeptSide; ++row)
    out |= (boxRow(bits, corner.y + row) >> corner.x & 0xff) << (row * kKeptSide);
  return out;
}

// Whether the chaser's kept planning had these inputs and both walk tests
// still answer every tile it asked as they did then: with the path budget
// spent no search runs, so such a planning read nothing else and comes to
// the same again. A crowd's chasers behind the front plan again after every
// pause and mostly find the same tiles taken: about half of the plannings
// at 10,000 monsters.
//
// `terrainHeld`: the floor's terrain is unchanged since the planning. Its
// corner-cut answers then still hold when they read only the terrain, and
// of its step tests only those the corner-cut test did not settle are asked
// again: in a crowd, the occupants of the tiles it found open or taken.
bool keptPlanHolds(const KeptChasePlan& k, int64_t floorId, TileXY from, TileXY goal, bool wards, bool line,
                   const MonsterWalkTest& walk, bool terrainHeld) {
  if (k.floorId != floorId || k.fromX != from.x || k.fromY != from.y || k.goalX != goal.x || k.goalY != goal.y ||
      k.wards != wards || k.line != line)
    return false;
  const int64_t x0 = from.x + k.cornerDx, y0 = from.y + k.cornerDy;
  if (terrainHeld && k.terrainOnly && walk.terrainOnly()) {
    for (uint64_t left = k.stepKnown; left; left &= left - 1) {
      const int b = std::countr_zero(left);
      const uint64_t bit = uint64_t(1) << b;
      // A tile open to the step test was open to the corner-cut test; one
      // the corner-cut test refused stays refused.
      const bool open = bool(k.stepOpen & bit);
      if (!open && (k.cornerKnown & bit) && !(k.cornerOpen & bit)) continue;
      const int64_t x = x0 + b % kKeptSide, y = y0 + b / kKeptSide;
      const bool corner = open || (k.cornerKnown & bit) || walk.cornerCut(x, y);
      if (walk.stepAfterCornerCut(corner, x, y) != open) return false;
    }
    return true;
  }
  // A tile both tests asked is read once: the step test is the corner-cut
  // test and the occupants.
  for (uint64_t left = k.stepKnown | k.cornerKnown; left; left &= left - 1) {
    const int b = std::countr_zero(left);
    const uint64_t bit = uint64_t(1) << b;
    const int64_t x = x0 + b % kKeptSide, y = y0 + b / kKeptSide;
    const bool corner = walk.cornerCut(x, y);
    if ((k.cornerKnown & bit) && corner != bool(k.cornerOpen & bit)) return false;
    if ((k.stepKnown & bit) && walk.stepAfterCornerCut(corner, x, y) != bool(k.stepOpen & bit)) return false;
  }
  return true;
}

// Keeps a failed planning's inputs and answers in the record, when every
// tile it asked lies in kKeptSide a side and its tile and goal fit.
void keepPlan(HeadlessMonsterSnapshot& m, TileXY from, TileXY goal, bool wards, bool line, const StepOutcome& out,
              int64_t abortedPlans, const RememberedWalk<false>& step, const RememberedWalk<true>& corners,
              bool terrainOnly) {
  if (step.askedOutside() || corners.askedOutside() || abortedPlans > 255) return;
  const auto fits = [](int64_t v) { return v >= INT32_MIN && v <= INT32_MAX; };
  if (!fits(from.x) || !fits(from.y) || !fits(goal.x) || !fits(goal.y)) return;
  Box asked;
  for (size_t w = 0; w < asked.size(); ++w) asked[w] = step.known()[w] | corners.known()[w];
  const std::optional<TileXY> c = keptCorner(asked);
  if (!c) return;
  KeptChasePlan& k = m.chasePlan;
  k = KeptChasePlan{};
  k.floorId = m.floorId;
  k.fromX = int32_t(from.x), k.fromY = int32_t(from.y), k.goalX = int32_t(goal.x), k.goalY = int32_t(goal.y);
  // The box's corner lies kBoxSide / 2 up and left of the chaser.
  k.cornerDx = int8_t(c->x - kBoxSide / 2), k.cornerDy = int8_t(c->y - kBoxSide / 2);
  k.stepKnown = keptTiles(step.known(), *c), k.stepOpen = keptTiles(step.open(), *c);
  k.cornerKnown = keptTiles(corners.known(), *c), k.cornerOpen = keptTiles(corners.open(), *c);
  k.wards = wards, k.line = line, k.blocked = out.blocked, k.budgetAborted = out.budgetAborted;
  k.abortedPlans = uint8_t(abortedPlans);
  k.terrainOnly = terrainOnly;
  m.chasePlanKept = true;
}

}  // namespace

void syncChaseQueueTarget(HeadlessMonsterSnapshot& m, TileXY goal) {
  if (m.chaseGoalTileX == goal.x && m.chaseGoalTileY == goal.y) return;
  m.chaseStepQueue.clear();
  m.chaseReplanCooldown = 0;
  m.chaseGoalTileX = goal.x;
  m.chaseGoalTileY = goal.y;
}

PathResult chasePathTo(const HeadlessDungeonState& s, int64_t floorId, TileXY from, TileXY to, bool crossesWards,
                       int64_t share, PathFrameBudget& budget) {
  if (budget.remaining < 1 || share < 1) {
    ++abortedPlanCount;
    return PathResult::aborted();
  }
  const MonsterPathTest walk(s, floorId, to, crossesWards);
  PathSearchLimits limits;
  limits.maxExpansions = std::min(share, kMaxShare);
  PathResult r = findPathResult(walk, 2, 3, &budget, from, to, limits);
  if (r.status == PathStatus::aborted) ++abortedPlanCount;
  return r;
}

StepOutcome tryStepToward(Context& c, HeadlessMonsterSnapshot& m, TileXY goal, int64_t share) {
  syncChaseQueueTarget(m, goal);
  StepOutcome out;
  if (m.stepCooldown > 0) return out;
  // A chaser that found no step waits out its pause with nothing queued:
  // it asks no tile. In a crowd most chasers wait so behind the ones at the
  // front, every step, and the walk test's floor look-ups were theirs.
  if (m.chaseStepQueue.empty() && m.chaseReplanCooldown > 0) {
    out.blocked = m.chasePauseExcused;
    return out;
  }
  HeadlessDungeonState& s = c.state;
  const int64_t floorId = m.floorId, selfId = m.entityId;
  const bool wards = m.isOwnedSummon();
  const TileXY mt = tileOf(m);
  const MonsterWalkTest walk(s, floorId, selfId, wards);
  RememberedWalk<false> remembered(walk, mt);
  auto stepTest = [&remembered](int64_t x, int64_t y) { return remembered(x, y); };

  std::optional<TileXY> step;
  bool aborted = false;
  if (!m.chaseStepQueue.empty()) {
    const auto [qx, qy] = m.chaseStepQueue.front();
    m.chaseStepQueue.erase(m.chaseStepQueue.begin());
    const TileXY q{qx, qy};
    if (monster_ai::cheb(q, mt) == 1 && stepTest(q.x, q.y)) {
      step = q;
    } else {
      m.clearChaseStepQueue();
    }
  }
  if (!step) {
    if (m.chaseReplanCooldown > 0) {
      out.blocked = m.chasePauseExcused;
      return out;
    }
    const bool line = projectileLineClear(s, m, mt, goal);
    const bool spent = c.budget.remaining == 0;
    if (std::exchange(m.chasePlanKept, false) && spent &&
        keptPlanHolds(m.chasePlan, floorId, mt, goal, wards, line, walk, lineTerrainHeld(s, m))) {
      m.chasePlanKept = true;
      abortedPlanCount += m.chasePlan.abortedPlans;
      out.budgetAborted = m.chasePlan.budgetAborted;
      out.blocked = m.chasePlan.blocked;
      m.chaseReplanCooldown = kRepathPauseSeconds;
      m.chasePauseExcused = out.blocked || out.budgetAborted;
      return out;
    }
    const int64_t abortedBefore = abortedPlanCount;
    auto fallback = [&] { return chasePathTo(s, floorId, mt, goal, wards, share, c.budget); };
    // The slot pick is asked up to three times the same while nothing moves.
    monster_ai::SlotStepMemo slots;
    const PathResult plan = monster_ai::planChasePath(stepTest, line, mt, fallback, goal, share, &c.budget, &slots);
    const ChaseStepPrefix prefix =
        monster_ai::buildChaseStepPrefix(stepTest, line, mt, plan, goal, share, &c.budget, &slots);
    aborted = plan.status == PathStatus::aborted;
    if (prefix.empty()) {
      out.budgetAborted = aborted;
      m.chaseReplanCooldown = kRepathPauseSeconds;
      // The excuse asks the corner-cut test, only a planning that failed.
      RememberedWalk<true> rememberedCorners(walk, mt);
      auto staticTest = [&rememberedCorners](int64_t x, int64_t y) { return rememberedCorners(x, y); };
      if ((plan.status == PathStatus::found || aborted) &&
          monster_ai::resolveChaseStep(staticTest, share, mt, &c.budget, plan, goal)) {
        out.blocked = true;
      }
      m.chasePauseExcused = out.blocked || out.budgetAborted;
      if (spent)
        keepPlan(m, mt, goal, wards, line, out, abortedPlanCount - abortedBefore, remembered, rememberedCorners,
                 walk.terrainOnly());
      return out;
    }
    step = prefix.steps[0];
    m.chaseStepQueue.clear();
    for (int i = 1; i < prefix.count; ++i) m.chaseStepQueue.emplace_back(prefix.steps[i].x, prefix.steps[i].y);
    m.chaseGoalTileX = goal.x;
    m.chaseGoalTileY = goal.y;
  }
  if (stepTest(step->x, step->y) && s.tryMoveMonsterToTile(m, step->x, step->y)) {
    m.chaseReplanCooldown = 0;
    out.moved = true;
    out.budgetAborted = aborted;
    return out;
  }
  m.clearChaseStepQueue();
  m.chaseReplanCooldown = kRepathPauseSeconds;
  m.chasePauseExcused = true;
  out.blocked = true;
  return out;
}

std::optional<TileXY> tryRoamStep(Context& c, HeadlessMonsterSnapshot& m) {
  HeadlessDungeonState& s = c.state;
  const int64_t floorId = m.floorId, selfId = m.entityId;
  const MonsterWalkTest walk(s, floorId, selfId, m.isOwnedSummon());
  auto stepTest = [&walk](int64_t x, int64_t y) { return walk(x, y); };
  const TileXY home{tileOfPixel(m.spawnWorldX), tileOfPixel(m.spawnWorldY)};
  std::optional<TileXY> to =
      monster_ai::pickRoamStep(stepTest, home, MonsterAuthority::roamMaxDistanceTilesFor(m), tileOf(m), c.rng);
  if (!to || !s.tryMoveMonsterToTile(m, to->x, to->y)) return std::nullopt;
  return to;
}

void setStepCooldownAfterMove(HeadlessMonsterSnapshot& m, TileXY from, TileXY to, double speed) {
  m.motionSequence += 1;
  m.stepFromWorldX = double(from.x * kTileSize);
  m.stepFromWorldY = double(from.y * kTileSize);
  m.stepCooldown = gridStepSeconds(speed, to.x - from.x, to.y - from.y);
}

}  // namespace vorthune::monster_step
