// Monster movement: one tile toward a goal through a short queue of planned
// steps, roaming around home, and the step timing.
#include <algorithm>
#include <cmath>

#include "sim/monsters/monster_authority_detail.h"
#include "sim/monsters/monster_walk_test.h"

namespace vorthune::monster_step {

namespace {

// The step test's answers for the tiles around a chaser, kept for one
// planning: the slot pick asks the chaser's neighbours again for each slot
// it tries, its searches and the queued steps ask the same tiles, and
// nothing moves until the step is taken.
class RememberedWalk {
 public:
  RememberedWalk(const MonsterWalkTest& walk, TileXY centre)
      : _walk(walk), _x0(centre.x - kSide / 2), _y0(centre.y - kSide / 2) {}
  bool operator()(int64_t x, int64_t y) {
    const uint64_t dx = uint64_t(x) - uint64_t(_x0), dy = uint64_t(y) - uint64_t(_y0);
    if (dx >= kSide || dy >= kSide) return _walk(x, y);
    const uint64_t i = dy * kSide + dx, bit = uint64_t(1) << (i & 63);
    uint64_t& known = _known[i >> 6];
    if (known & bit) return (_open[i >> 6] & bit) != 0;
    known |= bit;
    const bool open = _walk(x, y);
    if (open) _open[i >> 6] |= bit;
    return open;
  }

 private:
  static constexpr uint64_t kSide = 16;
  const MonsterWalkTest& _walk;
  int64_t _x0, _y0;
  uint64_t _known[kSide * kSide / 64] = {};
  uint64_t _open[kSide * kSide / 64] = {};
};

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
  RememberedWalk remembered(walk, mt);
  auto stepTest = [&remembered](int64_t x, int64_t y) { return remembered(x, y); };
  auto staticTest = [&walk](int64_t x, int64_t y) { return walk.cornerCut(x, y); };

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
      if ((plan.status == PathStatus::found || aborted) &&
          monster_ai::resolveChaseStep(staticTest, share, mt, &c.budget, plan, goal)) {
        out.blocked = true;
      }
      m.chasePauseExcused = out.blocked || out.budgetAborted;
      return out;
    }
    step = prefix.steps[0];
    m.chaseStepQueue.clear();
    for (int i = 1; i < prefix.count; ++i) m.chaseStepQueue.emplace_back(prefix.steps[i].x, prefix.steps[i].y);
    m.chaseGoalTileX = goal.x;
    m.chaseGoalTileY = goal.y;
  }
  const int64_t id = m.entityId;
  if (stepTest(step->x, step->y) && s.tryMoveMonsterToTile(id, step->x, step->y)) {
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
  if (!to || !s.tryMoveMonsterToTile(m.entityId, to->x, to->y)) return std::nullopt;
  return to;
}

void setStepCooldownAfterMove(HeadlessMonsterSnapshot& m, TileXY from, TileXY to, double speed) {
  m.motionSequence += 1;
  m.stepFromWorldX = double(from.x * kTileSize);
  m.stepFromWorldY = double(from.y * kTileSize);
  m.stepCooldown = gridStepSeconds(speed, to.x - from.x, to.y - from.y);
}

}  // namespace vorthune::monster_step
