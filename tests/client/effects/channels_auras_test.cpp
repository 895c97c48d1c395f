// Deny-death moments and channels, drains and revives, blood auras and
// breath cones, stances and their flourishes.
#include <functional>

#include "client/creatures/creature_fixture.h"
#include "client/player/hero_rig.h"
#include "components/game/animation/blood_aura.h"
#include "components/game/animation/buff_effects.h"
#include "components/game/animation/channel_effects.h"
#include "components/game/animation/stance_visuals.h"
#include "components/game/animation/status_marks.h"
#include "effects_fixture.h"

using namespace vorthune;
using namespace vorthune::fx_test;
using engine::e2d::Vector2;

namespace channels_auras_test {

// Runs channels, drains, auras, breath cones and stance visuals against a small creature floor and
// checks when they end and whether the canvas or the glow draws them. The fixture puts two
// monsters on the viewed floor, with the lighting off unless a test turns it on. Effects reach the
// layer through s.add or the add callback, and pump moves time. A pump of 0 spends no time but
// lets queued additions and removals take effect, which is why it comes before many checks of
// parent() or count.
struct Pair : ::testing::Test {
  // Declared before the floor so that it is destroyed after it: the floor's creatures are given a
  // bare pointer to this stage's layer.
  FxStage s;
  creature_test::CreatureFloor floor;
  std::shared_ptr<Monster> a, b;
  // Holds this, so a copy kept by an effect must not be called once the fixture is gone.
  FxAdd add = [this](const std::shared_ptr<FxComponent>& fx) { s.layer->add(fx); };
  void SetUp() override {
    s.glows.on = false;
    floor.creatureWorld->on.viewFloorId = [] { return std::optional<int64_t>(1); };
    floor.creatures->combatFxLayer = s.layer.get();
    s.game->world().add(floor.creatures);
    a = creature_test::makeMonster(*floor.creatures, floor.world.get(), 4, 4, 500);
    b = creature_test::makeMonster(*floor.creatures, floor.world.get(), 8, 4, 500);
    for (auto& m : {a, b}) {
      // The same floor that viewFloorId reports above, set before the monster joins the creatures.
      m->simFloorId(1);
      floor.creatures->addCreature(m);
    }
    s.pump(0);
  }
  template <class T>
  size_t count() {
    // An effect on its way out can still be among the layer's children, so those being removed are
    // left out. The cast also counts types derived from T.
    size_t n = 0;
    for (const auto& c : s.layer->children())
      if (std::dynamic_pointer_cast<T>(c) && !c->isRemoving()) ++n;
    return n;
  }
};

TEST_F(Pair, ASecondWardChannelReplacesTheFirstAndZeroSecondsOnlyEnds) {
  auto first = DenyDeathChannelEffect::selfChannel(add, a, 10);
  s.pump(0);
  ASSERT_TRUE(first);
  auto second = DenyDeathChannelEffect::selfChannel(add, a, 10);
  s.pump(0);
  EXPECT_FALSE(first->parent());
  EXPECT_TRUE(second->parent());
  EXPECT_EQ(count<DenyDeathChannelEffect>(), 1u);
  // Zero seconds starts nothing and returns null, yet it still ends the channel that is running,
  // as the count of 0 after the next pump shows.
  EXPECT_EQ(DenyDeathChannelEffect::selfChannel(add, a, 0), nullptr);
  s.pump(0);
  EXPECT_EQ(count<DenyDeathChannelEffect>(), 0u);
  EXPECT_EQ(DenyDeathChannelEffect::selfChannel(add, a, -3), nullptr);
  // NaN compares false with everything, so a plain test for zero or less would let it through; it
  // has to be refused as well.
  EXPECT_EQ(DenyDeathChannelEffect::selfChannel(add, a, std::nan("")), nullptr);
}

TEST_F(Pair, ARelayedWardChannelProgressesToItsSeconds) {
  auto ch = DenyDeathChannelEffect::selfChannel(add, a, 10);
  s.pump(0);
  // Ten steps of 0.5 s make 5 of the 10 seconds, hence a progress of 0.5. Nine more reach 9.5,
  // where the channel must still be there.
  for (int i = 0; i < 10; ++i) s.pump(0.5);
  EXPECT_NEAR(ch->_channelProgress(), 0.5, 1e-9);
  for (int i = 0; i < 9; ++i) s.pump(0.5);
  EXPECT_TRUE(ch->parent());
  s.pump(0.5);  // age 10
  s.pump(0);
  EXPECT_FALSE(ch->parent());
  // An hour-long relay is cut to the longest channel.
  auto capped = std::make_shared<DenyDeathChannelEffect>(a, 3600.0);
  s.add(capped);
  // 31 s is far short of the 3600 asked for, so the channel can be gone by then only if its length
  // was cut.
  for (int i = 0; i < 31; ++i) s.pump(1);
  EXPECT_FALSE(capped->parent());
}

TEST_F(Pair, AWardChannelWithoutSecondsEndsAtOnce) {
  auto ch = std::make_shared<DenyDeathChannelEffect>(a, std::nullopt);
  s.add(ch);
  s.pump(0.01);
  EXPECT_FALSE(ch->parent());
  // With no length to measure against, progress must read 0 and not the result of a division by
  // nothing.
  EXPECT_EQ(ch->_channelProgress(), 0);
}

TEST_F(Pair, DrainsEndWithTheirVictimTheirTargetOrTheirSeconds) {
  const void* target = b.get();
  // The callback stays true throughout and no seconds are given, so neither can be what ends this
  // drain. Its caster is a monster, and that alone makes it not alive.
  auto local = std::make_shared<LifeDrainEffect>(a, b, false, std::nullopt, [&] { return target == b.get(); });
  auto relayed = std::make_shared<LifeDrainEffect>(b, a, true, 2.0);
  s.add(local);
  s.add(relayed);
  s.pump(0.5);
  EXPECT_FALSE(local->_alive()) << "a local drain needs a character as its caster";
  EXPECT_TRUE(relayed->parent());
  // 0.5 + 1.6 = 2.1 s, just past the relayed 2 s.
  s.pump(1.6);
  s.pump(0);
  EXPECT_FALSE(relayed->parent()) << "a relayed channel ends after its seconds";

  auto onVictim = std::make_shared<LifeDrainEffect>(b, a, false, 10.0);
  s.add(onVictim);
  // Hit points are set directly, with no death sequence to announce it, so the drain has to notice
  // by itself on its next update. Its own 10 s are still far off.
  a->hitPoints = 0;
  s.pump(1.0 / 60);
  s.pump(0);
  EXPECT_FALSE(onVictim->parent()) << "within one frame of the victim's death";
}

TEST_F(Pair, ADrainChoosesGlowOrCanvasEveryFrame) {
  auto drain = std::make_shared<LifeDrainEffect>(b, a, false, 10.0);
  s.glows.on = false;
  s.add(drain);
  EXPECT_TRUE(drain->hasGlow()) << "made whenever a lighting layer exists";
  s.pump(0.1);
  // Renders without pumping, so a changed answer between calls shows that the choice is made while
  // drawing and not in an update.
  auto frame = [&] {
    auto img = engine::gfx::Image::create(256, 160);
    engine::gfx::Canvas c(img);
    drain->render(c);
    return fxAnyInk(img);
  };
  EXPECT_TRUE(frame()) << "lighting off: the canvas stream";
  s.glows.on = true;
  EXPECT_FALSE(frame()) << "on: the glow draws it, the next frame";
  s.glows.on = false;
  EXPECT_TRUE(frame());
}

TEST_F(Pair, ReviveChannelsEndAfterTheirRelayedSeconds) {
  auto relayed = std::make_shared<ReviveChannelEffect>(a, b, 1.0);
  // Zero seconds means the channel ends at its first update; it does not mean a channel without a
  // limit.
  auto none = std::make_shared<ReviveChannelEffect>(a, b, 0.0);
  s.add(relayed);
  s.add(none);
  s.pump(0.01);
  s.pump(0);
  EXPECT_FALSE(none->parent());
  EXPECT_TRUE(relayed->parent());
  s.pump(1);
  s.pump(0);
  EXPECT_FALSE(relayed->parent());
}

TEST_F(Pair, BloodAurasEndWithTheirTimeOrCaster) {
  struct Case {
    const char* name;
    int64_t radius;
    double side;
  } sizes[] = {{"plain", 3, 128}, {"relayed huge", 500, (2.0 * BloodAuraEffect::kMaxRadiusTiles + 2) * 16},
               {"negative", -2, 32}};
  // The side is (2 × radius + 2) tiles of 16: radius 3 gives 8 × 16 = 128. A huge radius is cut to
  // kMaxRadiusTiles, and -2 counts as 0, which leaves 2 × 16 = 32.
  for (const auto& c : sizes) EXPECT_EQ(BloodAuraEffect(a, c.radius, 5).size.x, c.side) << c.name;

  // Stays at 5 for the whole test, so the time left cannot be what ends the aura; removing the
  // caster must do it.
  double left = 5;
  auto aura = std::make_shared<BloodAuraEffect>(a, 3, 5, [&] { return left; });
  s.add(aura);
  s.pump(0.1);
  EXPECT_TRUE(aura->parent());
  EXPECT_EQ(aura->position, a->position + a->size / 2);
  floor.creatures->removeCreature(*a);
  s.pump(0.01);
  s.pump(0);
  EXPECT_FALSE(aura->parent()) << "the caster left";
}

// On the local character the aura also follows the time the buff has left
// and the character's life.
TEST(BloodAuraOnTheHero, EndsWhenItsTimeIsZeroOrTheHeroDies) {
  struct Case {
    const char* name;
    std::function<void(hero_test::HeroRig&, double&)> ending;
  };
  const Case cases[] = {
      {"time 0", [](hero_test::HeroRig&, double& left) { left = 0; }},
      {"time below 0", [](hero_test::HeroRig&, double& left) { left = -1; }},
      {"the hero dies", [](hero_test::HeroRig& r, double&) { r.hero->beginDeath(nullptr); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new rig and stage for each case, because an ending changes the hero or the time left for
    // good.
    hero_test::HeroRig r;
    FxStage s;
    s.glows.on = false;
    s.game->world().add(r.f.creatures);
    s.pump(0);
    double left = 5;
    // The aura's own 10 s are far longer than the time pumped here, so only the case's ending can
    // remove it.
    auto aura = std::make_shared<BloodAuraEffect>(r.hero, 3, 10, [&] { return left; });
    s.add(aura);
    s.pump(0.1);
    ASSERT_TRUE(aura->parent());
    c.ending(r, left);
    s.pump(0.016);
    s.pump(0);
    EXPECT_FALSE(aura->parent());
  }
}

// Unlike the drain, which leaves the canvas to its glow, the aura paints its rings with the
// lighting on as well.
TEST_F(Pair, ABloodAuraDrawsItsRingsUnderTheGlowToo) {
  s.glows.on = true;
  auto aura = std::make_shared<BloodAuraEffect>(b, 2, 5);
  s.add(aura);
  s.pump(0.1);
  EXPECT_TRUE(aura->hasGlow());
  EXPECT_TRUE(fxAnyInk(fxDraw(*aura, 120, 120)));
}

TEST(BreathCone, RangeZeroDrawsNothingAndStillEnds) {
  FxStage s;
  s.glows.on = false;
  auto none = std::make_shared<DragonBreathConeEffect>(0xFFE53935, DamageElement::fire, Vector2{100, 100}, 0, 1, 0, 0.5);
  // Differs from the first cone in its range alone, which shows that the other values do draw
  // something.
  auto cone = std::make_shared<DragonBreathConeEffect>(0xFFE53935, DamageElement::fire, Vector2{100, 100}, 4, 1, 0, 0.5);
  s.add(none);
  s.add(cone);
  s.pump(0.2);
  EXPECT_FALSE(fxAnyInk(fxDraw(*none, 16, 16)));
  EXPECT_TRUE(fxAnyInk(fxDraw(*cone, 160, 160)));
  // 0.2 + 0.33 = 0.53 s, just before the end at 0.55; the next 0.03 s goes past it.
  s.pump(0.33);
  EXPECT_TRUE(none->parent());
  s.pump(0.03);
  s.pump(0);
  EXPECT_FALSE(none->parent()) << "gone at 0.55 s";
  EXPECT_FALSE(cone->parent());
  EXPECT_EQ(DragonBreathConeEffect::coneColor(DamageElement::death), 0xFF9A4AE8u);
}

// ---- stances ----------------------------------------------------------------------------

TEST(Stances, LooksAndStartsFollowTheTable) {
  struct Case {
    Stance stance;
    bool bark;
    std::optional<OrbitAuraStyle> aura;
    bool afterimage;
  } cases[] = {
      {Stance::haste, false, OrbitAuraStyle::hasteWind, false},
      {Stance::nightDash, false, std::nullopt, true},
      {Stance::magicShield, true, OrbitAuraStyle::barkShell, false},
      {Stance::magicShield, false, OrbitAuraStyle::wardShell, false},
      {Stance::perseverance, false, OrbitAuraStyle::perseveranceHelix, false},
  };
  for (const auto& c : cases) {
    const StanceLook l = stanceLook(c.stance, c.bark);
    EXPECT_EQ(l.aura, c.aura) << int(c.stance);
    EXPECT_EQ(l.afterimage, c.afterimage) << int(c.stance);
  }
  // Takes the stance bits before and after an update and lists those newly set. The mask names
  // perseverance first, but the result follows the enum.
  EXPECT_EQ(stancesStarted(0, stanceBit(Stance::perseverance) | stanceBit(Stance::haste)),
            (std::vector<Stance>{Stance::haste, Stance::perseverance}))
      << "two starts in one update, in enum order";
  // A bit set on both sides is a stance that goes on, and one that was cleared has ended; neither
  // counts as a start.
  EXPECT_EQ(stancesStarted(stanceBit(Stance::haste), stanceBit(Stance::haste)), std::vector<Stance>{});
  EXPECT_EQ(stancesStarted(stanceBit(Stance::stalk), 0), std::vector<Stance>{});
  EXPECT_EQ(stancesStarted(0, stanceBit(Stance::stalk)), std::vector<Stance>{Stance::stalk});
}

TEST_F(Pair, HasteGetsOnlyItsWindAndNightDashAFlourishAndTrail) {
  s.glows.on = true;
  bool on = true;
  // Captured by reference and shared by the visuals of both monsters, so clearing the flag once
  // ends the wind and the trail together.
  auto alive = [&] { return on; };
  StanceVisuals::play(alive, false, a, add, Stance::haste);
  s.pump(0);
  EXPECT_EQ(count<CastFlourishEffect>(), 0u);
  EXPECT_EQ(count<OrbitAuraEffect>(), 1u);
  EXPECT_EQ(s.glows.orbitStyles, std::vector<OrbitAuraStyle>{OrbitAuraStyle::hasteWind});
  StanceVisuals::play(alive, false, b, add, Stance::nightDash);
  s.pump(0);
  EXPECT_EQ(count<CastFlourishEffect>(), 1u);
  EXPECT_EQ(count<AfterimageEffect>(), 1u);
  EXPECT_EQ(s.glows.blooms.back(), BloomKind::speed);
  // A restart while the aura runs (or within 3 s) gets no second aura.
  StanceVisuals::play(alive, false, a, add, Stance::haste);
  s.pump(0);
  EXPECT_EQ(count<OrbitAuraEffect>(), 1u);
  on = false;
  s.pump(0.01);
  s.pump(0);
  EXPECT_EQ(count<OrbitAuraEffect>(), 0u) << "the aura ends with its stance";
  EXPECT_EQ(count<AfterimageEffect>(), 0u);
}

TEST_F(Pair, TheShieldLookIsFixedAtStart) {
  s.glows.on = true;
  bool bark = true;
  StanceVisuals::play([] { return true; }, bark, a, add, Stance::magicShield);
  s.pump(0);
  // The stance is already running, so this change must not reach it. The whole list is compared
  // below, so a second aura in the other style would fail the test too.
  bark = false;
  s.pump(0.1);
  EXPECT_EQ(s.glows.orbitStyles, std::vector<OrbitAuraStyle>{OrbitAuraStyle::barkShell});
}

TEST_F(Pair, AFlourishEndsWhenItsTargetGoesAndDrawsNothingUnderAGlow) {
  auto f = CastFlourishEffect::look(a, CastFlourishLook::levelUp);
  EXPECT_EQ(f->duration(), 1.3);
  EXPECT_EQ(f->kind(), BloomKind::radiant);
  s.add(f);
  s.pump(0.2);
  EXPECT_TRUE(fxAnyInk(fxDraw(*f, 48, 48)));
  // Only 0.2 of the flourish's 1.3 s have passed, so its end on the next update comes from the
  // target leaving.
  floor.creatures->removeCreature(*a);
  s.pump(0.01);
  s.pump(0);
  EXPECT_FALSE(f->parent());
  s.glows.on = true;
  auto g = CastFlourishEffect::look(b, CastFlourishLook::sharpArrow);
  s.add(g);
  s.pump(0.1);
  EXPECT_FALSE(fxAnyInk(fxDraw(*g, 48, 48)));
}

TEST_F(Pair, DenyDeathMomentsDrawNothingUnderTheirBloom) {
  s.glows.on = true;
  auto on = std::make_shared<DenyDeathActivateEffect>(a);
  auto proc = std::make_shared<DenyDeathProcEffect>(b);
  s.add(on);
  s.add(proc);
  s.pump(0.1);
  EXPECT_FALSE(fxAnyInk(fxDraw(*on, 48, 48)));
  EXPECT_FALSE(fxAnyInk(fxDraw(*proc, 48, 48)));
  // 0.7 s in all: the proc is over while the activation still runs. The last 0.4 s brings it to
  // 1.1, past its 1.05.
  s.pump(0.6);
  s.pump(0);
  EXPECT_FALSE(proc->parent());
  EXPECT_TRUE(on->parent());
  s.pump(0.4);
  s.pump(0);
  EXPECT_FALSE(on->parent()) << "gone by 1.05 s";
}

}  // namespace channels_auras_test
