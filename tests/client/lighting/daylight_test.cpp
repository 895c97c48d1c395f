// The sun's numbers and the repeatable placement of shafts and dapples.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>
#include <limits>

#include "components/game/sfx/daylight/daylight.h"

namespace vorthune {
namespace {

TEST(DaylightModel, ElevationSlopeColourAndGust) {
  struct Case {
    double hour, elevation, slope;
  };
  for (auto c : {Case{5, 0, -0.55}, {20, 0, 0.55}, {12.5, 1, 0}, {3, 0, -0.55}, {23, 0, 0.55}})
    EXPECT_NEAR(Daylight::elevationAt(c.hour), c.elevation, 1e-12) << c.hour;
  for (auto c : {Case{5, 0, -0.55}, {20, 0, 0.55}, {12.5, 1, 0}, {3, 0, -0.55}, {23, 0, 0.55}})
    EXPECT_NEAR(Daylight::sunSlopeAt(c.hour), c.slope, 1e-12) << c.hour;
  EXPECT_EQ(Daylight::elevationAt(std::numeric_limits<double>::quiet_NaN()), 0);
  EXPECT_EQ(Daylight::lerpArgb(0xFFFFB048, 0xFFFFF2C8, 0.5), 0xFFFFD188u);
  EXPECT_EQ(DaylightTone::normal().shaftArgb(7), 0xFFFFF2C8u);  // clamped to the pale end
  EXPECT_EQ(Daylight::strengthAt(12), 1);
  EXPECT_EQ(Daylight::strengthAt(2), 0);
  for (double t = 0; t < 200; t += 0.7) {
    EXPECT_GE(Wind::gust(t), 0);
    EXPECT_LE(Wind::gust(t), 1);
  }
}

TEST(DaylightModel, ShaftLightAlongItsLength) {
  const SunShaft s{100, 50, 20, 100, 0};
  EXPECT_NEAR(s.lightAt(100, 50, 0, 0), 0.7, 1e-12);
  EXPECT_NEAR(s.lightAt(100, 80, 0, 0), 1.0, 1e-12);
  EXPECT_NEAR(s.lightAt(100, 150, 0, 0), 0, 1e-12);
  EXPECT_EQ(s.lightAt(100, 49, 0, 0), 0);
  EXPECT_EQ(s.lightAt(111, 50, 0, 0), 0);                  // past the half width
  EXPECT_NEAR(s.lightAt(130, 80, 1, 0), 1.0, 1e-12);       // leaning with the slope
  EXPECT_NEAR(s.lightAt(105, 50, 0, 0), 0.35, 1e-12);
}

TEST(DaylightPlacementRules, HashShaftsAndDapples) {
  EXPECT_EQ(DaylightPlacement::hash(10, 20, 1), 191525034u);
  EXPECT_EQ(DaylightPlacement::hash(5, 7, 2), 412964615u);
  EXPECT_EQ(DaylightPlacement::hash(5, 8, 2), 369118991u);

  LayerMatrix overlay(30, 30), items(30, 30);
  overlay.set(10, 20, 4300);  // a canopy edge
  overlay.set(5, 6, 4300);
  overlay.set(7, 3, 4300);
  overlay.set(7, 4, 4300);  // canopy on canopy: the upper one is no edge
  auto shafts = DaylightPlacement::placeShafts(nullptr, 29, 29, 0, 0, &overlay);
  const SunShaft* at = nullptr;
  for (const auto& s : shafts)
    if (s.y == 326) at = &s;
  ASSERT_NE(at, nullptr);
  EXPECT_EQ(at->x, 168);
  EXPECT_NEAR(at->shaftWidth, 16.848, 1e-9);
  EXPECT_NEAR(at->shaftLength, 80.8, 1e-9);
  EXPECT_NEAR(at->phase, 0.629, 1e-12);
  // The same cell under a lone tree is narrower; a tree under canopy gives none.
  items.set(10, 20, 3521);
  items.set(7, 4, 3521);
  LayerMatrix bare(30, 30);
  auto lone = DaylightPlacement::placeShafts(&items, 29, 29, 0, 0, &bare);
  bool found = false;
  for (const auto& s : lone) found |= s.y == 326 && std::abs(s.shaftWidth - 11.456) < 1e-9;
  EXPECT_TRUE(found);
  auto shaded = DaylightPlacement::placeShafts(&items, 29, 29, 0, 0, &overlay);
  EXPECT_EQ(shaded.size(), shafts.size());

  auto dapples = DaylightPlacement::placeDapples(29, 29, 0, 0, &overlay);
  bool depthOne = false, depthTwo = false;
  for (const auto& d : dapples) {
    depthOne |= d.tileX == 5 && d.tileY == 7 && d.depth == 1 && d.variant == 1;
    depthTwo |= d.tileX == 5 && d.tileY == 8;
  }
  EXPECT_TRUE(depthOne);
  EXPECT_FALSE(depthTwo);
  EXPECT_TRUE(DaylightPlacement::placeShafts(nullptr, 9, 9, 0, 0, nullptr).empty());
}

TEST(DaylightPlacementRules, ManyCandidatesKeepTheNearestFortyEight) {
  // A full canopy edge row: every passing cell is a candidate.
  LayerMatrix overlay(400, 2);
  for (int64_t x = 0; x < 400; ++x) overlay.set(x, 0, 4300);
  auto all = DaylightPlacement::placeShafts(nullptr, 399, 1, 0, 0, &overlay);
  ASSERT_EQ(all.size(), 48u);
  // Every candidate, from windows too small to be cut: the kept ones are
  // exactly the nearest 48 to the whole window's centre (3200, 8).
  std::vector<double> candidates;
  for (int64_t from = 0; from < 400; from += 100)
    for (const auto& sh : DaylightPlacement::placeShafts(nullptr, from + 99, 1, from, 0, &overlay))
      candidates.push_back(sh.x);
  ASSERT_GT(candidates.size(), 60u);
  std::sort(candidates.begin(), candidates.end(),
            [](double a, double b) { return std::abs(a - 3200) < std::abs(b - 3200); });
  candidates.resize(48);
  std::vector<double> kept;
  for (const auto& sh : all) kept.push_back(sh.x);
  std::sort(candidates.begin(), candidates.end());
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(kept, candidates);
}

}  // namespace
}  // namespace vorthune
