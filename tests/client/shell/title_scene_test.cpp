/*
 * Exercises the title scene through plain calls, without a page or a Tester: the placing of the
 * art, the painter on small images, the motion curves and the frame clock. Each test builds its
 * own assets, canvas or clock, so none depends on another. Time is passed in as a number, in
 * seconds for the painter and the curves and in microsecond durations for the clock, so every
 * result is repeatable.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "components/ui/title_scene.h"
#include "components/ui/welcome_background.h"
#include "platform/gfx/canvas.h"

using namespace vorthune;

TEST(TitleScene, ArtRectangleCoversTheElementAroundTheFocus) {
  struct Case {
    Size size;
    Rect art;
    double alignX, alignY;
  };
  const double s1000 = 1000.0 / 720.0;
  const Case cases[] = {
      {{1280, 720}, {0, 0, 1280, 720}, 0, 0},
      {{1000, 1000}, {-700, 0, -700 + 1280 * s1000, 1000}, 700 / (1280 * s1000 - 1000) * 2 - 1, 0},
      {{2560, 720}, {0, -436, 2560, -436 + 1440}, 0, 436.0 / 720 * 2 - 1},
  };
  // The art is 1280 x 720 and scales to cover the element. In the square case the scale is 1000 /
  // 720, so the art is 1777.8 wide and 777.8 of it overflows. With 700 of that on the left, the
  // alignment is 700 / 777.8 * 2 - 1 = 0.8.
  for (int i = 0; i < 3; ++i) {
    const Case& c = cases[i];
    Rect r = TitleSceneGeometry::artRectFor(c.size);
    EXPECT_NEAR(r.left, c.art.left, 1e-9) << i;
    EXPECT_NEAR(r.top, c.art.top, 1e-9) << i;
    EXPECT_NEAR(r.right, c.art.right, 1e-9) << i;
    EXPECT_NEAR(r.bottom, c.art.bottom, 1e-9) << i;
    auto a = TitleSceneGeometry::coverAlignmentFor(c.size);
    EXPECT_NEAR(a.x, c.alignX, 1e-9) << i;
    EXPECT_NEAR(a.y, c.alignY, 1e-9) << i;
  }
  EXPECT_NEAR(TitleSceneGeometry::coverAlignmentFor({1000, 1000}).x, 0.8, 1e-3);
  // The focus cannot be centred without uncovering the right edge: the art stops there.
  Rect edge = TitleSceneGeometry::artRectFor({1000, 720});
  EXPECT_NEAR(edge.left, -280, 1e-9);
  EXPECT_NEAR(edge.right, 1000, 1e-9);
  EXPECT_NEAR(TitleSceneGeometry::coverAlignmentFor({1000, 720}).x, 1, 1e-9);
  // NaN fails every ordered comparison, so a guard written only as "width <= 0" would let that
  // case through.
  for (Size empty : {Size{0, 720}, Size{1280, 0}, Size{-5, 10}, Size{NAN, 720}}) {
    Rect r = TitleSceneGeometry::artRectFor(empty);
    EXPECT_EQ(r.width(), 0);
    EXPECT_EQ(r.height(), 0);
  }
}

// The target is larger than the element, so a layer drawn at its own size would leave pixels here.
TEST(TitleScene, AZeroSizedElementPaintsNothing) {
  TitleSceneAssets a;
  a.sky = a.clouds = a.ridge = a.dragon = a.cinders = engine::gfx::Image::create(8, 8);
  auto target = engine::gfx::Image::create(16, 16);
  {
    engine::gfx::Canvas canvas(target);
    TitleScenePainter::paintAt(canvas, {0, 0}, a, 3.0);
  }
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) ASSERT_EQ(target.premultipliedPixel(x, y), 0u);
}

TEST(TitleScene, TorchFlamesDrawTheirCoreColours) {
  // Opaque black layers: only the procedural parts show.
  std::vector<uint8_t> black(4 * 4 * 4, 0);
  // Every fourth byte is alpha; the colour bytes stay 0.
  for (size_t i = 3; i < black.size(); i += 4) black[i] = 255;
  TitleSceneAssets a;
  a.sky = engine::gfx::Image::fromRgba(black, 4, 4);
  a.clouds = a.ridge = a.dragon = engine::gfx::Image::create(1, 1);
  a.cinders = engine::gfx::Image::create(1, 1);
  auto target = engine::gfx::Image::create(1280, 720);
  {
    engine::gfx::Canvas canvas(target);
    TitleScenePainter::paintAt(canvas, {1280, 720}, a, 0.0);
  }
  // First torch at t = 0: size 26 * (1 + 0.06 sin 1) rows; its bottom row is
  // the widest, centred on x 773 with the pale core in the middle.
  auto px = target.pixel(773, 486);
  EXPECT_GT(px.red(), 200);
  EXPECT_GT(px.green(), 150);
  // Far from any torch, spark or glow the scene stays as the sky left it.
  EXPECT_EQ(target.pixel(100, 100).red(), 0);
}

TEST(TitleScene, MotionCurvesStayInTheirRanges) {
  for (double t = -50; t < 500; t += 0.37) {
    for (int i = 0; i < 3; ++i) {
      double v = TitleSceneMotion::vyreShimmer(i, t);
      ASSERT_GE(v, 0.0);
      ASSERT_LE(v, 0.42);
    }
    // The upper bound is strict because 1280 is a full turn, the same place as 0.
    double s = TitleSceneMotion::cloudShift(t);
    ASSERT_GE(s, 0.0);
    ASSERT_LT(s, 1280.0);
    auto d = TitleSceneMotion::dragonScale(t);
    ASSERT_GE(d.x, 1.0);
    ASSERT_LE(d.y, 1.016 + 1e-12);
  }
  EXPECT_NEAR(TitleSceneMotion::cloudShift(-1), 1273, 1e-9);  // drifts left, wraps non-negative
}

TEST(TitleScene, ClockAcceptsAboutThirtyTicksASecondAndResumesWithoutAJump) {
  TitleSceneClock clock;
  clock.start();
  using engine::Duration;
  EXPECT_TRUE(clock.tick(Duration(0)));
  // The gap is measured from the last accepted tick: 33332 is one microsecond short of it, and
  // later 50000 is only 16667 after 33333.
  EXPECT_FALSE(clock.tick(Duration(16667)));
  EXPECT_FALSE(clock.tick(Duration(33332)));
  EXPECT_TRUE(clock.tick(Duration(33333)));
  EXPECT_NEAR(clock.time(), 0.033333, 1e-9);
  EXPECT_FALSE(clock.tick(Duration(50000)));
  EXPECT_TRUE(clock.tick(Duration(70000)));
  EXPECT_NEAR(clock.time(), 0.07, 1e-9);
  // Stopped and started again: time continues from where it stood.
  clock.start();
  // The ticks count from 0 again after a start, so the clock adds them to the 0.07 s it had
  // reached.
  EXPECT_TRUE(clock.tick(Duration(0)));
  EXPECT_NEAR(clock.time(), 0.07, 1e-9);
  EXPECT_TRUE(clock.tick(Duration(1000000)));
  EXPECT_NEAR(clock.time(), 1.07, 1e-9);
}

TEST(TitleScene, StillImageDecodeWidth) {
  EXPECT_EQ(WelcomeScreenBackground::stillDecodeWidth(1280, 1), 1280);
  // 1280 * 2 would be 2560; the width is capped at 1536.
  EXPECT_EQ(WelcomeScreenBackground::stillDecodeWidth(1280, 2), 1536);
  EXPECT_EQ(WelcomeScreenBackground::stillDecodeWidth(0.2, 1), 1);
  EXPECT_EQ(WelcomeScreenBackground::stillDecodeWidth(NAN, 1), 1);
}
