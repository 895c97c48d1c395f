// Monster movement: one tile toward a goal through a short queue of planned
// steps, roaming around home, and the step timing.
#include <algorithm>
#include <array>
#include <cmath>
#include <unordered_map>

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

  // Whether the test still answers as `open` says for every tile of `known`
  // (a box around the same centre).
  bool stillAnswers(const Bits& known, const Bits& open) const {
    for (size_t w = 0; w < known.size(); ++w) {
      for (uint64_t left = known[w]; left; left &= left - 1) {
        const int b = __builtin_ctzll(left);
        const uint64_t i = w * 64 + uint64_t(b);
        const bool was = (open[w] >> b) & 1;
        if (ask(_x0 + int64_t(i % kSide), _y0 + int64_t(i / kSide)) != was) return false;
      }
    }
    return true;
  }

 private:
  bool ask(int64_t x, int64_t y) const { return kCornerCut ? _walk.cornerCut(x, y) : _walk(x, y); }

  const MonsterWalkTest& _walk;
  int64_t _x0, _y0;
  Bits _known = {};
  Bits _open = {};
  bool _askedOutside = false;
};

// A chaser's last planning that found no step while the step's path budget
// was spent. No search ran then (each was refused before it expanded), so
// the planning read nothing but its tile and goal, its shot line and the
// answers of its two walk tests for the tiles it asked, all in its box: the
// same of these give the same outcome. A crowd's chasers behind the front
// plan again after every pause and mostly find the same tiles taken: half
// of a crowd's plannings at 10,000 monsters are such repeats, and asking
// the kept tiles again costs a fraction of planning anew.
struct PlanInputs {
  int64_t floorId = 0;
  TileXY from, goal;
  bool wards = false, line = false;
  friend bool operator==(const PlanInputs&, const PlanInputs&) = default;
};
struct FailedPlan {
  PlanInputs inputs;
  bool blocked = false, budgetAborted = false;
  int64_t abortedPlans = 0;
  RememberedWalk<false>::Bits stepKnown, stepOpen;
  RememberedWalk<true>::Bits cornerKnown, cornerOpen;
};

// Kept by entity id on each stepping thread. An entry only ever answers
// for a planning whose every input it holds, so one left by a monster
// since gone, or by another world's monster of the same id, is never wrong;
// the ones of monsters long gone are let go all at once when they outgrow
// the world's monsters (a monster without its entry plans anew).
std::unordered_map<int64_t, FailedPlan>& failedPlans() {
  static thread_local std::unordered_map<int64_t, FailedPlan> kept;
  return kept;
}

// The kept failed planning of `id` when it had the same inputs and both
// walk tests still answer every tile it asked as they did.
const FailedPlan* failedAgain(int64_t id, const PlanInputs& asked, const RememberedWalk<false>& step,
                              const RememberedWalk<true>& corners) {
  const auto kept = failedPlans().find(id);
  if (kept == failedPlans().end()) return nullptr;
  const FailedPlan& f = kept->second;
  if (!(f.inputs == asked)) return nullptr;
  if (!step.stillAnswers(f.stepKnown, f.stepOpen) || !corners.stillAnswers(f.cornerKnown, f.cornerOpen)) return nullptr;
  return &f;
}

void keepFailedPlan(const HeadlessDungeonState& s, int64_t id, const FailedPlan& plan) {
  std::unordered_map<int64_t, FailedPlan>& kept = failedPlans();
  if (kept.size() > 2 * s.monsters.size() + 1024) kept.clear();
  kept[id] = plan;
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
  RememberedWalk<true> rememberedCorners(walk, mt);
  auto stepTest = [&remembered](int64_t x, int64_t y) { return remembered(x, y); };
  auto staticTest = [&rememberedCorners](int64_t x, int64_t y) { return rememberedCorners(x, y); };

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
    if (const FailedPlan* f =
            spent ? failedAgain(selfId, PlanInputs{floorId, mt, goal, wards, line}, remembered, rememberedCorners)
                  : nullptr) {
      abortedPlanCount += f->abortedPlans;
      out.budgetAborted = f->budgetAborted;
      out.blocked = f->blocked;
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
      if ((plan.status == PathStatus::found || aborted) &&
          monster_ai::resolveChaseStep(staticTest, share, mt, &c.budget, plan, goal)) {
        out.blocked = true;
      }
      m.chasePauseExcused = out.blocked || out.budgetAborted;
      if (spent && !remembered.askedOutside() && !rememberedCorners.askedOutside()) {
        keepFailedPlan(s, selfId,
                       FailedPlan{PlanInputs{floorId, mt, goal, wards, line}, out.blocked, out.budgetAborted,
                                  abortedPlanCount - abortedBefore, remembered.known(), remembered.open(),
                                  rememberedCorners.known(), rememberedCorners.open()});
      }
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
