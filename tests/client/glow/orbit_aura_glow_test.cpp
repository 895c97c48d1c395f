// Orbit auras: orb counts, the fade in and out, strength, runes by style.
#include <gtest/gtest.h>

#include "components/game/lighting/glow_spawners.h"
#include "components/game/sfx/enhanced/glow/orbit_aura_glow.h"
#include "client/glow/glow_fixture.h"

namespace vorthune {
namespace {

TEST(OrbitAuraPlans, LaysOutTwoToTwentyFourOrbs) {
  EXPECT_EQ(OrbitAuraPlan(OrbitAuraStyle::frostShell, 1, 3).orbCount(), 2);
  EXPECT_EQ(OrbitAuraPlan(OrbitAuraStyle::frostShell, 30, 3).orbCount(), 24);
  EXPECT_EQ(OrbitAuraPlan(OrbitAuraStyle::rageVyres, std::nullopt, 3).orbCount(), 7);
  EXPECT_EQ(OrbitAuraPlan(OrbitAuraStyle::twinBlades, std::nullopt, 3).orbCount(), 2);
  const OrbitAuraPlan seven(OrbitAuraStyle::rageVyres, 7, 3);
  EXPECT_EQ(seven.orbsFor(3), 7);
  EXPECT_EQ(seven.orbsFor(2), 7);
  EXPECT_EQ(seven.orbsFor(1), 4);
  EXPECT_EQ(seven.orbsFor(0), 3);
  // A drip ghost from before the current drop stays dark.
  const OrbitAuraPlan drip(OrbitAuraStyle::bleedDrip, 6, 3);
  OrbSample head, ghost;
  for (double t = 0; t < 5; t += 0.013)
    for (int64_t i = 0; i < 6; ++i) {
      drip.sample(i, 0, head, t);
      drip.sample(i, 3, ghost, t);
      if (ghost.alpha > 0) {
        EXPECT_LE(ghost.y, head.y + 1e-9) << t;
      }
    }
}

TEST(OrbitAuraGlow, FadesWithAliveAndHidesAtStrengthZero) {
  bool alive = true;
  double strength = 2;
  OrbitAuraGlowFx aura([&] { return alive; }, [] { return std::optional(engine::e2d::Vector2{40, 40}); },
                       OrbitAuraStyle::rageVyres, 7, [&] { return strength; }, 5);
  GlowStepper s;
  EXPECT_EQ(s.additive(aura), 0u);  // nothing before its first update
  s.step(aura, 0.25);
  EXPECT_DOUBLE_EQ(aura.fade(), 1);
  const size_t full = s.additive(aura);
  EXPECT_GT(full, 7u);
  strength = 0;
  EXPECT_EQ(s.additive(aura), 0u);
  strength = 1;
  alive = false;
  s.step(aura, 0.2);
  alive = true;  // back during the fade-out
  s.step(aura, 0.05);
  EXPECT_GT(aura.fade(), 0.4);
  alive = false;
  s.step(aura, 1.0 / 3);
  EXPECT_TRUE(aura.done());
}

TEST(OrbitAuraGlow, RunesByStyleAndLevel) {
  GlowStepper s;
  OrbitAuraGlowFx ward([] { return true; }, [] { return std::optional(engine::e2d::Vector2{40, 40}); },
                       OrbitAuraStyle::wardShell, std::nullopt, {}, 5);
  s.level = 1;
  s.step(ward, 0.3);
  // The ring, no runes, 2 orbs with two ghosts and a head each.
  EXPECT_EQ(s.additive(ward), 1u + 2u * (2u + 2u));
  s.level = 2;
  s.step(ward, 0.01);
  EXPECT_EQ(s.additive(ward), 1u + 3u + 3u * (3u + 2u));
  EXPECT_EQ(OrbitAuraPlan::runesFor(OrbitAuraStyle::rageVyres, 3), 0);
}

// A hailstorm's frozen pack: the frost auras share one budget, newest
// first, and a look of its own (the hero's ward) never counts against it.
TEST(OrbitAuraGlow, ACrowdOfOneLookDrawsLighterPastItsBudget) {
  GlowHostFixture f;
  const auto at = [] { return std::optional(engine::e2d::Vector2{60, 60}); };
  const GlowCrowd& budget = OrbitAuraGlowFx::kCrowd;
  auto ward = std::make_shared<OrbitAuraGlowFx>([] { return true; }, at, OrbitAuraStyle::wardShell);
  f.layer->addGlowFx(ward);
  const size_t n = budget.whole + budget.light + 5;
  std::vector<std::shared_ptr<OrbitAuraGlowFx>> pack;
  for (size_t i = 0; i < n; ++i) {
    pack.push_back(std::make_shared<OrbitAuraGlowFx>([] { return true; }, at, OrbitAuraStyle::frostShell, 3));
    f.layer->addGlowFx(pack.back());
  }
  f.frame();
  for (size_t i = 0; i < n; ++i) {
    const size_t rank = n - 1 - i;
    const GlowDetail want = rank < budget.whole                  ? GlowDetail::whole
                            : rank < budget.whole + budget.light ? GlowDetail::light
                                                                 : GlowDetail::trace;
    EXPECT_EQ(pack[i]->detail(), want) << i;
  }
  EXPECT_EQ(ward->detail(), GlowDetail::whole);

  // Whole: runes and trails; light: the heads with the low level's runes,
  // pools kept; trace: one head (its halo and core), no pool.
  GlowStepper s;
  OrbitAuraGlowFx frost([] { return true; }, at, OrbitAuraStyle::frostShell, 3, {}, 5);
  s.step(frost, 0.3);
  const auto draws = [&](GlowDetail d) {
    frost.setDetail(d);
    s.batch.clear();
    frost.collectDark(s.batch, s.time);
    const size_t dark = s.batch.size();
    return std::pair(s.additive(frost), dark);
  };
  const size_t runesLow = size_t(OrbitAuraPlan::runesFor(OrbitAuraStyle::frostShell, 1));
  const auto whole = draws(GlowDetail::whole), light = draws(GlowDetail::light), trace = draws(GlowDetail::trace);
  EXPECT_EQ(whole.first, size_t(OrbitAuraPlan::runesFor(OrbitAuraStyle::frostShell, 3)) +
                             3 * (2 + size_t(OrbitAuraPlan::trailFor(3))));
  EXPECT_EQ(light.first, runesLow + 3 * 2);
  EXPECT_EQ(trace.first, 2u);
  EXPECT_EQ(whole.second, 3u);
  EXPECT_EQ(light.second, 3u);
  EXPECT_EQ(trace.second, 0u);
}

TEST(OrbitAuraGlow, StartsThroughTheHost) {
  GlowHostFixture f;
  GlowPtr aura = EnhancedGlowSpawners::shared().orbitAura(
      [] { return true; }, [] { return std::optional(engine::e2d::Vector2{50, 50}); }, 7, OrbitAuraStyle::rageVyres,
      {});
  ASSERT_NE(aura, nullptr);
  for (int i = 0; i < 20; ++i) f.frame();
  EXPECT_FALSE(aura->done());
  aura->stop();
  f.frame();
  EXPECT_TRUE(f.layer->glowFx().empty());
}

}  // namespace
}  // namespace vorthune
