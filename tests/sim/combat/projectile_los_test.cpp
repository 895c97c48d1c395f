#include <gtest/gtest.h>

#include <set>

#include "sim/combat/projectile_los.h"

namespace projectile_los_test {

using namespace vorthune::projectile_los;
// A neighbour's `using namespace vorthune` also brings the map's TileXY.
using vorthune::projectile_los::TileXY;

std::vector<SegmentStep> segmentSteps(int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
  std::vector<SegmentStep> out;
  walkSegment(x0, y0, x1, y1, [&](const SegmentStep& s) {
    out.push_back(s);
    return true;
  });
  return out;
}

std::vector<TileXY> segmentTiles(int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
  std::vector<TileXY> out;
  forEachSegmentTile(x0, y0, x1, y1, [&](TileXY t) {
    out.push_back(t);
    return true;
  });
  return out;
}

// An obstacle grid by rows: a cell blocks unless 0, -1, -2 or -3, and
// leaving the grid blocks.
using ObstacleGrid = std::vector<std::vector<int64_t>>;
bool cellBlocks(const ObstacleGrid& grid, int64_t x, int64_t y) {
  if (y < 0 || y >= int64_t(grid.size())) return true;
  const auto& row = grid[size_t(y)];
  if (x < 0 || x >= int64_t(row.size())) return true;
  const int64_t v = row[size_t(x)];
  return !(v == 0 || v == -1 || v == -2 || v == -3);
}
bool lineClear(const ObstacleGrid& grid, int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
  return segmentClear([&grid](int64_t x, int64_t y) { return cellBlocks(grid, x, y); }, x0, y0, x1, y1);
}

std::vector<TileXY> entered(int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
  std::vector<TileXY> out;
  for (const SegmentStep& s : segmentSteps(x0, y0, x1, y1)) out.push_back({s.x, s.y});
  return out;
}

struct Walls {
  std::set<std::pair<int64_t, int64_t>> cells;
  bool operator()(int64_t x, int64_t y) const { return cells.contains({x, y}); }
};

TEST(SegmentWalkTest, EnteredTilesInOrder) {
  struct Case {
    TileXY from, to;
    std::vector<TileXY> tiles;
  } cases[] = {
      {{0, 0}, {3, 3}, {{1, 1}, {2, 2}, {3, 3}}},
      {{0, 0}, {4, 1}, {{1, 0}, {2, 0}, {2, 1}, {3, 1}, {4, 1}}},
      {{5, 5}, {2, 3}, {{4, 5}, {4, 4}, {3, 4}, {3, 3}, {2, 3}}},
      {{0, 0}, {5, 0}, {{1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}}},
      {{2, 2}, {2, 2}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(entered(c.from.x, c.from.y, c.to.x, c.to.y), c.tiles);
  // The diagonal crosses corners: each step names both side tiles.
  const auto steps = segmentSteps(0, 0, 3, 3);
  ASSERT_EQ(steps.size(), 3u);
  EXPECT_EQ(steps[0].sideA, (TileXY{1, 0}));
  EXPECT_EQ(steps[0].sideB, (TileXY{0, 1}));
  EXPECT_EQ(segmentTiles(0, 0, 1, 1).size(), 3u);
}

TEST(SegmentWalkTest, CornerRuleAndTheTargetTile) {
  struct Case {
    std::set<std::pair<int64_t, int64_t>> walls;
    bool clear;
  } cases[] = {
      {{{1, 0}}, true},           // one side alone lets the line through
      {{{1, 0}, {0, 1}}, false},  // a squeeze between two walls does not
      {{{2, 2}}, false},
      {{{3, 3}}, true},  // a blocking target tile is still reached
  };
  for (const Case& c : cases) {
    Walls w{c.walls};
    EXPECT_EQ(segmentClear(w, 0, 0, 3, 3), c.clear);
  }
  Walls squeeze{{{1, 0}, {0, 1}}};
  EXPECT_EQ(firstSegmentBlocker(squeeze, 0, 0, 3, 3), (TileXY{1, 0}));
  // The projectile comes down on the tile before a blocker; the start when the first step is blocked.
  Walls target{{{3, 0}}};
  EXPECT_EQ(resolveProjectileImpactTile(target, 0, 0, 3, 0), (TileXY{2, 0}));
  Walls first{{{1, 0}}};
  EXPECT_EQ(resolveProjectileImpactTile(first, 0, 0, 3, 0), (TileXY{0, 0}));
  EXPECT_EQ(resolveProjectileImpactTile(Walls{}, 0, 0, 3, 0), (TileXY{3, 0}));
}

// The integer walk of short spans takes the tiles, sides and order of the
// walk by crossing times in doubles: every offset of a 61 x 61 box (ties,
// straight lines, steep and flat slopes), long near-diagonals up to the
// widest integer span, and one start far from the origin.
TEST(SegmentWalkTest, IntegerWalkMatchesTheWalkInDoubles) {
  auto steps = [](bool inDoubles, int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
    std::vector<SegmentStep> out;
    auto keep = [&](const SegmentStep& s) {
      out.push_back(s);
      return true;
    };
    if (inDoubles) walkSegmentInDoubles(x0, y0, x1, y1, keep);
    else walkSegment(x0, y0, x1, y1, keep);
    return out;
  };
  auto same = [&](int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
    const auto got = steps(false, x0, y0, x1, y1);
    const auto want = steps(true, x0, y0, x1, y1);
    EXPECT_EQ(got, want) << x0 << "," << y0 << " -> " << x1 << "," << y1;
    return got == want;
  };
  for (int64_t dx = -30; dx <= 30; ++dx)
    for (int64_t dy = -30; dy <= 30; ++dy)
      if (!same(3, -2, 3 + dx, -2 + dy)) return;
  const int64_t far[][2] = {{kExactWalkSpan, kExactWalkSpan - 1}, {kExactWalkSpan, 1},     {4095, 2730},
                            {-kExactWalkSpan, kExactWalkSpan},    {3001, -1777},          {2048, 4096},
                            {1, kExactWalkSpan},                  {-kExactWalkSpan, -3}};
  for (const auto& d : far) same(0, 0, d[0], d[1]);
  same(1'000'000, -7'000'000, 1'000'000 + 977, -7'000'000 + 613);
}

TEST(SegmentWalkTest, ObstacleGridBounds) {
  const ObstacleGrid grid{{0, -1, -2, -3, 1}};
  EXPECT_TRUE(lineClear(grid, 0, 0, 3, 0));
  EXPECT_FALSE(lineClear(grid, 0, 0, 5, 0));  // the walk crosses the wall at 4
  EXPECT_TRUE(lineClear(grid, 3, 0, 4, 0));   // the target tile itself is not tested
  EXPECT_FALSE(lineClear(grid, 0, 0, 0, 2));  // leaving the grid blocks
  EXPECT_TRUE(cellBlocks(grid, -1, 0));
}

TEST(ProjectileTest, FlightStepAndCone) {
  EXPECT_DOUBLE_EQ(arrowFlightSeconds(0, 0, 10, 0), 0);
  EXPECT_DOUBLE_EQ(arrowFlightSeconds(0, 0, 250, 0), 1);
  const BlockTest none = [](int64_t, int64_t) { return false; };
  const BlockTest wallAt2 = [](int64_t x, int64_t) { return x == 2; };
  EXPECT_EQ(stepTowardClear(none, 100, 0, 50, 0, 8), (std::pair<double, double>{58, 0}));
  EXPECT_EQ(stepTowardClear(none, 50.0005, 0, 50, 0, 8), (std::pair<double, double>{50, 0}));
  EXPECT_EQ(stepTowardClear(wallAt2, 40, 8, 24, 8, 16), std::nullopt);
  EXPECT_TRUE(isInConeSector(0.7071, 0.7071, 0, 0, 3, 3, 3));
  EXPECT_FALSE(isInConeSector(0, -1, 0, 0, 3, 3, 3));
  EXPECT_FALSE(isInConeSector(1, 0, 0, 0, 3, 4, 0));
  EXPECT_FALSE(isInConeSector(1, 0, 0, 0, 3, 0, 0));
  EXPECT_TRUE(worldAabbOverlapsConeSector(1, 0, 0, 0, 3, 32, 0, 48, 16));
}

}  // namespace projectile_los_test
