/*
 * Checks which tiles a ray passes, in what order and how far, for rays along an axis, on a
 * diagonal, at a shallow angle and without a usable direction. Most tests drain the sequence into
 * a vector through walk(), while the last one also pulls single tiles. The expected walks leave
 * out the start tile and end 100 tiles away along the longer axis.
 */
#include "assets/radial_wave_tiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace vorthune;

namespace {

std::vector<RadialTile> walk(int64_t x, int64_t y, double angle) {
  std::vector<RadialTile> out;
  for (const auto& t : RadialWaveTiles::tilesAlongAngle(x, y, angle)) out.push_back(t);
  return out;
}

TEST(RadialWaveTiles, AxisRaysWalkExactlyOneHundredTiles) {
  struct Case {
    int64_t ox, oy;
    double angle;
    int64_t dx, dy;
  } cases[] = {{5, 5, 0.0, 1, 0}, {5, 5, M_PI / 2, 0, 1}, {0, 0, M_PI, -1, 0}, {3, -7, -M_PI / 2, 0, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.angle);
    auto tiles = walk(c.ox, c.oy, c.angle);
    ASSERT_EQ(tiles.size(), 100u);
    // The start tile is not part of the walk, hence i + 1: from (3, -7) with dy = -1 the first
    // tile is (3, -8) and the last (3, -107).
    for (int64_t i = 0; i < 100; ++i) EXPECT_EQ(tiles[size_t(i)], RadialTile(c.ox + c.dx * (i + 1), c.oy + c.dy * (i + 1)));
  }
}

TEST(RadialWaveTiles, DiagonalRaysPutBothSidesBeforeTheCorner) {
  // Sine and cosine of this rounded angle may differ in the last bit, yet each crossing still has
  // to count as a corner.
  auto tiles = walk(0, 0, M_PI / 4);
  std::vector<RadialTile> head(tiles.begin(), tiles.begin() + 6);
  EXPECT_EQ(head, (std::vector<RadialTile>{{1, 0}, {0, 1}, {1, 1}, {2, 1}, {1, 2}, {2, 2}}));
  // 100 corners of three tiles each, ending on (100, 100).
  ASSERT_EQ(tiles.size(), 300u);
  EXPECT_EQ(tiles.back(), RadialTile(100, 100));
  // The other diagonals step the other ways, sides still first.
  auto back = walk(0, 0, -3 * M_PI / 4);
  std::vector<RadialTile> bhead(back.begin(), back.begin() + 3);
  EXPECT_EQ(bhead, (std::vector<RadialTile>{{-1, 0}, {0, -1}, {-1, -1}}));
}

TEST(RadialWaveTiles, ShallowRaysStepMostlyAlongX) {
  auto tiles = walk(0, 0, std::atan2(1.0, 3.0));
  ASSERT_FALSE(tiles.empty());
  // Every tile touches the previous one, and the walk ends at the reach.
  RadialTile prev{0, 0};
  for (const auto& t : tiles) {
    // The sum is 2 between the two sides of a corner, as from (1, 0) to (0, 1).
    EXPECT_LE(std::abs(t.first - prev.first) + std::abs(t.second - prev.second), 2);
    EXPECT_LE(std::max(std::abs(t.first), std::abs(t.second)), 100);
    prev = t;
  }
  EXPECT_EQ(tiles.back().first, 100);
  EXPECT_EQ(tiles[0], RadialTile(1, 0));
}

TEST(RadialWaveTiles, EarlyStopAndNoDirection) {
  auto w = RadialWaveTiles::tilesAlongAngle(0, 0, 0.0);
  EXPECT_EQ(w.next(), RadialTile(1, 0));
  EXPECT_EQ(w.next(), RadialTile(2, 0));
  // Sine and cosine of infinity are NaN too, so neither angle gives a direction to step in.
  EXPECT_TRUE(walk(0, 0, std::numeric_limits<double>::quiet_NaN()).empty());
  EXPECT_TRUE(walk(0, 0, std::numeric_limits<double>::infinity()).empty());
}

}  // namespace
