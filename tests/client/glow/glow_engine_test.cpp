// The glow engine's core: the emission budget, the easing curves, the
// batch's queue rules, the palettes, the particle pool, and the lighting
// layer as the glows' host (the walk, drops, the gate).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>

#include "components/game/sfx/glow_palette.h"
#include "components/game/sfx/glow_port.h"
#include "components/game/lighting/enhanced_lighting_layer.h"
#include "components/game/sfx/enhanced/glow/glow_batch.h"
#include "components/game/sfx/enhanced/glow/glow_fx.h"
#include "components/game/sfx/enhanced/glow/glow_particles.h"
#include "components/game/sfx/enhanced/glow/ice_arrow_glow.h"
#include "components/game/lighting/glow_spawners.h"
#include "components/game/sfx/sfx.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/image.h"
#include "sim/content/bundle_support.h"
#include "client/glow/glow_fixture.h"

namespace vorthune {
namespace {

using engine::gfx::Color;
using engine::gfx::Rect;

TEST(GlowContext, EmitScaleFollowsQualityAndPoolFill) {
  GlowParticleField pool(100);
  // The context points to the pool instead of copying its state, so the spawns below change the
  // result of emitScale on this same object.
  GlowFxContext c{&pool, nullptr, 3};
  EXPECT_DOUBLE_EQ(c.emitScale(), 1);
  for (auto [level, scale] : std::initializer_list<std::pair<int, double>>{{2, 0.75}, {1, 0.45}, {0, 0.25}}) {
    c.level = level;
    EXPECT_DOUBLE_EQ(c.emitScale(), scale) << level;
  }
  // Back to level 3, whose factor is 1, so that only the fill counts from here on. With 85 of 100
  // slots taken the scale is 0.5 and with all taken it is 0. The particles live 10 s and are never
  // updated, so none expires meanwhile.
  c.level = 3;
  for (int i = 0; i < 85; ++i) pool.spawn(GlowKind::spark, GlowPalette::fire(), 10, 0, 0, 1, 0, 0);
  EXPECT_NEAR(c.emitScale(), 0.5, 1e-9);
  for (int i = 0; i < 15; ++i) pool.spawn(GlowKind::spark, GlowPalette::fire(), 10, 0, 0, 1, 0, 0);
  EXPECT_DOUBLE_EQ(c.emitScale(), 0);
}

TEST(GlowEase, CurvesClampAndMeetTheirMidpoints) {
  EXPECT_DOUBLE_EQ(glow_ease::easeOut(0.5), 0.75);
  EXPECT_DOUBLE_EQ(glow_ease::smooth(0.5), 0.5);
  // Both curves hold their end values outside 0 to 1. NaN needs care because each comparison with
  // it is false: a plain clamp can let it through, yet here it must come out as 0 and not reach a
  // size or an alpha.
  for (auto f : {glow_ease::easeOut, glow_ease::smooth}) {
    EXPECT_DOUBLE_EQ(f(0), 0);
    EXPECT_DOUBLE_EQ(f(1), 1);
    EXPECT_DOUBLE_EQ(f(-3), 0);
    EXPECT_DOUBLE_EQ(f(4), 1);
    EXPECT_DOUBLE_EQ(f(std::nan("")), 0);
  }
}

TEST(GlowBatchQueue, DropsInvisibleAndNonFiniteSprites) {
  const double inf = std::numeric_limits<double>::infinity(), nan = std::nan("");
  GlowBatch b;
  // Colours carry alpha in a byte: below half a step (0.00196) it is 0 and
  // the sprite is dropped; 0.002 and 0.0021 both round to one step.
  b.push(0, 0, 4, Color(0xFFFFFFFF).withOpacity(0.0019));
  // From here each call has one bad value of its own and is otherwise drawable: a zero or negative
  // size, or a position, size or streak vector that is not finite. A streak of zero length has no
  // direction to lie along.
  b.push(0, 0, 0, Color(0xFFFFFFFF));
  b.push(0, 0, -2, Color(0xFFFFFFFF));
  b.push(nan, 0, 4, Color(0xFFFFFFFF));
  b.push(0, inf, 4, Color(0xFFFFFFFF));
  b.push(0, 0, nan, Color(0xFFFFFFFF));
  b.pushStreak(0, 0, Color(0xFFFFFFFF), nan, 0);
  b.pushStreak(0, 0, Color(0xFFFFFFFF), 10, inf);
  b.pushStreak(0, 0, Color(0xFFFFFFFF), 0, 0);
  b.pushPixel(Color(0xFFFFFFFF), nan, 0);
  EXPECT_TRUE(b.isEmpty());
  // The bounds must stay those of an empty batch, since a single NaN or infinite sprite let in
  // would spoil the box for all the others.
  EXPECT_EQ(b.bounds(), Rect{});
  b.push(0, 0, 4, Color(0xFFFFFFFF).withOpacity(0.0021));
  EXPECT_EQ(b.size(), 1u);
}

TEST(GlowBatchQueue, RingPixelAndBoundsPlacement) {
  GlowBatch b;
  // The size passed to push is a half-width: 32 round (100, 50) covers 68 to 132 across and 18 to
  // 82 down.
  b.push(100, 50, 32, Color(0xFFFFFFFF));
  EXPECT_EQ(b.bounds(), Rect::fromLTRB(68, 18, 132, 82));
  b.clear();
  // The ring's line lies at 0.78 of its cell's half-width, so the sprite must be larger than the
  // radius asked for: 7.8 / 0.78 = 10.
  b.pushRing(0, 0, 7.8, Color(0xFFFFFFFF));
  ASSERT_EQ(b.size(), 1u);
  EXPECT_EQ(b.sources()[0], GlowAtlas::kRing);
  EXPECT_NEAR(b.transforms()[0].scos * 32, 10, 1e-9);  // radius 10
  b.clear();
  // A pixel is centred first and rounded afterwards. With the default size of 1, 10.4 - 0.5 = 9.9
  // gives 10 and 20.6 - 0.5 = 20.1 gives 20. With size 3, 10 - 1.5 = 8.5 gives 9.
  b.pushPixel(Color(0xFFFFFFFF), 10.4, 20.6);
  b.pushPixel(Color(0xFFFFFFFF), 10, 10, 3);
  EXPECT_DOUBLE_EQ(b.transforms()[0].tx, 10);
  EXPECT_DOUBLE_EQ(b.transforms()[0].ty, 20);
  EXPECT_DOUBLE_EQ(b.transforms()[1].tx, 9);  // 8.5 rounds away from zero
  EXPECT_DOUBLE_EQ(b.transforms()[1].ty, 9);
  EXPECT_EQ(b.sources()[1], GlowBatch::kPixel);
  // A streak's head lies on the point and its faint end one length back.
  b.clear();
  // The visible streak spans 50 px of its cell, from 6 to 56, so a length of 25 scales it by 0.5.
  // The origin then falls at 50 - 0.5 * 56 = 22, and the faint end at 22 + 0.5 * 6 = 25.
  b.pushStreak(50, 50, Color(0xFFFFFFFF), 25, 0);
  const auto& t = b.transforms()[0];
  EXPECT_NEAR(t.tx + t.scos * 56, 50, 1e-9);
  EXPECT_NEAR(t.tx + t.scos * (56 - 50), 25, 1e-9);
}

TEST(GlowBatchQueue, KeepsAtMost8192SpritesAPass) {
  GlowBatch b;
  // Each sprite sits at its own index, which lets the right edge tell which ones were kept: the
  // last is number 8191, and its half-width of 2 makes 8193.
  for (int i = 0; i < 9000; ++i) b.push(i, 0, 2, Color(0xFFFFFFFF));
  EXPECT_EQ(b.size(), GlowBatch::kMaxSprites);
  EXPECT_DOUBLE_EQ(b.bounds().right, 8191 + 2);  // the newest were dropped
}

TEST(GlowPalettes, RampsCoresAndChannelMixing) {
  const GlowPalette& fire = GlowPalette::fire();
  EXPECT_EQ(fire.at(0), 0xFFFFF6D8u);
  EXPECT_EQ(fire.at(0.5), 0xFFFF952Au);
  EXPECT_EQ(fire.at(1), 0xFFB01A08u);
  EXPECT_EQ(fire.at(-1), fire.at(0));
  EXPECT_EQ(fire.at(2), fire.at(1));
  // Opacity is stored in a byte, so 0.45 can only be met to within half a step of 1/255.
  EXPECT_NEAR(GlowPalette::death().coreColor(1).opacity(), 0.45, 0.5 / 255);  // a byte of alpha
  EXPECT_DOUBLE_EQ(fire.colorAt(0.2, 1.7).opacity(), 1);
  // Alpha is mixed like the other channels: halfway from 0 to 255 is 127.5, which rounds up to
  // 0x80 in all four.
  EXPECT_EQ(glow_palette::lerpArgb(0x00000000, 0xFFFFFFFF, 0.5), 0x80808080u);
  // Addresses are compared, not colours: the lookup must hand out the one shared ice palette and
  // not a copy of it.
  EXPECT_EQ(&GlowPalette::forElement(DamageElement::ice), &GlowPalette::ice());
}

TEST(GlowAtlasSheet, CellsCarryTheirAlphaRamps) {
  const engine::gfx::Image* atlas = GlowAtlas::ensure();
  ASSERT_NE(atlas, nullptr);
  // The sheet is 320 px wide and its cells are 64 px, so x = 32, 160 and 288 are cell centres and
  // row 32 is the middle line. The later reads rely on this width, so a mismatch ends the test
  // here.
  ASSERT_EQ(atlas->width(), 320);
  EXPECT_GT(atlas->pixel(32, 32).alpha(), 245);             // soft centre
  EXPECT_NEAR(atlas->pixel(32 + 8, 32).alpha(), 0xB0, 12);   // soft at 0.25 r
  EXPECT_LT(atlas->pixel(128 + 32, 32).alpha(), 8);          // ring centre
  // 25 / 32 is about 0.78, the same ratio that pushRing divides by. Moving the line in the sheet
  // without changing that ratio would draw rings at the wrong radius.
  EXPECT_GT(atlas->pixel(128 + 32 + 25, 32).alpha(), 225);   // ring at 0.78 r
  EXPECT_EQ(atlas->pixel(288, 32).alpha(), 255);             // white cell
  // In the streak's cell, which begins at 192, these columns are 13 and 56. The bright one is the
  // head that pushStreak lays on the given point.
  EXPECT_LT(atlas->pixel(205, 32).alpha(), atlas->pixel(248, 32).alpha());  // streak brightens to its head
}

TEST(GlowParticles, FullPoolRefusesUntilOneExpires) {
  GlowParticleField pool(3);
  EXPECT_TRUE(pool.spawn(GlowKind::spark, GlowPalette::fire(), 0.1, 0, 0, 1, 0, 0));
  EXPECT_TRUE(pool.spawn(GlowKind::spark, GlowPalette::fire(), 5, 0, 0, 1, 0, 0));
  EXPECT_TRUE(pool.spawn(GlowKind::spark, GlowPalette::fire(), 5, 0, 0, 1, 0, 0));
  // A full pool turns newcomers away with false and never overwrites a living particle, so the
  // count stays at 3.
  EXPECT_FALSE(pool.spark(0, GlowPalette::fire(), 10, 0, 0, 1, 1));
  EXPECT_FALSE(pool.flame(GlowPalette::fire(), 0, 0, 1, 1, 1, 1));
  EXPECT_FALSE(pool.spawn(GlowKind::spark, GlowPalette::fire(), 0, 0, 0, 1, 0, 0));
  EXPECT_EQ(pool.count(), 3u);
  // Only the first particle, with its life of 0.1 s, runs out in this step of 0.2 s. The view is
  // wide enough that none is culled for its position, so the freed slot comes from expiry alone.
  pool.update(0.2, -1000, -1000, 1000, 1000);
  EXPECT_EQ(pool.count(), 2u);
  EXPECT_TRUE(pool.smoke(GlowPalette::fire(), 0, 0, 1, 2, 3));
  // A mote with no distance to go has arrived.
  GlowParticleField motes(4);
  const double angle = 0;
  motes.mote(GlowPalette::azure(), 5, 5, 1, 0, 10, 1, 0, &angle);
  motes.update(0.01, -1000, -1000, 1000, 1000);
  EXPECT_EQ(motes.count(), 0u);
}

TEST(GlowParticles, ShardsBounceOnTheirFloorAndRest) {
  GlowParticleField pool(4);
  // Both shards start 0.1 px above a floor at 100 and pass it in the first step. This one lands at
  // speed 100 without gravity and springs back at 0.38 of that, -38. The slower one below lands at
  // about 29.5 and comes to rest.
  pool.spawn(GlowKind::shard, GlowPalette::fire(), 5, 0, 99.9, 1, 10, 100, {0, 100, 0, 0xFF8040});
  pool.spawn(GlowKind::shard, GlowPalette::fire(), 5, 0, 99.9, 1, 10, 29, {0, 100, 50, 0xFF8040});
  pool.update(0.01, -1000, -1000, 1000, 1000);
  EXPECT_NEAR(pool.vy[0], -38, 1e-9);
  // Air drag comes first, then the loss at the floor: 10 * 0.992 * 0.55 = 5.456.
  EXPECT_NEAR(pool.vx[0], 10 * (1 - 0.8 * 0.01) * 0.55, 1e-9);
  EXPECT_DOUBLE_EQ(pool.vy[1], 0);
  EXPECT_DOUBLE_EQ(pool.extra[1], 0);  // rests: no more gravity
  // Another half second without drifting below 100 shows that the resting shard really stopped.
  // Its gravity was cleared, so nothing pulls it through the floor.
  for (int i = 0; i < 10; ++i) pool.update(0.05, -1000, -1000, 1000, 1000);
  EXPECT_DOUBLE_EQ(pool.y[1], 100);
  GlowBatch solid;
  pool.collectSolid(solid);
  EXPECT_EQ(solid.size(), 2u);
}

TEST(GlowParticles, CullsBeyond64AndUpdatesTheMovedSlotOnce) {
  GlowParticleField pool(4);
  pool.spawn(GlowKind::frost, GlowPalette::ice(), 5, -65, 50, 1, 0, 0);  // 65 left of the view
  pool.spawn(GlowKind::frost, GlowPalette::ice(), 5, -64, 50, 1, 0, 0);
  pool.spawn(GlowKind::wisp, GlowPalette::ice(), 5, 10, 10, 1, 0, 0);
  // The step is tiny but not zero, so that ageing can be counted while positions stay put. A wisp
  // skipped after its move to slot 0 would still have age 0, and one visited twice would have
  // 2e-9. The margin is inclusive: exactly 64 px outside stays.
  pool.update(1e-9, 0, 0, 100, 100);
  ASSERT_EQ(pool.count(), 2u);
  // The wisp from slot 2 took slot 0 and was aged in the same pass.
  EXPECT_EQ(GlowKind(pool.kind[0]), GlowKind::wisp);
  EXPECT_DOUBLE_EQ(pool.age[0], 1e-9);
  EXPECT_DOUBLE_EQ(pool.x[1], -64);
}

TEST(GlowParticles, SparkEnvelopeRisesHoldsAndFades) {
  GlowParticleField pool(1);
  pool.spawn(GlowKind::spark, GlowPalette::fire(), 1, 0, 0, 1, 0, 0);
  for (auto [age, e] : std::initializer_list<std::pair<double, double>>{{0.025, 0.5}, {0.5, 1.0}, {0.8, 0.5}, {1.0, 0.0}}) {
    // The age is written directly instead of being stepped to. That gives exact points on the
    // curve and allows a reading at the very end of the 1 s life, where an update could remove the
    // particle.
    pool.age[0] = age;
    EXPECT_NEAR(pool.envelope(0), e, 1e-9) << age;
  }
}

TEST(GlowParticles, PassesQueueByKind) {
  GlowParticleField pool(8);
  pool.spawn(GlowKind::spark, GlowPalette::fire(), 1, 0, 0, 1, 0, 0);
  pool.spawn(GlowKind::smoke, GlowPalette::fire(), 1, 0, 0, 3, 0, 0);
  pool.spawn(GlowKind::shard, GlowPalette::fire(), 1, 0, 0, 1, 0, 0);
  // A new spark is still rising from nothing, and the batch drops invisible sprites. An age of 0.3
  // puts all three well inside their 1 s lives, so each shows in its pass.
  for (size_t i = 0; i < 3; ++i) pool.age[i] = 0.3;
  GlowBatch add, dark, solid;
  pool.collectAdditive(add);
  pool.collectDark(dark);
  pool.collectSolid(solid);
  EXPECT_EQ(add.size(), 2u);  // the spark's halo and its pixel core
  EXPECT_EQ(dark.size(), 1u);
  EXPECT_EQ(solid.size(), 1u);
}

// ---- the host

struct ScriptedGlow : GlowFx {
  // A glow that lives for a set number of updates and records what the host does with it. The
  // count drops inside update, so one made with 1 is finished as soon as its first update returns,
  // before it could be drawn.
  explicit ScriptedGlow(int frames) : frames(frames) {}
  void update(const GlowFxContext& c, double) override {
    ++updates;
    --frames;
    scale = c.emitScale();
    // The hook runs in the middle of the host's walk over its effects, which lets a test change
    // the list while it is being walked.
    if (onUpdate) onUpdate();
  }
  bool finished() const override { return frames <= 0; }
  void collectAdditive(GlowBatch& b, double t) override {
    ++draws;
    time = t;
    b.push(4, 4, 4, Color(0xFF80FF80));
  }
  int frames, updates = 0, draws = 0;
  // Real scales and times are never negative, so -1 marks a value that the host has not supplied
  // yet.
  double scale = -1, time = -1;
  std::function<void()> onUpdate;
};

TEST(GlowHost, DrawsOnlyLiveEffectsAndAppendsAddsAfterTheWalk) {
  GlowHostFixture f;
  auto ending = std::make_shared<ScriptedGlow>(1);
  auto lasting = std::make_shared<ScriptedGlow>(100);
  auto late = std::make_shared<ScriptedGlow>(100);
  lasting->onUpdate = [&] { f.layer->addGlowFx(late); };
  f.layer->addGlowFx(ending);
  f.layer->addGlowFx(lasting);
  f.frame();
  EXPECT_EQ(ending->draws, 0);  // done in its update: not drawn that frame
  EXPECT_EQ(lasting->draws, 1);
  EXPECT_DOUBLE_EQ(lasting->scale, 1);
  // One left and one came: the finished glow was removed and the late one appended, so the size is
  // 2 again.
  ASSERT_EQ(f.layer->glowFx().size(), 2u);
  EXPECT_EQ(f.layer->glowFx().back(), late);
  EXPECT_EQ(late->updates, 0);  // joined after the walk
  f.frame();
  EXPECT_EQ(late->updates, 1);
  EXPECT_NEAR(late->time, 3.0 / 60, 1e-12);  // the light clock
}

TEST(GlowHost, LightingOffDropsEffectsAsDoneAndStopIsHarmless) {
  GlowHostFixture f;
  EnhancedGlowSpawners& glows = EnhancedGlowSpawners::shared();
  auto projectile = f.projectile({20, 20});
  GlowPtr trail = glows.trail(projectile, DamageElement::fire, 4, {});
  ASSERT_NE(trail, nullptr);
  f.frame();
  EXPECT_FALSE(trail->done());
  f.on = false;
  f.frame();
  // The caller still holds the trail, so being dropped must show on the object itself: done turns
  // true although nobody stopped it. A later stop on it has to be harmless.
  EXPECT_TRUE(trail->done());
  trail->stop();
  EXPECT_FALSE(glows.blast({10, 10}, DamageElement::fire, 14, BlastShape::burst, std::nullopt));
  f.on = true;
  f.frame();
  EXPECT_TRUE(glows.blast({10, 10}, DamageElement::fire, 14, BlastShape::burst, std::nullopt));
}

TEST(GlowHost, GateRefusesStartersAndNestsBackOn) {
  GlowHostFixture f;
  EnhancedGlowSpawners& glows = EnhancedGlowSpawners::shared();
  UnclippedFxGate::run(true, [&] {
    EXPECT_EQ(GlowGate::forSpellFx(&glows), nullptr);
    // The gate holds at both levels: the lookup yields no spawner, and a spawner called directly
    // refuses as well.
    EXPECT_FALSE(glows.blast({0, 0}, DamageElement::ice, 10, std::nullopt, std::nullopt));
    UnclippedFxGate::run(false, [&] {
      EXPECT_EQ(GlowGate::forSpellFx(&glows), &glows);
      EXPECT_TRUE(glows.blast({0, 0}, DamageElement::ice, 10, std::nullopt, std::nullopt));
    });
    // Leaving the inner run brings back the outer value, true, and not a fixed default.
    EXPECT_EQ(GlowGate::forSpellFx(&glows), nullptr);
  });
  EXPECT_EQ(GlowGate::forSpellFx(&glows), &glows);
  // The gate must be restored while the exception passes through. Otherwise one failing effect
  // would leave later spell glows switched off.
  EXPECT_THROW(UnclippedFxGate::run(true, [] { throw std::runtime_error("x"); }), std::runtime_error);
  EXPECT_FALSE(UnclippedFxGate::value());
  // Of the two blasts tried, only the one inside the nested run reached the layer.
  EXPECT_EQ(f.layer->glowFx().size(), 1u);
}

// A hailstorm's frozen pack shattering hit by hit: the newest shatters of
// the crowd draw whole, the next ones lighter and the oldest a trace, so the
// frame's streaks stay bounded however many glow; effects of no crowd are
// never counted.
TEST(GlowHost, ACrowdPastItsBudgetDrawsLighterNewestFirst) {
  GlowHostFixture f;
  const GlowCrowd& budget = IceShatterGlowFx::kCrowd;
  // Enough shatters to fill both budgets and leave five over, so that all three levels of detail
  // occur whatever the budget's numbers are.
  const size_t traced = 5, n = budget.whole + budget.light + traced;
  std::vector<std::shared_ptr<IceShatterGlowFx>> shatters;
  auto plain = std::make_shared<ScriptedGlow>(100);
  for (size_t i = 0; i < n; ++i) {
    shatters.push_back(std::make_shared<IceShatterGlowFx>(40.0 + 5 * double(i % 40), 60, i));
    f.layer->addGlowFx(shatters.back());
    // This glow joins after the third shatter, so all but three of the crowd are newer. If it were
    // ranked with them it would fall to a trace, which makes its whole detail below a real test.
    if (i == 2) f.layer->addGlowFx(plain);
  }
  f.frame();
  for (size_t i = 0; i < n; ++i) {
    // Effects are appended as they are added, so age follows from the index: the last shatter has
    // rank 0 and is whole, while the first has rank whole + light + 4 and is a trace.
    const size_t rank = n - 1 - i;  // 0: the newest
    const GlowDetail want = rank < budget.whole                  ? GlowDetail::whole
                            : rank < budget.whole + budget.light ? GlowDetail::light
                                                                 : GlowDetail::trace;
    EXPECT_EQ(shatters[i]->detail(), want) << i;
  }
  EXPECT_EQ(plain->detail(), GlowDetail::whole);
  EXPECT_EQ(plain->draws, 1);

  // One alone is whole, as it always drew.
  GlowHostFixture lone;
  auto one = std::make_shared<IceShatterGlowFx>(60, 60, 1);
  lone.layer->addGlowFx(one);
  lone.frame();
  EXPECT_EQ(one->detail(), GlowDetail::whole);
}

TEST(GlowHost, AnIdleHostDrawsNothing) {
  GlowHostFixture f;
  f.frame();
  EXPECT_EQ(f.layer->glowParticles().count(), 0u);
  EXPECT_TRUE(f.layer->glowFx().empty());
}

}  // namespace
}  // namespace vorthune
