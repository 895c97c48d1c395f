// The haunted lands' analysis: gid tests, the cell hash, scans, land and
// sea fog placement and the fog's distance field.
#include <gtest/gtest.h>

#include <set>

#include "components/game/ambient/haunt_analysis.h"

namespace vorthune::haunt_analysis_test {
namespace {

using H = HallowmereHaunt;

TEST(HallowmereHaunt, HauntedLandsAndGidSets) {
  EXPECT_FALSE(H::hauntsLand(std::nullopt));
  EXPECT_FALSE(H::hauntsLand("mainland"));
  EXPECT_TRUE(H::hauntsLand("haunted_arena"));
  EXPECT_TRUE(H::hauntsLand("hallowmere"));
  struct Case {
    int64_t gid;
    bool fog, grave;
  } cases[] = {{14000, true, true}, {14054, true, true}, {14055, false, false}, {13007, true, false},
               {13052, false, true}, {13185, true, false}, {13294, true, false}, {13295, false, false},
               {13043, false, true}};
  for (const Case& c : cases) {
    EXPECT_EQ(H::isFogGid(c.gid), c.fog) << c.gid;
    EXPECT_EQ(H::isGraveGid(c.gid), c.grave) << c.gid;
  }
}

TEST(HallowmereHaunt, TheHashIsStableThirtyBitAndTakesNegativeCells) {
  // Worked by hand through the three wrapping steps.
  const auto ref = [](int64_t a, int64_t b, int64_t s) {
    uint64_t h = ((uint64_t(a) & 0xFFFFFFF) ^ 0x2C1B) * 65599 + 32586;
    h &= (1u << 30) - 1;
    h = (((h ^ (h >> 13)) ^ (uint64_t(b) & 0xFFFFFFF)) * 65599 + 32586) & ((1u << 30) - 1);
    h = (((h ^ (h >> 13)) ^ (uint64_t(s) & 0xFFFFFFF)) * 65599 + 32586) & ((1u << 30) - 1);
    return int64_t(h ^ (h >> 13));
  };
  for (auto [a, b, s] : std::vector<std::tuple<int64_t, int64_t, int64_t>>{
           {0, 0, 0}, {134, 84, 3}, {-1, -7, 21}, {1 << 27, 999999, 11}, {-123456789, 42, 29}}) {
    const int64_t h = H::_hash(a, b, s);
    EXPECT_EQ(h, ref(a, b, s));
    EXPECT_GE(h, 0);
    EXPECT_LT(h, int64_t(1) << 30);
  }
  EXPECT_NE(H::_hash(-1, 0, 3), H::_hash(1, 0, 3));
}

TEST(HallowmereHaunt, CellsWhereClipsScansInRowOrderAndStopsAtTheLimit) {
  EXPECT_TRUE(H::cellsWhere(nullptr, &H::isFogGid, 0, 0, 9, 9).empty());
  LayerMatrix m(6, 3);
  for (int64_t y = 0; y < 3; ++y)
    for (int64_t x = 0; x < 6; ++x) m.set(x, y, 13007);
  const auto all = H::cellsWhere(&m, &H::isFogGid, -5, -5, 50, 50);
  ASSERT_EQ(all.size(), 18u);
  EXPECT_EQ(all[1], (TileXY{1, 0}));
  const auto some = H::cellsWhere(&m, &H::isFogGid, 0, 0, 5, 2, 8);
  ASSERT_EQ(some.size(), 8u);  // stops mid-row
  EXPECT_EQ(some.back(), (TileXY{1, 1}));
}

TEST(HallowmereHaunt, LandFogPutsAtMostOnePatchInATwoByTwoBlock) {
  LayerMatrix ground(40, 40), water(40, 40);
  for (int64_t y = 0; y < 40; ++y)
    for (int64_t x = 0; x < 40; ++x) {
      ground.set(x, y, 14000);
      water.set(x, y, 13185);  // fog in both layers of every block
    }
  const auto patches = H::placeFog(&ground, &water, 1000, 0, 0, 39, 39);
  std::set<std::pair<int, int>> blocks;
  for (const FogPatch& p : patches) {
    EXPECT_TRUE(blocks.insert({int(p.x) / 32, int(p.y) / 32}).second);
    EXPECT_GE(p.radius, 25.6);
    EXPECT_LT(p.radius, 41.5);
    EXPECT_EQ(p.strength, 1);
  }
  // About a third of the 400 blocks stay bare, water fog or not.
  EXPECT_GT(patches.size(), 200u);
  EXPECT_LT(patches.size(), 320u);
  EXPECT_EQ(H::placeFog(&ground, nullptr, 1000, 0, 0, 39, 39).size(), patches.size());
  EXPECT_EQ(H::placeFog(&ground, &water, 80, 0, 0, 39, 39).size(), 80u);
}

TEST(HallowmereHaunt, AnEyeGlintsAQuarterSecondPerPeriod) {
  int lit = 0;
  double peak = 0;
  for (int i = 0; i < 10000; ++i) {
    const double e = H::eyeGlint(7, 9, i * 0.001);
    EXPECT_GE(e, 0);
    EXPECT_LE(e, 1);
    lit += e > 0;
    peak = std::max(peak, e);
  }
  EXPECT_GT(peak, 0.99);
  EXPECT_LT(lit, 10000 * 0.25 / 4 * 2 + 10);  // at most two glints in 10 s
}

TEST(FogField, OffTheMapIsAllSeaAtFullDepth) {
  LayerMatrix ground(10, 10);
  const FogField f = FogField::build(&ground, nullptr, 100, 100, 109, 104);
  EXPECT_EQ(f.width, 22);
  EXPECT_EQ(f.height, 17);
  for (size_t i = 0; i < f.depth.size(); ++i) {
    EXPECT_EQ(f.depth[i], 6);
    EXPECT_EQ(f.sea[i], 1);
  }
  EXPECT_EQ(f.deepCells(100, 100, 109, 104).size(), 50u);
  const auto sea = f.placeSeaFog(7, 100, 100, 109, 104);
  ASSERT_EQ(sea.size(), 7u);
  for (const FogPatch& p : sea) EXPECT_DOUBLE_EQ(p.strength, 1.6);
  EXPECT_EQ(FogField::build(nullptr, nullptr, 0, 0, 5, 5).width, 0);
}

TEST(FogField, DepthCountsCellsFromTheShore) {
  // Land (gid 1) on the left, open water (5800) from column 10 on.
  LayerMatrix ground(30, 30), water(30, 30);
  for (int64_t y = 0; y < 30; ++y)
    for (int64_t x = 0; x < 30; ++x) {
      ground.set(x, y, 1);
      if (x >= 10) water.set(x, y, 5800);
    }
  const FogField f = FogField::build(&ground, &water, 5, 10, 20, 20);
  EXPECT_EQ(f.depthAt(9, 15), 0);
  EXPECT_EQ(f.depthAt(10, 15), 1);  // beside the land
  EXPECT_EQ(f.depthAt(12, 15), 3);
  EXPECT_EQ(f.depthAt(19, 15), 6);  // capped
  const auto deep = f.deepCells(10, 15, 13, 15);
  EXPECT_EQ(deep, (std::vector<TileXY>{{12, 15}, {13, 15}}));
  // Sea fog thins toward the shore.
  const auto patches = f.placeSeaFog(100, 10, 14, 21, 15);
  ASSERT_GE(patches.size(), 2u);
  EXPECT_LT(patches.front().strength, patches.back().strength);
}

}  // namespace
}  // namespace vorthune::haunt_analysis_test
