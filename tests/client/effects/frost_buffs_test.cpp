// Frost, confusion, potion and haste effects on creatures and the hero.
#include <cmath>

#include "platform/gfx/gfx_test_util.h"
#include "client/creatures/creature_fixture.h"
#include "components/catalogs/creature_import.h"
#include "components/game/animation/buff_effects.h"
#include "components/game/animation/confusion_aura.h"
#include "components/game/animation/frost_effects.h"
#include "components/game/animation/fx_stamps.h"
#include "components/game/world/solo_world.h"
#include "imports/item_balance.h"
#include "effects_fixture.h"

using namespace vorthune;
using namespace vorthune::fx_test;
using engine::e2d::Vector2;

namespace frost_buffs_test {

// How much a drawing changed the ground, all channels summed.
double inkAgainstGround(const engine::gfx::Image& drawn) {
  // The ground is made afresh at the size of the drawing, so both byte arrays have the same length
  // and one index serves both. Differences are summed as absolute values, so a pixel made lighter
  // cannot cancel one made darker.
  const auto ground = fxGround(drawn.width(), drawn.height());
  const auto a = drawn.toRgba(), b = ground.toRgba();
  double sum = 0;
  for (size_t i = 0; i < a.size(); ++i) sum += std::abs(int(a[i]) - int(b[i]));
  return sum;
}

// One rat on a creature floor whose combat effects land on the stage's own layer. Freezes and
// stuns go through the rat, and the effects they cause are then looked up with onLayer.
struct CreatureFx : ::testing::Test {
  FxStage s;
  creature_test::CreatureFloor floor;
  std::shared_ptr<Monster> rat;
  void SetUp() override {
    // Off by default here, so that effects draw on the canvas; a test about the glow turns it on
    // before it makes its effects.
    s.glows.on = false;
    // The viewed floor has to be the one given to the rat below, as effects are shown for the
    // floor in view.
    floor.creatureWorld->on.viewFloorId = [] { return std::optional<int64_t>(1); };
    floor.creatures->combatFxLayer = s.layer.get();
    s.game->world().add(floor.creatures);
    rat = creature_test::makeMonster(*floor.creatures, floor.world.get(), 4, 4, 500);
    rat->simFloorId(1);
    floor.creatures->addCreature(rat);
    // A pass of no time: it mounts what was just added without aging anything.
    s.pump(0);
  }
  template <class T>
  std::vector<std::shared_ptr<T>> onLayer() {
    // The list is a snapshot and holds its effects by shared pointer, so one taken before a
    // removal still has them. Ask again after a pump to see what is left on the layer.
    std::vector<std::shared_ptr<T>> out;
    for (const auto& c : s.layer->children())
      if (auto t = std::dynamic_pointer_cast<T>(c)) out.push_back(t);
    return out;
  }
};

// Merging happens when the second aura mounts: it hands its duration to the aura already running
// on the creature and takes itself away. The layer, the glow list and runningOn must all still
// show the first one.
TEST_F(CreatureFx, ASecondFreezeExtendsTheRunningAuraInsteadOfAddingOne) {
  s.glows.on = true;
  rat->applyFreeze(3);
  s.pump(0.5);
  auto first = onLayer<FrostAuraEffect>();
  ASSERT_EQ(first.size(), 1u);
  EXPECT_NEAR(first[0]->age(), 0.5, 1e-9);
  // Counted after the first aura has its glow, so any growth below is the second aura's doing.
  const size_t glowsBefore = s.glows.glows.size();
  rat->applyFreeze(7);
  // The first pass mounts the second aura and the next lets its removal take effect. Neither adds
  // time, which is why the age below can be compared with exactly 0.
  s.pump(0);
  s.pump(0);
  auto now = onLayer<FrostAuraEffect>();
  ASSERT_EQ(now.size(), 1u) << "the second aura removed itself at mount";
  EXPECT_EQ(now[0], first[0]);
  EXPECT_EQ(now[0]->age(), 0) << "the first restarts at age 0";
  EXPECT_EQ(now[0]->duration(), 7) << "with the new duration";
  EXPECT_EQ(s.glows.glows.size(), glowsBefore) << "and no second glow";
  EXPECT_EQ(FrostAuraEffect::runningOn(*rat), first[0]);
}

// The aura is made directly, without applyFreeze, so its 5 seconds have no freeze behind them. It
// must go once the grace of 0.15 s is over, not live out its duration.
TEST_F(CreatureFx, AnAuraOnAnUnfrozenCreatureLivesAtMostItsGraceAndAFrame) {
  auto aura = std::make_shared<FrostAuraEffect>(rat, 5);
  floor.creatures->addFx(aura);
  s.pump(0);
  const double dt = 1.0 / 60;
  double lived = 0;
  // The limit of one second ends the loop even if the aura stays; the upper bound below then fails
  // instead of the test hanging.
  while (aura->parent() && lived < 1) {
    s.pump(dt);
    lived += dt;
  }
  // At 60 frames a second the grace is 9 frames. The bounds allow about 0.133 to 0.183 s, since
  // the end is seen only on a frame and the removal may take one more.
  EXPECT_LE(lived, 0.15 + 2 * dt + 1e-9);
  EXPECT_GT(lived, 0.15 - dt);
}

TEST_F(CreatureFx, AFrostAuraEndsWithItsCreature) {
  rat->applyFreeze(10);
  s.pump(0.1);
  ASSERT_EQ(onLayer<FrostAuraEffect>().size(), 1u);
  // The field is set directly, with no damage call, so it is the next update that has to find the
  // creature dead.
  rat->hitPoints = 0;
  s.pump(0.01);
  s.pump(0);
  EXPECT_TRUE(onLayer<FrostAuraEffect>().empty());
}

TEST_F(CreatureFx, AFrostAuraKeptAndFilledMatchesItsDrawingInPlace) {
  // The aura rolls its crystals from the rat's number in its manager: the
  // same crystals every run, so the bounds below hold or fail alike each time.
  rat->applyFreeze(3);
  // The age is 0.1 s in the first round and 2.6 s in the second, out of 3, so the drawings are
  // compared once at full strength and once on the way out.
  s.pump(0.1);
  auto auras = onLayer<FrostAuraEffect>();
  ASSERT_EQ(auras.size(), 1u);
  FrostAuraEffect& aura = *auras[0];
  // Whole and fractional device origins.
  const FxOrigin cases[] = {{3, 10, 12}, {3, 10.37, 12.81}, {2.5, 7.3, 5.9}, {1, 20.5, 20.25}};
  // One lambda serves the recorded, stamped and unstamped drawings, so they differ only in the
  // path taken and not in what is asked for.
  auto draw = [&](engine::gfx::Canvas& c) { aura.render(c); };
  for (double more : {0.0, 2.5}) {  // whole, then fading
    s.pump(more);
    ASSERT_TRUE(aura.parent());
    for (const auto& k : cases) {
      SCOPED_TRACE(testing::Message() << "age " << aura.age() << " " << k);
      const engine::gfx::Matrix m = k.matrix();
      const auto inPlace = fxDrawnInPlace(64, 64, m, draw);
      // The first drawing fills the stamps for this origin and the second copies them. They must
      // agree byte for byte, or the aura would flicker when its stamps are first made.
      const auto baked = fxDrawnNow(64, 64, m, draw), kept = fxDrawnNow(64, 64, m, draw);
      // The switch is shared by all stamp sheets, so it goes back on straight after the one
      // drawing that needs it off. Left off, the later cases would compare unstamped drawings with
      // each other.
      FxStampSheet::enabled() = false;
      const auto snapped = fxDrawnNow(64, 64, m, draw);
      FxStampSheet::enabled() = true;
      // Without this the comparisons below would also pass for an aura that draws nothing.
      EXPECT_GT(gfxtest::maxChannelDifference(inPlace, fxGround(64, 64)), 40) << "it drew";
      EXPECT_EQ(baked.toRgba(), kept.toRgba());
      // The crystals copied from their stamps are the crystals drawn at the
      // same snapped points.
      EXPECT_LE(gfxtest::maxChannelDifference(kept, snapped), 2);
      // A recording knows no device pixels, so it draws the crystals at their
      // exact points: an edge moves an eighth of a pixel at most, a level or
      // two where it crosses a pixel but nowhere more than its alpha's
      // eighth, and the same ink in all within a few percent.
      EXPECT_LE(gfxtest::maxChannelDifference(kept, inPlace), 2 + 210 / 8);
      // The bound is a share of the ink and not a fixed sum, because the same aura covers far more
      // pixels at scale 3 than at scale 1.
      const double ink = inkAgainstGround(inPlace), keptInk = inkAgainstGround(kept);
      EXPECT_NEAR(keptInk, ink, 0.03 * ink);
    }
  }
}

TEST_F(CreatureFx, ARelayedFreezeLengthIsClamped) {
  // The length is held between 0.1 and 30 seconds. NaN needs its own row: comparisons such as
  // less-than are false for it, so a clamp built from them can let it through, while here it must
  // come out as 0.1.
  struct Case {
    double seconds, duration;
  } cases[] = {{0.01, 0.1}, {12, 12}, {1e9, 30}, {std::nan(""), 0.1}, {-4, 0.1}};
  for (const auto& c : cases) EXPECT_EQ(FrostAuraEffect(rat, c.seconds).duration(), c.duration) << c.seconds;
}

// The hit does two things at once: it ends the freeze on the creature and puts a burst on the
// layer. The freeze still had its full 4 seconds, so only the hit can have ended it.
TEST_F(CreatureFx, AHitOnAFrozenCreatureShattersTheIce) {
  rat->applyFreeze(4);
  rat->presentIceShatterOnDamageHit();
  s.pump(0);
  auto shatter = onLayer<IceShatterBurst>();
  ASSERT_EQ(shatter.size(), 1u);
  EXPECT_FALSE(rat->isFrozen());
  // A creature's position is its top left corner, so half its size is added to reach the middle,
  // where the burst belongs.
  EXPECT_EQ(shatter[0]->position, rat->position + rat->size / 2);
  // Exactly the burst's whole life, so reaching the duration must already count as over; the empty
  // pass after it carries out the removal.
  s.pump(IceShatterBurst::kDuration);
  s.pump(0);
  EXPECT_TRUE(onLayer<IceShatterBurst>().empty());
}

TEST(FrostFx, HailstormOfRadiusZeroDropsTwentyEightStonesFromTheLandingPoint) {
  // The rows fit 28 + 4 stones and a side of 8 + 32 px for each tile of radius: 2 tiles give 36
  // stones and 72 px. A negative radius counts as 0, and 1000 gives what 12 tiles would, 28 + 48 =
  // 76 and 8 + 384 = 392.
  struct Case {
    int64_t tiles;
    size_t stones;
    double side;
  } cases[] = {{0, 28, 8}, {2, 36, 72}, {-3, 28, 8}, {1000, 76, 392}};
  for (const auto& c : cases) {
    HailstormBurstEffect h(c.tiles, {100, 100});
    EXPECT_EQ(h.hail().size(), c.stones) << c.tiles;
    EXPECT_EQ(h.size.x, c.side) << c.tiles;
    if (c.tiles == 0) {
      // With no radius there is nothing to scatter over, so the offsets are exactly zero and need
      // no tolerance.
      for (const auto& stone : h.hail()) EXPECT_EQ(std::hypot(stone.x, stone.y), 0);
    }
  }
}

TEST(FrostFx, GlowsTakeTheLookAndOnlyTheAuraStopsItsGlow) {
  FxStage s;
  auto hail = std::make_shared<HailstormBurstEffect>(2, Vector2{80, 80});
  auto shatter = std::make_shared<IceShatterBurst>(Vector2{80, 80});
  s.add(hail);
  s.add(shatter);
  // The glow side records what it was asked for: the hailstorm asks for a rune field in its own
  // style, the shatter for its own kind of glow.
  EXPECT_EQ(s.glows.runeFields, std::vector<RuneFieldStyle>{RuneFieldStyle::hailstorm});
  EXPECT_EQ(s.glows.iceShatters, 1);
  EXPECT_TRUE(shatter->glowHandedOver());
  // Once the glow has the look, the canvas drawing must stay empty, or the effect would be seen
  // twice.
  EXPECT_FALSE(fxAnyInk(fxDraw(*hail, 120, 120)));
  EXPECT_FALSE(fxAnyInk(fxDraw(*shatter, 60, 60)));
  s.pump(1);
  s.pump(0);
  EXPECT_FALSE(hail->parent());
  // The hailstorm was added first, so entry 0 is its rune field.
  EXPECT_EQ(s.glows.glows[0]->stops, 0) << "the rune field outlives the burst and ends by itself";
}

TEST_F(CreatureFx, ConfusionFadesFromEightyTwoPercentAndHidesItsMarkAtTheEnd) {
  // The fade is 1 up to 0.82 of the life and then falls evenly, (1 - t) / 0.18: at 0.91 that is
  // 0.09 / 0.18 = 0.5. The question mark goes between the last two rows, as the fade passes 0.2 at
  // t = 0.964.
  struct Case {
    double t, fade;
    bool question;
  } cases[] = {{0, 1, true}, {0.82, 1, true}, {0.91, 0.5, true}, {0.963, 0.2056, true}, {0.965, 0.1944, false}};
  for (const auto& c : cases) {
    EXPECT_NEAR(ConfusionAuraEffect::fadeAt(c.t), c.fade, 1e-3) << c.t;
    EXPECT_EQ(ConfusionAuraEffect::questionShows(c.t), c.question) << c.t;
  }
}

TEST_F(CreatureFx, ASecondConfusionMergesAndAnUnconfusedOneEnds) {
  rat->applyConfusionStun(4);
  s.pump(0.3);
  auto first = onLayer<ConfusionAuraEffect>();
  ASSERT_EQ(first.size(), 1u);
  rat->applyConfusionStun(6);
  s.pump(0);
  s.pump(0);
  auto now = onLayer<ConfusionAuraEffect>();
  ASSERT_EQ(now.size(), 1u);
  EXPECT_EQ(now[0]->age(), 0);
  // The length is checked against the stun the creature still has, not against the 6 asked for,
  // because the creature decides how long it is confused.
  EXPECT_NEAR(now[0]->duration(), rat->stunSeconds(), 0.5);
  // Most of the 6 seconds are left, so an aura that only watched its own clock would still be
  // there after the next passes.
  rat->clearStun();
  s.pump(0.2);
  s.pump(0);
  EXPECT_TRUE(onLayer<ConfusionAuraEffect>().empty()) << "the confusion flag went";
}

TEST_F(CreatureFx, ATallSpriteLiftsTheConfusionBox) {
  // The rat holds a plain pointer to its data, and the tall data lives only as long as this test
  // body. The old pointer is put back at the end so that the fixture is not torn down with a
  // dangling one.
  const CreatureData* before = rat->creatureData;
  CreatureData tall;
  tall.row.spriteScale = 3;  // a 16 px sprite drawn 48 px tall
  rat->creatureData = &tall;
  const Vector2 box = ConfusionAuraEffect::headBox(*rat);
  // A sprite of 48 px on a 16 px tile sticks out 48 - 16 = 32 px above the creature's position,
  // and y grows downwards, so the box lies 32 less.
  EXPECT_NEAR(rat->position.y - box.y, 32, 1e-9);
  rat->creatureData = before;
}

// ---- potions and haste ------------------------------------------------------------------

TEST_F(CreatureFx, PotionKindsChooseTheirLook) {
  // Rows with made false expect a null effect, so their colours and bloom are only fillers. Two of
  // them begin with enhance_ and rune_ like kinds that do have a look: the prefix alone must not
  // be enough.
  struct Case {
    const char* kind;
    bool made;
    uint32_t main, highlight;
    BloomKind bloom;
    bool rainbow;
  } cases[] = {
      {"potion_hp", true, 0xFFFF6A7A, 0xFFFFE0E6, BloomKind::rise, false},
      {"potion_mana", true, 0xFF6AA8FF, 0xFFE0F0FF, BloomKind::rise, false},
      {"rune_blood", true, 0xFFB01438, 0xFFFFB0BC, BloomKind::rise, false},
      {"enhance_god", true, 0xFFFFE680, 0xFFFFFCE8, BloomKind::radiant, true},
      {"enhance_soul", true, 0xFF6AA8FF, 0xFFE0F0FF, BloomKind::radiant, false},
      {"enhance_blessed", true, 0xFFFFC83C, 0xFFFFFCE8, BloomKind::radiant, false},
      {"enhance_fail", true, 0xFF8A5CB0, 0xFFD8C8E8, BloomKind::rise, false},
      {"enhance_high_forge", false, 0, 0, BloomKind::rise, false},
      {"rune_plasma", false, 0, 0, BloomKind::rise, false},
      {"teleport", false, 0, 0, BloomKind::rise, false},
  };
  for (const auto& c : cases) {
    auto fx = PotionEffect::forKind(c.kind, rat);
    // Stops the test when an effect is missing that should exist; after it a null pointer can only
    // be one of the expected refusals, which the next line skips.
    ASSERT_EQ(fx != nullptr, c.made) << c.kind;
    if (!fx) continue;
    EXPECT_EQ(fx->mainColor().value, c.main) << c.kind;
    EXPECT_EQ(fx->highlightColor().value, c.highlight) << c.kind;
    EXPECT_EQ(fx->bloomKind(), c.bloom) << c.kind;
    EXPECT_EQ(fx->rainbow(), c.rainbow) << c.kind;
    EXPECT_EQ(fx->sparks().size(), 15u);
  }
  EXPECT_EQ(PotionEffect::forKind("enhance_fail", rat)->palette(), GlowPalette::forElement(DamageElement::death));
}

TEST(DrinkLook, HitPointsChooseTheHealthLookManaAloneTheManaLook) {
  // Any hit point value, flat or as a share, decides for the health look, even next to mana. The
  // mana look is left for rows with no hit points at all.
  struct Case {
    const char* name;
    int64_t hp, hpMax, hpPercent, mana, manaMax, manaPercent;
    std::optional<std::string> kind;
  } cases[] = {
      {"hit points", 60, 0, 0, 0, 0, 0, "potion_hp"},
      {"hit points and mana", 60, 0, 0, 40, 0, 0, "potion_hp"},
      {"mana alone", 0, 0, 0, 40, 0, 0, "potion_mana"},
      {"mana by its top only", 0, 0, 0, 0, 50, 0, "potion_mana"},
      {"a share of the mana and of the hit points", 0, 0, 5, 0, 0, 5, "potion_hp"},
      {"a share of the mana", 0, 0, 0, 0, 0, 5, "potion_mana"},
  };
  // This is the table the game itself looks items up in, held by reference. Each case therefore
  // erases its row again, so that no made-up item is left for other tests.
  auto& rows = ItemBalanceData::byId();
  int64_t id = 9'900'001;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ItemBalanceEntry e;
    e.healHp = c.hp;
    // The tops are set only when a case gives one, so the other cases keep whatever a fresh entry
    // starts with.
    if (c.hpMax) e.healHpMax = c.hpMax;
    e.healHpPercentOfMax = c.hpPercent;
    e.healMana = c.mana;
    if (c.manaMax) e.healManaMax = c.manaMax;
    e.healManaPercentOfMax = c.manaPercent;
    rows.set(id, e);
    EXPECT_EQ(soloDrinkFollowKind(id), c.kind);
    rows.erase(id);
    ++id;
  }
  // The id was raised once more after the last case: six cases use 9900001 to 9900006, and 9900007
  // was never given a row.
  EXPECT_FALSE(soloDrinkFollowKind(id)) << "an unknown item";
}

TEST_F(CreatureFx, HasteSparksFanOutEvenly) {
  // Sparks times step is a full turn in both rows: 16 x 22.5 and 12 x 30 are both 360.
  struct Case {
    bool strong;
    size_t sparks;
    double stepDegrees;
  } cases[] = {{true, 16, 22.5}, {false, 12, 30}};
  for (const auto& c : cases) {
    HasteEffect h(rat, c.strong);
    // An assertion and not an expectation, since the lines below index into the sparks by this
    // count.
    ASSERT_EQ(h.sparks().size(), c.sparks);
    const auto& s0 = h.sparks()[0];
    // The sine of spark 0 is 0, so its vertical speed is the lift of -8 alone, whatever speed was
    // drawn.
    EXPECT_EQ(s0.vy, -8) << "spark 0 leaves straight right with a small lift";
    EXPECT_GT(s0.vx, 18);
    // Spark i leaves along i x the step, flattened: its speeds along the
    // direction's cosine and sine stay within their draws.
    for (size_t i = 0; i < c.sparks; ++i) {
      const double a = double(i) * c.stepDegrees * M_PI / 180;
      const auto& sp = h.sparks()[i];
      // Where the direction is straight up or down the cosine is only rounding noise, and dividing
      // by it would give a meaningless speed.
      if (std::abs(std::cos(a)) > 1e-6) {
        // Dividing by the signed cosine undoes the direction, so sparks flying left give back a
        // positive speed as well.
        EXPECT_GE(sp.vx / std::cos(a), 18 - 1e-9) << i;
        EXPECT_LE(sp.vx / std::cos(a), 40) << i;
      }
      if (std::abs(std::sin(a)) > 1e-6) {
        // The lift has to come off before the division, as it is added after the direction is
        // applied: -8 + 8 leaves only the drawn part.
        EXPECT_GE((sp.vy + 8) / std::sin(a), 10 - 1e-9) << i;
        EXPECT_LE((sp.vy + 8) / std::sin(a), 24) << i;
      }
    }
    // Flattened: (10..24) down, (10..24) up, lifted by 8.
    const auto& down = h.sparks()[c.sparks / 4];
    // A quarter of the way round points down and three quarters up: sparks 4 and 12 of 16, or 3
    // and 9 of 12. The lift turns 10..24 into 2..16 going down and -18..-32 going up.
    const auto& up = h.sparks()[3 * c.sparks / 4];
    EXPECT_GE(down.vy, 2 - 1e-9);
    EXPECT_LE(down.vy, 16);
    EXPECT_LE(up.vy, -18 + 1e-9);
    EXPECT_GE(up.vy, -32);
  }
}

TEST(HasteFx, NearTheEndNoSparkIsDrawnAndTheDiscFades) {
  // The values fit an even fall to the end, kept as whole numbers: 210 x 0.03 = 6.3 gives 6, and
  // 70 x 0.03 = 2.1 gives 2.
  EXPECT_EQ(HasteEffect::sparkAlpha(0.97), 6);
  EXPECT_EQ(HasteEffect::discAlpha(0.97), 2);
  EXPECT_EQ(HasteEffect::sparkAlpha(0), 210);
  EXPECT_EQ(HasteEffect::discAlpha(0), 70);
}

TEST_F(CreatureFx, BurstsDrawNothingUnderABloomAndEndWithTheirTarget) {
  s.glows.on = true;
  auto potion = PotionEffect::health(rat);
  auto haste = std::make_shared<HasteEffect>(rat, true);
  s.layer->add(potion);
  s.layer->add(haste);
  s.pump(0.1);
  // Blooms are listed in the order the effects were added, so the potion's comes before the
  // haste's.
  EXPECT_EQ(s.glows.blooms, (std::vector<BloomKind>{BloomKind::rise, BloomKind::speed}));
  EXPECT_FALSE(fxAnyInk(fxDraw(*potion, 32, 32)));
  EXPECT_FALSE(fxAnyInk(fxDraw(*haste, 32, 32)));
  // The fixture still holds the rat, so the object lives on; the effects must notice that it left
  // its floor.
  floor.creatures->removeCreature(*rat);
  s.pump(0.01);
  s.pump(0.01);
  EXPECT_FALSE(potion->parent());
  EXPECT_FALSE(haste->parent());
  for (const auto& g : s.glows.glows) EXPECT_EQ(g->stops, 0) << "blooms end on their own";
}

}  // namespace frost_buffs_test

namespace frost_buffs_test {

// A sheet too small for the shapes of one batch starts over in the middle
// of it: the copies queued from the old cells are drawn first, so the
// picture is still each shape drawn at its snapped point, in order.
TEST(FxStamps, ASheetThatFillsUpMidBatchStillDrawsEveryShapeInOrder) {
  // Scale 3 with uneven offsets, so the shapes start off the pixel grid and snapping has work to
  // do.
  const engine::gfx::Matrix m{3, 0, 0, 3, 0.4, 0.7};
  FxStampSheet sheet(48, 32);  // room for a few shapes
  auto draw = [&](engine::gfx::Canvas& c) {
    engine::gfx::Paint p;
    for (int i = 0; i < 24; ++i) {
      const double size = 1 + 0.25 * (i % 5), x = 3 + 2.3 * i, y = 4 + (i % 4) * 2.7;
      const FxStampSheet::Place at = FxStampSheet::snap(c, {x, y});
      // The reach is in device pixels: a circle of radius 2 at scale 3 takes 6, and one more
      // leaves room for its soft edge.
      const FxStampSheet::Reach reach{int(std::ceil(size * 3)) + 1, int(std::ceil(size * 3)) + 1};
      // Radius and colour both follow from i % 5 alone, so one key stands for one look. A key that
      // left out something the look depends on would bring back the wrong cell.
      sheet.stamp(c, uint64_t(i % 5), reach, at, [&](engine::gfx::Canvas& s) {
        p.color = engine::gfx::Color::fromARGB(200, 40 * (i % 5), 200, 255 - 30 * (i % 5));
        // Drawn around the origin; the sheet puts the shape at its snapped place.
        s.drawCircle({0, 0}, size, p);
      });
    }
    // Copies wait in a queue, so without this the last of them would be missing from the picture.
    sheet.flush(c);
  };
  const auto stamped = fxDrawnNow(180, 40, m, draw);
  const int64_t first = sheet.bakes();
  const auto again = fxDrawnNow(180, 40, m, draw);
  // The first batch outgrew the sheet, so the second bakes again.
  EXPECT_GT(sheet.bakes(), first);
  // With stamps off the same lambda draws straight onto the canvas but still at the snapped
  // points, which makes it a fair reference for both stamped pictures.
  FxStampSheet::enabled() = false;
  const auto inPlace = fxDrawnNow(180, 40, m, draw);
  FxStampSheet::enabled() = true;
  EXPECT_GT(gfxtest::maxChannelDifference(inPlace, fxGround(180, 40)), 100) << "it drew";
  EXPECT_LE(gfxtest::maxChannelDifference(stamped, inPlace), 2);
  EXPECT_LE(gfxtest::maxChannelDifference(again, inPlace), 2);
}

// A turned canvas has no quarter-pixel grid: shapes are drawn in place, at
// their exact points.
TEST(FxStamps, ATurnedCanvasDrawsInPlace) {
  engine::gfx::Image img = fxGround(32, 32);
  engine::gfx::Canvas c(img);
  c.translate(16, 16);
  c.rotate(0.4);
  const FxStampSheet::Place at = FxStampSheet::snap(c, {1.3, 2.1});
  EXPECT_FALSE(at.plain);
  // The point must come back untouched, so it is compared without a tolerance.
  EXPECT_EQ(at.local.x, 1.3);
  EXPECT_EQ(at.local.y, 2.1);
}

}  // namespace frost_buffs_test
