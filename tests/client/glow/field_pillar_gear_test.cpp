// Breath cones, rune circles, rebirth pillars, revive streams, deny-death
// wards, stance afterimages and the standing glow of unique gear.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <limits>
#include <memory>
#include <vector>

#include "components/game/sfx/glow_palette.h"
#include "components/game/sfx/enhanced/glow/afterimage_glow.h"
#include "components/game/sfx/enhanced/glow/cone_glow.h"
#include "components/game/lighting/glow_spawners.h"
#include "components/game/sfx/enhanced/glow/holy_pillar_glow.h"
#include "components/game/sfx/enhanced/glow/nature_field_glow.h"
#include "components/game/sfx/enhanced/glow/revive_glow.h"
#include "components/game/sfx/enhanced/glow/rune_field_glow.h"
#include "components/game/sfx/enhanced/glow/unique_gear_glow_fx.h"
#include "components/game/sfx/enhanced/glow/ward_channel_glow.h"
#include "client/glow/glow_fixture.h"

namespace vorthune {
namespace {

using engine::e2d::Vector2;
constexpr double kEndless = std::numeric_limits<double>::infinity();

size_t countOfSource(const GlowBatch& b, const engine::gfx::Rect& cell) {
  size_t n = 0;
  for (const auto& s : b.sources()) n += s == cell;
  return n;
}

TEST(ConeGlow, FadesFromU065SparksStopAt051AndEdgesStayShort) {
  EXPECT_DOUBLE_EQ(ConePlan::envelope(0.64), 1);
  EXPECT_NEAR(ConePlan::envelope(0.825), 0.5, 1e-12);
  EXPECT_DOUBLE_EQ(ConePlan::envelope(1), 0);
  // The delays never vary; speeds and phases do.
  const ConePlan a(0.5, 100, 1), b(0.5, 100, 2);
  for (int i = 0; i < ConePlan::kOrbs; ++i) EXPECT_DOUBLE_EQ(a.delay(i), b.delay(i));
  ConeSample sa, sb;
  a.orb(3, 0, sa, 0.4);
  b.orb(3, 0, sb, 0.4);
  EXPECT_NE(sa.offset, sb.offset);

  ConeGlowFx cone({0, 0}, GlowPalette::fire(), 0, 0, 0.6, 400, 3);
  EXPECT_DOUBLE_EQ(cone.axis(), 0);  // no direction: along +x
  GlowStepper s(8000);
  // About 30 sparks a second until 0.51 s, then none.
  for (int i = 0; i < 30; ++i) cone.update(s.context(), 0.017);
  EXPECT_NEAR(double(s.pool.count()), 30 * 0.51, 1.5);
  const size_t shed = s.pool.count();
  cone.update(s.context(), 0.01);
  cone.update(s.context(), 0.2);
  EXPECT_EQ(s.pool.count(), shed);
  // A far reach: edges at most 30 long, arc segments at most 16.
  GlowStepper g;
  ConeGlowFx wide({0, 0}, GlowPalette::fire(), 1, 0, 1.2, 2000, 3);
  g.step(wide, 0.4);
  g.additive(wide);
  size_t edges = 0;
  for (size_t i = 0; i < g.batch.size(); ++i) {
    if (!(g.batch.sources()[i] == GlowAtlas::kStreak)) continue;
    const auto& t = g.batch.transforms()[i];
    const double len = std::hypot(t.scos, t.ssin) * 50;
    EXPECT_LE(len, 30 + 1e-6);
    edges += std::fabs(len - 30) < 1e-6;
  }
  EXPECT_EQ(edges, 2u);
  EXPECT_FALSE(wide.done());
  g.step(wide, 0.45);
  EXPECT_TRUE(wide.done());
}

TEST(ConeGlow, EarlyFramesShowNoEdgesAndLowQualityThinsOrbsAndLanes) {
  EXPECT_EQ(ConeGlowFx::orbsFor(0), 3);
  EXPECT_EQ(ConeGlowFx::lanesFor(1), 6);
  EXPECT_EQ(ConeGlowFx::arcFor(1), 4);
  ConeGlowFx cone({0, 0}, GlowPalette::fire(), 1, 0, 0.5, 100, 5);
  GlowStepper s;
  s.step(cone, 0.001);  // reach about 0.3 px
  s.additive(cone);
  // Only the flash (soft and core), no edge or arc streaks yet.
  EXPECT_EQ(countOfSource(s.batch, GlowAtlas::kStreak), 0u);
  EXPECT_GE(s.batch.size(), 2u);
}

TEST(RuneFieldPlan, MoteAndRuneCountsByLookAndQuality) {
  EXPECT_EQ(RuneFieldPlan(RuneFieldStyle::trap, 0, 10, 1).motes(), 1);
  EXPECT_EQ(RuneFieldPlan(RuneFieldStyle::trap, 100, 10, 1).motes(), 48);
  EXPECT_EQ(RuneFieldPlan(RuneFieldStyle::hailstorm, 12, 16, 1).runesFor(3), 8);
  EXPECT_EQ(RuneFieldPlan(RuneFieldStyle::hailstorm, 12, 96, 1).runesFor(3), 16);
  struct Case {
    RuneFieldStyle style;
    int64_t runes3, runes0;
  };
  for (const Case& c : {Case{RuneFieldStyle::arcaneWall, 6, 3}, Case{RuneFieldStyle::portal, 8, 4},
                        Case{RuneFieldStyle::stonePortal, 6, 3}, Case{RuneFieldStyle::summonGate, 10, 5}}) {
    const RuneFieldPlan p(c.style, 5, 10, 1);
    EXPECT_EQ(p.runesFor(3), c.runes3);
    EXPECT_EQ(p.runesFor(0), c.runes0);
  }
  // A hail stone hides before its delay, falls for 0.34 s, then hides.
  const RuneFieldPlan hail(RuneFieldStyle::hailstorm, 12, 48, 1);
  OrbSample s;
  const double d = RuneFieldPlan::hailDelay(3);
  hail.sample(3, 0, s, d - 0.01);
  EXPECT_EQ(s.alpha, 0);
  hail.sample(3, 0, s, d + 0.1);
  EXPECT_EQ(s.alpha, 1);
  hail.sample(3, 0, s, d + 0.35);
  EXPECT_EQ(s.alpha, 0);
}

// The summon gate: its rune ring closes to 40 % over 1.1 s, its motes fade
// in over 0.125 s and out over the last 15 % of the spiral, and its burst
// (a column, a soft light and a widening ring) shows from 0.88 s to 1.38 s.
TEST(RuneFieldGlow, TheSummonGateClosesSpiralsInAndBurstsOnce) {
  const RuneFieldPlan gate(RuneFieldStyle::summonGate, 8, 14.4, 1);
  OrbSample s;
  gate.rune(0, 10, s, 0);
  EXPECT_NEAR(std::hypot(s.x, 2 * s.y), 14.4, 1e-9);
  gate.rune(0, 10, s, 1.1);
  EXPECT_NEAR(std::hypot(s.x, 2 * s.y), 0.4 * 14.4, 1e-9);
  gate.rune(1, 10, s, 3);
  EXPECT_NEAR(std::hypot(s.x, 2 * s.y), 0.4 * 0.86 * 14.4, 1e-9);
  struct Mote {
    double t, alpha;
  };
  for (const Mote& m : {Mote{0, 0}, Mote{0.0625, 0.5}, Mote{0.5, 1}, Mote{1.1, 0}, Mote{2, 0}}) {
    gate.sample(2, 0, s, m.t);
    EXPECT_NEAR(s.alpha, m.alpha, 1e-9) << m.t;
  }
  // The trail lags: step 2 at 0.5 s is 0.12 s behind, a fifth dimmer.
  gate.sample(2, 2, s, 0.5);
  EXPECT_NEAR(s.alpha, 0.6, 1e-9);

  RuneFieldGlowFx fx(8, RuneFieldStyle::summonGate, 1.7, 14.4, 40, 40, 1, 2);
  GlowStepper st;
  const auto figure = [&](double age) {
    while (st.time < age - 1e-9) st.step(fx, std::min(1.0 / 60, age - st.time));
    st.additive(fx);
    return std::pair{countOfSource(st.batch, GlowAtlas::kRing), countOfSource(st.batch, GlowAtlas::kStreak)};
  };
  EXPECT_EQ(figure(0.5), std::pair(size_t(1), size_t(0))) << "before the burst: the closing ring only";
  const auto burst = figure(1.0);
  EXPECT_EQ(burst.first, 2u);
  EXPECT_GT(burst.second, 0u) << "the column";
  EXPECT_EQ(figure(1.45), std::pair(size_t(1), size_t(0)));
  st.step(fx, 0.3);
  EXPECT_TRUE(fx.done());
}

// Hosted on the lit layer, the gate lights the ground round its centre at
// the height of its burst and is gone after 1.7 s. With VORTHUNE_FX_GALLERY
// set the burst frame is kept as runes_summon_gate.png.
TEST(RuneFieldGlow, TheHostedSummonGateLightsItsGroundThenLeaves) {
  GlowHostFixture f;
  auto gate = EnhancedGlowSpawners::shared().runeField(8, RuneFieldStyle::summonGate, 1.7, 14.4, {160, 160}, 1);
  ASSERT_NE(gate, nullptr);
  for (int i = 0; i < 60; ++i) f.frame();
  {
    engine::gfx::Canvas c(f.image);
    c.drawColor(engine::gfx::Color(0xFF101018), engine::gfx::BlendMode::src);
  }
  f.frame();
  const auto lit = [&](int x, int y) {
    const auto p = f.image.pixel(x, y);
    return int(p.red()) + int(p.green()) + int(p.blue()) > 3 * 0x18;
  };
  EXPECT_TRUE(lit(160, 160));
  EXPECT_FALSE(lit(10, 10));
  if (const char* dir = std::getenv("VORTHUNE_FX_GALLERY")) {
    EXPECT_TRUE(f.image.writePng(std::string(dir) + "/runes_summon_gate.png"));
  }
  for (int i = 0; i < 50; ++i) f.frame();
  EXPECT_TRUE(gate->done());
}

TEST(RuneFieldGlow, TrapCountsFadeStrengthVisibilityAndStop) {
  RuneFieldGlowFx trap(4, RuneFieldStyle::trap, 10, 12, 50, 50, 1, 1);
  GlowStepper s;
  // Age 0: fade 0, nothing in either pass.
  EXPECT_EQ(s.additive(trap), 0u);
  s.step(trap, 1.2);
  // Level 3: 6 runes, 4 motes of a four-step trail (ghosts one sprite, the
  // head two) while each is above its alpha floor, two rings.
  const size_t full = s.additive(trap);
  EXPECT_EQ(countOfSource(s.batch, GlowAtlas::kRing), 2u);
  EXPECT_LE(full, 6u + 4u * (4u + 2u) + 2u);
  EXPECT_GT(full, 6u + 2u);
  s.level = 0;
  s.step(trap, 0);
  const size_t low = s.additive(trap);
  EXPECT_LE(low, 3u + 2u * (1u + 2u) + 2u);
  EXPECT_GE(low, 3u + 2u);
  // Strength scales every alpha, the dark sprite included.
  RuneFieldGlowFx faint(4, RuneFieldStyle::trap, 10, 12, 50, 50, 0.7, 1);
  GlowStepper t;
  t.step(faint, 1.2);
  s.level = 3;
  s.step(trap, 0);
  s.batch.clear();
  trap.collectDark(s.batch, 0);
  t.batch.clear();
  faint.collectDark(t.batch, 0);
  ASSERT_EQ(s.batch.size(), 1u);
  ASSERT_EQ(t.batch.size(), 1u);
  EXPECT_NEAR(t.batch.colours()[0].opacity(), 0.7 * s.batch.colours()[0].opacity(), 0.01);
  trap.setShown(false);
  EXPECT_EQ(s.additive(trap), 0u);
  trap.setShown(true);
  EXPECT_GT(s.additive(trap), 0u);
  // An endless portal lives until `stop`.
  RuneFieldGlowFx portal(7, RuneFieldStyle::portal, kEndless, 10, 0, 0, 1, 2);
  s.step(portal, 1000);
  EXPECT_FALSE(portal.done());
  EXPECT_NEAR(portal.fade(), 1, 1e-12);
  portal.stop();
  EXPECT_TRUE(portal.done());
}

TEST(HolyPillarGlow, NothingAtAgeZeroColumnHeightAndSpans) {
  HolyPillarGlowFx arrival(true, {100, 100}, 1), departure(false, {100, 100}, 1);
  GlowStepper s;
  EXPECT_EQ(s.additive(arrival), 0u);
  s.batch.clear();
  arrival.collectDark(s.batch, 0);
  EXPECT_EQ(s.batch.size(), 0u);
  EXPECT_DOUBLE_EQ(arrival.plan().span(), 3.4);
  EXPECT_DOUBLE_EQ(departure.plan().span(), 1.6);
  // At 0.2 s the arrival's column is 62.9 high: segments 0 to 7.
  EXPECT_NEAR(110 * arrival.plan().grow(0.2), 62.86, 0.01);
  EXPECT_DOUBLE_EQ(departure.plan().rays(1), 0);
  EXPECT_DOUBLE_EQ(HolyPillarPlan::pulse(0.6, 0.6, 1.2, 3.3), 0);
  EXPECT_DOUBLE_EQ(HolyPillarPlan::pulse(1.2, 0.6, 1.2, 3.3), 1);
  EXPECT_DOUBLE_EQ(HolyPillarPlan::pulse(0.9, 0.6, 1.2, 3.3), 0.5);
  s.step(arrival, 0.2);
  s.additive(arrival);
  // Column streaks of length 20.8 (main) and 11.2 (side) at 8 px steps.
  size_t main = 0;
  for (size_t i = 0; i < s.batch.size(); ++i) {
    if (!(s.batch.sources()[i] == GlowAtlas::kStreak)) continue;
    const auto& t = s.batch.transforms()[i];
    main += std::fabs(std::hypot(t.scos, t.ssin) * 50 - 20.8) < 1e-6;
  }
  EXPECT_EQ(main, 8u);
  s.step(arrival, 3.2);
  EXPECT_TRUE(arrival.done());
}

TEST(ReviveGlow, LiftByDistanceAndTheArcsEnds) {
  EXPECT_DOUBLE_EQ(ReviveStreamPlan::lift(50), 14);
  EXPECT_DOUBLE_EQ(ReviveStreamPlan::lift(20), 8);
  EXPECT_DOUBLE_EQ(ReviveStreamPlan::lift(0), 4);
  const ReviveStreamPlan plan(3);
  // Find the time at which mote 0 sits at the reviver's end, then halfway.
  OrbSample s;
  for (double t = 0; t < 2; t += 1e-4) {
    if (plan.progress(0, t) < 1e-3) {
      plan.sample(0, 0, s, t, 0, 0, 50, 0);
      EXPECT_NEAR(s.x, 0, 0.2);
      EXPECT_NEAR(s.size, 1.8, 0.01);
      EXPECT_NEAR(s.alpha, 0.35, 0.01);
      break;
    }
  }
  EXPECT_LT(plan.sway(0) * plan.sway(1), 0);  // odd and even sway apart

  std::optional<Vector2> victim = Vector2{50, 0};
  bool alive = true;
  ReviveGlowFx glow([&] { return alive; }, [] { return std::optional(Vector2{0, 0}); }, [&] { return victim; }, 4);
  GlowStepper g;
  g.step(glow, 0.125);
  EXPECT_NEAR(glow.fade(), 0.5, 1e-9);
  EXPECT_GT(g.additive(glow), 0u);
  victim.reset();
  EXPECT_EQ(g.additive(glow), 0u);
  alive = false;
  g.step(glow, 0.2);
  EXPECT_TRUE(glow.done());
}

TEST(WardChannelGlow, RadiusByProgressKeepsTheLastAndSpinsApart) {
  EXPECT_DOUBLE_EQ(0.8 * WardChannelPlan::wardRadius(0), 16);
  EXPECT_DOUBLE_EQ(0.8 * WardChannelPlan::wardRadius(1), 12);
  bool alive = true;
  double progress = 0.5;
  WardChannelGlowFx ward([&] { return alive; }, [] { return std::optional(Vector2{10, 10}); },
                         [&] { return progress; }, 1);
  GlowStepper s;
  s.step(ward, 0.3);
  EXPECT_DOUBLE_EQ(ward.progress(), 0.5);
  alive = false;
  progress = 1;
  s.step(ward, 0.1);
  EXPECT_DOUBLE_EQ(ward.progress(), 0.5);  // read no more once ended
  EXPECT_FALSE(ward.done());
  s.step(ward, 0.3);
  EXPECT_TRUE(ward.done());
  const WardChannelPlan plan(1);
  EXPECT_EQ(plan.direction(0), plan.direction(2));
  EXPECT_NE(plan.direction(1), plan.direction(2));
  // At full progress the core is 3.5.
  alive = true;
  progress = 1;
  WardChannelGlowFx full([&] { return alive; }, [] { return std::optional(Vector2{10, 10}); },
                         [&] { return progress; }, 1);
  s.step(full, 0.5);
  s.additive(full);
  EXPECT_NEAR(s.batch.transforms().back().scos * 32, 3.5, 1e-9);
  full.stop();
  EXPECT_TRUE(full.done());
}

TEST(AfterimagePlan, RingOfTenWeightsAndSlowMoves) {
  AfterimagePlan p;
  AfterimageSample s;
  for (int i = 0; i <= 11; ++i) p.update(1.0 / 60, 5.0 * i, 0);
  EXPECT_EQ(p.count(), 10);
  ASSERT_TRUE(p.sample(0, s));
  EXPECT_DOUBLE_EQ(s.x, 50);  // the newest spot is the point left last
  // Weight (1 - a / 0.5)^2: a spot 0.25 s old weighs 0.25, 0.5 s none.
  AfterimagePlan q;
  q.update(0, 0, 0);
  q.update(0, 10, 0);
  q.update(0.25, 10, 0);
  ASSERT_TRUE(q.sample(0, s));
  EXPECT_NEAR(s.weight, 0.25, 1e-12);
  q.update(0.25, 10, 0);
  EXPECT_FALSE(q.sample(0, s));
  // Two moves of 3 px make one spot; none never 4 px from the start.
  AfterimagePlan slow;
  slow.update(0, 0, 0);
  slow.update(0, 3, 0);
  EXPECT_EQ(slow.count(), 0);
  slow.update(0, 6, 0);
  EXPECT_EQ(slow.count(), 1);
}

TEST(AfterimageGlow, StandingTargetShowsOnlySparksAndLinksStayShort) {
  Vector2 at{100, 100};
  bool alive = true;
  AfterimageGlowFx glow([&] { return alive; }, [&] { return std::optional(at); });
  GlowStepper s;
  for (int i = 0; i < 12; ++i) s.step(glow, 1.0 / 60);
  EXPECT_EQ(s.additive(glow), 4u * 2u);  // four sparks, two sprites each
  for (int i = 0; i < 6; ++i) {
    at.x += 30;
    s.step(glow, 1.0 / 60);
  }
  s.additive(glow);
  for (size_t i = 0; i < s.batch.size(); ++i)
    if (s.batch.sources()[i] == GlowAtlas::kStreak) {
      const auto& t = s.batch.transforms()[i];
      EXPECT_LE(std::hypot(t.scos, t.ssin) * 50, 16 + 1e-6);
    }
  alive = false;
  for (int i = 0; i < 25; ++i) s.step(glow, 1.0 / 60);
  EXPECT_TRUE(glow.done());
}

TEST(UniqueGearGlow, StrengthAndOrbsByUniquesAndKind) {
  auto alive = [] { return true; };
  auto anchor = [] { return std::optional(Vector2{0, 0}); };
  UniqueGearGlowFx one(alive, anchor, UniqueGearKind::armor, [] { return std::optional<int64_t>(1); }, 1);
  EXPECT_DOUBLE_EQ(one.strength(), 0.55);
  EXPECT_EQ(one.plan().orbsFor(3), 1);
  EXPECT_EQ(one.plan().orbsFor(0), 1);
  UniqueGearGlowFx many(alive, anchor, UniqueGearKind::armor, [] { return std::optional<int64_t>(12); }, 1);
  EXPECT_DOUBLE_EQ(many.strength(), 1);
  EXPECT_EQ(many.plan().orbsFor(3), 10);
  UniqueGearGlowFx blade(alive, anchor, UniqueGearKind::weapon, nullptr, 1);
  blade.setUniques(6);
  EXPECT_DOUBLE_EQ(blade.strength(), 1);
  EXPECT_EQ(blade.plan().orbsFor(3), 3);
  EXPECT_EQ(blade.plan().orbsFor(1), 2);
  // Level 0 armour: no glyph sparks and no trail.
  GlowStepper s;
  s.level = 0;
  UniqueGearGlowFx armour(alive, anchor, UniqueGearKind::armor, nullptr, 1);
  s.step(armour, 2);
  s.additive(armour);
  EXPECT_EQ(s.batch.size(), 3u * 2u);  // three heads, no ring (2 s into 5)
}

TEST(UniqueGearGlow, TheTrackerKeysWeaponsApartAndEndsAfterTheLastNote) {
  GlowHostFixture f;
  int64_t now = 0;
  UniqueGearGlow::reset();
  UniqueGearGlow::useClock([&] { return now; });
  auto wearer = std::make_shared<int>(1);
  GlowSpawners* port = &EnhancedGlowSpawners::shared();
  EXPECT_TRUE(UniqueGearGlow::note(port, UniqueGearKind::weapon, wearer, {}, 10, 10, 0));
  EXPECT_TRUE(UniqueGearGlow::note(port, UniqueGearKind::weapon, wearer, {}, 20, 10, 1));
  EXPECT_TRUE(UniqueGearGlow::note(port, UniqueGearKind::armor, wearer, {}, 15, 15, 0, 3));
  f.frame();
  EXPECT_EQ(f.layer->glowFx().size(), 3u);
  // Noted no more: alive 400 ms, then the fade, then gone.
  now = 399;
  f.frame();
  EXPECT_EQ(f.layer->glowFx().size(), 3u);
  now = 400;
  for (int i = 0; i < 30; ++i) f.frame();
  EXPECT_TRUE(f.layer->glowFx().empty());
  // No layer: false and nothing kept.
  f.on = false;
  f.frame();
  UniqueGearGlow::reset();
  EXPECT_FALSE(UniqueGearGlow::note(port, UniqueGearKind::armor, wearer, {}, 0, 0));
  EXPECT_EQ(UniqueGearGlow::wearerCount(), 0u);
  UniqueGearGlow::reset();
}

}  // namespace
}  // namespace vorthune

namespace vorthune {
namespace {

std::shared_ptr<std::vector<NatureSpot>> natureSpots(int n) {
  auto spots = std::make_shared<std::vector<NatureSpot>>();
  for (int i = 0; i < n; ++i) spots->push_back({40.0 + 16 * (i % 3), 40.0 + 16 * (i / 3), 0.3 * i, 0, 0});
  return spots;
}

TEST(NatureFieldGlow, PulseDecayStridesAndTheBurstFiresOnce) {
  auto spots = natureSpots(9);
  NatureFieldGlowFx field(1, spots, 56, 56, 10, {}, 1);
  GlowStepper s(8000);
  // Frames of 8 ms still burst once.
  for (int i = 0; i < 3; ++i) field.update(s.context(), 0.008);
  EXPECT_EQ(s.pool.countOf(GlowKind::spark), 16u);
  (*spots)[4].pulse = 1;
  field.update(s.context(), 1.0 / 3);
  EXPECT_NEAR((*spots)[4].pulse, 0, 1e-9);
  // Level 0: blots for spots 0, 3 and 6.
  s.level = 0;
  s.step(field, 0.5);
  s.batch.clear();
  field.collectDark(s.batch, 0);
  ASSERT_EQ(s.batch.size(), 3u);
  for (size_t i = 0; i < 3; ++i)
    EXPECT_NEAR(s.batch.transforms()[i].ty + s.batch.transforms()[i].scos * 32, (*spots)[3 * i].y + 3, 1e-9);
  // Hidden: nothing drawn, no wisps, the pulse still decays.
  field.setShown(false);
  (*spots)[0].pulse = 1;
  const size_t wisps = s.pool.countOf(GlowKind::wisp);
  field.update(s.context(), 0.2);
  EXPECT_EQ(s.pool.countOf(GlowKind::wisp), wisps);
  EXPECT_NEAR((*spots)[0].pulse, 0.4, 1e-9);
  EXPECT_EQ(s.additive(field), 0u);
  // No spots: nothing, but it still ends at its duration.
  NatureFieldGlowFx bare(1, natureSpots(0), 0, 0, 2, {}, 2);
  GlowStepper e;
  e.step(bare, 0.1);
  EXPECT_EQ(e.additive(bare), 0u);
  EXPECT_EQ(e.pool.count(), 0u);
  e.step(bare, 1.9);
  EXPECT_TRUE(bare.done());
}

TEST(NatureFieldGlow, APulseBrightensAndWidensTheSpire) {
  auto calm = natureSpots(1), flaring = natureSpots(1);
  (*flaring)[0].pulse = 1;
  NatureFieldGlowFx a(0, calm, 40, 40, 10, {}, 3), b(0, flaring, 40, 40, 10, {}, 3);
  GlowStepper sa, sb;
  // Past the flourish, without updates in between so the pulse holds.
  GlowFxContext ca = sa.context(), cb = sb.context();
  a.update(ca, 0.8);
  (*flaring)[0].pulse = 0;
  b.update(cb, 0.8);
  (*flaring)[0].pulse = 1;
  sa.additive(a);
  sb.additive(b);
  ASSERT_EQ(sa.batch.size(), sb.batch.size());
  // The last sprite is the tip's core: 1.4 larger at a full pulse.
  EXPECT_NEAR((sb.batch.transforms().back().scos - sa.batch.transforms().back().scos) * 32, 1.4, 1e-9);
}

}  // namespace
}  // namespace vorthune
