// The life cycle shared by the classic effects: glow handover at mount, the
// unclipped gate, ends, and one effect per creature and style.
#include <stdexcept>

#include "client/creatures/creature_fixture.h"
#include "components/game/animation/healing_effect.h"
#include "components/game/animation/spell_burst.h"
#include "components/game/animation/status_marks.h"
#include "components/game/sfx/transient_light.h"
#include "effects_fixture.h"

using namespace vorthune;
using namespace vorthune::fx_test;

namespace effect_frame_test {

// Gives the effects something to follow: a 16 by 16 component placed straight in the world, not in
// the effect layer. The zero-length pump processes the pending add, so the target is already
// mounted when it is returned.
std::shared_ptr<engine::e2d::PositionComponent> frameTarget(FxStage& s, engine::e2d::Vector2 at = {32, 32}) {
  auto t = std::make_shared<engine::e2d::PositionComponent>(at, engine::e2d::Vector2(16, 16));
  s.game->world().add(t);
  s.pump(0);
  return t;
}

// Follows two effects from mount to removal with the lighting on. Both ask the counting port for a
// glow while they mount and then paint nothing themselves, since the look would otherwise show
// twice.
TEST(EffectFrame, GatedMountHandsTheLookToOneGlowAndStopsItOnceAtRemoval) {
  FxStage s;
  auto burst = std::make_shared<SpellBurstEffect>(0xFF2E7D32, 0xFFE8F5E9, engine::e2d::Vector2(80, 80), 0.55, 28.8);
  auto heal = std::make_shared<ExuraEffect>(frameTarget(s));
  s.add(burst);
  s.add(heal);
  // A blast answers only true or false and leaves no handle, so the burst shows up in this counter
  // and never in the glows list.
  EXPECT_EQ(s.glows.blasts, 1);
  ASSERT_EQ(s.glows.glows.size(), 1u);  // the heal's bloom
  EXPECT_FALSE(fxAnyInk(fxDraw(*burst)));
  EXPECT_FALSE(fxAnyInk(fxDraw(*heal)));
  // Sixty steps come to about one second, enough for the heal to run out by itself. The stop count
  // must then be exactly 1: 0 would leave the bloom burning, 2 would mean that ending and removal
  // both stopped it.
  for (int i = 0; i < 60; ++i) s.pump(1.0 / 60);
  EXPECT_FALSE(heal->isMounted());
  EXPECT_EQ(s.glows.glows[0]->stops, 1);
}

// Each effect mounts under one setting and is drawn under the other or after a further switch.
// Reading the setting again on each frame would make the glowing one start to paint halfway
// through its life.
TEST(EffectFrame, TheChoiceMadeAtMountHoldsWhenTheLightingSwitches) {
  FxStage s;
  s.glows.on = false;
  auto painted = std::make_shared<SpellBurstEffect>(0xFF1E5CFF, 0xFFE8F4FF, engine::e2d::Vector2(80, 80), 1, 16);
  s.add(painted);
  s.glows.on = true;
  auto glowing = std::make_shared<SpellBurstEffect>(0xFF1E5CFF, 0xFFE8F4FF, engine::e2d::Vector2(80, 80), 1, 16);
  s.add(glowing);
  s.glows.on = false;
  // An update runs after the last switch, so the drawings below also cover a choice that might be
  // changed during update.
  s.pump(0.1);
  EXPECT_TRUE(fxAnyInk(fxDraw(*painted)));
  EXPECT_FALSE(painted->glowStarted());
  EXPECT_FALSE(fxAnyInk(fxDraw(*glowing)));
  EXPECT_EQ(s.glows.blasts, 1);
}

// The viewed floor is 1, so work run for floor 2 sees the gate raised and work run for floor 1
// does not. Only the second burst may reach the glow port, which leaves the blast count at 1.
TEST(EffectFrame, EffectsMadeForAnotherFloorPaintWithoutAGlow) {
  FxStage s;
  creature_test::CreatureFloor floor;
  std::optional<int64_t> viewed = 1;
  floor.creatureWorld->on.viewFloorId = [&] { return viewed; };
  std::shared_ptr<SpellBurstEffect> there, here;
  floor.creatures->runFxOnFloor(2, [&] {
    EXPECT_TRUE(UnclippedFxGate::value());
    there = std::make_shared<SpellBurstEffect>(0xFFFF5500, 0xFFFFDD55, engine::e2d::Vector2(60, 60), 1, 16);
  });
  floor.creatures->runFxOnFloor(1, [&] {
    EXPECT_FALSE(UnclippedFxGate::value());
    here = std::make_shared<SpellBurstEffect>(0xFFFF5500, 0xFFFFDD55, engine::e2d::Vector2(60, 60), 1, 16);
  });
  EXPECT_FALSE(UnclippedFxGate::value());
  // Both effects are mounted after the gate has dropped again. The first can still know it is
  // unclipped only because it took the gate's value when it was constructed.
  s.add(there);
  s.add(here);
  EXPECT_TRUE(there->unclipped());
  EXPECT_FALSE(there->glowStarted());
  EXPECT_TRUE(fxAnyInk(fxDraw(*there)));
  EXPECT_TRUE(here->glowStarted());
  EXPECT_EQ(s.glows.blasts, 1);
}

TEST(EffectFrame, TheGateIsRestoredWhenTheBodyThrowsAndNestedRunsUnwind) {
  EXPECT_FALSE(UnclippedFxGate::value());
  EXPECT_THROW(UnclippedFxGate::run(true, [] { throw std::runtime_error("mount failed"); }), std::runtime_error);
  EXPECT_FALSE(UnclippedFxGate::value());
  // The inner run has to put back the value it found, true, and not simply clear the gate;
  // otherwise the rest of the outer body would run with the wrong setting.
  UnclippedFxGate::run(true, [] {
    UnclippedFxGate::run(false, [] { EXPECT_FALSE(UnclippedFxGate::value()); });
    EXPECT_TRUE(UnclippedFxGate::value());
  });
  EXPECT_FALSE(UnclippedFxGate::value());
  CountingGlows glows;
  // The port itself is present and switched on here, so the null answer comes from the gate alone.
  UnclippedFxGate::run(true, [&] { EXPECT_EQ(GlowGate::forSpellFx(&glows), nullptr); });
  EXPECT_EQ(GlowGate::forSpellFx(&glows), &glows);
  EXPECT_EQ(GlowGate::forSpellFx(nullptr), nullptr);  // the default port answers none
}

TEST(EffectFrame, ATargetGoneBeforeMountEndsTheEffectAtItsFirstUpdate) {
  FxStage s;
  s.glows.on = false;
  auto target = frameTarget(s);
  auto heal = std::make_shared<ExuraEffect>(target);
  target->removeFromParent();
  s.pump(0);
  // Uses mount and not add, because add also ticks the game, and that tick would already be the
  // first update this test wants to observe.
  s.mount(heal);
  EXPECT_TRUE(heal->isMounted());
  s.pump(1.0 / 60);  // its first update ends it, before any drawing
  EXPECT_FALSE(heal->isMounted());
  EXPECT_EQ(heal->parent(), nullptr);
}

// An anchor is given its centre but stores its top left corner, 8 less on both axes: (100, 50)
// becomes (92, 42). The heal follows it as it would a creature.
TEST(EffectFrame, AnAnchorEndsAtItsLifetimeAndTheFollowerAtItsNextUpdate) {
  FxStage s;
  s.glows.on = false;
  auto anchor = std::make_shared<FxAnchor>(engine::e2d::Vector2(100, 50), 1.0);
  EXPECT_EQ(anchor->position, engine::e2d::Vector2(92, 42));
  EXPECT_EQ(fxAnchorCentre(anchor.get()), std::nullopt);  // not mounted: no centre
  s.add(anchor);
  EXPECT_EQ(fxAnchorCentre(anchor.get()), engine::e2d::Vector2(100, 50));
  auto heal = std::make_shared<ExuraEffect>(anchor);
  s.add(heal);
  // Three quarters of a second stay below the lifetime of 1.0, and steps of 0.25 add up exactly in
  // binary, so the fourth one lands on the limit without rounding.
  for (int i = 0; i < 3; ++i) s.pump(0.25);
  EXPECT_TRUE(anchor->isMounted());
  EXPECT_EQ(heal->position, anchor->position);
  s.pump(0.25);  // age 1.0: gone
  EXPECT_FALSE(anchor->isMounted());
  s.pump(0.01);  // the follower ends by its next update at the latest
  EXPECT_FALSE(heal->isMounted());
}

// Renewing restarts the age at 0 and sets the lifetime to the larger of the time left and the new
// time. First that is max(2.0 - 0.5, 1.0) = 1.5, later max(1.5 - 1.0, 3.0) = 3.0.
TEST(EffectFrame, ARenewedAnchorMovesAndLastsTheLongerOfWhatIsLeftAndTheNewTime) {
  FxStage s;
  s.glows.on = false;
  auto anchor = std::make_shared<FxAnchor>(engine::e2d::Vector2(100, 50), 2.0);
  s.add(anchor);
  s.pump(0.5);
  anchor->renew({40, 30}, 1.0);  // 1.5 s were left: they stay
  EXPECT_EQ(anchor->position, engine::e2d::Vector2(32, 22));
  EXPECT_DOUBLE_EQ(anchor->lifetime(), 1.5);
  EXPECT_DOUBLE_EQ(anchor->age(), 0);
  s.pump(1.0);
  anchor->renew({40, 30}, 3.0);  // 0.5 s were left: the new 3 s count
  EXPECT_DOUBLE_EQ(anchor->lifetime(), 3.0);
  // Eleven steps reach 2.75 of the 3 seconds; the twelfth, below, reaches the end.
  for (int i = 0; i < 11; ++i) s.pump(0.25);
  EXPECT_TRUE(anchor->isMounted());
  s.pump(0.25);
  EXPECT_FALSE(anchor->isMounted());
}

// Puts a mounted monster on a floor with the lighting off, and records in added every effect that
// ensure hands over, so its size tells how many marks were really made.
struct MarkFixture : ::testing::Test {
  FxStage s;
  creature_test::CreatureFloor floor;
  std::shared_ptr<Monster> rat;
  std::vector<std::shared_ptr<FxComponent>> added;
  void SetUp() override {
    s.glows.on = false;
    rat = creature_test::makeMonster(*floor.creatures, floor.world.get(), 3, 3);
    s.game->world().add(floor.creatures);
    floor.creatures->addCreature(rat);
    s.pump(0);
  }
  // Adds to the layer without pumping, so a mark stays unmounted until the test pumps. The
  // callable holds this and must not outlive the fixture.
  FxAdd adder() {
    return [this](const std::shared_ptr<FxComponent>& fx) {
      added.push_back(fx);
      s.layer->add(fx);
    };
  }
};

TEST_F(MarkFixture, EnsureTwiceBeforeMountGivesOneMarkAndADroppedEffectLeavesNoEntry) {
  auto always = [] { return true; };
  auto a = StatusMarkEffect::ensure(adder(), always, std::nullopt, 1, rat, StatusMarkStyle::slowWeight, nullptr);
  auto b = StatusMarkEffect::ensure(adder(), always, 2.0, 1, rat, StatusMarkStyle::slowWeight, nullptr);
  EXPECT_EQ(a, b);
  EXPECT_EQ(added.size(), 1u);
  EXPECT_EQ(b->duration(), 2.0);  // the second call refreshed the first
  // Another style is another mark.
  StatusMarkEffect::ensure(adder(), always, std::nullopt, 1, rat, StatusMarkStyle::snareBands, nullptr);
  EXPECT_EQ(added.size(), 2u);
  // An add that drops the effect (another floor, the app hidden) leaves the
  // next request free to make a new one.
  int drops = 0;
  // Never gives the effect a parent. Ensure must notice that, answer null and forget the effect,
  // or the next call would return a bleed nobody sees.
  FxAdd dropping = [&](const std::shared_ptr<FxComponent>&) { ++drops; };
  EXPECT_EQ(BleedingAuraEffect::ensure(dropping, rat, 5), nullptr);
  auto bleed = BleedingAuraEffect::ensure(adder(), rat, 5);
  ASSERT_NE(bleed, nullptr);
  EXPECT_EQ(drops, 1);
  EXPECT_EQ(added.back(), bleed);
}

TEST_F(MarkFixture, AStaleMarkIsReplacedAndNeverUnregistersItsSuccessor) {
  double clock = 1000;
  FxWallClock::source = [&] { return clock; };
  auto always = [] { return true; };
  auto first = StatusMarkEffect::ensure([](const std::shared_ptr<FxComponent>& fx) {
    // Parked under a component that never mounts: added, not mounted.
    static auto limbo = std::make_shared<engine::e2d::Component>();
    // The mark gets a parent, so it counts as accepted, unlike a dropped one.
    limbo->add(fx);
  }, always, std::nullopt, 1, rat, StatusMarkStyle::stunStars, nullptr);
  ASSERT_NE(first, nullptr);
  clock += 3.5;  // not mounted and older than 3 s: stale
  auto second = StatusMarkEffect::ensure(adder(), always, std::nullopt, 1, rat, StatusMarkStyle::stunStars, nullptr);
  EXPECT_NE(first, second);
  first->removeFromParent();
  first->onRemove();  // the stale one's removal keeps the new entry
  // Removing an entry by creature and style alone would have erased the second mark's registration
  // here, and this call would make a third mark.
  auto third = StatusMarkEffect::ensure(adder(), always, std::nullopt, 1, rat, StatusMarkStyle::stunStars, nullptr);
  EXPECT_EQ(third, second);
  // The source refers to the local clock, so it must not stay installed once this test is over.
  FxWallClock::source = nullptr;
}

namespace {

TEST(TransientLight, ItShrinksFadesAndUnregistersItsLight) {
  FxStage s;
  LightSources sfx;
  auto light = std::make_shared<TransientLight>(0x82B02369, &sfx, engine::e2d::Vector2(100, 60), 1.0, 4);
  EXPECT_EQ(light->position, engine::e2d::Vector2(92, 52));
  EXPECT_TRUE(light->isTransientLight());
  s.add(light);
  ASSERT_EQ(sfx.lights().size(), 1u);
  EXPECT_TRUE(sfx.lights()[0]->applyHue);  // its colour is what it shows
  EXPECT_DOUBLE_EQ(sfx.lights()[0]->centre().x, 100);
  s.pump(0.5);
  // At half its life the factor is 0.55 + 0.225 = 0.775, which shrinks the radius from 4 to 3.1.
  EXPECT_DOUBLE_EQ(sfx.lights()[0]->radius, 4 * (0.55 + 0.45 * 0.5));
  // The top byte is the alpha: 0x82 is 130, and half of that is 65, or 0x41.
  EXPECT_EQ(sfx.lights()[0]->baseColor >> 24, 0x41u);  // round(0x82 × 0.5)
  s.pump(0.5);
  EXPECT_FALSE(light->isMounted());
  EXPECT_TRUE(sfx.lights().empty());
  EXPECT_EQ(light->light(), nullptr);
}

}  // namespace
}  // namespace effect_frame_test
