// The haze envelope and strength, and the ground glare's bright walk and
// taming of the grade.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "components/game/sfx/heat/heat_haze.h"
#include "platform/gfx/image.h"

namespace vorthune {
namespace {

TEST(HeatHazeSpell, SwellsHoldsFadesOnceEverySeventyFiveSeconds) {
  struct Case {
    double t, want;
  };
  for (auto c : {Case{0, 0}, {2.5, 0.5}, {10, 1}, {21.5, 0.5}, {24, 0}, {74, 0}, {77.5, 0.5}, {-72.5, 0.5}})
    EXPECT_NEAR(HeatHaze::spell(c.t), c.want, 1e-12) << c.t;
  EXPECT_EQ(HeatHaze::spell(std::numeric_limits<double>::infinity()), 0);
  BiomeLightMood scorch, calm;
  scorch.pulse = MoodPulse::scorch;
  calm.pulse = MoodPulse::breathe;
  EXPECT_EQ(HeatHaze::strengthFor(&scorch, true, 0.8), 0.8);
  EXPECT_EQ(HeatHaze::strengthFor(&scorch, false, 1), 0);
  EXPECT_EQ(HeatHaze::strengthFor(&calm, true, 1), 0);
  EXPECT_EQ(HeatHaze::strengthFor(&scorch, true, std::numeric_limits<double>::quiet_NaN()), 0);
}

// The filter exists while the spell is above 0.01 (from about 0.295 s to
// about 23.705 s of each cycle at full strength) and carries the shimmer's
// numbers: the effective strength, 1.5 and 11 device pixels a unit of scale.
TEST(HeatHazeSpell, TheFilterShimmersWhileTheSpellIsUp) {
  struct Case {
    double strength, time;
    bool haze;
  };
  for (Case c : {Case{1, 0.2, false},
                 {1, 0.4, true},
                 {1, 10, true},
                 {1, 23.6, true},
                 {1, 23.8, false},
                 {1, 40, false},
                 {0.005, 10, false},
                 {0, 10, false},
                 {1, 75.4, true}}) {
    auto f = HeatHaze::filter(c.strength, 3, c.time);
    EXPECT_EQ(f != nullptr, c.haze) << c.strength << " at " << c.time;
  }
  auto f = HeatHaze::filter(0.5, 3, 10);
  ASSERT_TRUE(f);
  EXPECT_EQ(f->kind, engine::gfx::ImageFilter::Kind::shimmer);
  EXPECT_DOUBLE_EQ(f->strength, 0.5);
  EXPECT_DOUBLE_EQ(f->time, 10);
  EXPECT_DOUBLE_EQ(f->amplitude, 0.6 * 2.5 * 3);
  EXPECT_DOUBLE_EQ(f->wavelength, 11 * 3);
  // Held by a layer, the kept filter is not rewritten under it.
  auto g = HeatHaze::filter(1, 3, 12);
  EXPECT_DOUBLE_EQ(f->time, 10);
  EXPECT_DOUBLE_EQ(g->time, 12);
}

TEST(GroundGlareWalk, StopsAtTwoPercentOrThreeHundredCells) {
  // Gid 1 is bright (0.9), gid 2 a little less (0.8), gid 3 dark (0.1).
  auto luma = [](int64_t gid) { return gid == 1 ? 0.9 : gid == 2 ? 0.8 : 0.1; };
  auto floor = [](int64_t n, int64_t bright, int64_t nextBright) {
    std::vector<int64_t> cells(size_t(n), 3);
    for (int64_t i = 0; i < bright; ++i) cells[size_t(i)] = 1;
    for (int64_t i = 0; i < nextBright; ++i) cells[size_t(bright + i)] = 2;
    return cells;
  };
  EXPECT_EQ(GroundGlare::forGround(floor(1000, 20, 50), luma).level, 0.9);   // 20 = 2 %
  EXPECT_EQ(GroundGlare::forGround(floor(1000, 19, 50), luma).level, 0.8);
  EXPECT_EQ(GroundGlare::forGround(floor(20000, 300, 500), luma).level, 0.9);  // 300 before 2 %
  EXPECT_EQ(GroundGlare::forGround(floor(20000, 299, 500), luma).level, 0.8);
  EXPECT_EQ(GroundGlare::forGround({0, 0, -1}, luma).level, 0);
}

TEST(GroundGlareWalk, TamesOnlyBrightGround) {
  const ScreenGrade grade = ScreenGrade::surface();  // exposure 1, bloom 0.4, threshold 0.8
  EXPECT_EQ(GroundGlare{0.5}.tame(grade), grade);
  const ScreenGrade tamed = GroundGlare{0.9}.tame(grade);
  EXPECT_NEAR(tamed.exposure, 0.8333, 1e-4);
  EXPECT_EQ(tamed.bloom, 0.15);
  EXPECT_EQ(tamed.bloomThreshold, 0.95);
  EXPECT_EQ(tamed.saturation, grade.saturation);  // the rest of the grade is kept
  EXPECT_EQ(tamed.vignette, grade.vignette);
  const ScreenGrade soft = ScreenGrade::surface().copyWith(0.1, 0.97, 1.2);
  const ScreenGrade mild = GroundGlare{0.7}.tame(soft);
  EXPECT_NEAR(mild.exposure, 0.75 / 0.7, 1e-12);
  EXPECT_EQ(GroundGlare{0.6}.tame(soft).exposure, 1.2);  // 0.72 is not too bright
  EXPECT_EQ(mild.bloom, 0.1);
  EXPECT_EQ(mild.bloomThreshold, 0.97);
}

// A tile's luminance comes from its nearly opaque pixels only; a missing,
// empty, undecodable or fully clear image is 0; each gid is decoded once.
TEST(GroundLumaOfTiles, OpaquePixelsOnlyAndEachGidOnce) {
  const auto png = [](std::vector<std::pair<uint32_t, int>> pixels) {
    std::vector<uint8_t> rgba;
    for (const auto& [argb, times] : pixels)
      for (int i = 0; i < times; ++i)
        rgba.insert(rgba.end(), {uint8_t(argb >> 16), uint8_t(argb >> 8), uint8_t(argb), uint8_t(argb >> 24)});
    return engine::gfx::Image::fromRgba(rgba, int(rgba.size() / 4), 1).encodePng();
  };
  const struct {
    std::vector<uint8_t> bytes;
    double luma;
  } cases[] = {
      {png({{0xFFFFFFFF, 4}}), 1.0},
      {png({{0xFF00FF00, 2}, {0xFF000000, 2}}), 0.7152 / 2},
      {png({{0xC8FF0000, 1}, {0xC7FFFFFF, 3}}), 0.2126},  // alpha 199 is left out
      {png({{0x80FFFFFF, 4}}), 0.0},
      {{1, 2, 3, 4, 5}, 0.0},
  };
  for (const auto& c : cases) EXPECT_NEAR(GroundLuma::lumaOfPng(c.bytes), c.luma, 1e-3) << c.luma;

  // Gid 1 white, 2 an empty image, 3 not in the map.
  std::unordered_map<int64_t, ImageBytes> tiles;
  tiles[1] = std::make_shared<const std::vector<uint8_t>>(png({{0xFFFFFFFF, 2}}));
  tiles[2] = std::make_shared<const std::vector<uint8_t>>();
  GroundLuma luma;
  EXPECT_NEAR(luma(1, &tiles), 1.0, 1e-3);
  EXPECT_EQ(luma(2, &tiles), 0.0);
  EXPECT_EQ(luma(3, &tiles), 0.0);
  // Each gid is read once: a tile turned black later still reads white, one
  // found missing stays dark.
  tiles[3] = tiles[1];
  tiles[1] = std::make_shared<const std::vector<uint8_t>>(png({{0xFF000000, 2}}));
  EXPECT_NEAR(luma(1, &tiles), 1.0, 1e-3);
  EXPECT_EQ(luma(3, &tiles), 0.0);
  EXPECT_EQ(GroundLuma{}(1, nullptr), 0.0) << "no tile images, no light";
  // A bright floor walks to the white tile and reads as bright ground.
  std::vector<int64_t> cells(1000, 3);
  cells.insert(cells.end(), 40, 1);
  EXPECT_TRUE(GroundGlare::forGround(cells, [&](int64_t gid) { return luma(gid, &tiles); }).bright());
}

}  // namespace
}  // namespace vorthune
