/*
 * Holds the screen grade to exact numbers: the grade a mood resolves to, the colour and
 * bright-pass matrices a grade yields, and the arithmetic between grades. The matrix cases check
 * single entries and also send pixels through applyMatrix, so both the layout and the resulting
 * colour are fixed. The colour cases start from the neutral grade, whose matrix is the identity,
 * so a difference comes from the fields a case changes.
 */
#include <gtest/gtest.h>

#include "components/game/sfx/screen/screen_grade.h"

namespace vorthune {
namespace {

// A straight-alpha pixel through a 4 x 5 matrix, channels 0..255.
std::array<double, 3> applyMatrix(const std::array<float, 20>& m, double r, double g, double b) {
  // Row i starts at index 5 * i. Its fourth entry weights an alpha taken as opaque and its fifth
  // is added as it stands. Nothing is clamped, so a result below 0 stays visible to the
  // expectations.
  std::array<double, 3> out{};
  for (int i = 0; i < 3; ++i)
    out[size_t(i)] = m[size_t(i * 5)] * r + m[size_t(i * 5 + 1)] * g + m[size_t(i * 5 + 2)] * b +
                     m[size_t(i * 5 + 3)] * 255 + m[size_t(i * 5 + 4)];
  return out;
}

TEST(ScreenGradeMoods, UnknownMoodsFallBackByDepthAndTheCliffsStaySurface) {
  struct Case {
    const char* mood;
    bool underground;
    const ScreenGrade& expected;
  };
  // The flag matters where a mood has no grade of its own: "cave" is underground even with false,
  // and the cliffs are surface even with true.
  const Case cases[] = {
      {"no_such_mood", false, ScreenGrade::surface()},
      {"no_such_mood", true, ScreenGrade::underground()},
      {"thunderhead_cliffs", true, ScreenGrade::surface()},
      {"Cave", true, ScreenGrade::underground()},  // ids are exact: no case folding
      {"Cave", false, ScreenGrade::surface()},
      {"cave", false, ScreenGrade::underground()},
  };
  for (const Case& c : cases) EXPECT_EQ(ScreenGrade::forMood(c.mood, c.underground), c.expected) << c.mood;
  // Moods of one row share a grade; another row differs.
  EXPECT_EQ(ScreenGrade::forMood("lava", false), ScreenGrade::forMood("dark_citadel", true));
  EXPECT_EQ(ScreenGrade::forMood("lava", false).redLift, 0.012);
  EXPECT_EQ(ScreenGrade::forMood("kemet_sands", false).exposure, 0.97);
  EXPECT_NE(ScreenGrade::forMood("snow", false), ScreenGrade::forMood("kemet_sands", false));
}

TEST(ScreenGradeBloom, BrightPassScalesAboveTheThresholdAndCapsIt) {
  const ScreenGrade g = ScreenGrade::underground();  // bloom 0.85, threshold 0.5
  const auto m = g.brightPassMatrix();
  // The gain is bloom / (1 - threshold) = 0.85 / 0.5.
  EXPECT_NEAR(m[0], 1.7, 1e-6);
  EXPECT_NEAR(m[6], 1.7, 1e-6);
  EXPECT_NEAR(m[12], 1.7, 1e-6);
  // -0.5 * 1.7 * 255, which brings a channel at the threshold, 127.5, to exactly 0.
  EXPECT_NEAR(m[4], -216.75, 1e-4);
  EXPECT_EQ(m[1], 0);
  EXPECT_EQ(m[18], 1);
  // Below the threshold nothing blooms; a full channel gives the bloom.
  EXPECT_LE(applyMatrix(m, 100, 100, 100)[0], 0);
  EXPECT_NEAR(applyMatrix(m, 255, 0, 0)[0], 0.85 * 255, 1e-3);
  // Without the cap the divisor would be 0.01 and the gain 85; held at 0.95 it is 0.05 and the
  // gain 17.
  const auto capped = g.copyWith(0.85, 0.99, 1).brightPassMatrix();
  EXPECT_NEAR(capped[0], 0.85 / 0.05, 1e-4);  // used as 0.95
  EXPECT_NEAR(capped[4], -0.95 * (0.85 / 0.05) * 255, 1e-2);
}

TEST(ScreenGradeColour, MatrixFollowsGainsSaturationContrastAndLift) {
  EXPECT_EQ(ScreenGrade::neutral().colorMatrix(), (std::array<float, 20>{1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0,
                                                                         0, 0, 0, 0, 1, 0}));
  EXPECT_TRUE(ScreenGrade::neutral().colourIsIdentity());
  EXPECT_EQ(ScreenGrade::neutral().bloom, 0);
  EXPECT_EQ(ScreenGrade::neutral().vignette, 0);
  EXPECT_FALSE(ScreenGrade::surface().colourIsIdentity());
  // Identity is judged without a tolerance: an exposure off by 0.0001 already counts as a change.
  EXPECT_FALSE(ScreenGrade::neutral().copyWith(0, 0.62, 1.0001).colourIsIdentity());

  // Saturation 0 is the Rec. 709 luma in every channel.
  ScreenGrade grey = ScreenGrade::neutral().desaturated(1);
  const auto y = applyMatrix(grey.colorMatrix(), 200, 100, 50);
  const double luma = 0.2126 * 200 + 0.7152 * 100 + 0.0722 * 50;
  for (double c : y) EXPECT_NEAR(c, luma, 1e-3);

  // The lift adds in 0..255 units; contrast pivots about mid-grey; gains
  // scale the incoming channel.
  ScreenGrade g = ScreenGrade::neutral();
  g.contrast = 2;
  g.blueLift = 0.1;
  g.redGain = 0.5;
  // Red arrives at the pivot, 255 * 0.5 = 127.5, so double contrast leaves it there. Blue gains
  // 0.1 * 255 = 25.5 and not 51, because the contrast does not multiply the lift.
  const auto out = applyMatrix(g.colorMatrix(), 255, 127.5, 127.5);
  EXPECT_NEAR(out[0], 127.5, 1e-3);  // half red gain, then stretched about 127.5
  EXPECT_NEAR(out[1], 127.5, 1e-3);
  EXPECT_NEAR(out[2], 127.5 + 25.5, 1e-3);
}

TEST(ScreenGradeOps, LerpEndsDesaturationClampsAndCopyKeepsTheRest) {
  const ScreenGrade& a = ScreenGrade::surface();
  const ScreenGrade& b = ScreenGrade::forMood("night_reign", false);
  EXPECT_EQ(ScreenGrade::lerp(a, b, 0), a);
  EXPECT_EQ(ScreenGrade::lerp(a, b, 1), b);
  EXPECT_NEAR(ScreenGrade::lerp(a, b, 2).saturation, 0.7 + (0.7 - 1.06), 1e-12);  // t is not clamped
  // The amount is held to 0..1: 1.5 acts as 1 and -1 as 0. Half of it scales 1.06 to 0.53.
  EXPECT_EQ(a.desaturated(1.5).saturation, 0);
  EXPECT_EQ(a.desaturated(-1), a);
  EXPECT_NEAR(a.desaturated(0.5).saturation, 0.53, 1e-12);
  const ScreenGrade c = b.copyWith(0.1, 0.97, 0.8);
  EXPECT_EQ(c.bloom, 0.1);
  EXPECT_EQ(c.bloomThreshold, 0.97);
  EXPECT_EQ(c.exposure, 0.8);
  EXPECT_EQ(c.vignette, b.vignette);
  EXPECT_EQ(c.saturation, b.saturation);
}

}  // namespace
}  // namespace vorthune
