// Status marks: counts by quality, the snare bands closing, weights that
// never trail across falls, the fade in and out, and `stop`.
#include <gtest/gtest.h>

#include "components/game/lighting/glow_spawners.h"
#include "components/game/sfx/enhanced/glow/status_mark_glow.h"
#include "client/glow/glow_fixture.h"

namespace vorthune {
namespace {

// The table holds the expected orb and rune counts for each style. Quality 3 is checked against
// the same column as quality 2, so the top two settings must give equal orb counts. Among these
// styles only the snare bands have runes: 24 at quality 2 and 10 at quality 1.
TEST(StatusMarkPlans, CountsByStyleAndQuality) {
  struct Case {
    StatusMarkStyle style;
    int64_t q2, q1, q0, runes2, runes1;
  };
  for (const Case& c : {Case{StatusMarkStyle::slowWeight, 5, 3, 2, 0, 0}, Case{StatusMarkStyle::snareBands, 6, 4, 3, 24, 10},
                        Case{StatusMarkStyle::stunStars, 4, 2, 2, 0, 0}, Case{StatusMarkStyle::tauntMark, 3, 2, 1, 0, 0}}) {
    const StatusMarkPlan p(c.style, 5);
    EXPECT_EQ(p.orbsFor(3), c.q2);
    EXPECT_EQ(p.orbsFor(2), c.q2);
    EXPECT_EQ(p.orbsFor(1), c.q1);
    EXPECT_EQ(p.orbsFor(0), c.q0);
    EXPECT_EQ(p.runesFor(2), c.runes2);
    EXPECT_EQ(p.runesFor(1), c.runes1);
  }
}

TEST(StatusMarkPlans, SnareBandsRestAt8And11AndWeightsNeverWrap) {
  // The bands start at 1.8 times their resting size, reach it at 0.45 s and then hold it, so 3 s
  // still reads exactly 1.
  EXPECT_DOUBLE_EQ(StatusMarkPlan::bandScale(0), 1.8);
  EXPECT_DOUBLE_EQ(StatusMarkPlan::bandScale(0.45), 1);
  EXPECT_DOUBLE_EQ(StatusMarkPlan::bandScale(3), 1);
  const StatusMarkPlan slow(StatusMarkStyle::slowWeight, 9);
  OrbSample head, ghost;
  for (double t = 0; t < 6; t += 0.01) {
    // Indices 2 to 4 are the falling weights; 0 and 1 are the orbs that circle. Screen y grows
    // downward, so a visible ghost must have a y no greater than its head's. The 0.01 s step over
    // 6 s carries the check across the moments when a fall restarts.
    for (int64_t i = 2; i < 5; ++i) {
      slow.sample(i, 0, head, t);
      slow.sample(i, 2, ghost, t);
      // A ghost drawn below the head would be the end of the last fall.
      if (ghost.alpha > 0) {
        EXPECT_LE(ghost.y, head.y + 1e-9) << t;
      }
    }
  }
  // No ripple before a weight first lands.
  for (int64_t i = 2; i < 5; ++i) EXPECT_LT(slow.landing(i, 0.01), 0);
}

TEST(StatusMarkGlow, FadesInAndOutAndStopsAtOnce) {
  bool alive = true;
  StatusMarkGlowFx mark([&] { return alive; }, [] { return std::optional(engine::e2d::Vector2{50, 50}); },
                        StatusMarkStyle::stunStars, 3);
  GlowStepper s;
  // Two steps of 0.125 s take the fade from 0 through 0.5 to 1, so fading in lasts 0.25 s.
  s.step(mark, 0.125);
  EXPECT_NEAR(mark.fade(), 0.5, 1e-9);
  s.step(mark, 0.125);
  EXPECT_NEAR(mark.fade(), 1, 1e-9);
  EXPECT_GT(s.additive(mark), 0u);
  alive = false;
  // Once the alive callback returns false the mark fades instead of vanishing: it is still there
  // after 0.2 s and done by 0.34 s.
  s.step(mark, 0.2);
  EXPECT_FALSE(mark.done());
  s.step(mark, 0.14);
  EXPECT_TRUE(mark.done());
  StatusMarkGlowFx stopped([] { return true; }, [] { return std::optional(engine::e2d::Vector2{0, 0}); },
                           StatusMarkStyle::tauntMark, 3);
  s.step(stopped, 0.3);
  // No step follows the stop, so both checks prove that it skips the fade.
  stopped.stop();
  EXPECT_TRUE(stopped.done());
  EXPECT_EQ(s.additive(stopped), 0u);
}

TEST(StatusMarkGlow, LevelZeroSlowShowsTwoOrbsAndTheGroundRing) {
  StatusMarkGlowFx mark([] { return true; }, [] { return std::optional(engine::e2d::Vector2{50, 50}); },
                        StatusMarkStyle::slowWeight, 3);
  GlowStepper s;
  s.level = 0;
  s.step(mark, 0.5);
  // Two circling orbs, each a head (2 sprites) and one ghost; then the ring.
  EXPECT_EQ(s.additive(mark), 2u * 3u + 1u);
  GlowHostFixture f;
  GlowPtr glow = EnhancedGlowSpawners::shared().statusMark([] { return true; },
                                                           [] { return std::optional(engine::e2d::Vector2{9, 9}); },
                                                           StatusMarkStyle::snareBands);
  ASSERT_NE(glow, nullptr);
  glow->stop();
  f.frame();
  EXPECT_TRUE(f.layer->glowFx().empty());
}

}  // namespace
}  // namespace vorthune
