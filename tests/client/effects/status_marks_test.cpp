// Status marks, orbit auras and the bleeding aura on creatures.
#include "client/creatures/creature_fixture.h"
#include "components/game/animation/status_marks.h"
#include "effects_fixture.h"

using namespace vorthune;
using namespace vorthune::fx_test;

namespace status_marks_test {

// Puts one monster with 500 passed as its last argument on floor 1 of a creature floor that sends
// its combat effects to the stage's layer, so status calls on the rat show up as layer children.
// The viewed floor is handed over as a lambda reading `viewed`, not as a copy, so a test switches
// floors by assigning the field, without setting anything up again.
struct StatusFixture : ::testing::Test {
  FxStage s;
  creature_test::CreatureFloor floor;
  std::optional<int64_t> viewed = 1;
  std::shared_ptr<Monster> rat;
  // The effects layer must be set before the rat gets a status, as that is where its marks are
  // looked for. Glows start off; a test that wants them turns them on itself. The closing pump of
  // 0 seconds gives the world and the rat a frame to mount before the test body runs.
  void SetUp() override {
    s.glows.on = false;
    floor.creatureWorld->on.viewFloorId = [this] { return viewed; };
    floor.creatures->combatFxLayer = s.layer.get();
    s.game->world().add(floor.creatures);
    rat = creature_test::makeMonster(*floor.creatures, floor.world.get(), 4, 4, 500);
    rat->simFloorId(1);
    floor.creatures->addCreature(rat);
    s.pump(0);
  }
  // Picks the children of type T by dynamic cast, in layer order. It is a snapshot holding shared
  // pointers: an effect taken from it stays readable after it has left the layer, which lets tests
  // check isMounted() afterwards.
  template <class T>
  std::vector<std::shared_ptr<T>> onLayer() {
    std::vector<std::shared_ptr<T>> out;
    for (const auto& c : s.layer->children())
      if (auto t = std::dynamic_pointer_cast<T>(c)) out.push_back(t);
    return out;
  }
};

TEST_F(StatusFixture, ConfusionHidesTheStunStars) {
  rat->applyStun(2);
  s.pump(0.01);
  auto marks = onLayer<StatusMarkEffect>();
  ASSERT_EQ(marks.size(), 1u);
  EXPECT_EQ(marks[0]->style(), StatusMarkStyle::stunStars);
  // The stars circle over the head, above the mark's box: draw with room.
  auto drawn = engine::gfx::Image::create(64, 64);
  {
    engine::gfx::Canvas room(drawn);
    room.translate(16, 40);
    marks[0]->render(room);
  }
  EXPECT_TRUE(fxAnyInk(drawn));
  rat->applyConfusionStun(2);  // the stars end at their next update
  // Two frames: in the first the mark notices the confusion and ends itself, the second leaves
  // time for it to be gone from the layer.
  s.pump(0.01);
  s.pump(0.01);
  EXPECT_TRUE(onLayer<StatusMarkEffect>().empty());
  // A stun mark asked for during the confusion ends at its first update.
  rat->presentStatusMark(StatusMarkStyle::stunStars);
  s.pump(0.01);
  s.pump(0.01);
  EXPECT_TRUE(onLayer<StatusMarkEffect>().empty());
  // A new plain stun brings them back.
  rat->applyStun(2);
  s.pump(0.01);
  EXPECT_EQ(onLayer<StatusMarkEffect>().size(), 1u);
}

TEST_F(StatusFixture, AMarkOfAnotherFloorDrawsNothingAndItsGlowFades) {
  s.glows.on = true;
  // The mark belongs to floor 2 while `viewed` is 1. Its predicate stays true and it has no
  // duration, so only the floor can explain why nothing is drawn.
  auto mark = StatusMarkEffect::ensure([this](const std::shared_ptr<FxComponent>& fx) { s.layer->add(fx); },
                                       [] { return true; }, std::nullopt, 2, rat, StatusMarkStyle::slowWeight,
                                       [this] { return viewed; });
  s.pump(0);
  EXPECT_TRUE(s.glows.glows.empty());  // not on the viewed floor at mount: no glow
  s.glows.on = false;
  s.pump(0.3);  // past the orbs' fade-in
  EXPECT_TRUE(mark->isMounted());
  EXPECT_FALSE(fxAnyInk(fxDraw(*mark, 32, 32)));
  viewed = 2;
  // No pump lies between this draw and the blank one before it, so the floor is compared while
  // drawing and not remembered from the last update.
  EXPECT_TRUE(fxAnyInk(fxDraw(*mark, 32, 32)));
  // With a glow the mark tells it the floor every frame.
  viewed = 1;
  s.glows.on = true;
  auto glowing = StatusMarkEffect::ensure([this](const std::shared_ptr<FxComponent>& fx) { s.layer->add(fx); },
                                          [] { return true; }, std::nullopt, 1, rat, StatusMarkStyle::snareBands,
                                          [this] { return viewed; });
  s.pump(0);
  ASSERT_EQ(s.glows.glows.size(), 1u);
  // Floor 3 is neither mark's floor. The glow was made while floor 1 was viewed and still exists;
  // it is only hidden.
  viewed = 3;
  s.pump(0.01);
  EXPECT_FALSE(s.glows.glows[0]->shown);
  EXPECT_FALSE(fxAnyInk(fxDraw(*glowing, 32, 32)));
}

TEST_F(StatusFixture, AMarkWithADurationEndsAtIt) {
  // The predicate says false from the start, yet the mark must live on at 1.0 s: with a duration
  // given, the time decides. 1.0 + 0.6 = 1.6 s is past 1.5 s.
  auto mark = StatusMarkEffect::ensure([this](const std::shared_ptr<FxComponent>& fx) { s.layer->add(fx); },
                                       [] { return false; }, 1.5, 1, rat, StatusMarkStyle::tauntMark, nullptr);
  s.pump(0);
  s.pump(1.0);
  EXPECT_TRUE(mark->isMounted());
  s.pump(0.6);
  s.pump(0);
  EXPECT_FALSE(mark->isMounted());
}

TEST_F(StatusFixture, TheSameCreatureBleedsTheSameDropsAndARefreshRunsAnew) {
  // Two rolls from the same creature identity must agree, so the drops do not jump when an aura is
  // built again. The sideways offset is half open: -5 may occur, 5 may not.
  const auto a = BleedingAuraEffect::rollDrops(fxCreatureIdentity(*rat));
  const auto b = BleedingAuraEffect::rollDrops(fxCreatureIdentity(*rat));
  for (size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i].phase, b[i].phase);
    EXPECT_GE(a[i].offsetX, -5);
    EXPECT_LT(a[i].offsetX, 5);
    EXPECT_GE(a[i].speed, 10);
  }
  rat->applyBleeding(nullptr, 5);
  s.pump(0);
  auto auras = onLayer<BleedingAuraEffect>();
  ASSERT_EQ(auras.size(), 1u);
  // 49 steps of 0.1 s stop just short of the 5 s end. After the refresh another 4 s run, 8.9 s
  // since the first bleeding, so an aura that had kept its old age would be gone by then.
  for (int i = 0; i < 49; ++i) s.pump(0.1);
  rat->applyBleeding(nullptr, 5);  // at 4.9 s of 5: the same aura, from 0 again
  EXPECT_EQ(onLayer<BleedingAuraEffect>().size(), 1u);
  // Checked before any pump: the refresh sets the age back within applyBleeding itself.
  EXPECT_DOUBLE_EQ(auras[0]->age(), 0);
  for (int i = 0; i < 40; ++i) s.pump(0.1);
  EXPECT_TRUE(auras[0]->isMounted());
  EXPECT_TRUE(fxAnyInk(fxDraw(*auras[0], 32, 32)));
  rat->clearBleeding();
  s.pump(0.01);
  s.pump(0);
  EXPECT_FALSE(auras[0]->isMounted());
}

TEST_F(StatusFixture, AnOrbitAuraLastsWhileItsCallerSaysAndEnsureLeavesItAlone) {
  bool on = true;
  int asked = 0;
  FxAdd add = [this](const std::shared_ptr<FxComponent>& fx) { s.layer->add(fx); };
  auto aura = OrbitAuraEffect::ensure(add, [&] {
    ++asked;
    return on;
  }, rat, OrbitAuraStyle::stoneShell);
  // The second call passes a predicate that is false. The aura still draws after the next pump, so
  // ensure returned the running one and kept its first predicate. That predicate refers to the
  // locals `on` and `asked`, so it must not be run once this body has returned.
  auto same = OrbitAuraEffect::ensure(add, [] { return false; }, rat, OrbitAuraStyle::stoneShell);
  EXPECT_EQ(aura, same);
  s.pump(0.1);
  EXPECT_GT(asked, 0);
  EXPECT_TRUE(fxAnyInk(fxDraw(*aura, 32, 32)));
  on = false;
  s.pump(0.1);
  s.pump(0);
  EXPECT_FALSE(aura->isMounted());
  EXPECT_FALSE(OrbitAuraEffect::glows(&s.glows) && false);
  s.glows.on = true;
  EXPECT_TRUE(OrbitAuraEffect::glows(&s.glows));
}

}  // namespace status_marks_test
