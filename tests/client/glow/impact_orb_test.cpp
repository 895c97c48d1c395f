// The orb helpers every orb-drawing glow shares, and the impact burst: its
// seeded motes, envelope, rays by style and counts by quality.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "components/game/sfx/orb_plan.h"
#include "components/game/lighting/glow_spawners.h"
#include "components/game/sfx/enhanced/glow/impact_burst_glow.h"
#include "client/glow/glow_fixture.h"

namespace vorthune {
namespace {

// A ramp position counts in whole turns, so its integer part drops out and -0.25 reads as 0.75.
// Times four hues that is entry 3, black. At 3.5 / 4 the position is 3.5, halfway from entry 3 to
// entry 0, so red comes out as 0x80. The result is opaque even where the input's alpha byte is
// zero.
TEST(OrbHelpers, HueRampWrapsAndTrailsFollowQuality) {
  const std::vector<uint32_t> hues{0x00FF0000, 0xFF00FF00, 0xFF0000FF, 0xFF000000};
  EXPECT_EQ(orbitHueAt(hues, 0), 0xFFFF0000u);
  EXPECT_EQ(orbitHueAt(hues, 1), 0xFFFF0000u);
  EXPECT_EQ(orbitHueAt(hues, 2), 0xFFFF0000u);
  EXPECT_EQ(orbitHueAt(hues, -0.25), 0xFF000000u);  // three quarters along
  EXPECT_EQ(orbitHueAt(hues, 3.5 / 4), 0xFF800000u);  // halfway from the last back to the first
  EXPECT_EQ(orbitHueAt({0x00123456}, 0.7), 0xFF123456u);
  for (auto [level, steps] : std::initializer_list<std::pair<int, int64_t>>{{3, 4}, {2, 3}, {1, 2}, {0, 1}, {-5, 1}})
    EXPECT_EQ(OrbitAuraPlan::trailFor(level), steps) << level;
  GlowBatch b;
  OrbSample s;
  s.color = 0x00FFFFFF;  // the alpha byte is not used
  // A nonzero trail step is a ghost and queues a single core. Step 0 is the head and queues its
  // soft halo before its core, which takes the batch from one sprite to three.
  pushOrbSample(b, s, 2, 0, 0, 1);
  EXPECT_EQ(b.size(), 1u);
  EXPECT_EQ(b.sources()[0], GlowAtlas::kCore);
  pushOrbSample(b, s, 0, 0, 0, 1);
  ASSERT_EQ(b.size(), 3u);
  EXPECT_EQ(b.sources()[1], GlowAtlas::kSoft);
  EXPECT_EQ(b.sources()[2], GlowAtlas::kCore);
}

TEST(ImpactBurst, SeededMotesRepeatAndTheEnvelopeFalls) {
  // Both bursts run through one stepper and so share its Rng. A mote placed from that shared
  // source would differ between them; equal positions have to come from the seed 42.
  ImpactBurstGlowFx a(ImpactBurstStyle::deathBrand, 0, 0, 42), b(ImpactBurstStyle::deathBrand, 0, 0, 42);
  GlowStepper s;
  GlowBatch ba, bb;
  for (int f = 0; f < 30; ++f) {
    s.step(a, 1.0 / 60);
    s.step(b, 1.0 / 60);
    ba.clear();
    bb.clear();
    a.collectAdditive(ba, 0);
    b.collectAdditive(bb, 0);
    ASSERT_EQ(ba.size(), bb.size());
    for (size_t i = 0; i < ba.size(); ++i) ASSERT_EQ(ba.transforms()[i].tx, bb.transforms()[i].tx) << f;
  }
  // The envelope takes seconds. At 70% of the 0.95 s life it has lost 0.05 / 0.35 of its height
  // and stands near 0.857.
  EXPECT_NEAR(a.plan().envelope(0.7 * 0.95), 1 - 0.05 / 0.35, 1e-9);
  EXPECT_DOUBLE_EQ(a.plan().envelope(0.95), 0);
  // Thirty frames make 0.5 s, short of the 0.95 s life, so it is the stop that ends the burst
  // here.
  a.stop();
  EXPECT_TRUE(a.done());
  ba.clear();
  a.collectAdditive(ba, 0);
  EXPECT_TRUE(ba.isEmpty());
}

TEST(ImpactBurst, RaysByStyleAndCountsByQuality) {
  const ImpactBurstPlan spring(ImpactBurstStyle::trapSpring, 1), brand(ImpactBurstStyle::deathBrand, 1);
  EXPECT_DOUBLE_EQ(spring.ray(0, 8, 0.09).alpha, 0);
  EXPECT_DOUBLE_EQ(brand.ray(0, 8, 0.03).alpha, 0);
  for (int i = 0; i < 8; ++i) {
    // Y grows downwards, so straight up is -pi / 2 and adding pi / 2 leaves the lean from
    // vertical, at most 0.95 rad to either side.
    const double off = spring.ray(i, 8, 0.4).angle + std::numbers::pi / 2;
    EXPECT_LE(std::abs(off), 0.95 + 1e-9);
    EXPECT_GT(spring.ray(i, 8, 0.4).alpha, 0);
  }
  EXPECT_NEAR(spring.ray(3, 8, 0.7).alpha, 0, 1e-12);
  EXPECT_EQ(ImpactBurstPlan::runesFor(0), 4);
  EXPECT_EQ(ImpactBurstPlan::runesFor(2), 8);
  EXPECT_EQ(ImpactBurstPlan::motesFor(3), 7);
  EXPECT_EQ(ImpactBurstPlan::motesFor(1), 4);
  EXPECT_EQ(ImpactBurstPlan::motesFor(0), 2);
  // At age 0: the flash (9 and 3.5), the first ring and the runes; no ray, no mote.
  GlowStepper s;
  ImpactBurstGlowFx fresh(ImpactBurstStyle::trapSpring, 10, 10, 3);
  // No update has run, so the stepper's level has not reached the burst and the eight runes come
  // from its own starting level.
  EXPECT_EQ(s.additive(fresh), 2u + 1u + 8u);
  EXPECT_NEAR(s.batch.transforms()[0].scos * 32, 9, 1e-9);
  EXPECT_NEAR(s.batch.transforms()[1].scos * 32, 3.5, 1e-9);
  s.step(fresh, 0.8);
  EXPECT_TRUE(fresh.done());
}

TEST(ImpactBurst, StartsThroughTheHostOnlyWhileLit) {
  GlowHostFixture f;
  GlowPtr burst = EnhancedGlowSpawners::shared().impactBurst(ImpactBurstStyle::deathBrand, 40, 40, 9);
  ASSERT_NE(burst, nullptr);
  f.frame();
  EXPECT_FALSE(burst->done());
  // The flag is just what the layer's enabled callback answers, so a frame has to pass before the
  // burst is dropped.
  f.on = false;
  f.frame();
  EXPECT_TRUE(burst->done());
  EXPECT_EQ(EnhancedGlowSpawners::shared().impactBurst(ImpactBurstStyle::deathBrand, 40, 40, 9), nullptr);
}

}  // namespace
}  // namespace vorthune
