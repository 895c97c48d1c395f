// Chain lightning bolts and hop flashes, the death wave's rays, buff
// blooms, the stomp ripple and the life-drain channel.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "components/game/sfx/glow_palette.h"
#include "components/game/sfx/enhanced/glow/bolt_glow.h"
#include "components/game/sfx/enhanced/glow/buff_bloom_glow.h"
#include "components/game/sfx/enhanced/glow/channel_glow.h"
#include "components/game/lighting/glow_spawners.h"
#include "components/game/sfx/enhanced/glow/radial_wave_glow.h"
#include "client/glow/glow_fixture.h"

namespace vorthune {
namespace {

using engine::e2d::Vector2;

TEST(BoltGlow, HopsDrawFromTheirProgressAndSparkOnlyWhenBright) {
  std::vector<std::vector<Vector2>> hops{{{0, 0}, {10, 0}, {10.2, 0}, {20, 0}}, {{20, 0}, {30, 5}}};
  BoltProgress first{4, 1}, second{1, 1};
  bool alive = true;
  BoltGlowFx bolt([&] { return alive; }, GlowPalette::lightning(),
                  [&](int64_t i) { return i == 0 ? first : second; }, hops);
  GlowStepper s(4000);
  // Hop 0: segments 1 and 3 (the 0.2 px one adds nothing), each three
  // streaks and a joint dot, then the tip's two sprites; hop 1 shows one
  // point and draws nothing.
  EXPECT_EQ(s.additive(bolt), 2u * 4u + 2u);
  s.batch.clear();
  bolt.collectDark(s.batch, 0);
  EXPECT_EQ(s.batch.size(), 1u);
  // Below level 2 joint dots sit at every second joint only.
  s.level = 1;
  s.step(bolt, 0);
  // (the one joint of an even index closes the skipped 0.2 px segment)
  EXPECT_EQ(s.additive(bolt), 2u * 3u + 2u);
  // A bright hop throws 21 sparks a second whatever the frame rate.
  s.level = 3;
  for (int i = 0; i < 120; ++i) bolt.update(s.context(), 1.0 / 120);
  EXPECT_NEAR(double(s.pool.countOf(GlowKind::spark)), 21, 1);
  GlowStepper dim(4000);
  first.intensity = 0.4;
  for (int i = 0; i < 60; ++i) dim.step(bolt, 1.0 / 60);
  EXPECT_EQ(dim.pool.count(), 0u);
  alive = false;
  EXPECT_TRUE(bolt.done());
}

TEST(BoltGlow, NoSparksBelowAThirdOfTheBudgetAndAnOrphanEnds) {
  std::vector<std::vector<Vector2>> hops{{{0, 0}, {20, 0}}};
  BoltGlowFx bolt([] { return true; }, GlowPalette::lightning(), [](int64_t) { return BoltProgress{2, 1}; }, hops);
  // Level 0 is a quarter of the budget.
  GlowStepper low(4000);
  low.level = 0;
  for (int i = 0; i < 60; ++i) low.step(bolt, 1.0 / 60);
  EXPECT_EQ(low.pool.count(), 0u);
  GlowStepper odd(4000);
  odd.level = 3;
  GlowFxContext ctx = odd.context();
  GlowParticleField empty(0);  // no capacity: the fill reads 1, the scale 0
  ctx.particles = &empty;
  bolt.update(ctx, 1);
  EXPECT_EQ(empty.count(), 0u);
  // Gone owner: done 0.05 s after the start.
  bool alive = false;
  BoltGlowFx orphan([&] { return alive; }, GlowPalette::lightning(), [](int64_t) { return BoltProgress{}; }, hops);
  orphan.update(odd.context(), 0.04);
  EXPECT_FALSE(orphan.done());
  orphan.update(odd.context(), 0.02);
  EXPECT_TRUE(orphan.done());
}

TEST(HopFlashGlow, HalfwayIsSize20AtAlpha016) {
  HopFlashGlowFx flash(5, 5, 0x005EF0FF);
  GlowStepper s;
  s.step(flash, 0.11);
  EXPECT_NEAR(flash.fade(), 0.5, 1e-12);
  ASSERT_EQ(s.additive(flash), 2u);
  EXPECT_NEAR(s.batch.transforms()[0].scos * 32, 20, 1e-9);
  EXPECT_EQ(s.batch.colours()[0], engine::gfx::Color(0xFF5EF0FF).withOpacity(0.16));
  EXPECT_EQ(s.batch.colours()[1], engine::gfx::Color::white().withOpacity(0.35));
  s.step(flash, 0.11);
  EXPECT_TRUE(flash.done());
}

TEST(HopFlashGlow, TheHostFlashesAndSparksOnlyWhileLit) {
  GlowHostFixture f;
  EnhancedGlowSpawners::shared().lightningHop(engine::gfx::Color(0xFF5EF0FF), {60, 60});
  EXPECT_EQ(f.layer->glowParticles().countOf(GlowKind::spark), 14u);
  EXPECT_EQ(f.layer->glowFx().size(), 1u);
  UnclippedFxGate::run(true, [] { EnhancedGlowSpawners::shared().lightningHop(engine::gfx::Color(0xFF5EF0FF), {1, 1}); });
  EXPECT_EQ(f.layer->glowFx().size(), 1u);
  f.layer->watchdog.level = 0;
  EnhancedGlowSpawners::shared().lightningHop(engine::gfx::Color(0xFF5EF0FF), {60, 60});
  EXPECT_EQ(f.layer->glowParticles().countOf(GlowKind::spark), 20u);
  f.on = false;
  f.frame();
  EnhancedGlowSpawners::shared().lightningHop(engine::gfx::Color(0xFF5EF0FF), {60, 60});
  EXPECT_TRUE(f.layer->glowFx().empty());
}

std::vector<WaveRayView> waveOf(size_t n, double front, double tail) {
  std::vector<WaveRayView> out;
  for (size_t i = 0; i < n; ++i) out.push_back({6.283185307179586 * double(i) / double(n), front, tail, 1});
  return out;
}

TEST(RadialWaveGlow, StridesByQualityAndAStreakNeverPast26) {
  std::vector<WaveRayView> views = waveOf(24, 200, 0);
  RadialWaveGlowFx fx([] { return true; }, {100, 100}, GlowPalette::death(), [&]() -> const auto& { return views; }, 3);
  GlowStepper s(4000);
  struct Case {
    int level;
    size_t rays, dark, perRay;
  };
  // Past the flash and the ring: per ray a streak, a halo and a core, and
  // at levels 2 and 3 a tail dot when the band has left the centre.
  for (const Case& c : {Case{3, 24, 12, 3}, Case{2, 24, 12, 3}, Case{1, 12, 6, 3}, Case{0, 6, 3, 3}}) {
    s.level = c.level;
    s.step(fx, 0.5);
    EXPECT_EQ(s.additive(fx), c.rays * c.perRay) << c.level;
    s.batch.clear();
    fx.collectDark(s.batch, 0);
    EXPECT_EQ(s.batch.size(), c.dark) << c.level;
  }
  for (auto& v : views) v.tail = 10;
  s.level = 3;
  s.step(fx, 0);
  EXPECT_EQ(s.additive(fx), 24u * 4u);
  s.level = 1;
  s.step(fx, 0);
  EXPECT_EQ(s.additive(fx), 12u * 3u);
  // Level 0 keeps rays 0, 4, 8...: each ray's third sprite is its head core.
  s.level = 0;
  s.step(fx, 0);
  s.additive(fx);
  auto centre = [&](size_t i) {
    const auto& t = s.batch.transforms()[i];
    return Vector2{t.tx + t.scos * 32, t.ty + t.scos * 32};
  };
  EXPECT_NEAR(centre(2).x, 300, 1e-6);
  EXPECT_NEAR(centre(5).x, 100 + 200 * std::cos(6.283185307179586 * 4 / 24), 1e-6);
  EXPECT_NEAR(centre(5).y, 100 + 200 * std::sin(6.283185307179586 * 4 / 24), 1e-6);
  // A band far wider than 26 px still trails a 26 px streak.
  for (size_t i = 0; i < s.batch.size(); ++i)
    if (s.batch.sources()[i] == GlowAtlas::kStreak) {
      const auto& t = s.batch.transforms()[i];
      EXPECT_LE(std::hypot(t.scos, t.ssin) * 50, 26 + 1e-6);
    }
}

TEST(RadialWaveGlow, EmptyViewsShowOnlyTheCentreAndShortRaysThrowNoSparks) {
  std::vector<WaveRayView> views;
  RadialWaveGlowFx fx([] { return true; }, {0, 0}, GlowPalette::ice(), [&]() -> const auto& { return views; }, 1);
  GlowStepper s(4000);
  s.step(fx, 0.05);
  EXPECT_EQ(s.additive(fx), 3u);  // flash halo, flash core, ring
  EXPECT_EQ(s.pool.count(), 0u);
  views = waveOf(8, 3, 0);  // fronts within 4 px throw no sparks
  for (int i = 0; i < 60; ++i) fx.update(s.context(), 1.0 / 60);
  EXPECT_EQ(s.pool.count(), 0u);
  views = waveOf(8, 40, 0);
  for (int i = 0; i < 60; ++i) fx.update(s.context(), 1.0 / 60);
  EXPECT_NEAR(double(s.pool.count()), 14, 1);
  bool alive = false;
  RadialWaveGlowFx orphan([&] { return alive; }, {0, 0}, GlowPalette::ice(), [&]() -> const auto& { return views; });
  s.step(orphan, 0.1);
  EXPECT_FALSE(orphan.done());
  s.step(orphan, 0.01);
  EXPECT_TRUE(orphan.done());
}

TEST(BuffBloomGlow, BurstsOnceByScaleAndEndsWithItsAnchor) {
  struct Case {
    int level;
    size_t sparks;
  };
  for (const Case& c : {Case{3, 6}, Case{2, 5}, Case{1, 3}, Case{0, 2}}) {
    GlowStepper s(4000);
    s.level = c.level;
    BuffBloomGlowFx bloom([] { return std::optional(Vector2{50, 50}); }, BloomKind::rise, GlowPalette::gold(), 0.8,
                          false, 1);
    // Short frames in a row still burst once.
    for (int i = 0; i < 5; ++i) bloom.update(s.context(), 0.001);
    bloom.update(s.context(), 0.1);
    EXPECT_EQ(s.pool.countOf(GlowKind::spark), c.sparks) << c.level;
  }
  EXPECT_EQ(BuffBloomGlowFx::burstFor(0), 2);
  std::optional<Vector2> at = Vector2{10, 10};
  BuffBloomGlowFx bloom([&] { return at; }, BloomKind::radiant, GlowPalette::gold(), 5, false, 1);
  GlowStepper s;
  s.step(bloom, 0.1);
  EXPECT_GT(s.additive(bloom), 0u);
  at.reset();
  EXPECT_EQ(s.additive(bloom), 0u);
  EXPECT_FALSE(bloom.done());
  s.step(bloom, 0.01);
  EXPECT_TRUE(bloom.done());
}

TEST(BuffBloomGlow, FlashGatherSplitAndRainbowRing) {
  const auto anchor = [] { return std::optional(Vector2{50, 50}); };
  // The flash is by age: gone after 0.14 s whatever the duration.
  BuffBloomGlowFx longBloom(anchor, BloomKind::speed, GlowPalette::gold(), 10, false, 0);
  GlowStepper s;
  s.step(longBloom, 0.13);
  const size_t withFlash = s.additive(longBloom);
  s.step(longBloom, 0.02);
  EXPECT_EQ(s.additive(longBloom), withFlash - 2);
  // Gather: orbs (and their dark underlay) before p 0.55, the burst after.
  BuffBloomGlowFx gather(anchor, BloomKind::gather, GlowPalette::gold(), 1, false, 0);
  GlowStepper g;
  g.step(gather, 0.549);
  g.batch.clear();
  gather.collectDark(g.batch, 0);
  EXPECT_EQ(g.batch.size(), 1u + 7u);
  // Two rings, then 7 orbs of 2 trail and 2 head sprites.
  EXPECT_EQ(g.additive(gather), 2u + 7u * 4u);
  g.step(gather, 0.002);
  g.batch.clear();
  gather.collectDark(g.batch, 0);
  EXPECT_EQ(g.batch.size(), 1u);
  EXPECT_EQ(g.additive(gather), 2u + 8u + 2u);
  g.level = 0;
  g.step(gather, 0);
  EXPECT_EQ(g.additive(gather), 2u + 4u + 2u);
  // Rainbow adds the third ring once p passes 0.34 and tints by time.
  BuffBloomGlowFx plain(anchor, BloomKind::cross, GlowPalette::gold(), 1, false, 0);
  BuffBloomGlowFx rainbow(anchor, BloomKind::cross, GlowPalette::gold(), 1, true, 0);
  GlowStepper a, b;
  a.step(plain, 0.5);
  b.step(rainbow, 0.5);
  EXPECT_EQ(b.additive(rainbow), a.additive(plain) + 1);
  EXPECT_NE(a.batch.colours()[0], b.batch.colours()[0]);
}

TEST(FootstepRippleGlow, PhaseRingsAndEnd) {
  EXPECT_DOUBLE_EQ(FootstepRippleGlowFx(0, 0).phase(), 0);
  EXPECT_NEAR(FootstepRippleGlowFx(1, 1).phase(), 4.12, 1e-9);
  EXPECT_GE(FootstepRippleGlowFx(-1, -1).phase(), 0);
  FootstepRippleGlowFx ripple(0, 0);
  GlowStepper s;
  // At 0: the first ring and both sparks; the second ring from 0.06 s on.
  EXPECT_EQ(s.additive(ripple), 3u);
  EXPECT_NEAR(s.batch.transforms()[0].scos * 32 * 0.78, 3, 0.05);
  s.step(ripple, 0.06);
  EXPECT_EQ(s.additive(ripple), 3u);
  s.step(ripple, 0.01);
  EXPECT_EQ(s.additive(ripple), 4u);
  s.step(ripple, 0.33);
  EXPECT_TRUE(ripple.done());
}

TEST(ChannelGlow, FourteenMotesASecondAndNoneWhenTheEndsMeet) {
  std::optional<Vector2> from = Vector2{0, 0}, to = Vector2{100, 0};
  bool alive = true;
  ChannelGlowFx channel([&] { return alive; }, [&] { return from; }, [&] { return to; }, GlowPalette::blood(), 2);
  GlowStepper s(4000);
  for (int i = 0; i < 600; ++i) channel.update(s.context(), 1.0 / 60);
  EXPECT_NEAR(double(s.pool.countOf(GlowKind::mote)), 140, 1);
  EXPECT_EQ(s.additive(channel), 3u);
  // Ends 5 apart: nothing emitted, the three halos still drawn.
  GlowStepper near(4000);
  to = Vector2{5, 0};
  for (int i = 0; i < 60; ++i) channel.update(near.context(), 1.0 / 60);
  EXPECT_EQ(near.pool.count(), 0u);
  EXPECT_EQ(near.additive(channel), 3u);
  from.reset();
  EXPECT_EQ(near.additive(channel), 0u);
  channel.stop();
  EXPECT_TRUE(channel.done());
}

}  // namespace
}  // namespace vorthune
