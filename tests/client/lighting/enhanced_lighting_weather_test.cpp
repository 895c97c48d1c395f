// The enhanced layer's weather: rain fading in and its tone by day and
// night, the drops, veils and washes laid as fills against the strokes and
// gradients they stand for, the kept veils of the weather passes and the
// mood pulse over the view.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <numbers>
#include <vector>

#include "components/game/sfx/glow_port.h"
#include "components/game/lighting/enhanced_lighting_layer.h"
#include "components/game/sfx/rect_batch.h"
#include "components/game/sfx/sfx.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/frame_damage.h"
#include "platform/gfx/frame_digest.h"
#include "platform/gfx/gfx_test_util.h"
#include "platform/gfx/image.h"
#include "platform/gfx/picture.h"
#include "platform/gfx/solid_fills.h"
#include "core/cached_floor_map.h"
#include "sim/content/bundle_support.h"
#include "client/lighting/lit_floor.h"

namespace vorthune {
namespace {

using engine::gfx::Canvas;
using engine::gfx::Image;
using engine::gfx::Rect;
using lit_floor::kGlowGid;
using lit_floor::LitFloor;

// The mean brightness of an image, and of its blue over its red.
struct Tone {
  double luma = 0, blueOverRed = 0;
};
Tone toneOf(const Image& img) {
  double l = 0, r = 0, b = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      const uint32_t v = img.pixel(x, y).value;
      const double R = double((v >> 16) & 0xFF), G = double((v >> 8) & 0xFF), B = double(v & 0xFF);
      l += 0.299 * R + 0.587 * G + 0.114 * B;
      r += R;
      b += B;
    }
  return {l / double(img.width() * img.height()), r > 0 ? b / r : 0};
}

TEST(EnhancedLighting, RainFadesInOverFiveSecondsAndJumpsAfterAFloorChange) {
  LitFloor f;
  f.layer->update(1.0 / 60);  // the floor's first frame: dry, at once
  EXPECT_EQ(f.layer->weather().weather(), 0);
  f.raining = true;
  for (int i = 0; i < 150; ++i) f.layer->update(1.0 / 60);
  EXPECT_NEAR(f.layer->weather().weather(), 0.5, 1e-9);
  for (int i = 0; i < 150; ++i) f.layer->update(1.0 / 60);
  EXPECT_NEAR(f.layer->weather().weather(), 1, 1e-9);
  f.layer->update(std::numeric_limits<double>::quiet_NaN());
  EXPECT_NEAR(f.layer->weather().weather(), 1, 1e-9) << "a broken frame moves nothing";
  f.raining = false;
  for (int i = 0; i < 60; ++i) f.layer->update(1.0 / 60);
  EXPECT_NEAR(f.layer->weather().weather(), 0.8, 1e-9);
  // A new floor shows its own weather from its first frame.
  f.layer->setFloorMood({std::nullopt, std::nullopt, 101, false, false, false});
  f.layer->update(1.0 / 60);
  EXPECT_EQ(f.layer->weather().weather(), 0);
  f.raining = true;
  f.layer->setFloorMood({std::nullopt, std::nullopt, 101, false, false, false});
  f.layer->update(1.0 / 60);
  EXPECT_EQ(f.layer->weather().weather(), 1);
}

// Over a grey scene: the rain darkens and blues it, at night by less (the
// darkening halves, the climate keeps 60%); snow washes it pale blue; no
// weather leaves every pixel as it was.
TEST(EnhancedLighting, RainDarkensTheViewLessAtNightAndSnowTintsIt) {
  const Rect view = Rect::fromLTWH(0, 0, 240, 120);
  auto draw = [&](bool wet, bool snow, double night) {
    WeatherPasses w;
    w.snapNext();
    w.update(wet, 1.0 / 60);
    Image img = Image::create(240, 120);
    Canvas c(img);
    c.drawColor(engine::gfx::Color(0xFF808080));
    const EnhancedParticleField noDrops;
    RectBatch rects;
    w.render(c, view, snow, night, 3.0, false, noDrops, rects, false);
    return img;
  };
  const Image dry = draw(false, false, 0);
  for (int y = 0; y < 120; y += 7)
    for (int x = 0; x < 240; x += 7) ASSERT_EQ(dry.pixel(x, y).value, 0xFF808080u) << x << "," << y;
  const Tone grey = toneOf(dry), noon = toneOf(draw(true, false, 0)), night = toneOf(draw(true, false, 1));
  const Tone snow = toneOf(draw(true, true, 0));
  EXPECT_LT(noon.luma, 0.8 * grey.luma);
  EXPECT_LT(noon.luma, night.luma);
  EXPECT_LT(night.luma, grey.luma);
  EXPECT_GT(noon.blueOverRed, 1.1);
  EXPECT_GT(snow.blueOverRed, 1.05);
  EXPECT_GT(snow.luma, noon.luma);
}

// The drops are fills of the shapes the strokes they replaced covered: a
// streak is the outline of a 1.1-wide stroke with square ends half its width
// long (for round ones), a mist dot a disc of that width, a splash ring the
// band between two ovals 0.8 apart. Over a grey view they must leave the
// pixels the strokes leave, but for the ends' corners (a few steps), with
// no drop missing or added, slanted or off whole pixels.
TEST(EnhancedLighting, RainDropsCoverWhatTheirStrokesCovered) {
  const Rect view = Rect::fromLTWH(0, 0, 200, 120);
  EnhancedParticleField drops;
  struct Drop {
    double x, y, vx, vy, size;
  } const placed[] = {{40.3, 50.6, -60, 420, 1},
                      {90.5, 30.25, 0, 500, 1},
                      {140.8, 70.1, -140, 380, 1},
                      {60.2, 95.7, 0, 0, 1.4},
                      {150.6, 40.4, 0, 0, 2.2}};
  for (const Drop& d : placed) drops.spawn(0xFFA8C0EC, MoodParticle::rain, 1, d.x, d.y, d.size, d.vx, d.vy);
  ASSERT_EQ(drops.count(), std::size(placed));
  const auto grey = [] {
    Image img = Image::create(200, 120);
    Canvas(img).drawColor(engine::gfx::Color(0xFF606060));
    return img;
  };
  const auto weather = [&](Image& img, const EnhancedParticleField& field) {
    WeatherPasses w;
    w.snapNext();
    w.update(true, 1.0 / 60);
    Canvas c(img);
    RectBatch rects;
    w.render(c, view, false, 0, 3.0, false, field, rects, false);
    return w.streaksLastFrame();
  };
  Image filled = grey();
  EXPECT_EQ(weather(filled, drops), 3u);
  // The same washes and veils, and the drops as the strokes they were.
  Image stroked = grey();
  weather(stroked, EnhancedParticleField());
  {
    Canvas c(stroked);
    const engine::gfx::Color drop(0xFFA8C0EC);
    std::vector<engine::gfx::Offset> mist;
    for (size_t i = 0; i < drops.count(); ++i) {
      const double x = drops.x[i], y = drops.y[i], vx = drops.vx[i], vy = drops.vy[i];
      if (vy == 0) {
        const double w = drops.size[i] * (1 + 2.6 * (1 - drops.brightness(i)));
        c.drawOval(Rect::fromCenter({x, y}, 2 * w, 1.1 * w), engine::gfx::Paint::stroke(drop.withOpacity(0.55), 0.8));
        continue;
      }
      const double sx = x - 0.025 * vx, sy = y - 0.025 * vy;
      engine::gfx::Paint streak = engine::gfx::Paint::stroke(drop.withOpacity(0.75), 1.1);
      streak.strokeCap = engine::gfx::StrokeCap::round;
      c.drawLine({sx, sy}, {x, y}, streak);
      for (int l = 0; l < 3; ++l) {
        const double u = 7 * drops.phase[i] + std::floor(30 * drops.age[i]) + 2.4 * l;
        const double h = 2 + 4 * (0.5 + 0.5 * std::sin(1.7 * u));
        mist.push_back({sx - vx / vy * h + 2.2 * std::sin(u), sy - h});
      }
    }
    engine::gfx::Paint dots = engine::gfx::Paint::stroke(drop.withOpacity(0.6), 1.1);
    dots.strokeCap = engine::gfx::StrokeCap::round;
    c.drawPoints(mist, dots);
  }
  Image bare = grey();
  weather(bare, EnhancedParticleField());
  int worst = 0, inFilled = 0, inStroked = 0;
  for (int y = 0; y < 120; ++y)
    for (int x = 0; x < 200; ++x) {
      const uint32_t a = filled.pixel(x, y).value, b = stroked.pixel(x, y).value, o = bare.pixel(x, y).value;
      for (int s = 0; s < 24; s += 8) worst = std::max(worst, std::abs(int((a >> s) & 255) - int((b >> s) & 255)));
      inFilled += a != o;
      inStroked += b != o;
    }
  EXPECT_LE(worst, 24) << "a drop's pixels differ by more than its ends' corners";
  EXPECT_GT(inStroked, 150) << "the strokes drew the drops";
  EXPECT_NEAR(inFilled, inStroked, 0.12 * inStroked) << "drops missing or added";
}

// Upright stripes eight pixels wide, each `step` brighter than the last.
Image stripes(int width, int height, uint32_t step) {
  Image img = Image::create(width, height);
  Canvas c(img);
  for (int x = 0; x < width; x += 8)
    c.drawRect(Rect::fromLTWH(x, 0, 8, height),
               engine::gfx::Paint::fill(engine::gfx::Color(0xFF000000u | uint32_t(x) * step)));
  return img;
}

// The weather at its full strength from the first frame.
WeatherPasses fullWeather() {
  WeatherPasses w;
  w.snapNext();
  w.update(true, 1.0 / 60);
  return w;
}

// A scene held apart lays the weather's washes with what lies under the
// rain and what falls (the veils, the drops or flakes) over a copy of it:
// the two laid in turn are the whole pass's pixels, and the washes alone
// are the same whatever falls.
TEST(WeatherPasses, TheWashesThenWhatFallsAreTheWholeWeather) {
  const Rect view = Rect::fromLTWH(0, 0, 160, 96);
  EnhancedParticleField field;
  field.spawn(0xFFA8C0EC, MoodParticle::rain, 1, 40.3, 50.6, 1, -60, 420);
  field.spawn(0xFFA8C0EC, MoodParticle::rain, 1, 90.5, 30.25, 1, 0, 500);
  field.spawn(0xFFA8C0EC, MoodParticle::rain, 1, 120.6, 60.4, 1.4, 0, 0);
  field.spawn(0xFFFFFFFF, MoodParticle::flake, 1, 70.2, 40.7, 2, 0, 30);
  for (const bool snow : {false, true})
    for (const double night : {0.0, 1.0}) {
      SCOPED_TRACE(testing::Message() << (snow ? "snow" : "rain") << ", night " << night);
      const auto draw = [&](const EnhancedParticleField& drops, std::initializer_list<WeatherLayers> layers) {
        Image img = stripes(160, 96, 0x010203);
        Canvas c(img);
        WeatherPasses w = fullWeather();
        RectBatch rects;
        for (const WeatherLayers l : layers) w.render(c, view, snow, night, 2.0, false, drops, rects, false, {}, l);
        return img;
      };
      const Image whole = draw(field, {WeatherLayers::all});
      const Image apart = draw(field, {WeatherLayers::washes, WeatherLayers::falling});
      const Image washes = draw(field, {WeatherLayers::washes});
      const Image dryWashes = draw(EnhancedParticleField(), {WeatherLayers::washes});
      int falling = 0;
      for (int y = 0; y < 96; ++y)
        for (int x = 0; x < 160; ++x) {
          ASSERT_EQ(apart.pixel(x, y).value, whole.pixel(x, y).value) << x << "," << y;
          ASSERT_EQ(washes.pixel(x, y).value, dryWashes.pixel(x, y).value) << x << "," << y;
          falling += whole.pixel(x, y) != washes.pixel(x, y);
        }
      EXPECT_GT(falling, 20) << "the veils and the drops or flakes show over the washes";
    }
}

// The mood's pulse laid as the weather's lead wash is the pulse's pass and
// then the weather's, pixel for pixel, in rain and in snow.
TEST(EnhancedLighting, APulseLaidWithTheWeatherIsThePulseThenTheWeather) {
  const Rect view = Rect::fromLTWH(0, 0, 96, 64);
  const engine::gfx::SolidFill pulses[] = {
      {engine::gfx::Color(0xFF8090FF).withOpacity(0.05), engine::gfx::BlendMode::plus},
      {engine::gfx::Color(0xFF302040).withOpacity(0.4), engine::gfx::BlendMode::multiply}};
  for (const bool snow : {false, true})
    for (const engine::gfx::SolidFill& pulse : pulses) {
      const auto draw = [&](bool fused) {
        Image img = stripes(96, 64, 0x020301);
        Canvas c(img);
        WeatherPasses w = fullWeather();
        RectBatch rects;
        if (!fused) engine::gfx::drawSolidFills(c, view, std::span(&pulse, 1));
        w.render(c, view, snow, 0.5, 2.0, false, EnhancedParticleField(), rects, false,
                 fused ? std::span(&pulse, 1) : std::span<const engine::gfx::SolidFill>());
        return img;
      };
      const Image apart = draw(false), fused = draw(true);
      for (int y = 0; y < 64; y += 3)
        for (int x = 0; x < 96; ++x)
          ASSERT_EQ(fused.pixel(x, y).value, apart.pixel(x, y).value) << (snow ? "snow " : "rain ") << x << "," << y;
    }
}

// The climate's veils are laid as one painted disc each, on whole pixels of
// their half-resolution layer: over a grey view they must leave what the
// gradients they stand for leave (the recorded calls, played back), but for
// a step or two of rounding, at several points of their drift.
TEST(EnhancedLighting, TheVeilsLaidAsDiscsAreTheGradientsTheyStandFor) {
  const Rect view = Rect::fromLTWH(0, 0, 480, 240);
  const auto grey = [] {
    Image img = Image::create(480, 240);
    Canvas(img).drawColor(engine::gfx::Color(0xFF707070));
    return img;
  };
  for (const double t : {0.0, 1.3, 7.7, 31.4}) {
    const ClimateWash wash{0xFF3C5288, 0xFF8EA4D0, 0.5, 0.6, 0.2, 60};
    Image laid = grey();
    {
      Canvas c(laid);
      WeatherPasses::renderClimate(c, view, wash, 0, t, false);
    }
    engine::gfx::PictureRecorder rec;
    WeatherPasses::renderClimate(rec.beginRecording(), view, wash, 0, t, false);
    const engine::gfx::Picture calls = rec.endRecording();
    Image drawn = grey();
    {
      Canvas c(drawn);
      calls.playback(c);
    }
    ClimateWash bare = wash;
    bare.veilAlpha = 0;
    Image washed = grey();
    {
      Canvas c(washed);
      WeatherPasses::renderClimate(c, view, bare, 0, t, false);
    }
    int worst = 0, veiled = 0;
    for (int y = 0; y < 240; ++y)
      for (int x = 0; x < 480; ++x) {
        const uint32_t a = laid.pixel(x, y).value, b = drawn.pixel(x, y).value;
        for (int s = 0; s < 24; s += 8) worst = std::max(worst, std::abs(int((a >> s) & 255) - int((b >> s) & 255)));
        veiled += a != washed.pixel(x, y).value;
      }
    EXPECT_LE(worst, 3) << "at " << t;
    EXPECT_GT(veiled, 2000) << "the veils show at " << t;
  }
}

TEST(WeatherPasses, KeptVeilsAreTheVeilsOfTheirClockAndView) {
  const ClimateWash scorch{0xFFFFB45C, 0xFFD8A860, 1, 0, 0.3, 16};
  const auto paint = [&](double t, const Rect& view, const ClimateWash& wash) {
    Image img = Image::create(160, 120);
    Canvas c(img);
    c.drawColor(engine::gfx::Color(0xFF806040), engine::gfx::BlendMode::src);
    WeatherPasses::renderClimate(c, view, wash, 0, t, true);
    return img;
  };
  const auto same = [](const Image& a, const Image& b) {
    for (int y = 0; y < a.height(); ++y)
      for (int x = 0; x < a.width(); ++x)
        if (a.pixel(x, y) != b.pixel(x, y)) return false;
    return true;
  };
  const Rect view = Rect::fromLTWH(0, 0, 160, 120), moved = Rect::fromLTWH(9, 0, 160, 120);
  ClimateWash faint = scorch;
  faint.strength = 0.5;
  struct Case {
    const char* what;
    double t;
    Rect view;
    const ClimateWash* wash;
  };
  const Case cases[] = {{"the clock steps", 7.25, view, &scorch},
                        {"the view moves", 7, moved, &scorch},
                        {"the wash fades", 7, view, &faint}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const Image fresh = paint(k.t, k.view, *k.wash);
    const Image first = paint(7, view, scorch);
    EXPECT_FALSE(same(first, fresh)) << "the change shows";
    EXPECT_TRUE(same(paint(7, view, scorch), first)) << "the kept veils are the veils drawn";
    EXPECT_TRUE(same(paint(k.t, k.view, *k.wash), fresh)) << "a change draws them anew";
  }
}

// The mood's drifting orbs: the underwater mood's three spawn in the view
// at 0.6 of its radius, drift on, light the grid where they are and shed
// wisps; the night reign's two are dark blots that light nothing.
TEST(EnhancedLighting, TheMoodPulseShowsOverTheView) {
  auto meanOver = [](const char* id, int level) {
    LitFloor f;
    BiomeLightMood m = *f.moods->byId(id);
    m.particleDensity = 0;
    m.pulseStrength = 1;
    f.layer->setFloorMood({std::nullopt, std::nullopt, 101, false, false, false});
    f.layer->state().setMood(std::make_shared<BiomeLightMood>(m));
    f.layer->update(1.0 / 60);
    f.layer->watchdog.level = level;
    f.layer->state().time = std::numbers::pi / 2 / 0.6;  // a breathe peak
    Image img = Image::create(160, 160);
    Canvas c(img);
    c.drawColor(engine::gfx::Color(0xFF808080));
    f.layer->render(c);
    return toneOf(img).luma;
  };
  const double dread = meanOver("graveyard", 3), calm = meanOver("graveyard", 2);
  EXPECT_LT(dread, calm - 30);                      // dread darkens; not essential, so no pulse below 3
  EXPECT_LT(meanOver("hallowmere", 1), calm - 30);  // an essential mood pulses at every level
  EXPECT_GT(meanOver("elvish_forest", 3), 128);     // a breath adds light
}

// The climate's veils are kept between the wash's steps: a frame at the
// same clock lays the kept ones, a new clock, view or strength draws them
// anew, and either way the pixels are those of the veils drawn afresh.
}  // namespace
}  // namespace vorthune
