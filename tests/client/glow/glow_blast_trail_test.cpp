// Blasts (shapes, lives, one-shot sparks, counts by element) and trails
// (mote thinning, tail steps, quality, the head that follows).
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "components/game/sfx/enhanced/glow/blast_glow.h"
#include "components/game/sfx/enhanced/glow/field_glow.h"
#include "components/game/lighting/glow_spawners.h"
#include "components/game/sfx/enhanced/glow/trail_glow.h"
#include "client/glow/glow_fixture.h"

namespace vorthune {
namespace {

using engine::e2d::Vector2;

TEST(BlastGlow, ShapesAndLivesByElement) {
  // An explicit shape wins over the element's own. Death without one becomes a portal, while death
  // with burst stays a burst.
  EXPECT_EQ(BlastGlowFx::shapeFor(DamageElement::death, std::nullopt), BlastGlowShape::portal);
  EXPECT_EQ(BlastGlowFx::shapeFor(DamageElement::death, BlastGlowShape::burst), BlastGlowShape::burst);
  EXPECT_EQ(BlastGlowFx::shapeFor(DamageElement::fire, std::nullopt), BlastGlowShape::burst);
  EXPECT_NEAR(BlastGlowFx(0, 0, DamageElement::death, 14, BlastGlowShape::portal).life(), 1.22, 1e-12);
  // The optional last argument moves the portal's end. Both lives fit that argument plus 0.32 s:
  // 0.3 gives 0.62, and the default 1.22 corresponds to 0.9.
  EXPECT_NEAR(BlastGlowFx(0, 0, DamageElement::death, 14, BlastGlowShape::portal, 0.3).life(), 0.62, 1e-12);
  EXPECT_DOUBLE_EQ(BlastGlowFx(0, 0, DamageElement::fire, 14, BlastGlowShape::column).life(), 0.9);
  EXPECT_DOUBLE_EQ(BlastGlowFx(0, 0, DamageElement::fire, 14, BlastGlowShape::puff).life(), 0.3);
}

TEST(BlastGlow, OpeningSpraysCountByElement) {
  struct Case {
    DamageElement element;
    size_t sparks, cinders;
  };
  for (const Case& c : {Case{DamageElement::physical, 12, 3}, Case{DamageElement::death, 7, 3}}) {
    GlowStepper s;
    BlastGlowFx fx(100, 100, c.element, 14, BlastGlowShape::burst);
    // A zero time step is enough: the opening spray belongs to the first update and does not wait
    // for any age to pass, so the counts here hold nothing shed later.
    fx.update(s.context(), 0);
    EXPECT_EQ(s.pool.countOf(GlowKind::spark), c.sparks);
    EXPECT_EQ(s.pool.countOf(GlowKind::vyre), c.cinders);
  }
  // An ice burst sheds frost and never smoke; fire smokes after 0.12 s.
  GlowStepper ice, fire;
  BlastGlowFx frost(0, 0, DamageElement::ice, 20, BlastGlowShape::burst);
  BlastGlowFx flames(0, 0, DamageElement::fire, 20, BlastGlowShape::burst);
  // Thirty steps of 1/60 s reach 0.5 s, well past the 0.12 s at which fire begins to smoke, so the
  // missing smoke under ice is a matter of element and not of age.
  for (int i = 0; i < 30; ++i) {
    ice.step(frost, 1.0 / 60);
    fire.step(flames, 1.0 / 60);
  }
  EXPECT_GT(ice.pool.countOf(GlowKind::frost), 0u);
  EXPECT_EQ(ice.pool.countOf(GlowKind::smoke), 0u);
  EXPECT_GT(fire.pool.countOf(GlowKind::smoke), 0u);
}

TEST(BlastGlow, CollapseAndImplodeSparksFireOnceWhenAFrameStepsOverThem) {
  // The pool is not aged here, so every spark shed is still counted.
  GlowStepper s;
  BlastGlowFx portal(0, 0, DamageElement::death, 20, BlastGlowShape::portal, 0.3);
  // Age 0.29 stops just short of the collapse at 0.3, and the next update lands on 0.49. The
  // trigger must therefore test for a crossing, since no frame ever sits on 0.3 itself. The third
  // update shows that the crossing counts once.
  portal.update(s.context(), 0.29);
  EXPECT_EQ(s.pool.countOf(GlowKind::spark), 0u);
  portal.update(s.context(), 0.2);  // steps over 0.3
  EXPECT_EQ(s.pool.countOf(GlowKind::spark), 10u);
  portal.update(s.context(), 0.01);
  EXPECT_EQ(s.pool.countOf(GlowKind::spark), 10u);

  GlowStepper t;
  BlastGlowFx implode(0, 0, DamageElement::ice, 20, BlastGlowShape::implode);
  implode.update(t.context(), 0.1);
  EXPECT_EQ(t.pool.countOf(GlowKind::spark), 0u);
  // The age goes from 0.1 to 0.6 in one step and the implosion's spray falls somewhere between.
  // The short step after it must add nothing to the 8 sparks.
  implode.update(t.context(), 0.5);
  EXPECT_EQ(t.pool.countOf(GlowKind::spark), 8u);
  implode.update(t.context(), 0.01);
  EXPECT_EQ(t.pool.countOf(GlowKind::spark), 8u);
}

TEST(BlastGlow, DrawsByShapeAndPhase) {
  GlowStepper s;
  BlastGlowFx burst(50, 50, DamageElement::fire, 20, BlastGlowShape::burst);
  // At age 0: the flash (2 sprites) and the shock ring (2); no body.
  EXPECT_EQ(s.additive(burst), 4u);
  // A sprite's scale times 32 is its half-width, so the flash opens at 40, twice the blast's
  // radius of 20.
  EXPECT_NEAR(s.batch.transforms()[0].scos * 32, 40, 1e-9);
  GlowBatch dark;
  burst.collectDark(dark, 0);
  EXPECT_TRUE(dark.isEmpty());
  BlastGlowFx portal(50, 50, DamageElement::death, 20, BlastGlowShape::portal);
  // The ages reached are 0.5, 1.15 and 1.25 against a life of 1.22. At 1.15 the portal is still
  // alive but its dark body has gone, so an empty dark pass does not mean that the effect is done.
  s.step(portal, 0.5);
  portal.collectDark(dark, 0);
  EXPECT_EQ(dark.size(), 2u);
  s.step(portal, 0.65);  // shut in its last tenth
  dark.clear();
  portal.collectDark(dark, 0);
  EXPECT_TRUE(dark.isEmpty());
  s.step(portal, 0.1);
  EXPECT_TRUE(portal.done());
}

// Hosts a number of trails, each following its own projectile, and holds both so a test can move
// one projectile and inspect its trail. The fixture is declared first and so destroyed last, after
// the pointers to what it hosts are released.
struct FlyingTrails {
  GlowHostFixture f;
  std::vector<std::shared_ptr<engine::e2d::PositionComponent>> projectiles;
  std::vector<GlowPtr> trails;
  void launch(int n) {
    for (int i = 0; i < n; ++i) {
      // Each trail is tied to the projectile pushed just before it, which keeps the two vectors in
      // step: index i in one belongs to index i in the other.
      projectiles.push_back(f.projectile({20.0 + 10 * i, 40}));
      trails.push_back(EnhancedGlowSpawners::shared().trail(projectiles.back(), DamageElement::physical, 4, {}));
    }
  }
};

// The sprites one trail queues at level 3 while moving: head 3, streak 1,
// tail 6, and two per mote.
size_t motesOf(size_t sprites) { return (sprites - 10) / 2; }

TEST(TrailGlow, MotesThinAsTrailsCrowdAndReturnAfterAToggle) {
  // Motes depend on how many trails are live, not on the one measured: 4 trails leave 3 motes each
  // (10 + 6 sprites), 5 leave 1 (12 sprites) and 9 leave none (10 sprites).
  for (auto [count, motes] : std::initializer_list<std::pair<int, size_t>>{{4, 3u}, {5, 1u}, {9, 0u}}) {
    FlyingTrails t;
    t.launch(count);
    auto& trail = static_cast<TrailGlowFx&>(*t.trails[0]);
    GlowStepper s;
    s.step(trail, 1.0 / 60);
    // The move between the two steps is what gives the trail its streak and tail. motesOf
    // subtracts those 10 sprites unsigned, so a trail that stood still, with fewer sprites, would
    // wrap round to a huge count.
    t.projectiles[0]->position.x += 3;
    s.step(trail, 1.0 / 60);
    EXPECT_EQ(motesOf(s.additive(trail)), motes) << count;
  }
  FlyingTrails t;
  t.launch(9);
  // Switching the lighting off for a frame must take the nine trails out of the live count. If
  // they stayed in it, the trail launched afterwards would make ten and be drawn without motes.
  t.f.on = false;
  t.f.frame();
  t.f.on = true;
  t.f.frame();
  t.launch(1);
  EXPECT_EQ(TrailGlowFx::live(), 1);
}

TEST(TrailGlow, TailStepsShrinkAndFade) {
  ProjectilePlan plan(ProjectilePlan::huesFor("fire"), 3);
  ProjSample s;
  struct Step {
    int i;
    double size, alpha;
  };
  // Alpha fits 1 - 0.15 * i: 0.85, 0.25 and 0.1. Size follows the same line at step 1 but stops at
  // 0.3, where steps 5 and 6 would otherwise fall to 0.25 and 0.1.
  for (const Step& c : {Step{1, 0.85, 0.85}, Step{5, 0.3, 0.25}, Step{6, 0.3, 0.1}}) {
    plan.tail(c.i, s, 0.2, 1, 0);
    EXPECT_NEAR(s.size, c.size, 1e-9) << c.i;
    EXPECT_NEAR(s.alpha, c.alpha, 1e-9) << c.i;
  }
  EXPECT_EQ(plan.hueAt(0), 0xFFFFB040u);
  EXPECT_EQ(plan.hueAt(1.0 / 3), 0xFFFF6A28u);
  // The hue phase wraps at whole numbers, negative ones included, so -0.25 is the same place in
  // the cycle as 0.75.
  EXPECT_EQ(plan.hueAt(-0.25), plan.hueAt(0.75));
}

TEST(TrailGlow, StillHeadsDrawNoStreakAndLevelZeroKeepsTwoTailGlows) {
  FlyingTrails t;
  t.launch(1);
  auto& trail = static_cast<TrailGlowFx&>(*t.trails[0]);
  GlowStepper s;
  s.step(trail, 1.0 / 60);
  s.step(trail, 1.0 / 60);  // not moved
  // Nine sprites in all means that a still head loses its tail glows as well as its streak. It
  // sheds no particles into the pool either.
  EXPECT_EQ(s.additive(trail), 3u + 6u);  // head and three motes
  EXPECT_EQ(s.pool.count(), 0u);
  s.level = 0;
  t.projectiles[0]->position.x += 2;
  s.step(trail, 1.0 / 60);
  // Head 3, streak 1 and two tail glows: at level 0 the motes are gone altogether, though this
  // trail flies alone.
  EXPECT_EQ(s.additive(trail), 3u + 1u + 2u);
  // Gone from the scene, the trail ends and draws nothing.
  t.projectiles[0]->removeFromParent();
  // Nothing calls stop on the trail. Its end follows from the projectile leaving the scene, and
  // the pump runs before that is checked.
  t.f.pump();
  EXPECT_TRUE(trail.done());
  EXPECT_EQ(s.additive(trail), 0u);
}

// A fire field stepped for 10 s over a pool that never ages (so every
// particle it shed is still there to count).
struct FieldRun {
  size_t rim = 0, inner = 0, rest = 0;
};
FieldRun runField(double radius, double intensity) {
  // The pool is far larger than the thousand or so particles expected, because emission drops as a
  // pool fills and would bend the measured rates.
  GlowStepper s(100000);
  FieldGlowFx field([] { return Vector2{0, 0}; }, [] { return 1.0; }, GlowPalette::fire(), FieldStyle::fire, radius,
                    intensity, 11);
  for (int i = 0; i < 600; ++i) field.update(s.context(), 1.0 / 60);
  FieldRun run;
  for (size_t i = 0; i < s.pool.count(); ++i) {
    // Nothing moves the particles after they are shed, so their distance from the field's centre
    // is still the one they were born at. For radius 2.5 the rim starts at 0.7 * 16 * 2.5 = 28 px.
    const double d = std::hypot(s.pool.x[i], s.pool.y[i]);
    if (GlowKind(s.pool.kind[i]) != GlowKind::flame)
      ++run.rest;
    else if (d > 0.7 * 16 * radius)
      ++run.rim;
    else
      ++run.inner;
  }
  return run;
}

TEST(FieldGlow, FireEmitsItsRatesAndIntensityRaisesThem) {
  const FieldRun r = runField(2.5, 1);
  // Over 10 s these are about 64 rim flames a second, 27.5 inner ones and 5.5 of other kinds. The
  // margins leave room for scatter between runs of the emitter.
  EXPECT_NEAR(double(r.rim), 640, 32);
  EXPECT_NEAR(double(r.inner), 275, 14);
  EXPECT_NEAR(double(r.rest), 55, 8);
  const FieldRun hot = runField(2.5, 1.3);
  EXPECT_NEAR(double(hot.rim), 640 * 1.3, 40);
}

TEST(FieldGlow, InnerRingOnlyAbove1Point4TilesAndHiddenFieldsRest) {
  GlowStepper s;
  FieldGlowFx wide([] { return Vector2{0, 0}; }, [] { return 1.0; }, GlowPalette::fire(), FieldStyle::fire, 1.5);
  // Exactly 1.4 still counts as narrow: the inner ring is the fourth sprite and needs a radius
  // strictly above that.
  FieldGlowFx narrow([] { return Vector2{0, 0}; }, [] { return 1.0; }, GlowPalette::fire(), FieldStyle::fire, 1.4);
  EXPECT_EQ(s.additive(wide), 4u);
  EXPECT_EQ(s.additive(narrow), 3u);
  double strength = 0;
  // The strength is read through a callback that captures the local by reference, so changing the
  // variable later changes this same field.
  FieldGlowFx faded([] { return Vector2{0, 0}; }, [&] { return strength; }, GlowPalette::death(), FieldStyle::portal,
                    2);
  for (int i = 0; i < 60; ++i) s.step(faded, 1.0 / 60);
  EXPECT_EQ(s.pool.count(), 0u);
  EXPECT_EQ(s.additive(faded), 0u);
  // Strength goes up before the field is hidden, so that hiding alone accounts for the empty
  // passes that follow.
  strength = 1;
  faded.setShown(false);
  s.step(faded, 1.0 / 60);
  EXPECT_EQ(s.additive(faded), 0u);
  GlowBatch dark;
  faded.collectDark(dark, 0);
  EXPECT_TRUE(dark.isEmpty());
  faded.setShown(true);
  for (int i = 0; i < 30; ++i) s.step(faded, 1.0 / 60);
  EXPECT_GT(s.pool.count(), 0u);
  faded.collectDark(dark, 0);
  EXPECT_EQ(dark.size(), 2u);
  faded.stop();
  EXPECT_TRUE(faded.done());
}

TEST(GlowSpawnersBlast, NamedCastBlastsReachTheHost) {
  GlowHostFixture f;
  EXPECT_TRUE(EnhancedGlowSpawners::shared().blast({30, 30}, DamageElement::death, 13, std::nullopt, 0.3));
  ASSERT_EQ(f.layer->glowFx().size(), 1u);
  // The host stores effects by their base type. The cast confirms that a blast was queued, and its
  // result is checked for null before it is read.
  auto* blast = dynamic_cast<BlastGlowFx*>(f.layer->glowFx()[0].get());
  ASSERT_NE(blast, nullptr);
  EXPECT_EQ(blast->shape(), BlastGlowShape::portal);
  EXPECT_NEAR(blast->life(), 0.62, 1e-12);
  // Forty frames at 60 a second are about 0.67 s, just over the blast's 0.62 s.
  for (int i = 0; i < 40; ++i) f.frame();
  EXPECT_TRUE(f.layer->glowFx().empty());
  // Particles belong to the layer's pool and not to the blast, so they go on after the effect that
  // shed them has been removed.
  EXPECT_GT(f.layer->glowParticles().count(), 0u);
}

}  // namespace
}  // namespace vorthune
