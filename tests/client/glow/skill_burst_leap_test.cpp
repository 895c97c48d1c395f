// The skill bursts (challenge, pull, push, slam and its wind-up) and the
// leap: their plans' geometry and timing, what the glows queue by quality,
// their spark bursts under the emission budget, and how the starters fold
// echoes of one effect into it on the light clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "client/glow/glow_fixture.h"
#include "components/game/lighting/glow_spawners.h"
#include "components/game/sfx/enhanced/glow/skill_burst_glow.h"
#include "components/game/sfx/skill_burst_plan.h"
#include "support/enum_names.h"

namespace vorthune {
namespace {

constexpr double kPi = std::numbers::pi;

// Tells sprites apart by their atlas cell, since a batch's size alone cannot show whether rings,
// streaks or cores were queued.
size_t countOf(const GlowBatch& b, const engine::gfx::Rect& cell) {
  return size_t(std::count(b.sources().begin(), b.sources().end(), cell));
}

// Plans take progress from 0 to 1, not seconds. Parts must reach exactly zero alpha at both ends,
// or they would pop in on the first frame or vanish while still visible on the last.
TEST(SkillBurstPlan, StartAndEndHideEverythingButTheFlashes) {
  for (SkillBurstKind kind : {SkillBurstKind::challenge, SkillBurstKind::pull, SkillBurstKind::push,
                              SkillBurstKind::slam, SkillBurstKind::slamWindup}) {
    const SkillBurstPlan plan(kind, 64, 1.1);
    for (double t : {0.0, 1.0}) {
      SkillPart part;
      SkillRing ring;
      SkillRune rune;
      for (int i = 0; i < plan.orbCount(3); ++i) {
        plan.orb(i, plan.orbCount(3), part, t);
        EXPECT_EQ(part.alpha, 0) << toString(kind) << " orb " << i << " at " << t;
      }
      for (int i = 0; i < plan.ringCount(); ++i) {
        plan.ring(i, ring, t);
        EXPECT_EQ(ring.alpha, 0) << toString(kind);
        plan.rune(i, 0, 8, rune, t);
        EXPECT_EQ(rune.alpha, 0) << toString(kind);
      }
    }
  }
  const SkillBurstPlan challenge(SkillBurstKind::challenge, 100, 0);
  SkillRay ray;
  challenge.ray(0, 12, ray, 0);
  EXPECT_GT(ray.alpha, 0);
  EXPECT_NEAR(std::hypot(ray.x, ray.y), 15, 1e-9) << "rays start at 0.15 R";
  EXPECT_DOUBLE_EQ(challenge.flash(0), 1);
  EXPECT_DOUBLE_EQ(SkillBurstPlan(SkillBurstKind::push, 64, 0).flash(0), 1);
  EXPECT_DOUBLE_EQ(SkillBurstPlan(SkillBurstKind::slam, 64, 0).flash(0), 1);
  // A pull is the reverse of the outward bursts: its flash is dark at both ends and peaks at 0.88,
  // the moment its rings have closed.
  const SkillBurstPlan pull(SkillBurstKind::pull, 64, 0);
  EXPECT_DOUBLE_EQ(pull.flash(0), 0);
  EXPECT_DOUBLE_EQ(pull.flash(0.88), 1);
  EXPECT_DOUBLE_EQ(pull.flash(1), 0);
  EXPECT_STREQ(toString(SkillBurstKind::slamWindup), "SkillBurstKind.slamWindup");
}

TEST(SkillBurstPlan, OrbGeometryCountsAndSizeFactor) {
  // Slam orb 1 of 10 at its m = 0.5 (t = 0.4 * 0.07 + 0.5 * (1 - 0.028)) with R 64.
  const SkillBurstPlan slam(SkillBurstKind::slam, 64, 0);
  SkillPart p;
  // Orb 1 sets off 0.028 late and runs its own progress over the remaining 0.972, so half of its
  // way falls at t = 0.514.
  const double start = 0.4 * 0.07, t = start + 0.5 * (1 - start);
  slam.orb(1, 10, p, t);
  // The 0.75 is the eased half-way value, 1 - 0.5 * 0.5, so the orb has covered three quarters of
  // its reach by then. Its height is squashed by 0.6 before the hop is taken off, which keeps the
  // hop at a full 14 px.
  const double phi = 2 * kPi / 10 + 0.14, r = 0.85 * 64 * 0.75;
  EXPECT_NEAR(r, 40.8, 1e-9);
  EXPECT_NEAR(p.x, std::cos(phi) * r, 1e-9);
  EXPECT_NEAR(p.y, std::sin(phi) * r * 0.6 - 14, 1e-9) << "a hop of 14 px up";
  EXPECT_NEAR(p.size, 2.6 * (1 + 64.0 / 160), 1e-9);
  // The size factor stops growing at R 240; the wind-up ignores R.
  SkillPart big, capped, windup;
  // With R capped at 240 the factor is 1 + 240 / 160 = 2.5, so R 400 gives the same 5.75 as R 240.
  SkillBurstPlan(SkillBurstKind::push, 400, 0).orb(0, 12, big, 0.5);
  SkillBurstPlan(SkillBurstKind::push, 240, 0).orb(0, 12, capped, 0.5);
  EXPECT_NEAR(big.size, 2.3 * 2.5, 1e-9);
  EXPECT_DOUBLE_EQ(big.size, capped.size);
  SkillBurstPlan(SkillBurstKind::slamWindup, 400, 0).orb(0, 6, windup, 0.5);
  EXPECT_NEAR(windup.size, 1.8, 1e-9);
  // Dividing y by 0.6 undoes the vertical squash before the distance is measured. Half way
  // through, the orb is still 12 px out, so it closes slowly at first and faster towards the end.
  EXPECT_NEAR(std::hypot(windup.x, windup.y / 0.6), 16 * 0.75, 1e-9) << "spirals in from 16 px";
  // Pull orbs have reached the centre by 0.86.
  const SkillBurstPlan pull(SkillBurstKind::pull, 80, 0);
  for (int i = 0; i < 12; ++i) {
    pull.orb(i, 12, p, 0.86);
    EXPECT_EQ(p.alpha, 0);
  }
  // Expected orb counts at quality 3, 1 and 0, then ray counts at 3 and 1. Quality 2 keeps the
  // full orb count, and at quality 0 each kind is down to four orbs and no rays.
  struct Row {
    SkillBurstKind kind;
    int q3, q1, q0, rays3, rays1;
  };
  for (const Row& row : {Row{SkillBurstKind::challenge, 10, 6, 4, 12, 6}, Row{SkillBurstKind::pull, 12, 7, 4, 0, 0},
                         Row{SkillBurstKind::push, 12, 7, 4, 0, 0}, Row{SkillBurstKind::slam, 10, 6, 4, 0, 0},
                         Row{SkillBurstKind::slamWindup, 6, 4, 4, 0, 0}}) {
    const SkillBurstPlan plan(row.kind, 50, 0);
    EXPECT_EQ(plan.orbCount(3), row.q3) << toString(row.kind);
    EXPECT_EQ(plan.orbCount(2), row.q3);
    EXPECT_EQ(plan.orbCount(1), row.q1) << toString(row.kind);
    EXPECT_EQ(plan.orbCount(0), row.q0);
    EXPECT_EQ(plan.rayCount(3), row.rays3);
    EXPECT_EQ(plan.rayCount(1), row.rays1);
    EXPECT_EQ(plan.rayCount(0), 0);
  }
}

TEST(SkillBurstPlan, RingsRunesAndPools) {
  const SkillBurstPlan pull(SkillBurstKind::pull, 100, 0.3);
  SkillRing ring;
  pull.ring(0, ring, 0.5);
  // Ring progress is measured against the closing moment 0.88 rather than the whole life. Here e
  // is about 0.568, which gives a radius near 67.7 and an alpha near 0.448.
  const double e = 0.5 / 0.88;
  EXPECT_NEAR(ring.radius, 100 * (1 - e * e), 1e-9) << "pull rings shrink";
  EXPECT_NEAR(ring.alpha, 0.5 * (1 - std::pow(e, 4)), 1e-9);
  SkillRune a, b;
  pull.rune(0, 0, 8, a, 0.5);
  pull.rune(1, 0, 8, b, 0.5);
  // The plan's last constructor argument, 0.3, is the starting angle, and the spin has added 1.2
  // by mid-life. The remainder brings the sum into the range atan2 answers in. Runes sit on a true
  // circle, so unlike the wind-up orbs their y needs no unsquashing.
  EXPECT_NEAR(std::atan2(a.y, a.x), std::remainder(0.3 + 1.2, 2 * kPi), 1e-9);
  EXPECT_NEAR(std::atan2(b.y, b.x), std::remainder(0.3 - 1.2, 2 * kPi), 1e-9) << "ring 1 turns the other way";
  pull.rune(0, 0, 0, a, 0.5);
  EXPECT_EQ(a.alpha, 0) << "no runes";
  const SkillBurstPlan slam(SkillBurstKind::slam, 50, 0);
  slam.ring(0, ring, 0.6);
  EXPECT_EQ(ring.alpha, 0) << "the first shock ring ends at 0.6";
  slam.ring(1, ring, 0.6);
  EXPECT_GT(ring.alpha, 0);
  // A pool is a radius and an opacity. A quarter of the way in, both are at three quarters of
  // their starting values: 22.5 px and 0.225.
  EXPECT_NEAR(slam.pool(0.25).first, 0.6 * 50 * 0.75, 1e-9);
  EXPECT_NEAR(slam.pool(0.25).second, 0.3 * 0.75, 1e-9);
  EXPECT_NEAR(SkillBurstPlan(SkillBurstKind::challenge, 200, 0).pool(0).first, 36, 1e-9);
  EXPECT_NEAR(pull.pool(1).second, 0.28, 1e-9) << "a pull darkens as it closes";
}

// One ring sprite serves up to and including radius 34; beyond that the circle is built from
// streaks, and the two are not mixed. The segment count grows with radius and drops with quality:
// radius 240 takes 30 at quality 3 but 20 at quality 1. Small circles still get 10.
TEST(SkillBurstGlow, ThinRingsSwitchToSegmentsAbove34) {
  struct Row {
    double radius;
    int quality;
    size_t rings, streaks;
  };
  for (const Row& row : {Row{34, 3, 1, 0}, Row{34.5, 3, 0, 10}, Row{60, 3, 0, 10}, Row{240, 3, 0, 30},
                         Row{240, 1, 0, 20}, Row{600, 0, 0, 30}}) {
    GlowBatch b;
    SkillBurstGlowFx::pushThinRing(b, engine::gfx::Color(0xFFFFFFFF), row.quality, 0, 0, row.radius);
    EXPECT_EQ(countOf(b, GlowAtlas::kRing), row.rings) << row.radius;
    EXPECT_EQ(countOf(b, GlowAtlas::kStreak), row.streaks) << row.radius << " at " << row.quality;
  }
}

TEST(SkillBurstGlow, SparkBurstsFollowTheBudgetAndThePullClosesOnce) {
  // The second argument is the share of the emission budget. The count is scaled by it and
  // rounded, but does not fall below 2, so a burst still shows sparks when the share is 0.
  EXPECT_EQ(skillSparkCount(10, 0.25), 3);  // 2.5 rounds up
  EXPECT_EQ(skillSparkCount(8, 0.25), 2);
  EXPECT_EQ(skillSparkCount(8, 0), 2);
  EXPECT_EQ(skillSparkCount(8, 1), 8);
  for (auto [kind, sparks] : std::initializer_list<std::pair<SkillBurstKind, size_t>>{
           {SkillBurstKind::slam, 10}, {SkillBurstKind::push, 8}, {SkillBurstKind::challenge, 8},
           {SkillBurstKind::pull, 0}, {SkillBurstKind::slamWindup, 0}}) {
    // Each kind gets a fresh stepper, so the pool holds nothing but this effect's sparks.
    GlowStepper s;
    SkillBurstGlowFx fx(100, 100, kind, 48, 0);
    s.step(fx, 1.0 / 60);
    EXPECT_EQ(s.pool.count(), sparks) << toString(kind);
    s.step(fx, 1.0 / 60);
    EXPECT_EQ(s.pool.countOf(GlowKind::spark), sparks) << "the opening burst fires once";
  }
  GlowStepper s;
  SkillBurstGlowFx pull(0, 0, SkillBurstKind::pull, 48, 0);
  int frames = 0;
  // The frame limit ends the loop if the closing burst never comes. The threshold is 0.86 * 0.7 =
  // 0.602 s; frame 36 is at 0.6 s, so the sparks are due on frame 37.
  while (s.pool.count() == 0 && frames < 100) {
    s.step(pull, 1.0 / 60);
    ++frames;
  }
  EXPECT_EQ(s.pool.count(), 8u);
  EXPECT_GE(pull.age(), 0.86 * 0.7);
  EXPECT_LT(pull.age() - 1.0 / 60, 0.86 * 0.7) << "on the first frame past 0.86";
  while (!pull.done()) s.step(pull, 1.0 / 60);
  // Sparks may die before the pull ends, so the count can fall below 8; going above it would mean
  // a second burst.
  EXPECT_LE(s.pool.count(), 8u) << "and never again";
  EXPECT_NEAR(pull.age(), 0.7, 1.0 / 60);
}

TEST(SkillBurstGlow, QualityZeroChallengeAndTheWindupRing) {
  GlowStepper s;
  s.level = 0;
  // R 30 keeps the rings small enough for the single ring sprite. With a larger R they would turn
  // into streaks and upset the streak count below, which is meant to hold the orbs alone.
  SkillBurstGlowFx fx(50, 50, SkillBurstKind::challenge, 30, 0);
  s.step(fx, 0.42 * 0.85);  // every ring and orb out, no flash
  s.additive(fx);
  EXPECT_EQ(countOf(s.batch, GlowAtlas::kRing), 3u);
  EXPECT_EQ(countOf(s.batch, GlowAtlas::kStreak), 4u) << "no rays, one streak per orb";
  // Runes (4 on each of rings 0 and 1) and orbs draw one core each.
  EXPECT_EQ(countOf(s.batch, GlowAtlas::kCore), 4u * 2 + 4u);
  GlowStepper w;
  SkillBurstGlowFx windup(50, 50, SkillBurstKind::slamWindup, 16, 0);
  // Half of the 0.28 s life. The second step lands exactly on the end, so the wind-up has to be
  // done at that moment and not merely after it.
  w.step(windup, 0.14);
  w.additive(windup);
  EXPECT_EQ(countOf(w.batch, GlowAtlas::kRing), 1u);
  EXPECT_EQ(w.batch.size(), 1u + 6u * 3u) << "no flash, no runes: the ring and six streaking orbs";
  EXPECT_EQ(w.pool.count(), 0u) << "a wind-up throws no sparks";
  w.step(windup, 0.14);
  EXPECT_TRUE(windup.done()) << "0.28 s";
}

TEST(LeapPlan, ArcHeadingOrbsAndLanding) {
  // The arc is 48 px high at its middle, so the body is at 100 - 48 = 52 there. The leap in place
  // below gets the same 48 although it covers no distance. Ground progress past 1 stays at the
  // target.
  const LeapPlan plan(0, 100, 160, 100, 0);
  const LeapPoint mid = plan.bodyAt(0.5);
  EXPECT_DOUBLE_EQ(mid.x, 80);
  EXPECT_DOUBLE_EQ(mid.y, 100 - 48);
  EXPECT_DOUBLE_EQ(plan.groundAt(2).x, 160);
  const LeapPlan still(40, 40, 40, 40, 0);
  EXPECT_DOUBLE_EQ(still.bodyAt(0.5).y, 40 - 48) << "a leap in place still rises";
  EXPECT_NEAR(still.headingAt(0.25), -kPi / 2, 1e-9);
  EXPECT_NEAR(still.headingAt(0.75), kPi / 2, 1e-9);
  EXPECT_DOUBLE_EQ(still.headingAt(0.5), -kPi / 2);
  const auto [r0, a0] = LeapPlan::landingRing(0, 0.45 + 0.07);
  // Half way through a leap in place the body moves neither across nor up or down, so the movement
  // gives no direction; the heading keeps pointing up until the fall begins.
  const auto [r1, a1] = LeapPlan::landingRing(1, 0.45 + 0.07);
  // Leap times here are seconds, with touchdown at 0.45. Ring functions return a radius and an
  // alpha. At 0.52 ring 1 is only just starting and still has zero alpha; 0.01 s later it shows.
  EXPECT_GT(a0, 0);
  EXPECT_EQ(a1, 0) << "ring 1 starts 0.07 s after ring 0";
  EXPECT_GT(LeapPlan::landingRing(1, 0.45 + 0.08).second, 0);
  // Landing progress is -1 before touchdown, which sets "not landed yet" apart from 0, the start
  // of the landing.
  EXPECT_DOUBLE_EQ(LeapPlan::landingProgress(0.44), -1);
  EXPECT_DOUBLE_EQ(LeapPlan::takeoffRing(0.35).second, 0);
  EXPECT_NEAR(LeapPlan::takeoffRing(0).first, 4, 1e-12);
}

TEST(LeapGlow, ShadowAtTheTopQualityZeroAndLandingOnly) {
  GlowStepper s;
  LeapGlowFx fx(0, 100, 160, 100, false, 0);
  s.step(fx, 0.225);  // f 0.5
  EXPECT_EQ(s.pool.count(), 6u) << "the take-off sparks";
  GlowBatch dark;
  fx.collectDark(dark, 0);
  ASSERT_EQ(dark.size(), 1u);
  EXPECT_NEAR(dark.transforms()[0].scos * 32, 5, 1e-9);
  // Colours hold 8 bits a channel, so the opacity can be off by up to half a step of 1 / 255.
  EXPECT_NEAR(dark.colours()[0].opacity(), 0.15, 0.5 / 255);
  GlowStepper q0;
  q0.level = 0;
  LeapGlowFx low(0, 100, 160, 100, false, 0);
  q0.step(low, 0.2);
  q0.additive(low);
  // Two fan streaks and the head streak; three trail cores, no orbs.
  EXPECT_EQ(countOf(q0.batch, GlowAtlas::kStreak), 3u);
  EXPECT_EQ(countOf(q0.batch, GlowAtlas::kCore), 3u);
  q0.step(low, 0.3);  // landed
  q0.additive(low);
  EXPECT_EQ(countOf(q0.batch, GlowAtlas::kStreak), 4u) << "four landing motes";

  GlowStepper l;
  // The flag makes the effect start at touchdown: the flight and the take-off sparks are skipped,
  // and its clock covers just the 0.5 s landing.
  LeapGlowFx landing(0, 0, 50, 50, true, 0);
  l.step(landing, 1.0 / 60);
  EXPECT_EQ(l.pool.count(), 8u) << "only the landing sparks";
  l.additive(landing);
  EXPECT_GT(l.batch.bounds().left, 20) << "nothing at the start";
  double lived = 1.0 / 60;
  while (!landing.done()) {
    l.step(landing, 1.0 / 60);
    lived += 1.0 / 60;
  }
  EXPECT_NEAR(lived, 0.5, 1.0 / 60);
}

TEST(SkillBurstStarters, EchoesFoldIntoOneOnTheLightClock) {
  GlowHostFixture f;
  EnhancedGlowSpawners& glows = EnhancedGlowSpawners::shared();
  auto hosted = [&] { return f.layer->glowFx().size(); };
  // True means the burst is being shown, whether newly started or folded into a running one. The
  // hosted count is what tells the two apart, so it is checked after each call.
  ASSERT_TRUE(glows.skillBurst({100, 100}, SkillBurstKind::push, 48));
  for (int i = 0; i < 12; ++i) f.frame();  // 0.2 s
  EXPECT_TRUE(glows.skillBurst({105, 100}, SkillBurstKind::push, 48)) << "the echo answers true";
  EXPECT_EQ(hosted(), 1u);
  EXPECT_TRUE(glows.skillBurst({108, 100}, SkillBurstKind::push, 48));
  EXPECT_EQ(hosted(), 2u) << "8 px apart";
  EXPECT_TRUE(glows.skillBurst({100, 100}, SkillBurstKind::pull, 48));
  EXPECT_EQ(hosted(), 3u) << "another kind";
  for (int i = 0; i < 6; ++i) f.frame();  // the first push is 0.3 s old
  // The first push is in the same place but too old to absorb this one, and the push at 108 is
  // just 0.1 s old but 8 px away. Neither matches, so a fourth effect is added.
  EXPECT_TRUE(glows.skillBurst({100, 100}, SkillBurstKind::push, 48));
  EXPECT_EQ(hosted(), 4u);

  // Leaps are picked out by type because skill bursts sit in the same list and finish on their own
  // schedule.
  auto leaps = [&] {
    return size_t(std::count_if(f.layer->glowFx().begin(), f.layer->glowFx().end(),
                                [](const auto& fx) { return dynamic_cast<const LeapGlowFx*>(fx.get()) != nullptr; }));
  };
  ASSERT_TRUE(glows.leap({0, 0}, {64, 64}, false));
  ASSERT_EQ(leaps(), 1u);
  for (int i = 0; i < 6; ++i) f.frame();  // 0.1 s
  EXPECT_TRUE(glows.leap({0, 0}, {64.5, 64}, false)) << "within a pixel";
  // A leap's landing is announced as a leap from the target to itself with the landing flag set.
  // It matches the running leap by its end point, not its start.
  EXPECT_TRUE(glows.leap({64, 64}, {64, 64}, true)) << "the landing echo of the leap";
  EXPECT_EQ(leaps(), 1u);
  for (int i = 0; i < 18; ++i) f.frame();  // 0.4 s
  EXPECT_TRUE(glows.leap({0, 0}, {64, 64}, false));
  EXPECT_EQ(leaps(), 2u);
  EXPECT_TRUE(glows.leap({90, 90}, {200, 200}, true));
  EXPECT_EQ(leaps(), 3u);
  for (int i = 0; i < 24; ++i) f.frame();  // the landing is 0.4 s old
  EXPECT_TRUE(glows.leap({200, 200}, {200, 200}, true)) << "its landing still runs";
  // Folding works in the other order too: a full leap whose target already has a landing running
  // adds nothing.
  EXPECT_TRUE(glows.leap({0, 0}, {200, 200}, false));
  // The oldest leap is 48 frames, or 0.8 s, old and still hosted. Had it expired, its removal
  // could hide a wrongly added one.
  EXPECT_EQ(leaps(), 3u) << "nothing was added";

  // Switched off, nothing starts and the caller draws its classic look.
  f.on = false;
  f.frame();
  EXPECT_FALSE(glows.skillBurst({10, 10}, SkillBurstKind::challenge, 40));
  EXPECT_FALSE(glows.leap({0, 0}, {30, 30}, false));
  EXPECT_TRUE(f.layer->glowFx().empty());
  f.on = true;
  f.frame();
  // A dropped burst no longer counts as showing the next one.
  ASSERT_TRUE(glows.skillBurst({10, 10}, SkillBurstKind::challenge, 40));
  f.on = false;
  f.frame();
  f.on = true;
  f.frame();
  // The dropped burst had the same kind and place, and just two frames have passed, well inside
  // the echo window. If its record still counted, this call would return true with nothing on
  // screen; the hosted count of 1 shows a real start.
  EXPECT_TRUE(glows.skillBurst({10, 10}, SkillBurstKind::challenge, 40));
  EXPECT_EQ(hosted(), 1u);
}

}  // namespace
}  // namespace vorthune
