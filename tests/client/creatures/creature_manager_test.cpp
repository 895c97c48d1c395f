// The creature registry: net ids, neighbourhood queries, targeting, damage
// routing and floating numbers.
#include <gtest/gtest.h>

#include "support/plain_fx.h"
#include "creature_fixture.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/image.h"
#include "sim/protocol/intent_combat.h"

using namespace vorthune;
using namespace vorthune::creature_test;

namespace {

// Each test starts with the hero at tile (5, 5), which is pixel (80, 80), known to the manager
// both as its character and as a member. Authority is on, so added monsters get net ids. No
// submitter is set until a test calls recordIntents().
struct ManagerFixture : ::testing::Test {
  CreatureFloor f;
  std::shared_ptr<TestCharacter> hero;
  bool authority = true;
  void SetUp() override {
    hero = std::make_shared<TestCharacter>(f.creatures.get(), f.world.get(), 5, 5);
    f.creatures->setCharacter(hero.get(), hero.get());
    // Reads the flag through this on each call, so a test can give up authority halfway by writing
    // the field.
    f.creatureWorld->on.isSimAuthority = [this] { return authority; };
    f.creatures->addCreature(hero);
  }
  std::shared_ptr<Monster> monster(int64_t x, int64_t y, int64_t hp = 50) {
    auto m = makeMonster(*f.creatures, f.world.get(), x, y, hp);
    f.creatures->addCreature(m);
    return m;
  }
};

TEST_F(ManagerFixture, NetIdsOnTheAuthorityContinueAboveTheHighestOnceShared) {
  EXPECT_FALSE(hero->netEntityId);  // the character never gets one
  auto a = monster(1, 1), b = monster(2, 1);
  // Numbering starts at 1 although the hero joined first, which shows that the character used up
  // no id.
  EXPECT_EQ(a->netEntityId, 1);
  EXPECT_EQ(b->netEntityId, 2);
  auto c = makeMonster(*f.creatures, f.world.get(), 3, 1);
  c->netEntityId = 40;  // a creature with an id keeps it
  f.creatures->addCreature(c);
  EXPECT_EQ(c->netEntityId, 40);
  // The bridge reserves up to the highest id, then shares its allocator.
  int64_t next = f.creatures->highestNetIdInUse();
  EXPECT_EQ(next, 40);
  // The source increments before it returns, so with next at 40 the first new id is 41 and cannot
  // repeat the 40 in use. It holds a reference to a local, so no creature may ask for an id after
  // this test body ends.
  f.creatures->setNetIdSource([&] { return ++next; });
  EXPECT_EQ(monster(4, 1)->netEntityId, 41);
  // The network's proxies carry the ids their world gave them: none here.
  struct Proxy : Creature {
    // The kind is passed in so that one class can stand for both proxy kinds in the loop below.
    Proxy(CreatureKind k, CreatureManager* m, WorldManager* w)
        : Creature("P", 10, m, 1, w, 40, 6, 1, Creature::Options()), k(k) {}
    CreatureKind kind() const override { return k; }
    CreatureKind k;
  };
  for (CreatureKind k : {CreatureKind::remotePlayerSim, CreatureKind::netMonsterProxy}) {
    auto p = std::make_shared<Proxy>(k, f.creatures.get(), f.world.get());
    f.creatures->addCreature(p);
    EXPECT_FALSE(p->netEntityId) << int(k);
  }
  // No authority: no ids.
  authority = false;
  EXPECT_FALSE(monster(5, 1)->netEntityId);
}

// With 16 pixel tiles, 3 tiles reach 48 pixels from (160, 160). On x, 112 is inside and 208 is
// outside: the lower edge belongs to the square and the upper one does not.
TEST_F(ManagerFixture, CreaturesNearUseStrictEdgesAndSortNearestFirst) {
  const engine::e2d::Vector2 p(160, 160);
  auto at = [&](double x, double y) {
    auto m = monster(0, 0);
    m->position = {x, y};
    // The position is written directly and not by a walk, so the manager has to be told before a
    // query can find the creature at its new place.
    m->notifySpatialPositionChanged();
    return m;
  };
  auto in47 = at(160 + 47, 160), out49 = at(160 - 49, 160), edge48 = at(160 + 48, 160), near10 = at(160, 170);
  auto left48 = at(160 - 48, 160);  // the left edge is inside the square
  const auto found = f.creatures->getCreaturesNear(p, 3, hero.get());
  ASSERT_EQ(found.size(), 3u);
  // Distances are 10, 47 and 48, so the result runs opposite to creation order for the first two;
  // creation order alone would not pass.
  EXPECT_EQ(found[0], near10.get());
  EXPECT_EQ(found[1], in47.get());
  EXPECT_EQ(found[2], left48.get());
  // The character at (80, 80) is excluded as `except` when it would match.
  hero->position = {165, 160};
  hero->notifySpatialPositionChanged();
  // The hero now stands 5 pixels from the centre, nearer than any monster, and would lead the list
  // if it were not passed as the exception.
  for (Creature* c : f.creatures->getCreaturesNear(p, 3, hero.get())) EXPECT_NE(c, hero.get());
  (void)out49;
  (void)edge48;
}

TEST_F(ManagerFixture, RemovingTheTargetClearsItAndUnknownCreaturesAreIgnored) {
  auto m = monster(6, 5);
  hero->setTarget(m.get());
  f.creatures->removeCreature(*m);
  EXPECT_EQ(hero->target(), nullptr);
  auto stranger = makeMonster(*f.creatures, f.world.get(), 1, 1);
  f.creatures->removeCreature(*stranger);  // neither member nor attached
  // Only the hero is left: the target was removed, and the stranger changed nothing.
  EXPECT_EQ(f.creatures->members().size(), 1u);
}

TEST_F(ManagerFixture, TapsSetAndClearTheTargetWithOneIntentEach) {
  f.recordIntents();
  auto m = monster(6, 5);
  m->onTapDown();
  EXPECT_EQ(hero->target(), m.get());
  m->onTapDown();  // the current target again: cleared
  EXPECT_EQ(hero->target(), nullptr);
  const auto sent = f.intentsOf<SetCombatTargetIntent>();
  ASSERT_EQ(sent.size(), 2u);
  // Choosing a target sends its net id. Clearing sends the same kind of intent with both the
  // entity id and the actor id empty.
  EXPECT_EQ(sent[0]->entityId, m->netEntityId);
  EXPECT_FALSE(sent[1]->entityId);
  EXPECT_FALSE(sent[1]->targetActorId);
  // An own summon and the character are never targeted.
  auto summon = monster(7, 5);
  // The owner is "local", the same actor id the hero's own hits carry, and that is what makes this
  // summon the player's own.
  summon->stats.disposition.ownerActorId = "local";
  summon->stats.disposition.summonId = "wolf";
  summon->onTapDown();
  hero->onTapDown();
  EXPECT_EQ(hero->target(), nullptr);
  // Still the two intents from before: a refused tap sends nothing, not even another clear.
  EXPECT_EQ(f.intents.size(), 2u);
}

TEST_F(ManagerFixture, AHitOnASimulatedMonsterSendsOneIntentAndChangesNoHp) {
  // With a submitter in place the hit goes out as an intent, and the hit points are left to the
  // simulation's answer.
  f.recordIntents();
  auto m = monster(6, 5);
  DealDamageOptions o;
  o.statusKind = "slow";
  o.statusSeconds = 2;
  o.element = DamageElement::ice;
  o.armorPenetration = 12;
  f.creatures->dealDamage(*m, 30, hero.get(), o);
  const auto sent = f.intentsOf<AttackEntityIntent>();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0]->actorId, "local");
  EXPECT_EQ(sent[0]->entityId, *m->netEntityId);
  EXPECT_EQ(sent[0]->element, "ice");
  EXPECT_EQ(sent[0]->armorPenetration, 12);
  // Applied locally, the 30 damage would have left 20 of the 50 hit points.
  EXPECT_EQ(m->hitPoints, 50);
  EXPECT_GT(m->slowSeconds(), 0);  // the slow still shows
}

TEST_F(ManagerFixture, AttackKindsAndRefusals) {
  f.recordIntents();
  auto m = monster(6, 5);
  // The rows fix the order in which the kind is chosen. A weapon hand wins over an explicit kind,
  // so "left" with "wand" gives "melee_left". An explicit kind wins over the weapon held, so
  // "spell" beats ammo. The held weapon decides only when both are empty.
  struct Case {
    std::optional<std::string> hand, kind;
    CharacterCombat::PrimaryWeapon weapon;
    std::string expected;
  } cases[] = {{"left", "wand", CharacterCombat::PrimaryWeapon::none, "melee_left"},
               {std::nullopt, "spell", CharacterCombat::PrimaryWeapon::ammo, "spell"},
               {std::nullopt, std::nullopt, CharacterCombat::PrimaryWeapon::wand, "wand"},
               {std::nullopt, std::nullopt, CharacterCombat::PrimaryWeapon::ammo, "ranged"},
               {std::nullopt, std::nullopt, CharacterCombat::PrimaryWeapon::none, "melee"}};
  for (const auto& c : cases) {
    // Cleared on each pass so that the size check counts this row's hit alone.
    f.intents.clear();
    hero->weapon = c.weapon;
    DealDamageOptions o;
    o.weaponHand = c.hand;
    o.attackKind = c.kind;
    f.creatures->dealDamage(*m, 10, hero.get(), o);
    const auto sent = f.intentsOf<AttackEntityIntent>();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]->attackKind, c.expected);
  }
  // A spell id sends nothing; safe ground and a consume-soul channel do nothing.
  f.intents.clear();
  DealDamageOptions spell;
  spell.spellId = 9012;
  f.creatures->dealDamage(*m, 10, hero.get(), spell);
  hero->onSafeGround = true;
  f.creatures->dealDamage(*m, 10, hero.get());
  hero->onSafeGround = false;
  hero->channelling = true;
  f.creatures->dealDamage(*m, 10, hero.get());
  EXPECT_TRUE(f.intents.empty());
  // A hit during the channel is refused but does end the channel. The count is 1 because only the
  // last of the three calls was made while channelling.
  EXPECT_EQ(hero->consumeSoulStops, 1);
  // Covers the refused hits and the spell alike: none of them fell back to local damage.
  EXPECT_EQ(m->hitPoints, 50);
}

TEST_F(ManagerFixture, WithoutASubmitterHitsApplyLocally) {
  auto m = monster(6, 5);
  // No recordIntents() call came before this, so the hit is taken off directly: 50 - 20 = 30.
  f.creatures->dealDamage(*m, 20, hero.get());
  EXPECT_EQ(m->hitPoints, 30);
  DealDamageOptions o;
  o.statusKind = "slow";
  o.statusSeconds = 0.09;  // too short to slow
  f.creatures->dealDamage(*m, 1, hero.get(), o);
  EXPECT_EQ(m->slowSeconds(), 0);
}

TEST_F(ManagerFixture, DamageOnADeadMonsterStacksOnOneDetachedDisplay) {
  auto m = monster(6, 5);
  // The id is read while the monster is still registered, as the later calls pass both the id and
  // the object.
  const int64_t id = *m->netEntityId;
  // Death takes the monster out of the manager at once. The shared pointer m keeps the object
  // alive, so its position can still place the numbers.
  m->beginDeath(nullptr);
  ASSERT_FALSE(f.creatures->contains(*m));
  f.creatures->presentEntityDamageOnMonster(false, 7, "fire", id, m.get());
  f.creatures->presentEntityDamageOnMonster(true, 9, "fire", id, m.get());
  ASSERT_EQ(f.creatures->detachedDamageHuds().size(), 1u);
  // A reference into the manager's list; it must not be used after the update below, which removes
  // the display.
  const auto& hud = f.creatures->detachedDamageHuds()[0];
  ASSERT_EQ(hud.numbers.size(), 2u);
  EXPECT_EQ(hud.numbers[1].stackIndex(), 1);
  // Tile (6, 5) times 16 pixels: the display stays where the monster died.
  EXPECT_EQ(hud.position, engine::e2d::Vector2(96, 80));
  f.creatures->update(2.0);  // the numbers run out, the display goes
  EXPECT_TRUE(f.creatures->detachedDamageHuds().empty());
}

TEST_F(ManagerFixture, HealsShowOnLivingMembersOnly) {
  auto m = monster(6, 5);
  // A heal of zero must leave no number behind, so a "+0" never shows.
  f.creatures->presentMonsterHeal(0, *m);
  EXPECT_TRUE(m->damageNumbers.empty());
  f.creatures->presentMonsterHeal(12, *m);
  ASSERT_EQ(m->damageNumbers.size(), 1u);
  EXPECT_EQ(m->damageNumbers[0].prefix(), "+");
  EXPECT_EQ(m->damageNumbers[0].color().value, 0xFF6CFF8Au);
}

TEST_F(ManagerFixture, EffectsFollowTheirFloor) {
  std::optional<int64_t> viewed = 2;
  f.creatureWorld->on.viewFloorId = [&] { return viewed; };
  bool hidden = false;
  f.creatureWorld->on.appHidden = [&] { return hidden; };
  auto fx = [] { return std::make_shared<PlainFx>(); };
  auto onView = fx(), elsewhere = fx(), inBackground = fx();
  // Floor 2 is in view, so this effect is attached. The next is refused for its floor, and the
  // third, though on floor 2, because the app is hidden. A null parent shows that an effect was
  // not attached.
  f.creatures->addFx(onView, 2);
  f.creatures->addFx(elsewhere, 3);
  hidden = true;
  f.creatures->addFx(inBackground, 2);
  EXPECT_NE(onView->parent(), nullptr);
  EXPECT_EQ(onView->fxFloor, 2);
  EXPECT_EQ(elsewhere->parent(), nullptr);
  EXPECT_EQ(inBackground->parent(), nullptr);
  // runFxOnFloor tags what is added inside it and restores the outer floor.
  hidden = false;
  auto inner = fx();
  f.creatures->runFxOnFloor(2, [&] {
    // The nested run ends before the effect is added. Leaving it must bring back floor 2; simply
    // clearing the floor would leave the effect without its tag.
    f.creatures->runFxOnFloor(5, [] {});
    f.creatures->addFx(inner);
  });
  EXPECT_EQ(inner->fxFloor, 2);
  // Once the outermost run has ended no floor is set, so later effects do not inherit one.
  EXPECT_FALSE(f.creatures->currentFxFloor());
}

TEST_F(ManagerFixture, FloorChecksOfTheViewedAndGhostFloors) {
  std::optional<int64_t> viewed;
  f.creatureWorld->on.viewFloorId = [&] { return viewed; };
  f.creatureWorld->on.lowerGhostFloorIds = [] { return std::vector<int64_t>{3}; };
  EXPECT_TRUE(f.creatures->shouldPresentFxOnFloor(9));  // unknown view
  viewed = 2;
  EXPECT_TRUE(f.creatures->shouldPresentFxOnFloor(3));
  EXPECT_FALSE(f.creatures->shouldPresentFxOnFloor(9));
  EXPECT_TRUE(f.creatures->_isGhostPresentationFloor(3));
  EXPECT_FALSE(f.creatures->_isGhostPresentationFloor(2));
  // Floor 3 passes the plain floor check above, yet a short-lived effect there also needs an area
  // test that accepts its point.
  EXPECT_FALSE(f.creatures->shouldPresentGhostTransientFxAt(3, 0, 0));  // no area test
  EXPECT_TRUE(f.creatures->shouldPresentGhostTransientFxAt(2, 0, 0));   // the viewed floor always
  // Accepts x below 8 on any floor: x = 0 passes and x = 9 does not. Floor 9 is still refused at x
  // = 0, so the area test alone is not enough.
  f.creatureWorld->on.ghostAreaTest = [](int64_t, double x, double) { return x < 8; };
  EXPECT_TRUE(f.creatures->shouldPresentGhostTransientFxAt(3, 0, 0));
  EXPECT_FALSE(f.creatures->shouldPresentGhostTransientFxAt(3, 9, 0)) << "outside the see-through area";
  EXPECT_FALSE(f.creatures->shouldPresentGhostTransientFxAt(9, 0, 0)) << "neither viewed nor a ghost floor";
  // Floor 2 is in view, so tiles reported for floor 4 must not block it. The same tile reported
  // for floor 2 does.
  f.creatures->reconcileAuthoritativeDynamicTiles(4, {{1, 1}});
  EXPECT_FALSE(f.creatures->_isDynamicallyOccupied(1, 1));  // another floor
  f.creatures->reconcileAuthoritativeDynamicTiles(2, {{1, 1}});
  EXPECT_TRUE(f.creatures->_isDynamicallyOccupied(1, 1));
}

TEST_F(ManagerFixture, MonstersOfAnotherFloorAreNotDrawn) {
  std::optional<int64_t> viewed = 2;
  f.creatureWorld->on.viewFloorId = [&] { return viewed; };
  auto m = monster(1, 1);
  m->simFloorId(3);
  engine::gfx::Image img = engine::gfx::Image::create(32, 32);
  engine::gfx::Canvas canvas(img);
  // This draw has to come first on the shared canvas: the clear pixel proves the monster was
  // skipped, and so the later paint can come only from the ghost pass.
  m->render(canvas);
  EXPECT_EQ(img.pixel(8, 8).alpha(), 0);
  // Inside this callback the floor check is lifted, so the same monster on floor 3 is painted
  // while floor 2 is in view.
  LowerFloorGhostRender::run([&] { m->render(canvas); });
  EXPECT_NE(img.pixel(8, 8).alpha(), 0);
}

TEST_F(ManagerFixture, TheBridgeFindsMonstersByEntityId) {
  auto m = monster(3, 3);
  BridgeMonster* b = f.creatures->findMonster(*m->netEntityId);
  ASSERT_NE(b, nullptr);
  // The call goes through the bridge's interface but the number appears on m, so the lookup
  // returned the monster itself and not a copy.
  b->presentDamage(4, "earth", false);
  EXPECT_EQ(m->damageNumbers.size(), 1u);
  f.creatures->removeMonster(*m->netEntityId);
  // m still owns the monster, so the null result comes from its removal from the manager and not
  // from its destruction.
  EXPECT_EQ(f.creatures->findMonster(*m->netEntityId), nullptr);
}

TEST(CreatureManagerCharacter, ASecondCharacterIsAnError) {
  // Uses its own floor because ManagerFixture already sets a character, and the first call here
  // has to succeed.
  CreatureFloor f;
  TestCharacter a(f.creatures.get(), f.world.get(), 1, 1), b(f.creatures.get(), f.world.get(), 2, 2);
  f.creatures->setCharacter(&a, &a);
  EXPECT_THROW(f.creatures->setCharacter(&b, &b), std::logic_error);
}

}  // namespace

// Loot taken by a tap: within one tile of the character on both axes.
TEST_F(ManagerFixture, LootIsWithinReachOneTileAwayOnBothAxes) {
  // The character stands at (80, 80).
  struct Case {
    double x, y;
    bool near;
  };
  // One tile is 16 pixels and the limit is inclusive, checked on each axis alone. From (80, 80),
  // the diagonal (96, 96) is in reach, (97, 80) is one pixel too far, and (112, 80) fails on x
  // although y matches.
  const Case cases[] = {{80, 80, true},  {96, 96, true},   {64, 96, true},  {96, 64, true},
                        {112, 80, false}, {80, 48, false}, {112, 112, false}, {97, 80, false}};
  for (const Case& c : cases) EXPECT_EQ(f.creatures->characterNextTo(c.x, c.y), c.near) << c.x << "," << c.y;
  // A second manager on the same world that never gets a character, so the hero of the fixture
  // cannot answer for it.
  CreatureManager alone(f.creatureWorld, std::make_shared<PathFinder>(f.world->getObstaclesLayer()));
  EXPECT_FALSE(alone.characterNextTo(80, 80)) << "no character: nothing is in reach";
}
