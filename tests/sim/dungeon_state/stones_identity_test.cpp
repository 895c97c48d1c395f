/*
 * Checks four kinds of actor rule through the events a world call returns and the state it leaves
 * behind: teleport stones, hunter classes, admin commands and healing bonuses. WorldFixture
 * supplies floors and actors, and a refused action shows as an empty event list or an unchanged
 * actor. The stone catalogue and the item table are static and shared between tests, whereas each
 * test builds its own world.
 */
#include <gtest/gtest.h>

#include "imports/floor_services.h"
#include "imports/item_balance.h"
#include "sim/progression/character_progress.h"
#include "sim/protocol/events.h"
#include "sim/dungeon_state/world_fixture.h"
#include "sim/step/build_step_rules.h"
#include "sim/world/world_neighbours.h"

using namespace vorthune;
using namespace vorthune::test;

namespace {

constexpr int64_t kTown = 100;   // the mainland's surface
constexpr int64_t kKemet = 200;  // another land

struct StonesTest : ::testing::Test {
  // The world member is fully built before this body runs, which is why floors can be added here
  // although it is declared last.
  StonesTest() {
    world.floor(kTown);
    world.floor(kKemet);
    // The fields are id, label, price in gold, floor and tile. The differing prices and the one
    // foreign stone let the warp tests isolate a single reason for refusal.
    TeleportStoneCatalog::setStones({TeleportStone{"well", "Well", 0, kTown, 5, 5},
                                     TeleportStone{"gate", "Gate", 30, kTown, 10, 10},
                                     TeleportStone{"dune", "Dune", 10, kKemet, 4, 4}});
  }
  // Empties the static catalogue so that no stone survives into other tests.
  ~StonesTest() override { TeleportStoneCatalog::setStones({}); }
  SimEvents activate(const std::string& stone) {
    ActivateTeleportStoneIntent i;
    i.actorId = "p";
    i.stoneId = stone;
    return world.w->applyActivateTeleportStone(i);
  }
  SimEvents warp(const std::string& stone) {
    WarpTeleportStoneIntent i;
    i.actorId = "p";
    i.stoneId = stone;
    return world.w->applyWarpTeleportStone(i);
  }
  WorldFixture world;
};

TEST_F(StonesTest, ActivationCountsTheTileBelowTheStone) {
  struct Case {
    int64_t floor, x, y;
    bool works;
  };
  // The well stands at 5,5 and reach is one tile, diagonals included, from either the stone or the
  // tile below it at 5,6. So 5,7 works through the lower tile, 5,3 is two above the stone and
  // fails, and 7,5 is two columns off from both. The Kemet row is near enough but on the wrong
  // floor.
  const Case cases[] = {{kTown, 5, 7, true},  {kTown, 7, 5, false}, {kTown, 6, 6, true},
                        {kKemet, 5, 6, false}, {kTown, 5, 3, false}, {kTown, 4, 4, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    // A new actor forgets earlier discoveries. Kept on, the actor would know the well after the
    // first success and later rows would return one event instead of two.
    world.w->removeActor("p");
    world.add("p", c.floor, c.x, c.y);
    EXPECT_EQ(activate("well").size(), c.works ? 2u : 0u);
  }
  // The last row leaves the actor at 4,4 with the well already discovered, which is the state this
  // call depends on.
  const SimEvents again = activate("well");
  ASSERT_EQ(again.size(), 1u);  // already known: only the state
  auto state = eventAs<TeleportStoneStateEvent>(again[0]);
  ASSERT_TRUE(state);
  EXPECT_EQ(state->discoveredStoneIds, (std::vector<std::string>{"stone_101_101_107", "well"}));
  // A stone id missing from the catalogue gives no events at all, not even the state.
  EXPECT_TRUE(activate("nowhere").empty());
}

TEST_F(StonesTest, WarpsNeedDiscoveryPeaceTheLandAndThePrice) {
  HeadlessActor& p = world.add("p", kTown, 2, 2, HeadlessActorOptions{.discoveredTeleportStoneIds = {"gate", "dune"}});
  // From here one condition at a time is broken and then put right again, so each refusal has a
  // single cause and the final warp runs with everything in order.
  p.gold = 29;
  EXPECT_TRUE(warp("gate").empty());  // one short
  p.gold = 30;
  p.fightStatusRemaining = 5;
  EXPECT_TRUE(warp("gate").empty());
  p.fightStatusRemaining = 0;
  p.monstersTargeting = true;
  EXPECT_TRUE(warp("gate").empty());
  p.monstersTargeting = false;
  // The 30 gold would cover this stone's price of 10 and it is discovered, so only the land stands
  // in the way.
  EXPECT_TRUE(warp("dune").empty());   // another land's network
  // The well is free and on the same floor, leaving the missing discovery as the only obstacle.
  EXPECT_TRUE(warp("well").empty());   // never discovered

  const SimEvents done = warp("gate");
  auto paid = first<TeleportStoneWarpEvent>(done);
  ASSERT_TRUE(paid);
  // The price is taken in full: 30 less 30 leaves 0, and the event must agree with the actor.
  EXPECT_EQ(paid->goldAfter, 0);
  EXPECT_EQ(world.actor("p").gold, 0);
  EXPECT_EQ(world.actor("p").tileX(), 10);
  // The warp event has to lead the list, with the travel event somewhere after it.
  EXPECT_EQ(typesOf(done)[0], "teleport_stone_warp");
  EXPECT_TRUE(first<TravelEvent>(done));
}

TEST_F(StonesTest, BlockedStoneLandsStraightAboveFirst) {
  // The stone's own tile is an obstacle on this floor, so the traveller cannot arrive on it and a
  // neighbour has to be picked.
  world.w->ensureFloorMap(300, openFloor(12, 12, {{6, 6}}), {}, &noTileOverrides());
  TeleportStoneCatalog::setStones({TeleportStone{"rock", "Rock", 0, 300, 6, 6}});
  HeadlessActor& p = world.add("p", 300, 1, 1, HeadlessActorOptions{.discoveredTeleportStoneIds = {"rock"}});
  (void)p;
  auto arrived = first<TeleportStoneWarpEvent>(warp("rock"));
  ASSERT_TRUE(arrived);
  // Up is the lower y: from 6,6 the first choice is 6,5.
  EXPECT_EQ(std::make_pair(arrived->toX, arrived->toY), std::make_pair(int64_t{6}, int64_t{5}));
}

TEST(HunterIdentityTest, AClassOnceAtLevelThree) {
  WorldFixture world;
  world.floor(kTown);
  HeadlessActor& p = world.add("p", kTown, 2, 2);
  p.experience = CharacterProgress::experienceForLevel(2);
  EXPECT_TRUE(world.w->maybeUnlockHunterIdentity("p").empty());
  // Sync only repeats a class that has been given, so below level 3 it is as silent as the unlock.
  EXPECT_TRUE(world.w->syncHunterIdentity("p").empty());
  p.experience = CharacterProgress::experienceForLevel(3);
  // Inside this test the local name hides the first<T>() helper, hence the eventAs calls on list
  // elements.
  const SimEvents first = world.w->maybeUnlockHunterIdentity("p");
  ASSERT_EQ(first.size(), 1u);
  auto assigned = eventAs<HunterClassAssignedEvent>(first[0]);
  ASSERT_TRUE(assigned);
  // Nothing trained: the brawler, unless the specialisation lottery struck.
  const std::string cls = assigned->hunterClassId;
  EXPECT_TRUE(cls == "brawler" || cls == "vampire") << cls;
  EXPECT_EQ(world.actor("p").hunterClassId, cls);
  // Once given, the class stays (a brawler's skills still point nowhere);
  // sync re-announces it.
  EXPECT_TRUE(world.w->maybeUnlockHunterIdentity("p").empty());
  const SimEvents again = world.w->syncHunterIdentity("p");
  ASSERT_EQ(again.size(), 1u);
  EXPECT_EQ(eventAs<HunterClassAssignedEvent>(again[0])->hunterClassId, cls);
  EXPECT_TRUE(world.w->maybeUnlockHunterIdentity("ghost").empty());
}

// A hunter that trained nothing before level 3 (levelled by quests) takes
// the class of the weapon in hand: a wand's element (its own, else its
// class's), a weapon's family; bare hands stay a brawler. The lottery may
// still make anyone a vampire.
TEST(HunterIdentityTest, NothingTrainedTheWeaponInHandNamesTheClass) {
  // This is a reference to the shared table, so the rows written below stay in it after the test.
  // Their ids must not clash with those of other tests.
  auto& rows = ItemBalanceData::byId();
  const auto weapon = [&](int64_t id, const char* family, std::optional<std::string> element) {
    ItemBalanceEntry e;
    e.id = id;
    e.kind = ItemKind::weapon;
    e.weaponFamily = family;
    e.attackElement = std::move(element);
    rows.set(id, e);
  };
  weapon(990401, "distance", std::nullopt);
  weapon(990402, "wand", "fire");
  // This wand class carries no element. The matching row below puts "ice" on the held item itself,
  // which is where iceMage has to come from, while 990402 gets fire from its class.
  weapon(990403, "wand", std::nullopt);
  weapon(990404, "sword", std::nullopt);
  struct Case {
    std::optional<int64_t> held;
    std::optional<std::string> ownElement;
    const char* want;
  };
  for (const Case& c :
       {Case{990401, std::nullopt, "archer"}, Case{990402, std::nullopt, "fireMage"}, Case{990403, "ice", "iceMage"},
        Case{990404, std::nullopt, "swordsman"}, Case{std::nullopt, std::nullopt, "brawler"}}) {
    SCOPED_TRACE(c.want);
    // Must be declared before the world, which only holds a pointer to it: locals are destroyed in
    // reverse order, so the rules outlive their user.
    BuildWorldNeighbours rules;  // the build rules' answers, as every world the game runs has them
    WorldFixture world(HeadlessDungeonState::Options{.neighbours = &rules});
    world.floor(kTown);
    HeadlessActor& p = world.add("p", kTown, 2, 2);
    if (c.held) {
      HeadlessInventoryEntry e;
      e.itemClassId = *c.held;
      e.count = 1;
      e.itemInstanceId = "itm_held";
      e.attackElement = c.ownElement;
      p.equipment[1] = e;
    }
    p.experience = CharacterProgress::experienceForLevel(3);
    const SimEvents given = world.w->maybeUnlockHunterIdentity("p");
    ASSERT_FALSE(given.empty());
    const std::string cls = eventAs<HunterClassAssignedEvent>(given[0])->hunterClassId;
    // Vampire is accepted for each row because the lottery can override whatever the weapon
    // suggests.
    EXPECT_TRUE(cls == c.want || cls == "vampire") << cls;
  }
}

TEST(AdminLevelTest, LevelsAreClampedToTheRange) {
  struct Case {
    int64_t requested, startLevel, expected;
  };
  // Levels run from 1 to 1000, and requests outside land on the nearer end: 0 and -7 become 1,
  // 5000 and INT64_MAX become 1000.
  for (Case c : {Case{0, 5, 1}, Case{5000, 1, 1000}, Case{-7, 1, 1}, Case{12, 12, 12}, Case{INT64_MAX, 3, 1000}}) {
    WorldFixture world;
    world.floor(kTown);
    HeadlessActor& p = world.add("p", kTown, 2, 2);
    p.experience = CharacterProgress::experienceForLevel(c.startLevel);
    const auto [events, level] = world.w->adminSetLevel("p", c.requested);
    EXPECT_EQ(level, c.expected) << c.requested;
    // The level is also recomputed from the stored experience, so a returned number that never
    // reached the actor would be caught.
    EXPECT_EQ(CharacterProgress::levelFromExperience(world.actor("p").experience), c.expected);
    // Only the row going from 5 to 1 takes this branch. Rows that end where they began, such as 12
    // to 12, take neither this one nor the next.
    if (c.expected < c.startLevel) {
      auto lost = first<ExperienceLostEvent>(events);
      ASSERT_TRUE(lost);
      EXPECT_EQ(lost->xpLost, lost->experienceBefore - lost->experienceAfter);
    }
    if (c.expected > c.startLevel) {
      EXPECT_TRUE(first<ExperienceGrantedEvent>(events));
    }
  }
  WorldFixture world;
  // An unknown actor is answered with level 1, not an error.
  EXPECT_EQ(world.w->adminSetLevel("ghost", 9).second, 1);
  EXPECT_EQ(world.w->adminGrantLevels("ghost", 9).second, 1);
}

TEST(AdminLevelTest, InvisibilityReleasesTheTileAndHpIsClamped) {
  WorldFixture world;
  world.floor(kTown);
  world.add("p", kTown, 4, 4);
  world.w->adminSetInvisible("p", true);
  // An invisible actor must not block others, so its tile reads as free until it is shown again.
  EXPECT_EQ(world.w->occupancy.occupantAt(kTown, 4, 4), std::nullopt);
  world.w->adminSetInvisible("p", false);
  EXPECT_EQ(world.w->occupancy.occupantAt(kTown, 4, 4), "p");
  // True means the actor was found, not that the value was taken as given: 5000 is cut to maxHp
  // and -3 is raised to 0, both with true.
  EXPECT_TRUE(world.w->setActorHp("p", 5000));
  EXPECT_EQ(world.actor("p").hp, world.actor("p").maxHp);
  EXPECT_TRUE(world.w->setActorHp("p", -3));
  EXPECT_EQ(world.actor("p").hp, 0);
  EXPECT_FALSE(world.w->setActorHp("ghost", 1));
  EXPECT_FALSE(world.w->autoAcceptsPartyInvites("p"));
  world.w->autoAcceptPartyInviteIds.add("p");
  EXPECT_TRUE(world.w->autoAcceptsPartyInvites("p"));
}

}  // namespace

namespace {

// Overrides just the two percentages under test and inherits the rest. The fields are plain and
// public so a test can change them between calls.
struct Healing : WorldNeighbours {
  double earth = 0, unique = 0;
  double earthShardHealingReceivedPercent(const HeadlessActor&) const override { return earth; }
  double uniqueHealingReceivedPercent(const HeadlessActor&) const override { return unique; }
};

TEST(HealingReceivedTest, EarthAndUniquePercentsCompound) {
  Healing h;
  HeadlessDungeonState::Options o;
  // The world keeps this pointer and asks through it on each query, so one world serves all rows
  // below.
  o.neighbours = &h;
  HeadlessDungeonState w(o);
  const HeadlessActor a("a", 100, 0, 0);
  struct Case {
    double earth, unique, total;
  };
  // The percentages multiply as factors: 10 and -20 give 1.10 x 0.80 = 0.88, which is -12. The
  // total stops at -100, so -250 cannot turn healing into damage. A negative earth value counts as
  // zero: -5 with 10 stays 10, where multiplying would give 4.5.
  for (Case c : {Case{10, -20, -12}, Case{0, -30, -30}, Case{0, -250, -100}, Case{50, 0, 50}, Case{-5, 10, 10}}) {
    h.earth = c.earth;
    h.unique = c.unique;
    EXPECT_NEAR(w.totalHealingReceivedPercentForActor(a), c.total, 1e-9) << c.earth << " " << c.unique;
  }
}

}  // namespace
