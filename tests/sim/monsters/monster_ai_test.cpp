// Path planning of monsters: chase, melee slots, prefixes, flight, intent
// and roaming on small grids.
#include <gtest/gtest.h>

#include <set>

#include "core/rng.h"
#include "sim/monsters/monster_ai.h"

namespace vorthune {
namespace {

using namespace monster_ai;

struct Grid {
  std::set<std::pair<int64_t, int64_t>> walls;
  bool operator()(int64_t x, int64_t y) const { return !walls.count({x, y}); }
};

PathResult unreachablePlan() { return PathResult::unreachable(); }

TEST(MonsterAiTest, DirectAndGreedySteps) {
  Grid open;
  EXPECT_EQ(pickDirectChaseStep(open, {0, 0}, {5, 0}), (TileXY{1, 0})) << "(1,-1) ties on Chebyshev, loses on Manhattan";
  Grid blocked{{{1, 0}}};
  EXPECT_EQ(pickChaseStep(blocked, {0, 0}, {5, 2}), (TileXY{1, 1}));
  EXPECT_EQ(pickChaseStep(open, {0, 0}, {5, 2}), (TileXY{1, 0})) << "straight beats a diagonal that closes more";
  // Diagonal neighbour of the target: greedy still slides to a straight one.
  EXPECT_TRUE(pickChaseStep(open, {0, 0}, {1, 1}).has_value());
  EXPECT_FALSE(pickChaseStep(open, {3, 3}, {3, 3}));
}

TEST(MonsterAiTest, AdjacentMoverGetsNoChaseStep) {
  Grid open;
  PathFrameBudget budget(100);
  PathResult found;
  found.status = PathStatus::found;
  found.path = {{1, 1}};
  for (TileXY t : {TileXY{1, 0}, TileXY{1, 1}, TileXY{0, 0}}) {
    SCOPED_TRACE(t.x * 10 + t.y);
    EXPECT_FALSE(pickDirectChaseStep(open, {0, 0}, t));
    EXPECT_FALSE(pickMeleeSlotStep(open, 96, {0, 0}, &budget, t));
    EXPECT_FALSE(resolveChaseStep(open, 96, {0, 0}, &budget, found, t));
    EXPECT_TRUE(buildChaseStepPrefix(open, true, {0, 0}, found, t).empty());
  }
  // On the target's own tile the planner hands over to the fallback.
  int fallbacks = 0;
  auto fallback = [&] {
    ++fallbacks;
    return PathResult::aborted();
  };
  EXPECT_EQ(planChasePath(open, true, {2, 2}, fallback, {2, 2}).status, PathStatus::aborted);
  EXPECT_EQ(fallbacks, 1);
}

TEST(MonsterAiTest, UnreachablePlanAcceptsOnlyDiagonalsFarAway) {
  // Five tiles away a straight greedy step is refused, a diagonal one taken.
  Grid open;
  Grid blocked{{{1, 0}}};
  EXPECT_FALSE(resolveChaseStep(open, 96, {0, 0}, nullptr, unreachablePlan(), {5, 0}));
  EXPECT_EQ(resolveChaseStep(blocked, 96, {0, 0}, nullptr, unreachablePlan(), {5, 2}), (TileXY{1, 1}));
  EXPECT_TRUE(resolveChaseStep(open, 96, {0, 0}, nullptr, unreachablePlan(), {2, 0})) << "two tiles: either";
}

TEST(MonsterAiTest, StepPrefixStopsBeforeTheTargetWithoutALine) {
  Grid open;
  PathResult plan;
  plan.status = PathStatus::found;
  plan.path = {{1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}};
  ChaseStepPrefix blind = buildChaseStepPrefix(open, false, {0, 0}, plan, {5, 0});
  ASSERT_EQ(blind.count, 3);
  EXPECT_EQ(blind.steps[2], (TileXY{3, 0}));
  ChaseStepPrefix near = buildChaseStepPrefix(open, false, {0, 0}, plan, {3, 0});
  EXPECT_EQ(near.count, 1) << "(2,0) is next to the target";
  ChaseStepPrefix seen = buildChaseStepPrefix(open, true, {0, 0}, plan, {3, 0});
  ASSERT_EQ(seen.count, 2);
  EXPECT_EQ(seen.steps[1], (TileXY{2, 0})) << "with a line the step into reach is planned";
}

TEST(MonsterAiTest, MeleeSlotSearchSpendsTheSharedBudget) {
  // A wall between mover and target: greedy steps fail, the slot search runs.
  Grid wall;
  for (int64_t y = -3; y <= 3; ++y) wall.walls.insert({2, y});
  PathFrameBudget none(0);
  EXPECT_FALSE(pickMeleeSlotStep(wall, 96, {1, 0}, &none, {4, 0}));
  PathFrameBudget some(200);
  EXPECT_TRUE(pickMeleeSlotStep(wall, 96, {1, 0}, &some, {4, 0}));
  EXPECT_LT(some.remaining, 200);
}

// A slot pick asked again through its memo answers as a fresh pick and
// leaves the budget as the fresh pick leaves it, for every budget from none
// to more than the searches take, after a first pick under more budget or
// the same: searches that find a slot, that run out of tiles in their box,
// and that reach their cap.
TEST(MonsterAiTest, ARememberedSlotPickAnswersAndSpendsAsAFreshOne) {
  Grid wall;  // a wall between mover and target: the searches go round it
  for (int64_t y = -3; y <= 3; ++y) wall.walls.insert({2, y});
  Grid shut = wall;  // the target walled in with two of its slots
  for (int64_t x = 3; x <= 7; ++x) shut.walls.insert({x, -2}), shut.walls.insert({x, 2});
  for (int64_t y = -2; y <= 2; ++y) shut.walls.insert({7, y});
  for (int64_t y : {-1, 1}) shut.walls.insert({4, y}), shut.walls.insert({5, y});
  struct Case {
    const char* what;
    const Grid& grid;
    int64_t cap;
    bool finds;
  };
  for (const Case& c :
       {Case{"found", wall, 96, true}, Case{"box emptied", shut, 96, false}, Case{"capped", wall, 4, false}}) {
    const TileXY m{1, 0}, t{4, 0};
    PathFrameBudget plenty(1000);
    ASSERT_EQ(pickMeleeSlotStep(c.grid, c.cap, m, &plenty, t).has_value(), c.finds) << c.what;
    const int64_t takes = 1000 - plenty.remaining;
    ASSERT_GT(takes, c.cap == 4 ? 4 : 8) << c.what << ": more than one search";
    for (int64_t b = 0; b <= takes + 2; ++b)
      for (int64_t first : {int64_t(1000), b + 3, b}) {
        PathFrameBudget fresh(b);
        const std::optional<TileXY> want = pickMeleeSlotStep(c.grid, c.cap, m, &fresh, t);
        SlotStepMemo memo;
        PathFrameBudget shared(first);
        pickMeleeSlotStep(c.grid, c.cap, m, &shared, t, &memo);
        shared.remaining = b;
        EXPECT_EQ(pickMeleeSlotStep(c.grid, c.cap, m, &shared, t, &memo), want)
            << c.what << " budget " << b << " first " << first;
        EXPECT_EQ(shared.remaining, fresh.remaining) << c.what << " budget " << b << " first " << first;
      }
  }
}

// The strike test skips the pixel reach of a melee monster two tiles or more
// from its target: no two positions whose tiles lie that far apart are
// within a tile's width, on either side of zero, at a tile's edges and past
// the converted range.
TEST(MonsterAiTest, TilesTwoApartAreNeverInMeleeReach) {
  const double edges[] = {-48.5, -32.0, -31.9, -16.0, -15.9, -0.5, 0.0, 0.5, 15.9, 16.0, 31.9, 32.0, 47.9, 48.0};
  for (double a : edges) {
    for (double b : edges) {
      for (double nudge : {0.0, 0.01, -0.01}) {
        const double x = a + nudge, y = b;
        if (cheb({tileOfPixel(x), 0}, {tileOfPixel(y), 0}) < 2) continue;
        EXPECT_FALSE(inMeleeReach(x, y, 0, 0)) << x << " and " << y;
      }
    }
  }
  EXPECT_FALSE(inMeleeReach(1.5e20, 1e20, 0, 0));
  EXPECT_GE(cheb({tileOfPixel(1.5e20), 0}, {tileOfPixel(1e20), 0}), 2);
}

TEST(MonsterAiTest, FleeSteps) {
  Grid open;
  PathFrameBudget zero(0);
  const std::optional<TileXY> away = pickFleeStep(open, {5, 5}, {4, 5}, nullptr, &zero);
  ASSERT_TRUE(away);
  EXPECT_GT(cheb(*away, {4, 5}), 1);
  // Boxed in: nothing, and never a step toward the threat.
  Grid box{{{4, 4}, {5, 4}, {6, 4}, {4, 6}, {5, 6}, {6, 6}, {6, 5}}};
  const std::optional<TileXY> boxed = pickFleeStep(box, {5, 5}, {4, 5}, nullptr, nullptr);
  EXPECT_FALSE(boxed);
  EXPECT_FALSE(pickFleeStep(open, {5, 5}, {5, 5}));
  // Keeping the shot: only tiles in the same row see the threat.
  auto rowOnly = [](int64_t, int64_t y) { return y == 5; };
  const TileQuery shot(rowOnly);
  const std::optional<TileXY> keep = pickFleeStep(open, {5, 5}, {3, 5}, &shot, nullptr);
  ASSERT_TRUE(keep);
  EXPECT_EQ(*keep, (TileXY{6, 5}));
}

TEST(MonsterAiTest, IntentAndKiteDistance) {
  struct Case {
    int64_t range, dist;
    std::optional<int64_t> kite;
    bool line;
    MonsterMoveIntent want;
  };
  const Case cases[] = {
      {7, 3, 4, true, MonsterMoveIntent::flee},   {7, 4, 4, true, MonsterMoveIntent::hold},
      {7, 5, 4, true, MonsterMoveIntent::chase},  {7, 9, 4, true, MonsterMoveIntent::chase},
      {7, 1, 4, false, MonsterMoveIntent::flee},  {7, 2, 4, false, MonsterMoveIntent::chase},
      {1, 0, {}, true, MonsterMoveIntent::hold},  {1, 1, {}, false, MonsterMoveIntent::hold},
      {1, 2, {}, true, MonsterMoveIntent::chase}, {7, 7, 9, true, MonsterMoveIntent::hold},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.range * 100 + c.dist);
    EXPECT_EQ(intent(c.range, c.dist, c.kite, c.line), c.want);
  }
  EXPECT_EQ(kiteDistanceTiles(7, 9), 7);
  EXPECT_EQ(kiteDistanceTiles(7, std::nullopt), 4);
  EXPECT_EQ(kiteDistanceTiles(1, 5), 1);
}

TEST(MonsterAiTest, RoamStaysWithinItsRadius) {
  Grid open;
  Rng rng(3);
  TileXY at{10, 10};
  std::set<std::pair<int64_t, int64_t>> seen;
  for (int i = 0; i < 300; ++i) {
    std::optional<TileXY> s = pickRoamStep(open, {10, 10}, 1, at, rng);
    ASSERT_TRUE(s);
    EXPECT_EQ(std::abs(s->x - at.x) + std::abs(s->y - at.y), 1) << "orthogonal only";
    at = *s;
    EXPECT_LE(cheb(at, {10, 10}), 1);
    seen.insert({at.x, at.y});
  }
  EXPECT_GT(seen.size(), 4u);
  Grid walled{{{9, 10}, {11, 10}, {10, 9}, {10, 11}}};
  EXPECT_FALSE(pickRoamStep(walled, {10, 10}, 1, {10, 10}, rng));
}

}  // namespace
}  // namespace vorthune
