// The enhanced layer over a small fixture floor: the switch, walls against
// glowing tiles and hued lights, the steady-light cache, the holes it cuts
// into a dark floor, and the frame watchdog's drops.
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

TEST(EnhancedLighting, SwitchedOffFromTheStartWritesNothing) {
  LitFloor f;
  f.on = false;
  f.sfx.shadowLift = 0.5;
  for (int i = 0; i < 5; ++i) f.layer->update(1.0 / 60);
  EXPECT_EQ(f.layer->grid(), nullptr);
  EXPECT_EQ(f.sfx.shadowLift, 0.5);
  EXPECT_FALSE(f.layer->active());
  // On: the cave mood lifts the shadow by its strength times the cave's 0.08.
  f.on = true;
  f.layer->update(1.0 / 60);
  EXPECT_TRUE(f.layer->active());
  EXPECT_EQ(f.layer->mood()->id, "cave");
  EXPECT_NEAR(f.sfx.shadowLift, 0.06 * 0.08, 1e-12);
  EXPECT_EQ(f.layer->watchdog.level, 3);
  // Off again: the lift goes, and the layer draws nothing.
  f.layer->watchdog.level = 1;
  f.on = false;
  f.layer->update(1.0 / 60);
  EXPECT_EQ(f.sfx.shadowLift, 0);
  Image img = Image::create(32, 32);
  Canvas c(img);
  f.layer->render(c);
  EXPECT_EQ(img.pixel(16, 16).alpha(), 0);
  f.on = true;
  f.layer->update(1.0 / 60);
  EXPECT_EQ(f.layer->watchdog.level, 3);
}

TEST(EnhancedLighting, GlowingTilesAndHuedLightsStopAtWalls) {
  LitFloor f;
  auto anchor = std::make_shared<engine::e2d::PositionComponent>(engine::e2d::Vector2{6 * 16, 12 * 16});
  f.sfx.registerLightSource(std::make_shared<LightEffect>(anchor, 4, 0x80FF0000, true));
  // A plain (unhued) light takes no part in the grid.
  auto plainAnchor = std::make_shared<engine::e2d::PositionComponent>(engine::e2d::Vector2{15 * 16, 15 * 16});
  f.sfx.registerLightSource(std::make_shared<LightEffect>(plainAnchor, 4, 0xFFFFFFFF, false));
  f.layer->update(1.0 / 60);
  // The glow, 0.7 of its colour turned by the tile's own small hue offset.
  const double phase = 0.37 * 4 + 0.91 * 4;
  const uint32_t tint = hueShiftArgb(0xFFFF47BF, (7.3 * phase - std::floor(7.3 * phase) - 0.5) * 50);
  EXPECT_NEAR(f.lightAt(4, 4), 0.7 * (((tint >> 16) & 0xFF) + ((tint >> 8) & 0xFF) + (tint & 0xFF)) / 255.0, 1e-4);
  EXPECT_GT(f.lightAt(6, 12), 1.0);   // red at intensity 1.2
  EXPECT_GT(f.lightAt(8, 12), 0.0);   // the wall itself is lit
  EXPECT_EQ(f.lightAt(9, 12), 0.0);   // nothing behind it
  EXPECT_EQ(f.lightAt(15, 15), 0.0);
}

TEST(EnhancedLighting, SteadyLightIsReusedUntilTheWindowOrAWallChanges) {
  LitFloor f;
  f.layer->update(1.0 / 60);
  f.layer->update(1.0 / 60);
  EXPECT_EQ(f.layer->steadyBuilds(), 1);
  f.view = Rect::fromLTWH(5, 3, 160, 160);  // less than a tile
  f.layer->update(1.0 / 60);
  EXPECT_EQ(f.layer->steadyBuilds(), 1);
  f.obstacles.set(8, 4, 0);  // a door opens
  f.layer->update(1.0 / 60);
  EXPECT_EQ(f.layer->steadyBuilds(), 2);
  f.view = Rect::fromLTWH(16, 0, 160, 160);
  f.layer->update(1.0 / 60);
  EXPECT_EQ(f.layer->steadyBuilds(), 3);
}

TEST(EnhancedLighting, MeshCutsColouredLightIntoTheDarkFloor) {
  LitFloor f;
  f.sfx.setFloorLighting(1.0);
  f.layer->update(1.0 / 60);
  Image img = Image::create(160, 160);
  Canvas c(img);
  f.sfx.renderForView(c, f.view);
  EXPECT_LT(img.pixel(4 * 16 + 8, 4 * 16 + 8).alpha(), 200);  // the glowing tile
  EXPECT_GT(img.pixel(9 * 16 + 8, 4 * 16 + 8).alpha(), 245);   // behind the wall
  // Removed, the layer leaves the compositor as it found it.
  f.layer->onRemove();
  EXPECT_EQ(f.sfx.environmentLights, nullptr);
  EXPECT_EQ(EnhancedLightingLayer::forSpellFx(), nullptr);
  f.layer->onMount();
}

// The tint layer of a still scene is the last frame's; a hued light that
// moves, and the one frame after, show what a floor that had the light
// there all along draws. Each frame is digested first, as the game view
// does before it paints: the digest keeps the kept pixels.
TEST(EnhancedLighting, AStillTintLayerIsCopiedAndAMovedLightRedrawsIt) {
  const auto frame = [](LitFloor& f) {
    f.layer->update(1.0 / 60);
    {
      engine::gfx::FrameDigest d;
      Canvas c(d, 160, 160);
      f.layer->render(c);
    }
    Image img = Image::create(160, 160);
    Canvas c(img);
    f.layer->render(c);
    std::vector<uint32_t> px;
    for (int y = 0; y < 160; ++y)
      for (int x = 0; x < 160; ++x) px.push_back(img.pixel(x, y).value);
    return px;
  };
  const auto lit = [](LitFloor& f, double x) {
    auto anchor = std::make_shared<engine::e2d::PositionComponent>(engine::e2d::Vector2{x, 40});
    f.sfx.registerLightSource(std::make_shared<LightEffect>(anchor, 2, 0xC840A0FF, true));
    return anchor;
  };
  LitFloor kept, moved;  // in step, frame for frame
  auto anchor = lit(kept, 20);
  lit(moved, 36);
  frame(kept);
  frame(moved);
  const std::vector<uint32_t> still = frame(kept);
  frame(moved);
  EXPECT_EQ(kept.layer->tintPaints(), 1);
  anchor->position = {36, 40};
  const std::vector<uint32_t> shown = frame(kept);
  EXPECT_EQ(shown, frame(moved));
  EXPECT_NE(shown, still);
  EXPECT_EQ(kept.layer->tintPaints(), 2);
}

// A halo that swells a pixel moves its light here and there over its disc:
// the frame's digest keeps the light layer's pixels and names the cells
// whose light moved, not the whole bloom the halos share (a still halo
// across the view keeps its pixels), and the frame painted over the one
// before in those parts alone is the frame painted whole.
// A lit floor's frames over a flat background at `scale` pixels a unit:
// walked into a digest, or painted whole or over named parts alone.
struct FramePainter {
  int pixels;
  double scale;
  engine::gfx::Color background;
  void walk(LitFloor& f, std::vector<engine::gfx::DigestCall>& calls) const {
    engine::gfx::FrameDigest d;
    d.trackCalls(&calls);
    Canvas c(d, pixels, pixels);
    draw(f, c);
  }
  void paint(LitFloor& f, Image& into, const std::vector<engine::gfx::IRect>* parts) const {
    Canvas c(into);
    if (parts) {
      engine::gfx::Path clip;
      for (const auto& a : *parts) clip.addRect(Rect::fromLTWH(a.left, a.top, a.width, a.height));
      c.clipPath(clip, false);
    }
    draw(f, c);
  }
  // One step of `kept`'s frames: the damage from the last walk (`before`,
  // then this one's) must miss `still`, and `kept` painted over it alone
  // must be `whole` painted whole. Whether anything was named.
  bool stepGivesTheWholeFrame(LitFloor& kept, LitFloor& whole, std::vector<engine::gfx::DigestCall>& before,
                              Image& shown, const Rect& still) const {
    std::vector<engine::gfx::DigestCall> after;
    walk(kept, after);
    std::vector<engine::gfx::IRect> damage;
    engine::gfx::frameDamage(before, after, damage, 48);
    std::swap(before, after);
    if (damage.empty()) return false;
    for (const auto& a : damage)
      EXPECT_TRUE(Rect::fromLTWH(a.left, a.top, a.width, a.height).intersect(still).isEmpty())
          << a.left << "," << a.top << " " << a.width << "x" << a.height;
    paint(kept, shown, &damage);
    Image want = Image::create(pixels, pixels);
    paint(whole, want, nullptr);
    EXPECT_EQ(gfxtest::differingPixels(shown, want), 0);
    return true;
  }
  void draw(LitFloor& f, Canvas& c) const {
    c.drawColor(background, engine::gfx::BlendMode::src);
    c.scale(scale, scale);
    f.layer->render(c);
  }
};

TEST(EnhancedLighting, AHaloSwellDamagesTheLightItMovedAndItsPartsGiveTheWholeFrame) {
  constexpr int kSide = 320;
  const FramePainter frames{kSide, 1, engine::gfx::Color(0xFF403828)};
  LitFloor kept, whole;  // in step; `whole` is only ever painted whole
  std::vector<std::shared_ptr<LightEffect>> swelling;
  const engine::e2d::Vector2 still{250, 250};
  for (LitFloor* f : {&kept, &whole}) {
    f->view = Rect::fromLTWH(0, 0, kSide, kSide);
    for (const engine::e2d::Vector2 at : {engine::e2d::Vector2{40, 40}, still}) {
      auto anchor = std::make_shared<engine::e2d::PositionComponent>(at);
      f->sfx.registerLightSource(std::make_shared<LightEffect>(anchor, 2, 0xFFFFC070, true));
    }
    swelling.push_back(f->sfx.lights().front());
    for (int i = 0; i < 3; ++i) f->layer->update(1.0 / 60);
  }
  ASSERT_EQ(kept.layer->watchdog.level, 3) << "the halos bloom";
  std::vector<engine::gfx::DigestCall> before, after;
  frames.walk(kept, before);
  Image shown = Image::create(kSide, kSide);
  frames.paint(kept, shown, nullptr);
  {
    std::vector<engine::gfx::IRect> damage;
    frames.walk(kept, after);
    engine::gfx::frameDamage(before, after, damage, 48);
    EXPECT_TRUE(damage.empty()) << "a still light names nothing";
    std::swap(before, after);
  }
  // The still halo's middle (its light's centre is its tile's).
  const Rect stillCore = Rect::fromLTWH(still.x + 8 - 16, still.y + 8 - 16, 32, 32);
  int steps = 0;
  for (double radius = 2.05; radius < 2.6; radius += 0.05) {
    SCOPED_TRACE(radius);
    for (auto& l : swelling) l->radius = radius;
    // Nothing named when the edge moved less than a pixel.
    if (frames.stepGivesTheWholeFrame(kept, whole, before, shown, stillCore)) ++steps;
  }
  EXPECT_GT(steps, 3);
}

struct CountedGlow : GlowFx {
  explicit CountedGlow(int life) : life(life) {}
  void update(const GlowFxContext& c, double) override {
    --life;
    level = c.level;
  }
  bool finished() const override { return life <= 0; }
  void collectAdditive(GlowBatch& b, double) override { b.push(2, 2, 4, engine::gfx::Color(0xFF204060)); }
  int life;
  int level = -1;
};

TEST(EnhancedLighting, HostsGlowEffectsUntilDoneAndAtMostTheCap) {
  LitFloor f;
  auto first = std::make_shared<CountedGlow>(2);
  f.layer->addGlowFx(first);
  f.layer->addGlowFx(first);  // already hosted
  UnclippedFxGate::run(true, [&] {
    f.layer->addGlowFx(std::make_shared<CountedGlow>(5));
    EXPECT_EQ(EnhancedLightingLayer::forSpellFx(), nullptr);
  });
  ASSERT_EQ(f.layer->glowFx().size(), 1u);
  f.layer->update(1.0 / 60);
  EXPECT_EQ(first->level, 3);
  Image img = Image::create(8, 8);
  Canvas c(img);
  f.layer->render(c);
  EXPECT_GT(img.pixel(2, 2).green(), 0x30);  // drawn in the additive pass
  f.layer->update(1.0 / 60);
  EXPECT_TRUE(f.layer->glowFx().empty());  // dropped once done

  // Full: the newest is dropped and says so, so its owner paints instead.
  std::vector<std::shared_ptr<CountedGlow>> many;
  for (size_t i = 0; i < EnhancedLightingLayer::kMaxGlowFx; ++i) {
    many.push_back(std::make_shared<CountedGlow>(50));
    f.layer->addGlowFx(many.back());
  }
  auto extra = std::make_shared<CountedGlow>(50);
  f.layer->addGlowFx(extra);
  EXPECT_EQ(f.layer->glowFx().size(), EnhancedLightingLayer::kMaxGlowFx);
  EXPECT_TRUE(extra->done());
  EXPECT_EQ(f.layer->glowFx().front(), many[0]);
  // Switched off, every hosted effect goes at once and reports done.
  f.on = false;
  f.layer->update(1.0 / 60);
  EXPECT_TRUE(f.layer->glowFx().empty());
  EXPECT_TRUE(many[7]->done());
  EXPECT_EQ(many[7]->life, 50);  // no call after the drop
}

// A glow that drifts and swells a little each step, beside a still one;
// their batch's bounds stay on the same grid cells.
struct DriftingGlow : GlowFx {
  void update(const GlowFxContext&, double) override { x += 2.5, size += 1; }
  bool finished() const override { return false; }
  void collectAdditive(GlowBatch& b, double) override {
    b.push(x, 50, size, engine::gfx::Color(0xFFFFA040));
    b.push(130, 130, 12, engine::gfx::Color(0xFF40A0FF));
  }
  double x = 50, size = 12;
};

// At the game's scale the glows and their bloom are drawn at half
// resolution and laid back: a frame painted over its digest's damage alone
// must still be the frame painted whole, and the still glow far from the
// moving one names nothing.
TEST(EnhancedLighting, ADriftingGlowsDamagedPartsGiveTheWholeFrame) {
  constexpr int kSide = 160, kScale = 3, kPixels = kSide * kScale;
  const engine::gfx::Color dark(0xFF202830);
  const FramePainter frames{kPixels, kScale, dark};
  LitFloor kept, whole;
  for (LitFloor* f : {&kept, &whole}) {
    f->view = Rect::fromLTWH(0, 0, kSide, kSide);
    f->layer->addGlowFx(std::make_shared<DriftingGlow>());
    f->layer->update(1.0 / 60);
  }
  ASSERT_EQ(kept.layer->watchdog.level, 3) << "the glows bloom";
  std::vector<engine::gfx::DigestCall> before;
  frames.walk(kept, before);
  Image shown = Image::create(kPixels, kPixels);
  frames.paint(kept, shown, nullptr);
  EXPECT_GT(shown.pixel(390, 390).blue() - dark.blue(), 0x60) << "the still glow is lit";
  const Rect stillCore = Rect::fromLTWH(390 - 12, 390 - 12, 24, 24);
  for (int step = 0; step < 6; ++step) {
    SCOPED_TRACE(step);
    for (LitFloor* f : {&kept, &whole}) f->layer->update(1.0 / 60);
    EXPECT_TRUE(frames.stepGivesTheWholeFrame(kept, whole, before, shown, stillCore)) << "the drifting glow moved";
  }
}

TEST(FrameWatchdogDrops, SlowWorkDropsOnceAnnouncedThenWaits) {
  FrameWatchdog w;
  int notices = 0;
  double t = 0, firstDrop = -1, secondDrop = -1;
  while (t < 30 && secondDrop < 0) {
    const int before = w.level;
    notices += w.tick(1.0 / 60, 25.0);
    t += 1.0 / 60;
    if (w.level < before) (firstDrop < 0 ? firstDrop : secondDrop) = t;
  }
  EXPECT_EQ(notices, 1);
  EXPECT_NEAR(firstDrop, 3.2, 0.3);  // the average passes 14 ms, then 3 s
  EXPECT_GT(secondDrop - firstDrop, 12.9);
  EXPECT_EQ(w.level, 1);
  w.reset();
  EXPECT_EQ(w.level, 3);
  EXPECT_TRUE(w.announced);  // the notice is spent for good

  FrameWatchdog spike;
  spike.tick(0.25, 250);
  EXPECT_NEAR(spike.averageMs, 16 + 23.4, 1e-9);
  for (int i = 0; i < 600; ++i) spike.tick(1.0 / 60, 8);
  EXPECT_EQ(spike.level, 3);
  // By the frame interval alone the budget is 20 ms; non-numbers are no frames.
  FrameWatchdog interval;
  for (int i = 0; i < 400; ++i) interval.tick(0.018);
  interval.tick(std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity());
  EXPECT_EQ(interval.level, 3);
}

TEST(FrameWatchdogDrops, TimeTheViewLetPassIsNoLateFrame) {
  // Ticks 50 ms apart for 10 s: on a view resting between the lighting's
  // steps (33 ms let pass on purpose) the quality stays; late frames drop it.
  FrameWatchdog rested, late;
  for (int i = 0; i < 200; ++i) {
    rested.tick(0.05, std::nullopt, 0.0338);
    late.tick(0.05);
  }
  EXPECT_EQ(rested.level, 3);
  EXPECT_LT(rested.averageMs, 20);
  EXPECT_LT(late.level, 3);
  // A rest claimed past the interval counts the frame as none, never less.
  FrameWatchdog odd;
  odd.tick(0.02, std::nullopt, 5);
  EXPECT_GE(odd.averageMs, 0);
}

TEST(EnhancedLighting, AmbientRateFollowsTheLevelAndKeepsEssentialMoods) {
  LitFloor f;
  struct Case {
    const char* mood;
    int level;
    double rate;
  } cases[] = {{"rain", 3, 340},   {"rain", 1, 204},     {"rain", 0, 204},     {"snowstorm", 0, 90},
               {"cavern", 3, 2},   {"cavern", 2, 2},     {"cavern", 1, 1},     {"cavern", 0, 0},
               {"kemet_sands", 0, 3}};
  for (const Case& c : cases) {
    const MoodRef m = f.moods->byId(c.mood);
    ASSERT_TRUE(m) << c.mood;
    EXPECT_NEAR(EnhancedLightingLayer::ambientRate(*m, c.level), c.rate, 1e-9) << c.mood << " at " << c.level;
  }
}

TEST(EnhancedLighting, SpellLightBurstsAndStainsByLevel) {
  struct Case {
    int level;
    double radius;
    size_t sparks;
    bool stain;
    double stainRadius, life;
  } cases[] = {{3, 3, 16, true, 1.5, 1.75}, {2, 1, 16, true, 0.6, 1.25}, {1, 3, 16, false, 0, 0}, {0, 3, 6, false, 0, 0}};
  for (const Case& c : cases) {
    LitFloor f;
    f.layer->update(1.0 / 60);
    f.layer->watchdog.level = c.level;
    const size_t before = f.layer->particles().count();
    f.layer->onSpellLight(0x40FF8000, c.radius, 80, 80);
    EXPECT_EQ(f.layer->particles().count() - before, c.sparks) << "level " << c.level;
    ASSERT_EQ(f.layer->state().stains.size(), c.stain ? 1u : 0u);
    if (c.stain) {
      const LightStain& s = f.layer->state().stains[0];
      EXPECT_EQ(s.radius, c.stainRadius);
      EXPECT_EQ(s.life, c.life);
      EXPECT_EQ(s.argb, 0xFFFF8000u);  // made opaque
    }
  }
  // Off, or while effects are made for another floor, nothing at all.
  LitFloor f;
  f.layer->update(1.0 / 60);
  UnclippedFxGate::run(true, [&] { f.layer->onSpellLight(0xFFFFFFFF, 3, 80, 80); });
  f.on = false;
  f.layer->onSpellLight(0xFFFFFFFF, 3, 80, 80);
  EXPECT_TRUE(f.layer->state().stains.empty());
}

TEST(EnhancedLighting, HuedLightsShedFourSparksABeat) {
  LitFloor f;
  ASSERT_TRUE(f.layer->mood()->sourceSparks);
  std::vector<std::shared_ptr<engine::e2d::PositionComponent>> anchors;
  for (int i = 0; i < 10; ++i) {
    anchors.push_back(std::make_shared<engine::e2d::PositionComponent>(engine::e2d::Vector2(16.0 * i, 32)));
    f.sfx.registerLightSource(std::make_shared<LightEffect>(anchors.back(), 2, 0xFFFFC080, true));
  }
  // A plain light and a faint hued one never shed.
  f.sfx.registerLightSource(std::make_shared<LightEffect>(anchors[0], 2, 0xFFFFFFFF, false));
  f.sfx.registerLightSource(std::make_shared<LightEffect>(anchors[1], 2, 0x20FFC080, true));
  f.layer->watchdog.level = 3;
  f.view = Rect::fromLTWH(0, 0, 320, 320);
  // The cave's spores are rare; count vyres only.
  auto vyres = [&] { return f.layer->particles().countOf(MoodParticle::vyre); };
  f.layer->update(0.44);
  EXPECT_EQ(vyres(), 0u);
  // Sparks are shed on the particles' steps, the mood clock's twentieths
  // of a second: 0.445 s is still the step of 0.44 s, 0.455 s the next.
  f.layer->update(0.005);
  EXPECT_EQ(vyres(), 0u);
  f.layer->update(0.01);
  EXPECT_EQ(vyres(), 4u);
  f.layer->update(0.45);
  EXPECT_EQ(vyres(), 8u);
  f.layer->watchdog.level = 1;
  f.layer->update(0.5);
  EXPECT_LE(vyres(), 8u);
}

TEST(EnhancedLighting, TileGlowsKeepTheNearestByLevelOnePerBucket) {
  LitFloor f;
  LayerMatrix decor(60, 60);
  for (int64_t y = 0; y < 40; y += 2)
    for (int64_t x = 0; x < 20; x += 2) decor.set(x, y, kGlowGid);  // 200 buckets
  decor.set(1, 1, kGlowGid);  // a second tile in a held bucket
  f.ground = decor;
  f.view = Rect::fromLTWH(0, 0, 640, 640);
  f.layer->update(1.0 / 60);
  EXPECT_EQ(f.layer->tileLightCount(), 96u);
  const int64_t builds = f.layer->steadyBuilds();
  f.layer->watchdog.level = 0;  // the level alone rescans
  f.layer->update(1.0 / 60);
  f.layer->watchdog.level = 0;
  EXPECT_EQ(f.layer->tileLightCount(), 24u);
  EXPECT_GT(f.layer->steadyBuilds(), builds);
  f.view = Rect::fromLTWH(0, 0, 160, 160);
  f.layer->watchdog.level = 3;
  f.layer->update(1.0 / 60);
  EXPECT_LE(f.layer->tileLightCount(), 96u);
}

TEST(EnhancedLightState, PulseLevelsAndSwellByStyle) {
  BiomeLightMood m;
  m.pulseStrength = 0.5;
  auto at = [&](MoodPulse p, double t) {
    m.pulse = p;
    EnhancedLightState s(std::make_shared<BiomeLightMood>(m));
    s.time = t;
    return std::pair{s.pulseLevel(), s.haloSwell()};
  };
  const double q = std::numbers::pi / 2;
  EXPECT_NEAR(at(MoodPulse::breathe, q / 0.6).first, 0.5, 1e-12);
  EXPECT_NEAR(at(MoodPulse::heat, q / 1.8).first, 0.5, 1e-12);
  EXPECT_NEAR(at(MoodPulse::twinkle, q / 0.9).first, 0.25, 1e-12);
  EXPECT_NEAR(at(MoodPulse::caustic, 7).first, 0.5, 1e-12);
  EXPECT_NEAR(at(MoodPulse::scorch, q / 0.5).first, 0.5, 1e-12);
  EXPECT_NEAR(at(MoodPulse::frost, q / 0.35).first, 0.5, 1e-12);
  EXPECT_EQ(at(MoodPulse::none, 3).first, 0);
  EXPECT_EQ(at(MoodPulse::lightning, 3).first, 0);  // no strike yet
  EXPECT_NEAR(at(MoodPulse::breathe, q / 0.8).second, 1.06, 1e-12);
  EXPECT_NEAR(at(MoodPulse::scorch, q / 3.1).second, 1.18, 1e-12);
  EXPECT_EQ(at(MoodPulse::dread, 1).second, 1);
}

// The halos swell with the mood's wash, on its quarter-second steps (a
// step of either repaints the lights and their bloom), but caustics and a
// strike keep their own clock.
TEST(EnhancedLightState, TheSwellMovesOnlyOnTheWashesSteps) {
  BiomeLightMood m;
  m.pulseStrength = 0.5;
  for (const MoodPulse p : {MoodPulse::breathe, MoodPulse::heat, MoodPulse::scorch}) {
    m.pulse = p;
    const EnhancedLightState s(std::make_shared<BiomeLightMood>(m));
    int moves = 0;
    double last = s.haloSwellAt(s.pulseClockAt(0));
    for (int frame = 1; frame < 60 * 8; ++frame) {
      const double t = frame / 60.0;
      const double swell = s.haloSwellAt(s.pulseClockAt(t)), wash = s.pulseLevelAt(s.pulseClockAt(t));
      const bool onStep = frame % 15 == 0;
      if (!onStep) {
        EXPECT_EQ(swell, last) << int(p) << " at frame " << frame;
        EXPECT_EQ(wash, s.pulseLevelAt(s.pulseClockAt((frame - 1) / 60.0))) << int(p) << " at frame " << frame;
      }
      moves += swell != last;
      last = swell;
    }
    EXPECT_GT(moves, 8) << int(p);  // it still swells
  }
  for (const MoodPulse p : {MoodPulse::caustic, MoodPulse::lightning}) {
    m.pulse = p;
    const EnhancedLightState s(std::make_shared<BiomeLightMood>(m));
    EXPECT_EQ(s.pulseClockAt(1.0 / 60), 1.0 / 60) << int(p);
  }
}

TEST(EnhancedLightState, StrikesFlashForAQuarterSecondAndListsKeepTheNewest) {
  BiomeLightMood storm;
  storm.pulse = MoodPulse::lightning;
  storm.pulseStrength = 0.8;
  EnhancedLightState s(std::make_shared<BiomeLightMood>(storm));
  int strikes = 0;
  for (int i = 0; i < 119; ++i) strikes += s.update(1.0 / 60);
  EXPECT_EQ(strikes, 0) << "the first strike waits 2 s";
  EXPECT_TRUE(s.update(2.0 / 60));
  EXPECT_NEAR(s.pulseLevel(), 0.8, 1e-12);
  s.addFlash({0, 0, 10, 0xFFFFFFFF, 0.25, 0});
  s.update(0.24);
  EXPECT_EQ(s.flashes.size(), 1u);
  EXPECT_NEAR(s.strikeGlow, 0, 1e-12);
  s.update(0.01);
  EXPECT_TRUE(s.flashes.empty());
  for (int i = 0; i < 49; ++i) s.addFlash({double(i), 0, 1, 0, 0.25, 0});
  EXPECT_EQ(s.flashes.size(), 48u);
  EXPECT_EQ(s.flashes.front().x, 1);
  // The same mood again keeps the marks; another drops them.
  s.addStain({0, 0, 1, 0, 5, 0});
  const MoodRef same = s.mood();
  s.setMood(same);
  EXPECT_EQ(s.stains.size(), 1u);
  s.setMood(std::make_shared<BiomeLightMood>());
  EXPECT_TRUE(s.stains.empty());
  EXPECT_TRUE(s.flashes.empty());
}

// The whole-view pulse over a grey scene: a dread mood darkens it by
// multiply, a breathing one lifts it, and below level 3 only essential
// moods pulse.
TEST(EnhancedLighting, LightOrbsDriftLightTheGridOrDarkenTheNightReign) {
  {
    LitFloor f;
    f.layer->setFloorMood({std::nullopt, std::nullopt, 0, false, false, true});
    ASSERT_TRUE(f.layer->mood()->wanderingLight);
    for (int i = 0; i < 3; ++i) f.layer->update(1.0 / 60);
    ASSERT_EQ(f.layer->lightOrbs().size(), 3u);
    const auto first = f.layer->lightOrbs();
    for (const auto& o : first) {
      EXPECT_TRUE(f.view.contains({o.x, o.y}) || o.x == f.view.right || o.y == f.view.bottom);
      EXPECT_NEAR(o.radius, 0.6 * 5, 0.6 * 5 * 0.21);
    }
    for (int i = 0; i < 120; ++i) f.layer->update(1.0 / 60);
    const auto& later = f.layer->lightOrbs();
    ASSERT_EQ(later.size(), 3u);
    EXPECT_NE(later[0].x, first[0].x) << "they drift";
    for (const auto& o : later) {
      const int64_t tx = int64_t(std::floor(o.x / 16)), ty = int64_t(std::floor(o.y / 16));
      const LightGrid* g = f.layer->grid();
      if (tx < g->originX || ty < g->originY || tx >= g->originX + g->width() || ty >= g->originY + g->height())
        continue;
      EXPECT_GT(f.lightAt(tx, ty), 0.0) << "an orb lights its tile";
    }
    EXPECT_GT(f.layer->particles().count(), 0u) << "their wisps";
  }
  LitFloor f;
  f.layer->setFloorMood({std::nullopt, std::nullopt, 104, true, false, false});
  for (int i = 0; i < 60; ++i) f.layer->update(1.0 / 60);
  ASSERT_EQ(f.layer->lightOrbs().size(), 2u);
  for (const auto& o : f.layer->lightOrbs()) {
    const int64_t tx = int64_t(std::floor(o.x / 16)), ty = int64_t(std::floor(o.y / 16));
    // Far from the one glowing tile, nothing but an orb could light it.
    if (std::max(std::abs(tx - 4), std::abs(ty - 4)) < 5 || tx < 0 || ty < 0 || tx >= 20 || ty >= 20) continue;
    EXPECT_EQ(f.lightAt(tx, ty), 0.0) << "a dark orb lights nothing";
  }
}

}  // namespace
}  // namespace vorthune
