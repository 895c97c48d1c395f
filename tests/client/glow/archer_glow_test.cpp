// The rain of arrows (its plan, the lit glow's bursts, the classic volley)
// and the frost arrow's trail and shatter, with the packing of the rain's
// struck points for the wire.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <numbers>
#include <utility>
#include <vector>

#include "client/creatures/creature_world_recorder.h"
#include "components/game/creatures/creature_manager.h"
#include "components/game/sfx/archer/archer_skill_fx.h"
#include "components/game/sfx/archer/arrow_rain_glow.h"
#include "components/game/sfx/archer/arrow_rain_volley.h"
#include "components/game/sfx/enhanced/glow/ice_arrow_glow.h"
#include "client/glow/glow_fixture.h"
#include "platform/gfx/picture.h"

namespace vorthune {
namespace {

using engine::e2d::Vector2;
constexpr double kRainNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kRainInf = std::numeric_limits<double>::infinity();

std::vector<std::pair<double, double>> pointsAround(int n, double x, double y) {
  std::vector<std::pair<double, double>> out;
  for (int i = 0; i < n; ++i) out.emplace_back(x + 4 * i, y);
  return out;
}

TEST(ArrowRainPlan, CountsByQualityAndTargets) {
  struct Case {
    int level, targets;
    size_t arrows;
  };
  for (const Case& c : {Case{3, 0, 14}, Case{3, 10, 22}, Case{2, 3, 13}, Case{1, 0, 7}, Case{0, 3, 7}, Case{-1, 0, 4},
                        Case{7, 8, 22}}) {
    const auto plan = ArrowRainPlan::build(c.level, pointsAround(c.targets, 150, 100), 150, 100, 100, 100, 80, 3);
    EXPECT_EQ(plan.arrows().size(), c.arrows) << c.level << " " << c.targets;
    size_t onTarget = 0;
    for (const auto& a : plan.arrows()) onTarget += a.onTarget;
    EXPECT_EQ(onTarget, size_t(std::min(c.targets, 8)));
  }
}

TEST(ArrowRainPlan, FillersCoverTheFanAndLandOutwardInOrder) {
  const double r = 80;
  for (uint64_t seed = 1; seed <= 20; ++seed) {
    // Aimed down (+y) from (100, 100).
    const auto plan = ArrowRainPlan::build(3, {}, 100, 160, 100, 100, r, seed);
    ASSERT_EQ(plan.arrows().size(), 14u);
    double last = 0;
    for (const auto& a : plan.arrows()) {
      const double d = std::hypot(a.x - 100, a.y - 100);
      const double off = std::atan2(a.y - 100, a.x - 100) - std::numbers::pi / 2;
      EXPECT_LE(std::fabs(off), ArrowRainPlan::kHalfFan + 1e-9);
      EXPECT_GE(d, 0.28 * r - 1e-9);
      EXPECT_LE(d, r + 1e-9);
      EXPECT_GE(a.landAt, 0.48 - 1e-9);
      EXPECT_LT(a.landAt, 0.91);
      EXPECT_GE(a.landAt, last);
      EXPECT_LE(std::fabs(a.lean), 0.12);
      last = a.landAt;
    }
    EXPECT_DOUBLE_EQ(plan.lastLanding(), last);
    EXPECT_DOUBLE_EQ(plan.finaleAt(), last + 0.03);
    EXPECT_DOUBLE_EQ(plan.duration(), last + 0.75);
  }
}

TEST(ArrowRainPlan, TargetTimesRadiusFloorAndTheFanWithoutAim) {
  for (uint64_t seed = 1; seed <= 20; ++seed) {
    // On the caster, and far beyond the reach.
    const auto plan = ArrowRainPlan::build(0, {{100, 100}, {400, 100}}, 140, 100, 100, 100, 80, seed);
    for (const auto& a : plan.arrows()) {
      if (!a.onTarget) continue;
      if (a.x == 100) {
        EXPECT_GE(a.landAt, 0.34);
        EXPECT_LT(a.landAt, 0.41);
      } else {
        EXPECT_GE(a.landAt, 0.84);
        EXPECT_LT(a.landAt, 0.91);
      }
    }
    // A reach of 5 px acts as 16; aim on the caster opens the fan to +x.
    const auto tight = ArrowRainPlan::build(3, {}, 10, 10, 10, 10, 5, seed);
    for (const auto& a : tight.arrows()) {
      EXPECT_LE(std::hypot(a.x - 10, a.y - 10), 16 + 1e-9);
      EXPECT_LE(std::fabs(std::atan2(a.y - 10, a.x - 10)), ArrowRainPlan::kHalfFan + 1e-9);
    }
  }
  const ArrowRainPlan empty;
  EXPECT_DOUBLE_EQ(empty.lastLanding(), 0.34);
  EXPECT_DOUBLE_EQ(empty.finaleAt(), 0.37);
  EXPECT_DOUBLE_EQ(empty.duration(), 1.09);
}

// Every landing and the finale burst once, sized by the emission scale.
TEST(ArrowRainGlow, LandingAndFinaleBurstsByEmissionScale) {
  struct Case {
    int level;
    size_t targetSparks, targetCinders, fillerSparks, fillerCinders, finale;
  };
  for (const Case& c : {Case{3, 9, 4, 5, 2, 20}, Case{0, 2, 1, 2, 1, 6}}) {
    auto plan = std::make_shared<const ArrowRainPlan>(
        ArrowRainPlan::build(3, pointsAround(2, 150, 100), 150, 100, 100, 100, 80, 5));
    GlowStepper s(20000);
    s.level = c.level;
    ArrowRainGlowFx fx(plan);
    // Every arrow lands within this one frame; the finale is still ahead.
    fx.update(s.context(), plan->lastLanding());
    EXPECT_EQ(s.pool.countOf(GlowKind::spark), 2 * c.targetSparks + 14 * c.fillerSparks);
    EXPECT_EQ(s.pool.countOf(GlowKind::vyre), 2 * c.targetCinders + 14 * c.fillerCinders);
    fx.update(s.context(), 0.01);
    EXPECT_EQ(s.pool.countOf(GlowKind::spark), 2 * c.targetSparks + 14 * c.fillerSparks);
    fx.update(s.context(), 0.03);
    EXPECT_EQ(s.pool.countOf(GlowKind::spark), 2 * c.targetSparks + 14 * c.fillerSparks + c.finale);
    // No landing or finale bursts again.
    const size_t sparks = s.pool.countOf(GlowKind::spark);
    fx.update(s.context(), 0.1);
    EXPECT_EQ(s.pool.countOf(GlowKind::spark), sparks);
    EXPECT_GT(s.pool.countOf(GlowKind::wisp), 0u);
    EXPECT_FALSE(fx.done());
    fx.update(s.context(), 0.75);
    EXPECT_TRUE(fx.done());
  }
}

TEST(ArrowRainGlow, DrawsTheVolleyMarkerFallsAndFinale) {
  auto plan = std::make_shared<const ArrowRainPlan>(ArrowRainPlan::build(3, {}, 150, 100, 100, 100, 80, 2));
  ArrowRainGlowFx fx(plan);
  GlowStepper s;
  // The launch: three bolts of eight sprites, the flash and the marker.
  s.step(fx, 0.05);
  const size_t early = s.additive(fx);
  EXPECT_GE(early, 3u * 8u + 2u);
  for (double t = 0.05; t < plan->duration() - 0.02; t += 1.0 / 60) {
    s.step(fx, 1.0 / 60);
    EXPECT_GT(s.additive(fx), 0u) << t;
  }
}

TEST(ArrowRainVolley, LitDrawsOnlyShadowsAndUnlitDrawsShaftsWithoutThePicture) {
  auto plan = std::make_shared<const ArrowRainPlan>(ArrowRainPlan::build(3, {}, 150, 100, 100, 100, 80, 4));
  const double t = plan->arrows().front().landAt - 0.1;  // the first arrow falling
  size_t shadows = 0;
  for (const auto& a : plan->arrows()) shadows += t > a.landAt - 0.38 && t < a.landAt;
  ASSERT_GT(shadows, 0u);
  auto ops = [&](bool show) {
    ArrowRainVolley v(show, show, plan);
    v.update(t);
    engine::gfx::PictureRecorder rec;
    v.render(rec.beginRecording());
    return rec.endRecording().opCount();
  };
  EXPECT_EQ(ops(false), shadows);
  EXPECT_GT(ops(true), shadows);

  // Without the picture: the volley's middle arrow, 62 px above the caster
  // at (100, 38), pointing up; its shaft runs 2 to 14 px below its point.
  ArrowRainVolley v(true, true, plan);
  v.update(0.1);
  auto image = engine::gfx::Image::create(200, 200);
  engine::gfx::Canvas canvas(image);
  v.render(canvas);
  const engine::gfx::Color c = image.pixel(100, 46);
  EXPECT_GT(c.alpha(), 100);
  EXPECT_NEAR(c.red(), 0xE8, 3);
  EXPECT_NEAR(c.green(), 0xDC, 3);
  EXPECT_NEAR(c.blue(), 0xC0, 3);
  EXPECT_EQ(image.pixel(100, 30).alpha(), 0);
}

TEST(ArcherSkillFx, PacksAtMostEightPointsAndUnpacksPairs) {
  std::vector<Vector2> ten;
  for (int i = 0; i < 10; ++i) ten.push_back({i + 0.1, 2.0 * i});
  const std::vector<double> packed = ArcherSkillFx::packTargets(ten);
  ASSERT_EQ(packed.size(), 16u);
  // Single precision, widened, not rounded.
  EXPECT_EQ(packed[2], double(float(1.1)));
  const auto back = ArcherSkillFx::unpackTargets(packed);
  ASSERT_EQ(back.size(), 8u);
  EXPECT_EQ(back[7].x, double(float(7.1)));
  EXPECT_EQ(back[7].y, 14);
  struct Case {
    std::vector<double> numbers;
    size_t points;
  };
  for (const Case& c : {Case{{}, 0}, Case{{1}, 0}, Case{{1, 2, 3, 4, 5}, 2}, Case{{kRainNaN, 1, 2, 3}, 1},
                        Case{{1, kRainInf, 2, 3, -kRainInf, 0}, 1}, Case{{1e300, 1}, 0}}) {
    const auto points = ArcherSkillFx::unpackTargets(c.numbers);
    EXPECT_EQ(points.size(), c.points);
    for (const auto& p : points) EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
  }
  // No cap when unpacking: the plan takes the first eight.
  EXPECT_EQ(ArcherSkillFx::unpackTargets(std::vector<double>(40, 3)).size(), 20u);
  EXPECT_TRUE(ArcherSkillFx::packTargets({}).empty());
}

TEST(ArcherSkillFx, RainStartsTheGlowWhenLitAndTheFullVolleyWhenNot) {
  GlowHostFixture f;
  auto manager = std::make_shared<CreatureManager>(std::make_shared<CreatureWorldRecorder>());
  f.game->world().add(manager);
  f.pump();
  auto volleys = [&] {
    std::vector<std::shared_ptr<ArrowRainVolley>> out;
    for (const auto& c : manager->children())
      if (auto v = std::dynamic_pointer_cast<ArrowRainVolley>(c)) out.push_back(v);
    return out;
  };
  auto plan = ArcherSkillFx::playArrowRain({150, 100}, {100, 100}, *manager, {{150, 100}}, 80);
  f.pump();
  EXPECT_EQ(plan->arrows().size(), 15u);  // level 3: the target and 14 fillers
  ASSERT_EQ(volleys().size(), 1u);
  EXPECT_FALSE(volleys()[0]->showArrows());
  size_t glows = 0;
  for (const auto& fx : f.layer->glowFx()) glows += dynamic_cast<ArrowRainGlowFx*>(fx.get()) != nullptr;
  EXPECT_EQ(glows, 1u);

  f.on = false;
  f.frame();
  auto unlit = ArcherSkillFx::playArrowRain({150, 100}, {100, 100}, *manager, {}, 80);
  f.pump();
  EXPECT_EQ(unlit->arrows().size(), 10u);  // built at level 2 without lighting
  ASSERT_EQ(volleys().size(), 2u);
  EXPECT_TRUE(volleys()[1]->showArrows());
  EXPECT_TRUE(volleys()[1]->showImpacts());
  manager->removeFromParent();
  f.pump();
}

TEST(IceArrowTrailGlow, StandingArrowShedsNothingAndEndsWithItsArrow) {
  Vector2 at{50, 50};
  bool alive = true;
  IceArrowTrailGlowFx trail([&] { return at; }, [&] { return alive; });
  GlowStepper s(4000);
  // The first frame has no velocity: head and star only, no comet streaks.
  s.step(trail, 1.0 / 60);
  EXPECT_EQ(s.pool.count(), 0u);
  EXPECT_EQ(s.additive(trail), 3u + 4u);
  for (int i = 0; i < 30; ++i) {
    at.x += 4;
    s.step(trail, 1.0 / 60);
  }
  EXPECT_NEAR(trail.velocityX(), 240, 1e-6);
  EXPECT_EQ(s.additive(trail), 5u + 4u);
  // About 80 frost, 26 wisps and 16 sparks a second over half a second.
  EXPECT_NEAR(double(s.pool.countOf(GlowKind::frost)), 40 * 29.0 / 30, 2);
  EXPECT_GT(s.pool.countOf(GlowKind::spark), 5u);
  alive = false;
  EXPECT_TRUE(trail.done());
  EXPECT_EQ(s.additive(trail), 0u);

  IceArrowTrailGlowFx still([] { return Vector2{10, 10}; }, [] { return true; });
  for (int i = 0; i < 60 * 8 - 1; ++i) s.step(still, 1.0 / 60);
  EXPECT_FALSE(still.done());
  s.step(still, 1.0 / 30);
  EXPECT_TRUE(still.done());
}

TEST(IceShatterGlow, OpeningBurstByScaleAndWispsStopBeforeTheEnd) {
  struct Case {
    int level;
    size_t sparks, motes;
  };
  for (const Case& c : {Case{3, 18, 14}, Case{0, 6, 4}}) {
    GlowStepper s(20000);
    s.level = c.level;
    IceShatterGlowFx fx(100, 100, 9);
    fx.update(s.context(), 0);
    EXPECT_EQ(s.pool.countOf(GlowKind::spark), c.sparks);
    EXPECT_EQ(s.pool.countOf(GlowKind::frost), c.motes);
    fx.update(s.context(), 0.84);
    const size_t wisps = s.pool.countOf(GlowKind::wisp);
    EXPECT_GT(wisps, 0u);
    fx.update(s.context(), 0.2);
    EXPECT_EQ(s.pool.countOf(GlowKind::wisp), wisps);
    EXPECT_EQ(s.pool.countOf(GlowKind::spark), c.sparks);
    EXPECT_FALSE(fx.done());
    EXPECT_GT(s.additive(fx), 0u);
    fx.update(s.context(), 0.11);
    EXPECT_TRUE(fx.done());
  }
}

// Past its crowd's budget a shatter keeps its flash, core, shards and haze
// and leaves out its ten rays of four streaks, its two rings and its wide
// glow; further back it shows its core alone. What a lighter one keeps are
// the whole one's own sprites, in the same order.
TEST(IceShatterGlow, ACrowdedShatterDrawsASubsetOfItsWholePicture) {
  GlowStepper s(20000);
  IceShatterGlowFx whole(100, 100, 9), light(100, 100, 9), trace(100, 100, 9);
  light.setDetail(GlowDetail::light);
  trace.setDetail(GlowDetail::trace);
  ASSERT_NE(whole.crowd(), nullptr);
  EXPECT_EQ(whole.crowd(), light.crowd());
  struct Case {
    double age;
    size_t missing;  // rays, rings and the wide glow still showing at that age
    size_t traced;   // the core
  };
  const auto subset = [](const GlowBatch& full, const GlowBatch& part) {
    size_t k = 0;
    for (size_t i = 0; i < full.size() && k < part.size(); ++i)
      if (full.transforms()[i].tx == part.transforms()[k].tx && full.transforms()[i].ty == part.transforms()[k].ty &&
          full.sources()[i] == part.sources()[k] && full.colours()[i].value == part.colours()[k].value)
        ++k;
    return k == part.size();
  };
  for (const Case& c :
       {Case{0.05, 40 + 1 + 1, 1}, Case{0.3, 40 + 2 + 1, 1}, Case{0.6, 40 + 0 + 1, 1}, Case{0.75, 0, 0}}) {
    GlowBatch full, lighter, traced;
    using Drawn = std::pair<IceShatterGlowFx*, GlowBatch*>;
    for (auto [fx, batch] : {Drawn{&whole, &full}, Drawn{&light, &lighter}, Drawn{&trace, &traced}}) {
      s.step(*fx, c.age - fx->age());
      fx->collectAdditive(*batch, s.time);
    }
    EXPECT_EQ(full.size() - lighter.size(), c.missing) << c.age;
    EXPECT_EQ(traced.size(), c.traced) << c.age;
    EXPECT_TRUE(subset(full, lighter)) << c.age;
    EXPECT_TRUE(subset(full, traced)) << c.age;
  }
}

}  // namespace
}  // namespace vorthune
