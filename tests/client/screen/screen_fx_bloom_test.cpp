// The screen's bloom and its frames painted over their damage: the blurred
// bright pass, a moved light's glow in the damage, and a scene held in parts
// showing the frames of the scene held whole.
#include <gtest/gtest.h>

#include "screen_fx_rig.h"

namespace vorthune::screen_fx_test {
namespace {

// The bloom is worked out on a downsampled copy and added back through a
// half-resolution layer; what reaches the screen must be the glow of the
// whole frame's blur: the bright pass of the scene blurred by 4.8 pixels
// of the zoom, added over the graded scene.
TEST(ScreenPostProcess, TheBloomAddsTheBlurredBrightPassOfTheScene) {
  Inputs in;
  in.zoom = 3;
  SquareScreenFx fx(in);
  auto paint = [&](int quality) {
    in.quality = quality;
    Image img = Image::create(192, 144);
    Canvas c(img);
    fx.postProcess({192, 144}, c);
    return img;
  };
  const Image bloomed = paint(3);
  ASSERT_EQ(fx.lastRoute(), ScreenFx::FrameRoute::rasterized);
  const Image graded = paint(1);
  ASSERT_EQ(fx.lastRoute(), ScreenFx::FrameRoute::gradedLayer);

  // The reference glow: the scene at full resolution through the bright
  // pass and one blur of the whole sigma.
  Image scene = Image::create(192, 144);
  {
    Canvas c(scene);
    fx.drawScene(c);
  }
  Image glow = Image::create(192, 144);
  {
    Canvas c(glow);
    Paint p;
    p.blendMode = engine::gfx::BlendMode::plus;
    p.imageFilter = engine::gfx::ImageFilter::compose(
        engine::gfx::ImageFilter::blur(3 * 4.8, 3 * 4.8, engine::gfx::TileMode::decal),
        engine::gfx::ImageFilter::colorFilter(engine::gfx::ColorFilter::matrix(fx.currentGrade().brightPassMatrix())));
    c.drawImage(scene, {0, 0}, p);
  }
  // Inside the vignette's clear centre the bloomed frame is the graded one
  // plus the glow, within the rounding of the smaller buffers.
  int worst = 0, glowSeen = 0;
  for (int y = 40; y < 104; ++y)
    for (int x = 64; x < 128; ++x) {
      const Color b = bloomed.pixel(x, y), g = graded.pixel(x, y), r = glow.pixel(x, y);
      auto add = [](int u, int v) { return std::min(255, u + v); };
      worst = std::max({worst, std::abs(b.red() - add(g.red(), r.red())),
                        std::abs(b.green() - add(g.green(), r.green())), std::abs(b.blue() - add(g.blue(), r.blue()))});
      glowSeen = std::max(glowSeen, b.green() - g.green());
    }
  EXPECT_LE(worst, 6);
  EXPECT_GE(glowSeen, 20) << "the bright square glows past its edge";
  EXPECT_EQ(bloomed.pixel(2, 2), graded.pixel(2, 2)) << "no glow far from anything bright";
}

// The game view repaints only where the digest of the scene says a frame
// changed: the stand-in layer of the bloom must spread a change as far as
// the glow really reads, or a moved light leaves the edge of its old glow
// on the screen.
TEST(ScreenPostProcess, TheDigestsDamageHoldsAllOfAMovedLightsGlow) {
  for (const double zoom : {1.0, 2.0, 3.0}) {
    SCOPED_TRACE(testing::Message() << "zoom " << zoom);
    Inputs in;
    in.zoom = zoom;
    const auto callsOf = [&](SquareScreenFx& fx) {
      std::vector<engine::gfx::DigestCall> calls;
      engine::gfx::FrameDigest d;
      d.trackCalls(&calls);
      Canvas c(d, 192, 144);
      fx.postProcess({192, 144}, c);
      return calls;
    };
    SquareScreenFx fx(in);
    fx.square = Rect::fromLTWH(90, 66, 6, 6);
    Image shown = Image::create(192, 144);
    {
      Canvas c(shown);
      fx.postProcess({192, 144}, c);
    }
    const auto before = callsOf(fx);
    fx.square = Rect::fromLTWH(92, 67, 6, 6);
    std::vector<engine::gfx::IRect> damage;
    engine::gfx::frameDamage(before, callsOf(fx), damage);
    ASSERT_FALSE(damage.empty());
    paintOver(fx, shown, damage);
    EXPECT_EQ(differingFromWhole(fx, in, shown), 0);
  }
}

// Frames as the game view makes them: each described, then painted over
// the damage of its digest against the frame before. The describing walk
// paints only what the scene's calls changed into the held picture, and a
// change the bloom's bright pass leaves dark damages only its own pixels:
// the frames shown are the frames painted whole all the same.
TEST(ScreenPostProcess, DescribedFramesPaintedOverTheirDamageAreTheFramesPaintedWhole) {
  struct Case {
    const char* what;
    uint32_t color;
    Offset step;
    int64_t maxArea;
  };
  const Case cases[] = {
      {"a dim square drifts", 0xFF808080, {5, 2}, 2 * 14 * 14},
      {"a bright square drifts, its glow with it", 0xFFFFFFFF, {5, 2}, 192 * 144},
      {"nothing moves", 0xFFFFFFFF, {0, 0}, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Inputs in;
    in.zoom = 3;
    SquareScreenFx fx(in);
    fx.color = Color(k.color);
    fx.square = Rect::fromLTWH(60, 50, 12, 12);
    std::vector<engine::gfx::DigestCall> before, after;
    Image shown = Image::create(192, 144);
    describeFrame(fx, before);
    paintWhole(fx, shown);
    for (int frame = 0; frame < 3; ++frame) {
      fx.square = fx.square.shift(k.step);
      describeFrame(fx, after);
      std::vector<engine::gfx::IRect> damage;
      engine::gfx::frameDamage(before, after, damage, 48);
      int64_t area = 0;
      for (const auto& a : damage) area += int64_t(a.width) * a.height;
      EXPECT_LE(area, k.maxArea);
      if (k.color == 0xFFFFFFFF && k.step.x != 0) {
        EXPECT_GT(area, 4 * 40 * 40) << "the glow's reach about the square";
      }
      if (!damage.empty()) {
        paintOver(fx, shown, damage);
        EXPECT_EQ(fx.lastRoute(), ScreenFx::FrameRoute::held);
      }
      EXPECT_EQ(differingFromWhole(fx, in, shown), 0) << "frame " << frame;
      std::swap(before, after);
    }
  }
}

// A world that draws its scene in parts keeps the base apart and lays the
// top over it again where either changed, and the falling rain over a copy
// of both: the frames shown, each described and painted over its damage,
// are those of the scene held whole; a step of the top alone never walks
// the base onto pixels, nor a step of the rain alone the top.
TEST(ScreenPostProcess, TheSceneHeldInPartsShowsTheFramesOfTheSceneHeldWhole) {
  struct Case {
    const char* what;
    std::function<void(PartsScreenFx&, int)> step;
    bool baseStill;
    bool topStill = false;
    bool wet = false;  // raining from the first frame
  };
  const auto rain = [](PartsScreenFx& fx) { fx.drops = 6, fx.fall += 13; };
  const Case cases[] = {
      {"a mote drifts over a still base",
       [](PartsScreenFx& fx, int) {
         fx.mote = fx.mote.shift({-9, -5});
       },
       true},
      {"the wash changes over all", [](PartsScreenFx& fx, int i) { fx.wash = 0.2 + 0.1 * i; }, true},
      {"the lamp moves under a still top",
       [](PartsScreenFx& fx, int) {
         fx.lamp = fx.lamp.shift({7, 3});
       },
       false},
      {"both move",
       [](PartsScreenFx& fx, int) {
         fx.lamp = fx.lamp.shift({7, 3}), fx.mote = fx.mote.shift({-9, 4});
       },
       false},
      {"the top stops drawing, then draws again", [](PartsScreenFx& fx, int i) { fx.top = i != 1; }, false},
      {"nothing moves", [](PartsScreenFx&, int) {}, true},
      {"rain falls over a still scene", [&](PartsScreenFx& fx, int) { rain(fx); }, true, true, true},
      {"rain starts", [&](PartsScreenFx& fx, int i) { i >= 1 ? rain(fx) : void(); }, false},
      {"rain stops",
       [&](PartsScreenFx& fx, int i) {
         rain(fx);
         if (i >= 2) fx.drops = 0;
       },
       false, false, true},
      {"a mote drifts in the rain",
       [&](PartsScreenFx& fx, int) {
         rain(fx);
         fx.mote = fx.mote.shift({-9, -5});
       },
       true, false, true},
      {"the lamp moves in the rain",
       [&](PartsScreenFx& fx, int) {
         rain(fx);
         fx.lamp = fx.lamp.shift({7, 3});
       },
       false, false, true},
      {"rain over a top that stops drawing",
       [&](PartsScreenFx& fx, int) {
         rain(fx);
         fx.top = false;
       },
       true, false, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Inputs in;
    in.zoom = 3;
    PartsScreenFx fx(in, true);
    if (k.wet) rain(fx);
    std::vector<engine::gfx::DigestCall> before, after;
    Image shown = Image::create(192, 144);
    describeFrame(fx, before);
    paintWhole(fx, shown);
    const int basePaints = fx.basePaints, topPaints = fx.topPaints;
    for (int frame = 0; frame < 4; ++frame) {
      k.step(fx, frame);
      describeFrame(fx, after);
      std::vector<engine::gfx::IRect> damage;
      engine::gfx::frameDamage(before, after, damage, 48);
      if (!damage.empty()) {
        paintOver(fx, shown, damage);
        EXPECT_EQ(fx.lastRoute(), ScreenFx::FrameRoute::held);
      }
      PartsScreenFx whole(in, false);
      whole.copyState(fx);
      Image expected = Image::create(192, 144);
      paintWhole(whole, expected);
      int differing = 0;
      for (int y = 0; y < 144; ++y)
        for (int x = 0; x < 192; ++x) differing += shown.pixel(x, y) != expected.pixel(x, y);
      EXPECT_EQ(differing, 0) << "frame " << frame;
      std::swap(before, after);
    }
    if (k.baseStill) {
      EXPECT_EQ(fx.basePaints, basePaints) << "the kept base serves";
    } else {
      EXPECT_GT(fx.basePaints, basePaints);
    }
    if (k.topStill) {
      EXPECT_EQ(fx.topPaints, topPaints) << "the rain falls over the kept picture";
    }
  }
}

// The window paints a frame in parts, its canvas clipped to the damage: the
// bloomed scene is then painted again only about each area of it (as far as
// the bloom reads), and the pixels there are those of the frame painted
// whole, for one area, areas apart and areas that touch, at each zoom.
TEST(ScreenPostProcess, ABloomedFramePaintedInPartsIsTheFramePaintedWhole) {
  struct Case {
    double zoom;
    std::vector<Rect> areas;
  };
  const Case cases[] = {
      {3, {Rect::fromLTWH(0, 0, 72, 64)}},
      {3, {Rect::fromLTWH(0, 0, 30, 30), Rect::fromLTWH(110, 80, 40, 30), Rect::fromLTWH(60, 10, 8, 8)}},
      {2, {Rect::fromLTWH(10, 5, 20, 20), Rect::fromLTWH(25, 20, 30, 9), Rect::fromLTWH(170, 120, 22, 24)}},
      {1, {Rect::fromLTWH(14, 10, 5, 5), Rect::fromLTWH(90, 90, 12, 40)}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "zoom " << k.zoom << ", " << k.areas.size() << " areas");
    Inputs in;
    in.zoom = k.zoom;
    const auto paintInto = [&](SquareScreenFx& fx, Image& img, bool clipped) {
      Canvas c(img);
      if (clipped) {
        Path p;
        for (const Rect& r : k.areas) p.addRect(r);
        c.clipPath(p, false);
      }
      fx.postProcess({192, 144}, c);
    };
    SquareScreenFx fx(in);
    fx.square = Rect::fromLTWH(8, 8, 12, 12);
    Image shown = Image::create(192, 144);
    paintInto(fx, shown, false);
    // The square moves, into and out of the areas.
    fx.square = Rect::fromLTWH(13, 9, 12, 12);
    paintInto(fx, shown, true);
    ASSERT_EQ(fx.lastRoute(), ScreenFx::FrameRoute::rasterized);
    SquareScreenFx fresh(in);
    fresh.square = fx.square;
    Image whole = Image::create(192, 144);
    paintInto(fresh, whole, false);
    int differing = 0, inside = 0;
    for (int y = 0; y < 144; ++y)
      for (int x = 0; x < 192; ++x) {
        bool in = false;
        for (const Rect& r : k.areas) in |= r.contains({x + 0.5, y + 0.5});
        inside += in;
        if (in) differing += shown.pixel(x, y) != whole.pixel(x, y);
      }
    EXPECT_GT(inside, 0);
    EXPECT_EQ(differing, 0);
  }
}

}  // namespace
}  // namespace vorthune::screen_fx_test
