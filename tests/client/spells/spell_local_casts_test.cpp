// The casts that strike, shoot, build, move and buff: what each refuses,
// what it pays and sends, what it relays and what it predicts, in a world
// with and without a simulation attached.
#include <gtest/gtest.h>

#include <cmath>

#include "support/named_spells.h"
#include "components/game/items/item.h"
#include "components/game/spells/spell_casts.h"
#include "components/game/creatures/pvp_policy.h"
#include "core/spell_ids.h"
#include "sim/protocol/intent_combat.h"
#include "spell_fixture.h"

using namespace vorthune;
using namespace vorthune::spell_test;
using engine::e2d::Vector2;

namespace {

// A tile is 16 pixels wide, so the half tile added before scaling gives the middle: tile (8, 9)
// becomes (136, 152).
Vector2 spellTileCentre(int64_t x, int64_t y) { return {(double(x) + 0.5) * 16, (double(y) + 0.5) * 16}; }

// The relayed list is not emptied between casts, so a count covers the whole test so far; a second
// cast of the same kind in one test has to expect 2, not 1.
int64_t relayedCount(const SpellHero& h, const std::string& kind) {
  return std::count_if(h.relayed.begin(), h.relayed.end(), [&](const NetSpellFx& f) { return f.kind == kind; });
}

TEST(ChainHopDamage, EachHopTakesItsFalloffShareWithinOneAnd9999) {
  resetSpellState();
  struct Case {
    int64_t damage, hop, expected;
  };
  // The share falls by 18 points a hop, 100, 82, 64, 46, and then stops at 35 where another step
  // would give 28. A damage of 1 at hop 4 would be 0.35 and is held at 1, and 50000 is cut to
  // 9999.
  for (const Case c : {Case{100, 0, 100}, Case{100, 1, 82}, Case{100, 2, 64}, Case{100, 3, 46}, Case{100, 4, 35},
                       Case{100, 9, 35}, Case{1, 4, 1}, Case{50000, 0, 9999}}) {
    EXPECT_EQ(Spells::chainHopDamage(c.damage, c.hop), c.expected) << c.damage << " hop " << c.hop;
  }
}

TEST_F(SpellFixture, ChainLightningSettlesItsHopsOnlyWithoutASimulation) {
  hero->enableAll = true;
  auto first = monster(7, 5), second = monster(9, 5), third = monster(11, 6);
  // Held by the manager but off the scene (a parked monster): never a hop.
  auto parked = monster(7, 5);
  // It stands on the first victim's tile, so distance cannot be what keeps it out of the chain.
  parked->removeFromParent();
  hero->setTarget(first.get());
  // Detached: every creature of the chain is hit and slowed.
  ASSERT_TRUE(Spells::cast(9008, *hero));
  ASSERT_EQ(relayedCount(*hero, "chain"), 1);
  const NetSpellFx& fx = hero->relayed.back();
  // Points are stored flat as x, y pairs: three victims make six numbers, and index 4 is the third
  // victim's x.
  ASSERT_EQ(fx.points.size(), 6u);
  EXPECT_DOUBLE_EQ(fx.points[0], Spells::creatureCenter(*first).x);
  EXPECT_DOUBLE_EQ(fx.points[4], Spells::creatureCenter(*third).x);
  for (auto* m : {first.get(), second.get(), third.get()}) EXPECT_GT(m->slowSeconds(), 0) << "detached hop";
  EXPECT_EQ(parked->slowSeconds(), 0);
  // The price is taken once for the whole chain, not once per hop, from the 1000 mana the hero
  // starts with.
  EXPECT_EQ(hero->heroMana, 1000 - Spells::_spell(9008).manaCost);

  // Attached: the cast is sent with the first victim and nothing is predicted.
  for (auto* m : {first.get(), second.get(), third.get()}) m->applySlow(0);
  // A fresh state drops the cooldown left by the first cast, which would otherwise stand in the
  // way of casting the same spell again.
  Spells::_cooldowns() = Spells::CooldownState{};
  f->recordIntents();
  // The intent names its victim by this network id rather than by pointer, so the test sets a
  // number it can recognise below.
  first->netEntityId = 41;
  hero->setTarget(first.get());
  // Taken after the slows were cleared and before the cast, so any slow predicted on the second
  // monster would show as a difference.
  const double before = second->slowSeconds();
  ASSERT_TRUE(Spells::cast(9008, *hero));
  ASSERT_EQ(casts().size(), 1u);
  EXPECT_EQ(casts()[0]->entityId, std::optional<int64_t>(41));
  EXPECT_EQ(second->slowSeconds(), before);
}

TEST_F(SpellFixture, LightningStunsAtOnceAndRefusesWithoutATarget) {
  hero->enableAll = true;
  // Without a target the cast is refused outright; it does not fall back to waiting for a click,
  // so no launch id is left behind.
  EXPECT_FALSE(Spells::cast(9009, *hero));
  EXPECT_FALSE(Spells::launchSpellId());
  auto m = monster(8, 5);
  f->recordIntents();
  hero->setTarget(m.get());
  ASSERT_TRUE(Spells::cast(9009, *hero));
  // Unlike chain lightning, this spell shows its effect at once even while intents are recorded:
  // the stun, the relay and the single intent all come from one cast.
  EXPECT_TRUE(m->isStunned());
  EXPECT_EQ(relayedCount(*hero, "lightning"), 1);
  EXPECT_EQ(casts().size(), 1u);
}

TEST_F(SpellFixture, HailstormArmsThenFreezesTheMonstersInItsSquare) {
  hero->enableAll = true;
  // This first cast only arms the spell. It returns true, and the launch id stays set until the
  // ground cast below lands and clears it.
  ASSERT_TRUE(Spells::cast(9012, *hero));
  EXPECT_EQ(Spells::launchSpellId(), std::optional<int64_t>(9012));
  // The clicked tile is (8, 9) and the square reaches four tiles: column 12 is the last one in,
  // and column 14 lies six away.
  auto inside = monster(9, 9), edge = monster(12, 9), outside = monster(14, 9);
  ASSERT_TRUE(Spells::tryGroundCast(*hero, spellTileCentre(8, 9)));
  EXPECT_TRUE(inside->isFrozen());
  EXPECT_TRUE(edge->isFrozen());
  EXPECT_FALSE(outside->isFrozen());
  // The hero at (5, 5) is three columns and four rows from the centre, so inside the square; the
  // caster is spared by rule, not by distance.
  EXPECT_FALSE(hero->isFrozen());
  ASSERT_EQ(relayedCount(*hero, "hailstorm"), 1);
  // The area radius is kept in tiles but relayed in pixels, hence the factor 16.
  EXPECT_DOUBLE_EQ(hero->relayed.back().radius, double(Spells::hailstorm().areaRadius) * 16);
  EXPECT_FALSE(Spells::launchSpellId());
}

// Another player's body as the world shows it.
struct OtherPlayer : Creature {
  OtherPlayer(CreatureManager* m, WorldManager* w, int64_t x, int64_t y)
      : Creature("Rival", 100, m, 90, w, 40, x, y, Creature::Options()) {}
  // This kind and the actor id below are what set the body apart from a monster; the id comes back
  // as the target of the attack intent.
  CreatureKind kind() const override { return CreatureKind::remotePlayerSim; }
  std::optional<std::string> remoteActorId() const override { return "rival"; }
};

TEST_F(SpellFixture, HailstormSendsEachPlayerItFreezesOnlineAndSkipsOtherFloors) {
  hero->enableAll = true;
  // The switch is on and no peer sleeps, so neither answer gives the policy a reason to spare the
  // rival.
  struct OnWorld : PvpWorld {
    bool pvpSwitchOn() const override { return true; }
    bool peerAsleep(std::string_view) const override { return false; }
    PvpCharacter* character() const override { return nullptr; }
    void refreshEquipmentPanels() override {}
  } pvpOn;
  // The result is kept in a local declared after pvpOn, so it is destroyed before the object it
  // was bound to.
  auto pvp = PvpPolicy::bind(pvpOn);
  f->creatureWorld->on.viewFloorId = [] { return std::optional<int64_t>(1); };
  auto rival = std::make_shared<OtherPlayer>(f->creatures.get(), f->world.get(), 9, 9);
  f->creatures->addCreature(rival);
  auto here = monster(8, 8), below = monster(10, 9);
  here->simFloorId(1);
  below->simFloorId(2);
  // Without a session actor the rival still freezes on this screen but nothing is sent. With one,
  // exactly one intent goes out, for the rival; the frozen monster adds none.
  struct Case {
    std::optional<std::string> sessionActor;
    size_t sent;
  } cases[] = {{std::nullopt, 0}, {"p-7", 1}};
  for (const auto& c : cases) {
    f->recordIntents();
    f->intents.clear();
    // The freeze of the first pass would otherwise still be running and satisfy the checks of the
    // second without a new hit.
    for (Creature* m : std::initializer_list<Creature*>{rival.get(), here.get(), below.get()}) m->clearCrowdControl();
    f->creatureWorld->on.sessionActorId = [&c] { return c.sessionActor; };
    Spells::_cooldowns() = Spells::CooldownState{};
    hero->heroMana = 1000;
    ASSERT_TRUE(Spells::cast(9012, *hero));
    ASSERT_TRUE(Spells::tryGroundCast(*hero, spellTileCentre(9, 9)));
    EXPECT_TRUE(here->isFrozen());
    EXPECT_FALSE(below->isFrozen());  // its floor is not the one shown
    EXPECT_TRUE(rival->isFrozen());
    const auto hits = f->intentsOf<AttackActorIntent>();
    ASSERT_EQ(hits.size(), c.sent) << c.sessionActor.value_or("offline");
    // The offline pass has no intent to look into, and reading hits[0] would run past an empty
    // list.
    if (hits.empty()) continue;
    EXPECT_EQ(hits[0]->actorId, "p-7");
    EXPECT_EQ(hits[0]->targetActorId, "rival");
    EXPECT_EQ(hits[0]->attackKind, "spell");
    EXPECT_EQ(hits[0]->spellId, std::optional<int64_t>(9012));
    EXPECT_EQ(hits[0]->element, "ice");
    EXPECT_EQ(hits[0]->armorPenetration, 0);
  }
}

// The cone from the hero's tile (5, 5) toward a target straight east.
TEST_F(SpellFixture, RainOfArrowsConeHitsAtFiftyDegreesNotSixtyAndNeverBehind) {
  auto target = monster(9, 5);
  // The target only gives the direction; the reach of 7 tiles is passed in, which is why the case
  // at 8 tiles on the axis falls out.
  const auto cone = Spells::ArrowRainCone::toward(*hero, *target, 7);
  struct Case {
    const char* where;
    double angleDegrees, tiles;
    bool inCone;
  };
  // At 4 tiles, 50 degrees puts the box near (8.07, 8.56) in tile units, on tile (8, 8), while 60
  // degrees puts it near (7.5, 8.96), on tile (7, 8).
  for (const Case c : {Case{"on the axis", 0, 3, true}, Case{"50 degrees", 50, 4, true},
                       Case{"60 degrees", 60, 4, false}, Case{"behind", 180, 2, false},
                       Case{"beyond the radius", 0, 8, false}}) {
    const double a = c.angleDegrees * M_PI / 180;
    // A one-pixel box in the middle of the tile at that angle.
    const double x = (5.5 + c.tiles * std::cos(a)) * 16, y = (5.5 + c.tiles * std::sin(a)) * 16;
    auto m = monster(0, 0);
    // Position is the top left corner, so half a pixel is taken off to centre the one-pixel box on
    // the point. The box must stay this small, or it could touch a second tile and change the
    // answer.
    m->position = {x - 0.5, y - 0.5};
    m->size = {1, 1};
    EXPECT_EQ(cone.hitboxInCone(*m), c.inCone) << c.where;
    m->removeFromParent();
  }
  // A box that straddles a tile in the cone and one out of it counts.
  auto straddle = monster(0, 0);
  // From the hero's tile, (6, 4) lies 45 degrees off the axis and inside, while (5, 3) lies 90
  // degrees off and outside.
  straddle->position = {5 * 16 + 8, 3 * 16 + 8};  // tiles (5..6, 3..4)
  straddle->size = {16, 16};
  EXPECT_TRUE(cone.hitboxInCone(*straddle));
}

TEST_F(SpellFixture, RainOfArrowsNeedsABowAndRelaysAtMostEightVictims) {
  hero->enableAll = true;
  auto target = monster(9, 5);
  hero->setTarget(target.get());
  EXPECT_FALSE(Spells::cast(9058, *hero));
  EXPECT_EQ(hero->heroMana, 1000);
  hero->bow = true;
  // These five, the three below and the target make nine monsters in the cone, one more than the
  // cap, so the list has to be cut.
  for (int64_t y = 3; y <= 7; ++y) monster(8, y);
  for (int64_t y = 4; y <= 6; ++y) monster(10, y);
  ASSERT_TRUE(Spells::cast(9058, *hero));
  ASSERT_EQ(relayedCount(*hero, "rain_of_arrows"), 1);
  const NetSpellFx& fx = hero->relayed.back();
  // Eight victims with two coordinates each.
  EXPECT_EQ(fx.points.size(), 16u);
  EXPECT_DOUBLE_EQ(fx.radius, 7 * 16);
  // The chosen target leads the list, so the cap cannot drop it in favour of a bystander.
  EXPECT_DOUBLE_EQ(fx.points[0], Spells::creatureCenter(*target).x);
}

TEST_F(SpellFixture, IceArrowSlowsItsVictimAndNeedsABowAndDamage) {
  hero->enableAll = true;
  auto m = monster(8, 5);
  hero->setTarget(m.get());
  EXPECT_FALSE(Spells::cast(9048, *hero));
  hero->bow = true;
  hero->shotDamage = 20;
  ASSERT_TRUE(Spells::cast(9048, *hero));
  EXPECT_GT(m->slowSeconds(), 0);
  // The record's kind does not follow the spell's name: 9048 is relayed as achilles_heel, and that
  // is the string to search for.
  EXPECT_EQ(relayedCount(*hero, "achilles_heel"), 1);
}

// Tile (8, 3) holds -1, tile (9, 3) a wall; the map is 20 x 20.
struct GroundFloor : SpellFixture {
  void editFloor(LayerMap& l) override {
    // Obstacle values are not a plain yes or no: -1 counts as free just like 0, and 1 blocks.
    l["obstacles"].set(8, 3, -1);
    l["obstacles"].set(9, 3, 1);
    for (int64_t y = 10; y <= 14; ++y)
      for (int64_t x = 10; x <= 14; ++x) l["obstacles"].set(x, y, 1);
    // Opens one corner of the 5 by 5 wall block, so that a square around (13, 13) has a single
    // free tile and one around (12, 12) has none.
    l["obstacles"].set(14, 14, 0);
  }
};

TEST_F(GroundFloor, MagicWallStandsOnFreeTilesOnlyAndARefusalCostsNothing) {
  struct Case {
    const char* where;
    Vector2 point;
    bool built;
  };
  // The point (-8, 40) falls in column -1, left of the map, and must be refused rather than looked
  // up as a tile.
  for (const Case c : {Case{"on -1", spellTileCentre(8, 3), true}, Case{"on a wall", spellTileCentre(9, 3), false},
                       Case{"off the map", Vector2(-8, 40), false}, Case{"open ground", spellTileCentre(6, 6), true}}) {
    Spells::_cooldowns() = Spells::CooldownState{};
    // Read anew for each case, because a wall that was built has already lowered it.
    const int64_t mana = hero->heroMana;
    EXPECT_EQ(Spells::_castMagicWallAtPoint(*hero, Spells::magicWall(), c.point), c.built) << c.where;
    EXPECT_EQ(hero->heroMana, c.built ? mana - Spells::magicWall().manaCost : mana) << c.where;
  }
  EXPECT_EQ(relayedCount(*hero, "magic_wall"), 2);
}

TEST_F(GroundFloor, MagicWallRuneArmsThenCancelsAndTheLastRuneEmptiesTheStack) {
  const int64_t rune = spell_ids::kMagicWallRuneItem;
  EXPECT_FALSE(Spells::useMagicWallRune(*hero, rune));
  hero->runes = 1;
  EXPECT_TRUE(Spells::useMagicWallRune(*hero, rune));
  EXPECT_EQ(Spells::launchSpellId(), std::optional<int64_t>(rune));
  // Using the rune again while it is armed puts it away: the call returns false and clears the
  // launch id, and the rune is not spent.
  EXPECT_FALSE(Spells::useMagicWallRune(*hero, rune));
  EXPECT_FALSE(Spells::launchSpellId());
  ASSERT_TRUE(Spells::useMagicWallRune(*hero, rune));
  // This fails only if the cast on the wall tile succeeds and also uses up the rune; a refusal
  // already settles it.
  EXPECT_FALSE(Spells::tryGroundCast(*hero, spellTileCentre(9, 3)) && hero->runes == 0);
  // No new use of the rune comes in between, so the refused click must have left it armed.
  ASSERT_TRUE(Spells::tryGroundCast(*hero, spellTileCentre(6, 4)));
  EXPECT_EQ(hero->runes, 0);
  // The rune itself is the price, so the mana stays whole, unlike the direct wall casts in the
  // test above.
  EXPECT_EQ(hero->heroMana, 1000);
  EXPECT_GT(runeCooldown().remaining, 0);
  // Put back to zero so that this test leaves no running rune cooldown behind.
  runeCooldown().remaining = 0;
}

TEST_F(GroundFloor, WildGrowthNeedsOneFreeTileAndCentresOnTheCreatureClicked) {
  const SpellDef& growth = Spells::wildGrowth();
  // The square around (12, 12) is all wall.
  Spells::_cooldowns() = Spells::CooldownState{};
  hero->heroMana = 1000;
  // The growth covers one tile around its centre: here columns and rows 11 to 13, all wall. The
  // refusal must come before any mana is taken.
  EXPECT_FALSE(Spells::_applyWildGrowthAt(spellTileCentre(12, 12), *hero, growth));
  EXPECT_EQ(hero->heroMana, 1000);
  // Around (13, 13) one free tile, (14, 14), is enough.
  EXPECT_TRUE(Spells::_applyWildGrowthAt(spellTileCentre(13, 13), *hero, growth));
  Spells::_cooldowns() = Spells::CooldownState{};
  auto m = monster(7, 6);
  // One pixel inside the corner of the creature's box, well away from its centre, so a growth
  // centred on the raw click would fail the check on toX.
  const Vector2 inBox(m->position.x + 1, m->position.y + 1);
  ASSERT_TRUE(Spells::_castWildGrowthAtPoint(*hero, growth, inBox));
  const NetSpellFx& fx = hero->relayed.back();
  EXPECT_EQ(fx.kind, "wild_growth");
  EXPECT_DOUBLE_EQ(fx.toX, Spells::creatureCenter(*m).x);
  EXPECT_DOUBLE_EQ(fx.radius, double(growth.areaRadius) * 16);
}

TEST_F(SpellFixture, GroundFieldOnATargetSendsItsCentreAndDrawsNothing) {
  hero->enableAll = true;
  auto m = monster(8, 6);
  f->recordIntents();
  hero->setTarget(m.get());
  ASSERT_TRUE(Spells::cast(9055, *hero));
  ASSERT_EQ(casts().size(), 1u);
  // The target is turned into its tile for the intent, and the empty relay list shows that the
  // caster's screen passes nothing on itself.
  EXPECT_EQ(casts()[0]->centerTileX, std::optional<int64_t>(8));
  EXPECT_EQ(casts()[0]->centerTileY, std::optional<int64_t>(6));
  EXPECT_TRUE(hero->relayed.empty());
}

// The final trap is laid where the world has its caster: even with a
// monster targeted the intent names no victim and no tile, and the cast
// starts no cooldown of its own guess.
TEST_F(SpellFixture, FinalTrapSendsNoVictimAndNoTile) {
  hero->enableAll = true;
  auto m = monster(8, 6);
  f->recordIntents();
  hero->setTarget(m.get());
  ASSERT_TRUE(Spells::cast(9072, *hero));
  ASSERT_EQ(casts().size(), 1u);
  const CastSpellIntent& trap = *casts()[0];
  EXPECT_EQ(trap.spellId, 9072);
  // These ask whether a value is present at all, so an id or a tile of 0 would fail them too.
  EXPECT_FALSE(trap.entityId);
  EXPECT_FALSE(trap.targetActorId);
  EXPECT_FALSE(trap.centerTileX);
  EXPECT_FALSE(trap.centerTileY);
  EXPECT_EQ(trap.element, "physical");
  EXPECT_FALSE(Spells::isOnCooldown(9072));
}

// A monster at (10, 5) boxed in by walls on its eight neighbours.
struct BoxedFloor : SpellFixture {
  void editFloor(LayerMap& l) override {
    // The middle tile is skipped so the monster stands on free ground; what is missing is a
    // neighbour to land on.
    for (int64_t dy = -1; dy <= 1; ++dy)
      for (int64_t dx = -1; dx <= 1; ++dx)
        if (dx || dy) l["obstacles"].set(10 + dx, 5 + dy, 1);
  }
};

TEST_F(BoxedFloor, LeapNeedsALandingTileAndWaitsForTheSimulation) {
  hero->enableAll = true;
  auto boxed = monster(10, 5);
  hero->setTarget(boxed.get());
  EXPECT_FALSE(Spells::cast(9049, *hero));
  EXPECT_EQ(hero->heroMana, 1000);
  // Next to the caster the caster's own tile is the landing.
  auto near = monster(6, 5);
  hero->setTarget(near.get());
  ASSERT_TRUE(Spells::cast(9049, *hero));
  ASSERT_EQ(hero->leaps.size(), 1u);
  // A leap ends beside its target, not on it: for a monster at (6, 5) the hero's own tile (5, 5)
  // already qualifies.
  EXPECT_EQ(hero->leaps[0], (std::pair<int64_t, int64_t>(5, 5)));
  EXPECT_EQ(relayedCount(*hero, "leap"), 1);
  // With a simulation the tile goes with the intent and nobody moves yet.
  Spells::_cooldowns() = Spells::CooldownState{};
  f->recordIntents();
  hero->setTarget(near.get());
  ASSERT_TRUE(Spells::cast(9049, *hero));
  ASSERT_EQ(casts().size(), 1u);
  EXPECT_EQ(casts()[0]->centerTileX, std::optional<int64_t>(5));
  // Still the one leap from the cast without a simulation; a second entry would mean the hero
  // moved before the answer came.
  EXPECT_EQ(hero->leaps.size(), 1u);
}

TEST_F(SpellFixture, SlamPullAndChallengeRelayTheirRadiiInTheirOwnUnits) {
  hero->enableAll = true;
  // A slam is refused in mid leap, so the two movements cannot overlap.
  hero->isLeaping = true;
  EXPECT_FALSE(Spells::cast(9050, *hero));
  hero->isLeaping = false;
  ASSERT_TRUE(Spells::cast(9050, *hero));
  EXPECT_EQ(hero->hops, 1);
  ASSERT_EQ(relayedCount(*hero, "ground_slam"), 1);
  EXPECT_DOUBLE_EQ(hero->relayed.back().radius, double(Spells::groundSlam().areaRadius) * 16);
  Spells::_cooldowns() = Spells::CooldownState{};
  ASSERT_TRUE(Spells::cast(9051, *hero));
  // Pull and push relay their radius in tiles, while the slam above relays pixels. Whoever reads
  // the record has to know the unit from its kind.
  EXPECT_DOUBLE_EQ(hero->relayed.back().radius, double(Spells::enemyPull().areaRadius));
  Spells::_cooldowns() = Spells::CooldownState{};
  ASSERT_TRUE(Spells::cast(9052, *hero));
  EXPECT_EQ(hero->relayed.back().kind, "enemy_push");
  EXPECT_DOUBLE_EQ(hero->relayed.back().radius, double(Spells::enemyPush().areaRadius));
  EXPECT_EQ(Spells::markTauntedMonsters(*hero, 6, 5), 0);
  monster(8, 8);
  monster(14, 5);
  // The monster at (8, 8) is three tiles off on each axis and counts; the one at (14, 5) is nine
  // columns away and does not.
  EXPECT_EQ(Spells::markTauntedMonsters(*hero, 6, 5), 1);
}

TEST_F(SpellFixture, BuffsStartOnTheCasterAndRefuseWhileTheirEffectRuns) {
  hero->enableAll = true;
  ASSERT_TRUE(Spells::cast(9006, *hero));
  EXPECT_EQ(hero->haste, std::optional<int64_t>(9006));
  EXPECT_EQ(hero->relayed.back().kind, "strong_haste");
  // No cooldown is reset after the haste, so the two buffs must not block each other.
  ASSERT_TRUE(Spells::cast(9047, *hero));
  EXPECT_DOUBLE_EQ(hero->lightSeconds, Spells::_spell(9047).buffDurationSeconds);
  EXPECT_EQ(hero->relayed.back().kind, "light");

  hero->enableAll = true;
  // Stands for an aura with three seconds left. The cast is refused while time remains, and at
  // zero it starts with the full duration.
  hero->auraSeconds = 3;
  EXPECT_FALSE(Spells::cast(9045, *hero));
  hero->auraSeconds = 0;
  ASSERT_TRUE(Spells::cast(9045, *hero));
  EXPECT_DOUBLE_EQ(hero->auraSeconds, Spells::bloodAura().buffDurationSeconds);
  EXPECT_DOUBLE_EQ(hero->relayed.back().radius, double(Spells::bloodAura().areaRadius));
}

// A wall column at x = 9 from row 0 to row 9.
struct DrainWallFloor : SpellFixture {
  void editFloor(LayerMap& l) override {
    for (int64_t y = 0; y < 10; ++y) l["obstacles"].set(9, y, 1);
  }
};

TEST_F(DrainWallFloor, LifeDrainNeedsALineAndConsumeSoulAWholeMonster) {
  hero->enableAll = true;
  // The wall at column 9 cuts the line from the hero at column 5 to this monster; the one at
  // column 7 stands in front of it.
  auto behind = monster(10, 5);
  hero->setTarget(behind.get());
  EXPECT_FALSE(Spells::cast(9010, *hero));
  auto seen = monster(7, 5);
  hero->setTarget(seen.get());
  ASSERT_TRUE(Spells::cast(9010, *hero));
  EXPECT_EQ(hero->drained, seen.get());

  Spells::_cooldowns() = Spells::CooldownState{};
  hero->setTarget(seen.get());
  // One missing hit point is enough to refuse the cast, which takes only a target at full health.
  seen->hitPoints -= 1;
  EXPECT_FALSE(Spells::cast(9060, *hero));
  seen->hitPoints += 1;
  ASSERT_TRUE(Spells::cast(9060, *hero));
  EXPECT_EQ(hero->consumed, seen.get());
}

}  // namespace
