// The screen's post-process: freezes and their pictures, quality, grade,
// vignette, flashes, shake, low health, pixel ratio, the letterbox, the
// digest and a failing scene.
#include <gtest/gtest.h>

#include "screen_fx_rig.h"

namespace vorthune::screen_fx_test {
namespace {

TEST(ScreenPostProcess, SettingOffAgesEverythingUnseenAndHoldsNoPicture) {
  Frame f;
  f.in.active = false;
  f.fx.flash(0xFFFF0000, 1, 0.5);
  f.fx.shake(1);
  f.fx.freeze(0.3);
  f.draw();
  EXPECT_EQ(f.fx.lastRoute(), ScreenFx::FrameRoute::plain);
  EXPECT_EQ(f.fx.passes, std::vector<ScreenPass>{ScreenPass::all});
  EXPECT_FALSE(f.fx.heldFrame());
  EXPECT_FALSE(f.fx.frameHeld());
  EXPECT_EQ(f.target.pixel(30, 30), Color(0xFF808080));  // no red flash, no vignette
  f.fx.update(0.2);
  EXPECT_NEAR(f.fx.shakeAmount(), 1 - 0.48, 1e-12);
  EXPECT_NEAR(f.fx.freezeLeft(), 0.1, 1e-12);
  EXPECT_NEAR(f.fx.flashes().front().age, 0.2, 1e-12);
  // A frozen picture taken while on is let go once the setting goes off.
  f.in.active = true;
  f.draw();
  EXPECT_TRUE(f.fx.heldFrame());
  f.in.active = false;
  f.draw();
  EXPECT_FALSE(f.fx.heldFrame());
}

TEST(ScreenPostProcess, OverlappingFreezesShareOnePictureAndEndTogether) {
  Frame f;
  f.in.quality = 1;  // no bloom: only the freeze needs an image
  f.fx.freeze(0.06);
  f.draw();
  EXPECT_EQ(f.fx.lastRoute(), ScreenFx::FrameRoute::rasterized);
  const Image held = f.fx.heldFrame();
  f.fx.update(0.03);
  f.fx.freeze(0.05);  // already running: neither shortened nor captured anew
  f.draw();
  EXPECT_EQ(f.fx.lastRoute(), ScreenFx::FrameRoute::reused);
  EXPECT_TRUE(f.fx.heldFrame().sameAs(held));
  EXPECT_NEAR(f.fx.freezeLeft(), 0.05, 1e-12);  // ends 0.08 s after the first call
  f.fx.update(0.049);
  f.draw();
  EXPECT_TRUE(f.fx.heldFrame().sameAs(held));
  f.fx.update(0.001);
  EXPECT_EQ(f.fx.freezeLeft(), 0);
  EXPECT_FALSE(f.fx.frameHeld());
  f.draw();  // quality 1 needs no image once the freeze is over
  EXPECT_EQ(f.fx.lastRoute(), ScreenFx::FrameRoute::gradedLayer);
  EXPECT_FALSE(f.fx.heldFrame());
  EXPECT_EQ(f.fx.rasterizations(), 1);
}

TEST(ScreenPostProcess, ANewRasterSizeDuringAFreezeTakesAFreshPicture) {
  Frame f;
  f.in.quality = 0;
  f.fx.freeze(1);
  f.draw({64, 48});
  f.draw({32, 48});
  EXPECT_EQ(f.fx.heldFrame().width(), 32);
  EXPECT_EQ(f.fx.rasterizations(), 2);
}

TEST(ScreenPostProcess, QualityDecidesHowTheSceneIsDrawn) {
  struct Case {
    int quality;
    bool grade;
    ScreenFx::FrameRoute route;
  };
  const Case cases[] = {
      {3, true, ScreenFx::FrameRoute::rasterized},   // the surface bloom of 0.4 needs the picture
      {2, true, ScreenFx::FrameRoute::rasterized},
      {1, true, ScreenFx::FrameRoute::gradedLayer},  // colour only, straight through one layer
      {0, true, ScreenFx::FrameRoute::direct},
      {3, false, ScreenFx::FrameRoute::direct},      // neutral: no matrix, no bloom
  };
  for (const Case& c : cases) {
    Frame f;
    f.in.quality = c.quality;
    f.in.grade = c.grade;
    f.draw();
    EXPECT_EQ(f.fx.lastRoute(), c.route) << c.quality << " " << c.grade;
    // The scene, then the HUD on top; with nothing to lay between them (no
    // grade, no vignette, no flash) one plain walk draws both. The pass is
    // back to all afterwards.
    const std::vector<ScreenPass> walks = c.grade ? std::vector<ScreenPass>{ScreenPass::scene, ScreenPass::hud}
                                                  : std::vector<ScreenPass>{ScreenPass::all};
    EXPECT_EQ(f.fx.passes, walks);
    EXPECT_EQ(ScreenFx::pass, ScreenPass::all);
    EXPECT_EQ(f.target.pixel(1, 1), Color::white()) << "the HUD is never graded";
  }
}

// A frozen picture is graded once and laid again frame after frame: each
// frame of the freeze shows the very pixels of the scene graded afresh,
// and a new grade during the freeze grades the held picture again.
TEST(ScreenPostProcess, AFrozenPictureShowsTheSceneGradedAsItIsNow) {
  Inputs in;
  in.quality = 1;  // colour only: unfrozen, the scene goes through one graded layer
  SquareScreenFx fx(in);
  auto paint = [&] {
    Image img = Image::create(192, 144);
    Canvas c(img);
    fx.postProcess({192, 144}, c);
    return img;
  };
  auto differ = [](const Image& a, const Image& b) {
    int worst = 0;
    for (int y = 0; y < a.height(); ++y)
      for (int x = 0; x < a.width(); ++x) {
        const Color p = a.pixel(x, y), q = b.pixel(x, y);
        worst = std::max({worst, std::abs(p.red() - q.red()), std::abs(p.green() - q.green()),
                          std::abs(p.blue() - q.blue()), std::abs(p.alpha() - q.alpha())});
      }
    return worst;
  };
  for (const ScreenGrade* grade : {&ScreenGrade::surface(), &ScreenGrade::underground()}) {
    fx.setGrade(*grade, true);
    const Image live = paint();
    ASSERT_EQ(fx.lastRoute(), ScreenFx::FrameRoute::gradedLayer);
    fx.freeze(1);
    const Image first = paint();
    ASSERT_EQ(fx.lastRoute(), ScreenFx::FrameRoute::rasterized);
    fx.update(1.0 / 60);
    const Image again = paint();
    ASSERT_EQ(fx.lastRoute(), ScreenFx::FrameRoute::reused);
    EXPECT_EQ(differ(first, live), 0);
    EXPECT_EQ(differ(again, live), 0);
    // Graded anew, not the picture of the grade before.
    fx.setGrade(grade == &ScreenGrade::surface() ? ScreenGrade::underground() : ScreenGrade::surface(), true);
    const Image regraded = paint();
    EXPECT_EQ(fx.lastRoute(), ScreenFx::FrameRoute::reused);
    fx.update(2);
    EXPECT_EQ(differ(regraded, paint()), 0);
    EXPECT_GT(differ(regraded, live), 4);
  }
}

// The vignette is blitted as bands around its clear centre: every pixel of
// the rim must come out as the gradient filled over the whole frame would.
TEST(ScreenPostProcess, TheVignetteDarkensTheWholeRimAndLeavesTheCentre) {
  Inputs in;
  in.quality = 0;  // the vignette alone over the plain scene
  for (const engine::e2d::Vector2 size : {engine::e2d::Vector2{192, 144}, engine::e2d::Vector2{300, 60}}) {
    SquareScreenFx fx(in);
    fx.square = Rect::fromLTWH(size.x / 2 - 10, size.y / 2 - 10, 20, 20);
    const double v = fx.currentGrade().vignette;
    ASSERT_GT(v, 0.01);
    Image shown = Image::create(int(size.x), int(size.y));
    {
      Canvas c(shown);
      fx.postProcess(size, c);
    }
    Image expected = Image::create(int(size.x), int(size.y));
    {
      Canvas c(expected);
      fx.drawScene(c);
      const Rect frame = Rect::fromLTWH(0, 0, size.x, size.y);
      const int a = int(std::round(v * 255));
      Paint g;
      g.shader = engine::gfx::Shader::radialGradient(
          frame.center(), std::hypot(size.x, size.y) / 2,
          {Color::transparent(), Color::black().withAlpha(a / 3), Color::black().withAlpha(a)}, {0.55, 0.8, 1.0});
      c.drawRect(frame, g);
    }
    int worst = 0;
    for (int y = 0; y < int(size.y); ++y)
      for (int x = 0; x < int(size.x); ++x) {
        const Color s = shown.pixel(x, y), e = expected.pixel(x, y);
        worst = std::max({worst, std::abs(s.red() - e.red()), std::abs(s.green() - e.green()),
                          std::abs(s.blue() - e.blue())});
      }
    EXPECT_LE(worst, 1) << size.x << " x " << size.y;
    EXPECT_EQ(shown.pixel(int(size.x) / 2, int(size.y) / 2), Color::white()) << "the centre is untouched";
  }
}

// The held picture is painted anew into the same image each frame: what
// the last frame drew must not show through where this one draws nothing,
// and a picture someone still holds (a freeze's) is never painted over.
TEST(ScreenPostProcess, EachFramesPictureStartsClearAndAHeldOneIsKept) {
  Inputs in;
  in.zoom = 3;
  SquareScreenFx fx(in);
  fx.floor = false;
  auto draw = [&] {
    Image img = Image::create(192, 144);
    Canvas c(img);
    fx.postProcess({192, 144}, c);
  };
  draw();
  ASSERT_EQ(fx.lastRoute(), ScreenFx::FrameRoute::rasterized);
  EXPECT_EQ(fx.heldFrame().pixel(90, 70), Color::white());
  const uint64_t firstImage = fx.heldFrame().uniqueId();
  fx.square = Rect::fromLTWH(4, 4, 10, 10);
  draw();  // nothing else holds the image: it is painted again
  EXPECT_EQ(fx.heldFrame().uniqueId(), firstImage);
  EXPECT_EQ(fx.heldFrame().pixel(90, 70).alpha(), 0) << "the square of the last frame shows through";
  EXPECT_EQ(fx.heldFrame().pixel(8, 8), Color::white());
  const Image kept = fx.heldFrame();
  fx.square = Rect::fromLTWH(76, 52, 40, 40);
  draw();
  EXPECT_FALSE(fx.heldFrame().sameAs(kept)) << "a picture still held elsewhere is painted over";
  EXPECT_EQ(kept.pixel(8, 8), Color::white());
  EXPECT_EQ(kept.pixel(90, 70).alpha(), 0);
}

TEST(ScreenPostProcess, FlashesAddUpAndFadeWithTheSquareOfTheTimeLeft) {
  Frame f;
  f.in.quality = 0;
  f.in.grade = false;
  f.fx.flash(0xFF400000, 0.1, 1);
  f.fx.flash(0xFF400000, 0.1, 1);
  f.draw();
  const Color two = f.target.pixel(32, 24);
  Frame g;
  g.in.quality = 0;
  g.in.grade = false;
  g.fx.flash(0xFF400000, 0.1, 1);
  g.draw();
  const Color one = g.target.pixel(32, 24);
  EXPECT_GT(two.red(), one.red());
  EXPECT_GT(one.red(), 0x80);
  EXPECT_EQ(one.green(), 0x80);  // additive red only

  Frame h;
  h.fx.flash(0xFFFF2A1A, 0.5, 0.22);
  h.fx.update(0.11);
  EXPECT_EQ(h.fx.flashes().size(), 1u);
  h.fx.update(0.11);
  EXPECT_TRUE(h.fx.flashes().empty());  // gone in the update whose age reaches 0.22
}

TEST(ScreenPostProcess, ShakeDecaysLowHealthFloorsAndTheHeartbeatCurve) {
  Frame f;
  f.fx.shake(0.7);
  f.fx.shake(0.7);
  EXPECT_EQ(f.fx.shakeAmount(), 1);  // clamped
  for (int i = 0; i < 10; ++i) f.fx.update(1 / 24.0);
  EXPECT_EQ(f.fx.shakeAmount(), 0);
  EXPECT_EQ(f.fx.shakeOffset().x, 0);

  f.in.lowHealth = 0.001;
  for (int i = 0; i < 120; ++i) f.fx.update(1 / 60.0);
  EXPECT_EQ(f.fx.lowHealthLevel(), 0);
  f.in.lowHealth = 2;  // clamped to 1
  for (int i = 0; i < 600; ++i) f.fx.update(1 / 60.0);
  EXPECT_NEAR(f.fx.lowHealthLevel(), 1, 1e-6);

  EXPECT_NEAR(ScreenFx::heartbeat(0.08), 1, 1e-9);
  EXPECT_NEAR(ScreenFx::heartbeat(0.3), 0.6, 1e-3);
  EXPECT_LT(ScreenFx::heartbeat(0.7), 1e-6);
}

TEST(ScreenPostProcess, LowHealthDesaturatesAndDarkensTheRim) {
  Frame f;
  f.in.quality = 1;
  f.in.grade = false;
  f.in.lowHealth = 1;
  for (int i = 0; i < 300; ++i) f.fx.update(1 / 60.0);
  f.draw();
  EXPECT_EQ(f.fx.lastRoute(), ScreenFx::FrameRoute::gradedLayer);  // the desaturation needs the matrix
  EXPECT_LT(f.target.pixel(0, 47).red() + f.target.pixel(0, 47).green(), 0x80 * 2);  // the red-black rim
}

TEST(ScreenPostProcess, AHigherPixelRatioRastersInDevicePixels) {
  Frame plain;
  plain.in.quality = 1;
  plain.fx.freeze(0.2);
  plain.draw();
  // The ratio of the first view, as a 2x screen reports it.
  struct Ratio {
    double before = DamageLabelCache::firstViewPixelRatio();
    Ratio() { DamageLabelCache::firstViewPixelRatio() = 2; }
    ~Ratio() { DamageLabelCache::firstViewPixelRatio() = before; }
  } ratio;
  Frame f;
  f.in.quality = 1;
  f.fx.freeze(0.2);
  f.draw();
  EXPECT_EQ(f.fx.lastRoute(), ScreenFx::FrameRoute::rasterized);
  ASSERT_TRUE(f.fx.heldFrame());
  EXPECT_EQ(f.fx.heldFrame().width(), 128);  // 64 x 48 logical pixels at 2
  EXPECT_EQ(f.fx.heldFrame().height(), 96);
  EXPECT_EQ(f.target.pixel(30, 30), plain.target.pixel(30, 30)) << "drawn back at the logical size";
  f.draw();
  EXPECT_EQ(f.fx.lastRoute(), ScreenFx::FrameRoute::reused);
  // 4097 logical pixels are 8194 device pixels: too wide, drawn plain.
  f.draw({4097, 48});
  EXPECT_EQ(f.fx.lastRoute(), ScreenFx::FrameRoute::plain);
  EXPECT_FALSE(f.fx.heldFrame());
  EXPECT_EQ(ScreenFx::rasterSize(Rect::fromLTWH(0, 0, 4096, 10.2), 2), (ScreenFx::RasterSize{8192, 21}));
  EXPECT_FALSE(ScreenFx::rasterSize(Rect::fromLTWH(0, 0, 4096.5, 10), 2));
}

TEST(ScreenPostProcess, OversizedOrEmptyFramesDrawThePlainWorld) {
  Frame f;
  f.fx.freeze(1);
  f.draw();
  ASSERT_TRUE(f.fx.heldFrame());
  f.draw({8193, 48});
  EXPECT_EQ(f.fx.lastRoute(), ScreenFx::FrameRoute::plain);
  EXPECT_FALSE(f.fx.heldFrame());
  EXPECT_FALSE(ScreenFx::rasterSize(Rect::fromLTWH(0, 0, 8193, 10), 1));
  EXPECT_EQ(ScreenFx::rasterSize(Rect::fromLTWH(0, 0, 8192, 10.2), 1), (ScreenFx::RasterSize{8192, 11}));
  EXPECT_FALSE(ScreenFx::rasterSize(Rect::fromLTWH(0, 0, 0.0, 10), 1));

  f.fx.freeze(1);
  f.draw();
  f.in.window = Rect::fromLTWH(100, 100, 10, 10);  // outside the viewport: an empty frame
  f.draw();
  EXPECT_EQ(f.fx.lastRoute(), ScreenFx::FrameRoute::plain);
  EXPECT_TRUE(f.fx.heldFrame()) << "an empty frame keeps the held picture";
}

TEST(ScreenPostProcess, TheLetterboxIsTheFrameAndNothingDrawsOutsideIt) {
  Frame f;
  f.in.quality = 0;
  f.in.grade = false;
  f.in.window = Rect::fromLTWH(16, 0, 32, 48);
  f.fx.flash(0xFF0000FF, 1, 1);
  f.draw();
  EXPECT_EQ(f.target.pixel(2, 30).alpha(), 0) << "the scene is clipped to the window";
  EXPECT_GT(f.target.pixel(30, 30).blue(), 0x80);
}

// The game view repaints only when a frame's digest changes: a still graded
// and bloomed world must describe itself the same way every frame. The
// describing walk keeps the bloomed scene's picture: it paints it once, not
// again while the scene stands still, and the paint after lays it as it is.
TEST(ScreenPostProcess, ADigestDescribesTheFrameAndKeepsItsPicture) {
  Frame f;  // quality 3, surface grade: the scene is bloomed
  auto digestOf = [&] {
    engine::gfx::FrameDigest d;
    {
      Canvas c(d, 64, 48);
      f.fx.postProcess({64, 48}, c);
    }
    return d.value();
  };
  const uint64_t still = digestOf();
  EXPECT_EQ(f.fx.rasterizations(), 1);
  f.fx.update(1 / 60.0);
  EXPECT_EQ(digestOf(), still);
  EXPECT_EQ(f.fx.rasterizations(), 1);
  f.draw();
  EXPECT_EQ(f.fx.lastRoute(), ScreenFx::FrameRoute::held);
  EXPECT_EQ(f.fx.rasterizations(), 1);
  EXPECT_EQ(f.target.pixel(30, 30).alpha(), 255) << "the held scene is laid";
  f.draw();
  EXPECT_EQ(f.fx.lastRoute(), ScreenFx::FrameRoute::rasterized) << "a paint no walk came before paints the scene";

  f.fx.freeze(0.5);
  f.draw();
  const Image held = f.fx.heldFrame();
  const int64_t painted = f.fx.rasterizations();
  const uint64_t frozen = digestOf();
  f.fx.update(1 / 60.0);
  EXPECT_EQ(digestOf(), frozen);
  EXPECT_TRUE(f.fx.heldFrame().sameAs(held));
  EXPECT_EQ(f.fx.rasterizations(), painted) << "a frozen picture is never painted again";

  f.fx.flash(0xFFFFFFFF, 0.5, 1);
  EXPECT_NE(digestOf(), frozen);
  Frame g;
  g.fx.setGrade(ScreenGrade::forMood("lava", false), true);
  EXPECT_NE(
      [&] {
        engine::gfx::FrameDigest d;
        {
          Canvas c(d, 64, 48);
          g.fx.postProcess({64, 48}, c);
        }
        return d.value();
      }(),
      still)
      << "another grade describes another frame";
}

TEST(ScreenPostProcess, AFailingSceneLeavesThePassAtAll) {
  Frame f;
  f.fx.throwInScene = true;
  EXPECT_THROW(f.draw(), std::runtime_error);
  EXPECT_EQ(ScreenFx::pass, ScreenPass::all);
}

TEST(ScreenPostProcess, GradeEasesTowardItsTargetUnlessSnapped) {
  Frame f;
  const ScreenGrade& cave = ScreenGrade::underground();
  f.fx.setGrade(cave, false);
  EXPECT_EQ(f.fx.currentGrade(), ScreenGrade::surface());
  f.fx.update(4.0 / 15.0);
  EXPECT_NEAR(f.fx.currentGrade().vignette, 0.2 + (0.42 - 0.2) * (1 - std::exp(-1.0)), 1e-9);
  // The ease lands on its target within a few seconds and stays there.
  for (int i = 0; i < 600 && !(f.fx.currentGrade() == cave); ++i) f.fx.update(1 / 60.0);
  EXPECT_EQ(f.fx.currentGrade(), cave);
  f.fx.setGrade(ScreenGrade::neutral(), true);
  EXPECT_EQ(f.fx.currentGrade(), ScreenGrade::neutral());
  EXPECT_EQ(ScreenFx::bloomDownsample(3.0), 3);
  EXPECT_EQ(ScreenFx::bloomDownsample(0.5), 1);
  EXPECT_EQ(ScreenFx::bloomDownsample(9), 4);
}

TEST(ScreenPostProcess, TheLiveSlotHoldsTheNewestWithoutKeepingItAlive) {
  Inputs in;
  auto a = std::make_shared<TestScreenFx>(in);
  auto b = std::make_shared<TestScreenFx>(in);
  ScreenFx::setLive(a);
  ScreenFx::setLive(b);
  EXPECT_EQ(ScreenFx::live(), b);
  b.reset();
  EXPECT_EQ(ScreenFx::live(), nullptr);
}

}  // namespace
}  // namespace vorthune::screen_fx_test
