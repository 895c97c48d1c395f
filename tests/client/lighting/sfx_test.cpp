// The view compositor: night easing, the four floor kinds on a small
// surface, the disc cache's quantising, budget and eviction, and lights
// registered while a frame draws.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <tuple>
#include <vector>

#include "components/game/sfx/light_disc_cache.h"
#include "components/game/sfx/light_effect.h"
#include "components/game/sfx/rect_batch.h"
#include "components/game/sfx/sfx.h"
#include "components/game/sfx/transient_light.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/cover_mask.h"
#include "client/lighting/light_test_support.h"
#include "platform/gfx/image.h"
#include "platform/gfx/picture.h"
#include "client/lighting/sfx_view_of.h"

namespace vorthune {
namespace {

using engine::gfx::Canvas;
using engine::gfx::Color;
using engine::gfx::Image;
using engine::gfx::Rect;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
const Rect kView = Rect::fromLTWH(0, 0, 64, 64);

using lighting_test::positionAt;

struct Frame {
  SfxViewOf sfxView{kView};
  Sfx sfx{&sfxView};
  Image img = Image::create(64, 64);
  Image& draw() {
    img = Image::create(64, 64);
    Canvas c(img);
    sfx.renderForView(c, kView);
    return img;
  }
};

TEST(SfxNight, TargetIsClampedAndEasesWithAnEightSecondConstant) {
  Sfx sfx;
  sfx.setNightOverlay(1.0, false);
  EXPECT_DOUBLE_EQ(sfx.nightTarget(), 0.92);
  EXPECT_DOUBLE_EQ(sfx.nightAlpha(), 0);
  for (int i = 0; i < 480; ++i) sfx.update(1.0 / 60);
  EXPECT_NEAR(sfx.nightAlpha(), 0.92 * (1 - std::exp(-1.0)), 0.002);  // about 0.58
  for (int i = 0; i < 60 * 200; ++i) sfx.update(1.0 / 60);
  EXPECT_EQ(sfx.nightAlpha(), 0.92);  // snapped once within 0.0001

  sfx.setNightOverlay(-1, true);
  EXPECT_EQ(sfx.nightTarget(), 0);
  EXPECT_EQ(sfx.nightAlpha(), 0);
  for (double bad : {kNaN, kInf, -kInf}) {
    sfx.setNightOverlay(bad, true);
    EXPECT_TRUE(std::isfinite(sfx.nightAlpha())) << bad;
    sfx.update(kNaN);
    EXPECT_TRUE(std::isfinite(sfx.nightAlpha())) << bad;
  }
}

TEST(SfxNight, FillStartsJustAboveAThousandth) {
  for (auto [alpha, drawn] : {std::pair{0.001, false}, {0.0011, true}, {0.5, true}}) {
    Frame f;
    f.sfx.setFloorLighting(0);
    f.sfx.setNightOverlay(alpha, true);
    Image& img = f.draw();
    // 0.0011 is below one alpha step: the layer and its fill come, unseen.
    EXPECT_EQ(f.sfx.layersLastFrame(), drawn ? 1 : 0) << alpha;
    if (alpha > 0.1) {
      EXPECT_EQ(img.pixel(10, 10).alpha(), 128);
    }
  }
}

TEST(SfxFloors, DarkUnderwaterAndLiftBytes) {
  {  // a dark floor: 252, and a full lift takes 252/255 of it away
    Frame f;
    f.sfx.setFloorLighting(1.0);
    EXPECT_EQ(f.draw().pixel(5, 5).alpha(), 252);
    f.sfx.shadowLift = 1.0;
    EXPECT_LE(f.draw().pixel(5, 5).alpha(), 3);
    f.sfx.shadowLift = kNaN;  // no lift, not a crash
    EXPECT_EQ(f.draw().pixel(5, 5).alpha(), 252);
  }
  {  // under water: the darkness argument is ignored, navy at 239, no night
    Frame f;
    f.sfx.setFloorLighting(0.3, 0xFF5EC4D4u, 0.3, true, {Rect::fromLTWH(0, 0, 16, 16)});
    f.sfx.setNightOverlay(0.9, true);
    f.sfx.shadowLift = 1;
    EXPECT_TRUE(f.sfx.underwaterRegions().empty());
    EXPECT_FALSE(f.sfx.floorShadowed());
    ASSERT_EQ(f.sfx.shadows.size(), 1u);
    EXPECT_EQ(f.sfx.shadows[0]->alphaByte(), 239u);
    Image& img = f.draw();
    // The wash (0.3) under the navy layer (239/255) composes to about 0.96.
    EXPECT_NEAR(img.pixel(5, 5).alpha(), 255 * (1 - 0.7 * (1 - 239.0 / 255)), 2);
    EXPECT_EQ(f.sfx.layersLastFrame(), 1);
  }
  for (auto [darkness, shadowed, byte] : {std::tuple{1.2, true, 252u}, {kNaN, true, 252u}, {0.0, false, 0u}}) {
    Frame f;
    f.sfx.setFloorLighting(darkness);
    EXPECT_EQ(f.sfx.floorShadowed(), shadowed) << darkness;
    EXPECT_EQ(f.sfx.shadows.empty() ? 0u : f.sfx.shadows[0]->alphaByte(), byte) << darkness;
  }
}

TEST(SfxFloors, MurkPocketsAndTheWash) {
  Frame f;
  // A pocket wholly outside the view: no murk, no clip, and no wash either.
  f.sfx.setFloorLighting(0, 0xFF5EC4D4u, 0.3, false, {Rect::fromLTWH(200, 200, 32, 32)});
  EXPECT_EQ(f.draw().pixel(5, 5).alpha(), 0);
  EXPECT_EQ(f.sfx.layersLastFrame(), 0);
  // A pocket in view gets the murk; the rest stays open.
  f.sfx.setFloorLighting(0, std::nullopt, 0, false, {Rect::fromLTWH(0, 0, 32, 64)});
  Image& img = f.draw();
  EXPECT_GT(img.pixel(5, 5).alpha(), 240);
  EXPECT_EQ(img.pixel(50, 5).alpha(), 0);
  EXPECT_EQ(f.sfx.layersLastFrame(), 1);
  // Without pockets the wash covers the view.
  f.sfx.setFloorLighting(0, 0xFF5EC4D4u, 0.3);
  EXPECT_NEAR(f.draw().pixel(50, 5).alpha(), 77, 1);
}

TEST(SfxLights, CutTheDarknessAndAPairRemovesOne) {
  Frame f;
  f.sfx.setFloorLighting(1.0);
  auto light = std::make_shared<LightEffect>(positionAt(24, 24), 1.5, 0xFFFFFFFF);
  f.sfx.registerLightSource(light);
  f.sfx.registerLightSource(light);
  f.sfx.removeLightSource(light);
  f.sfx.removeLightSource(std::make_shared<LightEffect>(positionAt(0, 0)));  // absent: nothing
  ASSERT_EQ(f.sfx.lights().size(), 1u);
  Image& img = f.draw();
  EXPECT_LT(img.pixel(32, 32).alpha(), 40);  // the light's core
  EXPECT_EQ(img.pixel(1, 1).alpha(), 252);   // beyond its reach
}

// A light that registers another while it draws: the new one is drawn from
// the next frame on, and the frame that added it draws safely.
struct SpawningLight : LightEffect {
  SpawningLight(Sfx& sfx, std::shared_ptr<LightEffect> spawn)
      : LightEffect(positionAt(-8, -8), 1, 0xFFFFFFFF), sfx(sfx), spawn(std::move(spawn)) {}
  void render(Canvas& c) const override {
    for (int i = 0; i < 50; ++i) sfx.registerLightSource(spawn);  // forces the list to grow
    LightEffect::render(c);
  }
  Sfx& sfx;
  std::shared_ptr<LightEffect> spawn;
};

TEST(SfxLights, RegisteredDuringARenderTakeEffectNextFrame) {
  Frame f;
  f.sfx.setFloorLighting(1.0);
  auto late = std::make_shared<LightEffect>(positionAt(40, 40), 1, 0xFFFFFFFF);
  f.sfx.registerLightSource(std::make_shared<SpawningLight>(f.sfx, late));
  EXPECT_EQ(f.draw().pixel(48, 48).alpha(), 252);
  EXPECT_LT(f.draw().pixel(48, 48).alpha(), 40);
}

TEST(LightEffectReach, RadiusZeroAndExactEdge) {
  LightEffect off(positionAt(0, 0), 0, 0xFFFFFFFF);
  EXPECT_FALSE(off.affectsRect(Rect::largest()));
  // Centre (8, 8), radius 16 px: a rectangle starting at x 24 is touched.
  LightEffect one(positionAt(0, 0), 1, 0xFFFFFFFF);
  EXPECT_TRUE(one.affectsRect(Rect::fromLTWH(24, 0, 10, 10)));
  EXPECT_FALSE(one.affectsRect(Rect::fromLTWH(24.01, 0, 10, 10)));
  for (double bad : {kNaN, kInf}) {
    LightEffect l(positionAt(0, 0), bad, 0xFFFFFFFF);
    l.intensity = bad;
    l.coreStop = bad;
    Image img = Image::create(8, 8);
    Canvas c(img);
    l.render(c);  // no crash, no undefined cast
    (void)l.affectsRect(kView);
  }
}

class DiscCache : public ::testing::Test {
 protected:
  void SetUp() override { LightDiscCache::instance().clear(); }
  void TearDown() override {
    LightDiscCache::instance().clear();
    LightDiscCache::instance().setFrameStamp(std::nullopt);
  }
  LightDiscCache& cache = LightDiscCache::instance();
};

TEST_F(DiscCache, ClearDiscLevelsAndBakedBytes) {
  EXPECT_EQ(LightDiscCache::alphaLevel(0.5), 16);
  EXPECT_EQ(LightDiscCache::coreLevel(0.28), 9);
  EXPECT_EQ(LightDiscCache::alphaLevel(kNaN), 0);
  EXPECT_EQ(LightDiscCache::coreLevel(kInf), 32);
  const Image* disc = cache.clearDisc(0.5, 0.28);
  ASSERT_NE(disc, nullptr);
  EXPECT_TRUE(cache.holds(false, 16, 9));
  // Inside the core (stop 0.28125 of a 32 px radius) the disc is at 132.
  EXPECT_NEAR(disc->pixel(32, 32).alpha(), 132, 1);
  EXPECT_NEAR(disc->pixel(32 + 8, 32).alpha(), 132, 1);
  EXPECT_EQ(disc->pixel(0, 0).alpha(), 0);
}

// A baked disc is the whole radial gradient, pixel for pixel: the quarter
// it is filled from lands mirrored on the right rows and columns.
TEST_F(DiscCache, BakedDiscsAreTheWholeGradient) {
  constexpr int kSize = LightDiscCache::kSize;
  const auto direct = [](std::vector<Color> colors, std::vector<double> stops) {
    Image img = Image::create(kSize, kSize);
    Canvas c(img);
    engine::gfx::Paint p;
    p.shader = engine::gfx::Shader::radialGradient({kSize / 2.0, kSize / 2.0}, kSize / 2.0, std::move(colors),
                                                   std::move(stops));
    c.drawRect(Rect::fromLTWH(0, 0, kSize, kSize), p);
    return img;
  };
  const Image* clear = cache.clearDisc(0.5, 0.28);
  const Image wantClear = direct({Color(0x00FFFFFF).withAlpha(132), Color(0x00FFFFFF)}, {9 / 32.0, 1});
  const Color q(LightDiscCache::quantise(0xFF8FDCFF));
  const Image* hue = cache.hueDisc(0xFF8FDCFF);
  const Image wantHue = direct({q, q.withOpacity(q.opacity() * 0.35), q.withAlpha(0)}, {0, 0.45, 1});
  ASSERT_NE(clear, nullptr);
  ASSERT_NE(hue, nullptr);
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      ASSERT_EQ(clear->premultipliedPixel(x, y), wantClear.premultipliedPixel(x, y)) << x << "," << y;
      ASSERT_EQ(hue->premultipliedPixel(x, y), wantHue.premultipliedPixel(x, y)) << x << "," << y;
    }
}

TEST_F(DiscCache, HueDiscsShareOneQuantisedKey) {
  EXPECT_EQ(LightDiscCache::quantise(0xFF8FDCFF), LightDiscCache::quantise(0xFF88D8F8));
  EXPECT_EQ(LightDiscCache::quantise(0xFF000000), 0xFF000000u);
  const Image* a = cache.hueDisc(0xFF8FDCFF);
  const Image* b = cache.hueDisc(0xFF89DDF9);
  EXPECT_EQ(a, b);
  EXPECT_EQ(cache.size(), 1u);
}

TEST_F(DiscCache, TwentyFourBakesAFrameAndLeastRecentEvicted) {
  cache.setFrameStamp(1);
  for (int i = 0; i < 24; ++i) ASSERT_NE(cache.clearDisc(i / 31.0, 0), nullptr) << i;
  EXPECT_EQ(cache.clearDisc(24 / 31.0, 0), nullptr);    // the 25th new one
  EXPECT_NE(cache.clearDisc(3 / 31.0, 0), nullptr);     // a cached one still comes
  cache.setFrameStamp(2);
  EXPECT_NE(cache.clearDisc(24 / 31.0, 0), nullptr);    // baked the next frame

  cache.clear();
  int64_t frame = 10;
  int made = 0;
  for (int core = 0; core <= 32 && made < 512; ++core)
    for (int a = 0; a < 32 && made < 512; ++a, ++made) {
      if (made % 24 == 0) cache.setFrameStamp(++frame);
      ASSERT_NE(cache.clearDisc(a / 31.0, core / 32.0), nullptr);
    }
  ASSERT_EQ(cache.size(), 512u);
  cache.setFrameStamp(++frame);
  ASSERT_NE(cache.clearDisc(0, 0), nullptr);  // (0, 0) becomes the most recent
  ASSERT_NE(cache.hueDisc(0xFFFF0000), nullptr);
  EXPECT_EQ(cache.size(), 512u);
  EXPECT_TRUE(cache.holds(false, 0, 0));
  EXPECT_FALSE(cache.holds(false, 1, 0));  // the least recent went
}

// The covers kept per shape and size: one for every colour of a tint, the
// library's scaled disc in their bytes (the top half kept), and their bytes
// bounded with the least recent going.
TEST_F(DiscCache, CoversAreTheScaledDiscsKeptPerShapeAndSize) {
  cache.setFrameStamp(1);
  const engine::gfx::CoverMask* hue = cache.hueCover(40);
  ASSERT_NE(hue, nullptr);
  EXPECT_EQ(cache.hueCover(40), hue);
  EXPECT_NE(cache.hueCover(42), hue);
  EXPECT_EQ(cache.hueCover(LightDiscCache::kMinCover - 1), nullptr);
  EXPECT_EQ(cache.hueCover(LightDiscCache::kMaxCover + 2), nullptr);
  const engine::gfx::CoverMask* clear = cache.clearCover(0.28, 40);
  ASSERT_NE(clear, nullptr);
  EXPECT_NE(cache.clearCover(0.5, 40), clear);
  EXPECT_EQ(clear->bytes.size(), 40u * 20u);
  Image scaled = Image::create(40, 40);
  {
    Canvas c(scaled);
    engine::gfx::Paint p;
    p.filterQuality = engine::gfx::FilterQuality::low;
    c.drawImageRect(*cache.clearDisc(1, 0.28), Rect::fromLTWH(0, 0, 64, 64), Rect::fromLTWH(0, 0, 40, 40), p);
  }
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x)
      ASSERT_NEAR(clear->row(y)[x], int(scaled.premultipliedPixel(x, y) >> 24), y < 20 ? 0 : 1) << x << "," << y;

  int64_t frame = 1;
  for (int size = 100; size <= 500; size += 2) {
    cache.setFrameStamp(++frame);
    ASSERT_NE(cache.hueCover(size), nullptr) << size;
    EXPECT_LE(cache.coverBytes(), LightDiscCache::kCoverBytes) << size;
  }
  cache.setFrameStamp(++frame);
  const int64_t misses = cache.misses();
  EXPECT_NE(cache.hueCover(500), nullptr);  // the most recent stays
  for (int i = 0; i < LightDiscCache::kBakesPerFrame; ++i) ASSERT_NE(cache.hueCover(100 + 2 * i), nullptr) << i;
  EXPECT_EQ(cache.hueCover(200), nullptr);  // the frame's bakes are spent
  EXPECT_EQ(cache.misses(), misses);        // the caller counts what it draws its general way
}

// The darkness through the kept covers against the smoothed draws of the
// discs: each disc lands within half a half pixel of its place and within
// one of its size, so a pixel moves by no more than the gradient's slope
// over that; far from every light nothing changes.
TEST_F(DiscCache, TheDarknessOfCoversIsTheScaledDrawsWithinTheirShift) {
  struct Light {
    double x, y, radius;
    uint32_t colour;
    bool hue;
    double intensity;
  };
  const std::vector<Light> lights = {
      {20.3, 14.6, 0.6, 0xFFFFFFFF, false, 1},    {61.7, 30.2, 1.37, 0xC88CD2FF, true, 1},
      {100.45, 50.9, 2.2, 0x82328CFF, true, 0.7}, {130.1, 20.35, 1.0, 0x96FF4812, true, 1},
      {40.0, 70.0, 3.05, 0xFFFFFFFF, false, 0.5}, {140.9, 80.6, 0.9, 0x1EFFFFFF, false, 1},
  };
  const Rect view = Rect::fromLTWH(0, 0, 160, 96);
  const auto draw = [&](bool covers) {
    SfxViewOf sfxView{view};
    Sfx sfx(&sfxView);
    sfx.setFloorLighting(1.0);
    for (const Light& l : lights) {
      auto light = std::make_shared<LightEffect>(positionAt(l.x - 8, l.y - 8), l.radius, l.colour, l.hue);
      light->intensity = l.intensity;
      sfx.registerLightSource(light);
    }
    engine::gfx::detail::coverMasksEnabled() = covers;
    Image img = Image::create(480, 288);
    {
      Canvas c(img);
      c.scale(3);  // the game's zoom
      sfx.renderForView(c, view);
    }
    engine::gfx::detail::coverMasksEnabled() = true;
    return img;
  };
  const Image scaledDraws = draw(false), laid = draw(true);
  EXPECT_GT(cache.coverBytes(), 0u);
  // The steepest slope is the smallest disc's from its core stop to its
  // rim, (255 / (0.72 * 14.4)) about 25 levels a half pixel; a place and a
  // size within one half pixel between them, doubled into the frame.
  int largest = 0, far = 0, lit = 0;
  double sum = 0;
  for (int y = 0; y < 288; ++y)
    for (int x = 0; x < 480; ++x) {
      const uint32_t p = laid.premultipliedPixel(x, y), q = scaledDraws.premultipliedPixel(x, y);
      int worst = 0;
      for (int k = 0; k < 32; k += 8) worst = std::max(worst, std::abs(int((p >> k) & 255) - int((q >> k) & 255)));
      largest = std::max(largest, worst);
      bool near = false;
      for (const Light& l : lights)
        near = near || std::hypot(x + 0.5 - 3 * l.x, y + 0.5 - 3 * l.y) < 3 * 16 * l.radius + 6;
      far += !near && worst != 0;
      lit += near;
      sum += near ? worst : 0;
    }
  EXPECT_LE(largest, 28);  // 21 here
  // About 1.3 levels a lit pixel here; a disc laid a whole half pixel off
  // its place gives 2.9.
  EXPECT_LT(sum / lit, 2.0);
  EXPECT_EQ(far, 0);
}

// A batch draws 16,000 rectangles a draw (40,000 take three), each pixel
// as a plain fill of it would, and clear colours not at all.
TEST(RectBatchFlush, SixteenThousandADrawWithThePixelsOfFills) {
  for (const auto& [queued, draws] : {std::pair{0, 0}, {1, 1}, {16000, 1}, {16001, 2}, {40000, 3}}) {
    RectBatch batch;
    for (int i = 0; i < queued; ++i) batch.add(0xFF102030u + uint32_t(i % 7), i % 200, i / 200, 1, 1);
    engine::gfx::PictureRecorder rec;
    batch.flush(rec.beginRecording(), engine::gfx::Paint{});
    EXPECT_EQ(rec.endRecording().opCount(), size_t(draws)) << queued;
    EXPECT_EQ(batch.size(), 0u);
  }
  Image batched = Image::create(32, 32), filled = Image::create(32, 32);
  const struct {
    uint32_t argb;
    double x, y, w, h;
  } rects[] = {{0xFFFF0000, 2, 2, 5, 3}, {0x80FFFFFF, 4, 3, 6, 6}, {0x00FFFFFF, 0, 0, 32, 32}, {0x4000FF00, 20, 1, 1, 30}};
  RectBatch batch;
  for (const auto& r : rects) batch.add(r.argb, r.x, r.y, r.w, r.h);
  {
    Canvas c(batched);
    c.scale(2);
    batch.flush(c, engine::gfx::Paint{});
  }
  {
    Canvas c(filled);
    c.scale(2);
    for (const auto& r : rects)
      if (r.argb >> 24) c.drawRect(Rect::fromLTWH(r.x, r.y, r.w, r.h), engine::gfx::Paint::fill(engine::gfx::Color(r.argb)));
  }
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x)
      ASSERT_EQ(batched.premultipliedPixel(x, y), filled.premultipliedPixel(x, y)) << x << "," << y;
}

// A transient light shrinks towards 55 % of its radius and fades as it ages,
// and leaves the light list when it goes; a broken radius lights nothing.
TEST(TransientLightAge, ShrinksAndFadesThenLeavesTheList) {
  Frame f;
  auto light = std::make_shared<TransientLight>(0xC8FF8040u, &f.sfx, engine::e2d::Vector2{40, 40}, 0.5, 2.6, false);
  light->onMount();
  ASSERT_EQ(f.sfx.lights().size(), 1u);
  const auto effect = light->light();
  light->update(0.25);
  EXPECT_NEAR(effect->radius, 2.015, 1e-12);
  EXPECT_EQ(effect->baseColor, 0x64FF8040u);  // half of alpha 200
  light->update(0.25);
  EXPECT_NEAR(effect->radius, 2.6 * 0.55, 1e-12);
  EXPECT_EQ(effect->baseColor >> 24, 0u);
  light->onRemove();
  EXPECT_TRUE(f.sfx.lights().empty());

  for (double radius : {kNaN, kInf, -3.0}) {
    auto broken = std::make_shared<TransientLight>(0xFFFFFFFFu, &f.sfx, engine::e2d::Vector2{40, 40}, kNaN, radius, false);
    broken->onMount();
    broken->update(0.1);
    EXPECT_EQ(broken->light()->radius, 0) << radius;
    broken->onRemove();
  }
}

}  // namespace
}  // namespace vorthune
