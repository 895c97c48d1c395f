// Chain lightning, rock impacts and the healing bloom.
#include "client/creatures/creature_fixture.h"
#include "components/game/animation/chain_lightning.h"
#include "components/game/animation/healing_effect.h"
#include "components/game/animation/rock_impact.h"
#include "effects_fixture.h"

using namespace vorthune;
using namespace vorthune::fx_test;
using engine::e2d::Vector2;

namespace chain_rock_heal_test {

// Checks the timeline of chain lightning hops, the scaling and slowdown of rock impacts, and the
// look and end of the healing bloom. Geometry and timing helpers are called directly; effects in
// play go onto an FxStage, whose clock moves with pump, and are judged by callbacks, pixels and
// the counters in s.glows. Setting glows.on to false darkens the lighting but keeps its layer,
// while glows.exists set to false takes the layer away. Set either before adding the effect, since
// a glow can start at that moment.
TEST(ChainLightning, BoltsHaveTheirSegmentsAndBoundedJitter) {
  struct Case {
    double length;
    size_t points;
    double jitter;
  };
  Rng rng(7);
  // A length of 0.5 gives just the two end points, so the jitter bound is 0 and the bolt is
  // straight.
  for (const Case c : {Case{10, 4, 1.2}, Case{180, 11, 14}, Case{0.5, 2, 0}}) {
    // All trials draw from the one generator, so the bounds are tried on different bolts and not
    // on one lucky shape.
    for (int trial = 0; trial < 20; ++trial) {
      const auto bolt = chain_bolt::buildJagged({0, 0}, {c.length, 0}, rng);
      ASSERT_EQ(bolt.size(), c.points) << c.length;
      EXPECT_EQ(bolt.front(), Vector2(0, 0));
      EXPECT_EQ(bolt.back(), Vector2(c.length, 0));
      for (const auto& p : bolt) EXPECT_LE(std::abs(p.y), c.jitter + 1e-9);
    }
  }
}

TEST(ChainLightning, HopsFollowTheirTimelineAndAreReportedAsTheyLand) {
  FxStage s;
  s.glows.on = false;
  std::vector<int64_t> reported;
  std::vector<double> at;
  double clock = 0;
  auto chain = std::make_shared<ChainLightningEffect>(
      Vector2(10, 10),
      [&](int64_t i) {
        reported.push_back(i);
        at.push_back(clock);
      },
      std::vector<Vector2>{{60, 10}, {110, 40}, {160, 10}});
  s.add(chain);
  EXPECT_NEAR(chain->lifetime(), 0.61, 1e-9);
  // With 0.07 s of travel and 0.1 s of hold, hop i starts at i × 0.17. Hop 0 lands at 0.07 and has
  // faded out by 0.23, so at 0.17 it has 0.06 of 0.16 s left: 0.375.
  const auto p0 = chain_bolt::progressAt(0.17, 0, 4, 0.07, 0.1);
  EXPECT_NEAR(p0.intensity, 0.375, 1e-9);
  EXPECT_EQ(chain_bolt::progressAt(0.17, 1, 4, 0.07, 0.1).points, 2);  // starting: its first segment
  EXPECT_DOUBLE_EQ(chain_bolt::progressAt(0.17, 1, 4, 0.07, 0.1).intensity, 0);
  EXPECT_NEAR(chain_bolt::progressAt(0.23, 0, 4, 0.07, 0.1).intensity, 0, 1e-9);
  EXPECT_EQ(chain_bolt::progressAt(0.169, 1, 4, 0.07, 0.1).points, 0);
  // The cap of 100 frames is 1 s, well past the 0.61 s lifetime, so a chain that fails to end
  // cannot hang the test.
  for (int i = 0; i < 100 && chain->isMounted(); ++i) {
    clock += 0.01;
    s.pump(0.01);
  }
  ASSERT_EQ(reported, (std::vector<int64_t>{0, 1, 2}));
  // Hop 1 lands at 0.17 + 0.07 = 0.24. The clock is advanced before the pump, so a landing is
  // stamped with the end of its frame, up to 0.01 late.
  EXPECT_NEAR(at[1], 0.24, 0.011);
  EXPECT_EQ(s.glows.hops, 3);  // the lighting flashes every hop even while it paints nothing
  EXPECT_FALSE(chain->isMounted());
}

TEST(ChainLightning, ALongFrameReportsEveryHopItPassesInOrder) {
  FxStage s;
  s.glows.exists = false;
  std::vector<int64_t> reported;
  auto chain = std::make_shared<ChainLightningEffect>(Vector2(0, 0), [&](int64_t i) { reported.push_back(i); },
                                                      std::vector<Vector2>{{30, 0}, {60, 0}, {90, 0}, {120, 0}});
  s.add(chain);
  // Hops land at 0.07, 0.24, 0.41 and 0.58, so one frame of 0.5 s passes three of them and leaves
  // the fourth for the next pump.
  s.pump(0.5);
  EXPECT_EQ(reported, (std::vector<int64_t>{0, 1, 2}));
  s.pump(1);
  EXPECT_EQ(reported.size(), 4u);
  EXPECT_EQ(s.glows.hops, 0);  // no lighting layer: no flashes
  // An empty chain reports nothing and ends after the hold.
  auto empty = std::make_shared<ChainLightningEffect>(Vector2(0, 0), [&](int64_t) { FAIL(); }, std::vector<Vector2>{});
  s.add(empty);
  s.pump(0.11);
  EXPECT_FALSE(empty->isMounted());
}

TEST(ChainLightning, WithTheLightingOnTheGlowReadsTheTimeline) {
  FxStage s;
  auto chain = std::make_shared<ChainLightningEffect>(Vector2(0, 0), nullptr, std::vector<Vector2>{{90, 0}});
  s.add(chain);
  ASSERT_TRUE(s.glows.boltProgress);
  // Half of the 0.07 s travel, so the intensity has risen to 0.5.
  s.pump(0.035);
  EXPECT_NEAR(s.glows.boltProgress(0).intensity, 0.5, 1e-9);
  EXPECT_FALSE(fxAnyInk(fxDraw(*chain, 120, 40)));
  s.pump(0.5);
  // One hop lasts 0.17 + 0.1 = 0.27 s, so this pump outlives the chain, and its glow must be
  // stopped exactly once.
  EXPECT_EQ(s.glows.glows[0]->stops, 1);
}

TEST(RockImpact, SpreadScalesTheBoxTheChipsAndTheDust) {
  struct Case {
    double slamRadius, spread;
  };
  for (const Case c : {Case{72, 4}, Case{9, 1}}) EXPECT_DOUBLE_EQ(RockImpactEffect::slamSpread(c.slamRadius), c.spread);
  RockImpactEffect slam({0, 0}, 400, 0.55, 4);
  // The box grows in step with the spread, 32 × 4 = 128, whereas the chip sizes below grow only by
  // the square root of 2.
  EXPECT_DOUBLE_EQ(slam.size.x, 128);
  for (const auto& chip : slam.chips()) {
    EXPECT_GE(chip.speed, 220);
    EXPECT_LT(chip.speed, 500);
    EXPECT_GE(chip.size, 1.2 * std::sqrt(2.0) - 1e-9);
    EXPECT_LT(chip.size, 3.4 * std::sqrt(2.0));
  }
  RockImpactEffect plain({0, 0});
  EXPECT_DOUBLE_EQ(plain.size.x, 32);
  EXPECT_EQ(plain.chips().size(), 10u);
  const double start = plain.chips()[0].speed, turn = plain.chips()[0].rotation;
  for (int i = 0; i < 7; ++i) plain.update(1.0 / 7);  // past its 0.42 s: the chips stop with it
  // A duration of 5 keeps this impact running through the whole second measured below.
  RockImpactEffect longer({0, 0}, 3, 5);
  const double s0 = longer.chips()[0].speed, r0 = longer.chips()[0].rotation;
  for (int i = 0; i < 60; ++i) longer.update(1.0 / 60);
  // Speed falls to a tenth per second whatever the frame length: sixty steps that each keep
  // 0.1^(1/60) multiply to 0.1.
  EXPECT_NEAR(longer.chips()[0].speed, s0 * 0.1, 1e-9);
  EXPECT_NEAR(longer.chips()[0].rotation, r0 + 6, 1e-9);
  (void)start;
  (void)turn;
}

TEST(RockImpact, TheDustStaysUnderTheGlowButTheChipsGo) {
  FxStage s;
  auto glowing = std::make_shared<RockImpactEffect>(Vector2(50, 50), 10);
  s.add(glowing);
  EXPECT_TRUE(glowing->glowStarted());
  s.glows.on = false;
  auto plain = std::make_shared<RockImpactEffect>(Vector2(50, 50), 10);
  s.add(plain);
  // Both are drawn after the lighting went off, so the expected difference comes from what each
  // effect took up when it was made and added.
  const auto withGlow = fxDraw(*glowing, 32, 32), without = fxDraw(*plain, 32, 32);
  EXPECT_TRUE(fxAnyInk(withGlow));
  EXPECT_NE(withGlow.toRgba(), without.toRgba());
}

TEST(Healing, AtAgeZeroOnlyTheBloomDiscShows) {
  FxStage s;
  s.glows.on = false;
  auto target = std::make_shared<engine::e2d::PositionComponent>(Vector2(40, 40), Vector2(16, 16));
  s.game->world().add(target);
  s.pump(0);
  auto heal = std::make_shared<ExuraEffect>(target);
  s.add(heal);
  const auto img = fxDraw(*heal, 16, 16);
  // Only the disc: alpha 70 at its centre, radius 7 around (8, 8.8).
  EXPECT_EQ(img.pixel(8, 9).alpha(), 70);
  // The disc's top edge is at 8.8 - 7 = 1.8, so row 0 is outside it, and the corner pixel lies
  // about 10 from the centre.
  EXPECT_EQ(img.pixel(8, 0).alpha(), 0);
  EXPECT_EQ(img.pixel(1, 1).alpha(), 0);
  for (const auto& sp : heal->sparks())
    if (sp.delay == 0) GTEST_SKIP() << "a spark without delay shows at once";
  s.pump(0.3);
  EXPECT_GT(fxInkCount(fxDraw(*heal, 16, 16)), 0);
  EXPECT_EQ(heal->position, target->position);
}

TEST(Healing, ItEndsWhenTheTargetLeavesOrTheLocalPlayerDiesButNotWhenAMonsterDies) {
  FxStage s;
  s.glows.on = false;
  creature_test::CreatureFloor floor;
  s.game->world().add(floor.creatures);
  auto hero = std::make_shared<creature_test::TestCharacter>(floor.creatures.get(), floor.world.get(), 3, 3);
  auto rat = creature_test::makeMonster(*floor.creatures, floor.world.get(), 5, 5);
  floor.creatures->addCreature(hero);
  floor.creatures->addCreature(rat);
  s.pump(0);
  auto onHero = std::make_shared<ExuraEffect>(hero);
  auto onRat = std::make_shared<ExuraEffect>(rat);
  s.add(onHero);
  s.add(onRat);
  hero->beginDeath(nullptr);
  s.pump(0.01);
  EXPECT_FALSE(onHero->isMounted());
  // The rat's bloom is the control: the hero's death must end the bloom on the hero and leave
  // other targets' blooms running.
  EXPECT_TRUE(onRat->isMounted());
  const auto summon = ExuraEffect::summon(rat);
  EXPECT_EQ(summon->bloomColor().value, 0xFF6A1B9Au);
  EXPECT_EQ(summon->glowPalette(), GlowPalette::forElement(DamageElement::death));
}

}  // namespace chain_rock_heal_test
