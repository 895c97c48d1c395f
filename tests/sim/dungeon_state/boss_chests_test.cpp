// Boss fights and their chests: who is recorded, who gets a share, opening
// a share into the bag and what happens when the chest runs out.
#include <gtest/gtest.h>

#include "imports/creature_balance.h"
#include "imports/item_balance.h"
#include "sim/protocol/events.h"
#include "sim/dungeon_state/world_fixture.h"
#include "sim/world/boss_chest_authority.h"
#include "sim/world/dungeon_loot_world.h"
#include "sim/world/headless_event_applier.h"
#include "sim/listed_party.h"

using namespace vorthune;
using namespace vorthune::test;

namespace boss_chests_test_detail {

constexpr int64_t kFloor = 7;
constexpr int64_t kOtherFloor = 8;
constexpr int64_t kBoss = 900;
constexpr int64_t kMinion = 901;
constexpr int64_t kTrophy = 5101;
constexpr int64_t kSword = 5102;

// The balance tables are shared by the whole process, so the constructor clears and fills them
// before anything is spawned, and the destructor empties them again for the tests that follow.
// Each test starts with one boss of 1000 hp at (20,20) whose trophy drops with chance 1.0.
struct BossChestTest : ::testing::Test {
  BossChestTest() {
    CreatureBalanceData::byId().clear();
    ItemBalanceData::byId().clear();
    CreatureBalanceEntry row;
    row.id = kBoss;
    row.hp = 1000;
    row.displayName = "Dread Warden";
    row.role = CreatureProgressionRole::boss;
    row.loot.push_back(items::LootTableRow{kTrophy, 0, 0, 1.0, 1, 1});
    CreatureBalanceData::byId().set(kBoss, row);
    CreatureBalanceEntry minion;
    minion.id = kMinion;
    minion.hp = 50;
    CreatureBalanceData::byId().set(kMinion, minion);
    for (int64_t id : {kTrophy, kSword}) {
      ItemBalanceEntry e;
      e.id = id;
      e.kind = ItemKind::generic;  // not stackable: one bag slot per pile
      e.name = "Thing " + std::to_string(id);
      ItemBalanceData::byId().set(id, e);
    }
    world.floor(kFloor, 40);
    world.floor(kOtherFloor, 40);
    // The world holds only a pointer to the roster, which reads the party lists when asked. A test
    // can therefore fill them after construction.
    world.w->parties = &roster;
    boss = spawn(kBoss, 20, 20);
  }
  ~BossChestTest() override {
    CreatureBalanceData::byId().clear();
    ItemBalanceData::byId().clear();
  }

  int64_t spawn(int64_t creature, int64_t x, int64_t y, MonsterDisposition d = {}) {
    auto s = HeadlessDungeonState::spawnFromBalance(CreatureBalanceData::entryFor(creature), creature);
    s.floorId = kFloor;
    s.tileX = x;
    s.tileY = y;
    s.disposition = std::move(d);
    return world.w->spawnMonster(s);
  }
  // An entity of 0 stands for the fixture's boss, here and in the kill helper.
  void hit(const std::string& actorId, int64_t damage, int64_t entity = 0) {
    world.w->recordMonsterHit(entity ? entity : boss, actorId, damage);
  }
  // Deals no damage: it feeds a death event straight into the loot step, so shares depend only on
  // hits recorded earlier.
  SimEvents kill(int64_t entity = 0) {
    EntityKilledEvent k;
    k.entityId = entity ? entity : boss;
    return world.w->applyMonsterDeathLoot(k, {}, {});
  }
  // Gathers ids over all chests in the container's own order, which the expected lists rely on.
  std::vector<std::string> shareholders() {
    std::vector<std::string> out;
    for (const auto& [key, chest] : world.w->bossChests)
      for (const auto& [id, share] : chest.contents) out.push_back(id);
    return out;
  }
  const items::BossFightRecord* fight() { return world.w->bossContributions.recordOf(boss); }

  WorldFixture world;
  std::vector<std::vector<std::string>> parties;
  // A player found in no party counts as a party of one, which is why a lone player has to reach
  // the threshold alone.
  test::ListedParty roster{[this](const std::string& id) {
    for (const auto& party : parties)
      if (std::find(party.begin(), party.end(), id) != party.end()) return party;
    return std::vector<std::string>{id};
  }};
  int64_t boss = 0;
};

TEST_F(BossChestTest, APartyReachesTheThresholdTogetherAndALonePlayerMustAloneReachIt) {
  parties = {{"a", "b", "idle"}};
  for (const char* id : {"a", "b", "idle", "solo"}) world.add(id, kFloor, 18, 18);
  // Neither 20 nor 15 reaches 30, but together they make 35. The lone player stops one point short
  // at 29.
  hit("a", 20);
  hit("b", 15);
  hit("solo", 29);  // threshold of 1000 hp is 30
  const SimEvents out = kill();
  EXPECT_EQ(shareholders(), (std::vector<std::string>{"a", "b"}));  // "idle" did nothing
  EXPECT_EQ(countOf<GroundLootSpawnedEvent>(out), 0u);
  // Everyone on the floor hears of the chest, sorted by id, shareholder or not.
  std::vector<std::string> told;
  // The ids are kept in the order of the events, so the comparison also checks the sorting. The
  // suffix records whether each player may open the chest.
  for (const SimEventPtr& e : out)
    if (auto c = eventAs<BossChestEvent>(e)) told.push_back(c->actorId + (c->eligible ? "+" : "-"));
  EXPECT_EQ(told, (std::vector<std::string>{"a+", "b+", "idle-", "solo-"}));
  EXPECT_EQ(first<BossChestEvent>(out)->chestKey, "C1");
  EXPECT_EQ(first<BossChestEvent>(out)->secondsRemaining, 120);
  EXPECT_EQ(fight(), nullptr);  // the record is taken
}

TEST_F(BossChestTest, TheDeadKeepTheirShareTheLateLoseItAndTheSummonerNeedsNoHit) {
  world.add("fell", kFloor, 18, 18);
  world.add("late", kFloor, 18, 18);
  world.add("s", kOtherFloor, 1, 1);
  world.w->bossSummonRecords.set(boss, items::BossSummonRecord{"s", {kSword}});
  // Both players deal the same damage at the same moment, so only what follows tells them apart:
  // the death note keeps one share alive even after the move to another floor, while the other
  // player's last act is 61 seconds old at the kill.
  hit("late", 100);
  hit("fell", 100);
  world.w->bossContributions.noteActorDeath("fell");
  world.w->relocateActorTo("fell", kOtherFloor, 2, 2);
  world.w->worldSeconds = 61;
  kill();
  EXPECT_EQ(shareholders(), (std::vector<std::string>{"fell", "s"}));
  // The summoner's share holds the boss's sure drop and its token.
  const auto& share = *world.w->bossChests.find("C1")->contents.find("s");
  EXPECT_GE(share.size(), 1u);
  // The kill uses up the summon record, so it cannot credit the summoner again.
  EXPECT_EQ(world.w->bossSummonRecords.find(boss), nullptr);
}

TEST_F(BossChestTest, OnlyCreditedActsWithinTenTilesAreRecorded) {
  // Distance is the larger of the two axis differences. From (20,20), the tile (10,10) is 10 away
  // although both axes differ, and (9,20) is 11 away although only one does.
  world.add("near", kFloor, 10, 10);  // 10 tiles away
  world.add("far", kFloor, 9, 20);    // 11 tiles away
  // Low hp leaves room for the heal below to restore something.
  world.add("tank", kFloor, 20, 19).hp = 10;
  world.add("healer", kFloor, 25, 25);
  world.add("stray", kFloor, 25, 25).hp = 10;
  hit("near", 5);
  hit("far", 5);
  EXPECT_TRUE(fight()->contains("near"));
  EXPECT_FALSE(fight()->contains("far"));

  // The tank has not hit anything, but being the boss's target makes healing it count. The healer
  // gets the credit in the damage field, and the tank itself stays unrecorded.
  world.w->setMonsterTarget(boss, std::string("tank"));
  HeadlessDungeonState::HealOptions heal;
  heal.sourceActorId = "healer";
  world.w->healActor("tank", 40, heal);
  ASSERT_TRUE(fight()->contains("healer"));
  const int64_t supported = fight()->find("healer")->damage;
  EXPECT_GT(supported, 0);
  world.w->healActor("stray", 40, heal);  // neither fighting nor targeted
  EXPECT_EQ(fight()->find("healer")->damage, supported);
  EXPECT_FALSE(fight()->contains("tank"));

  // A minion of the boss's spell is fought on the boss's behalf.
  const int64_t minion = spawn(kMinion, 21, 21);
  // The link has to exist before the hit, because it is what redirects the damage. The 7 points go
  // to the boss's record and the minion gets none of its own.
  world.w->monsterSpellSummons.add(boss, minion);
  hit("tank", 7, minion);
  EXPECT_EQ(fight()->find("tank")->damage, 7);
  EXPECT_EQ(world.w->bossContributions.recordOf(minion), nullptr);
}

TEST_F(BossChestTest, APlayersOwnSummonWithABossRoleDropsOrdinaryLoot) {
  world.add("owner", kFloor, 18, 18);
  // The creature row still has the boss role; the owner in the disposition is what excludes this
  // summon from fight records and chests.
  MonsterDisposition pet;
  pet.ownerActorId = "owner";
  pet.summonId = "pet-1";
  const int64_t own = spawn(kBoss, 22, 22, pet);
  hit("owner", 500, own);
  EXPECT_EQ(world.w->bossContributions.recordOf(own), nullptr);
  const SimEvents out = kill(own);
  EXPECT_TRUE(world.w->bossChests.empty());
  EXPECT_GE(countOf<GroundLootSpawnedEvent>(out), 1u);  // the sure drop lies on the ground
}

TEST_F(BossChestTest, SharesThatAllRollEmptyLeaveNoChestAndNoGroundLoot) {
  // The boss is already spawned at this point, so its drops have to be read from the table at
  // death for this to take effect.
  CreatureBalanceData::byId().find(kBoss)->loot.clear();
  world.w->dropBonusPercent = -99;  // no gems
  // The first loot draw decides the coins: pick a seed that rolls none.
  for (uint64_t seed = 1;; ++seed) {
    Rng probe(seed);
    if (probe.nextDouble() >= 1.0 / 3.0) {
      world.w->random.reseed(seed);
      break;
    }
  }
  world.add("a", kFloor, 18, 18);
  // Far above the threshold of 30, so a share is due and comes out empty by its rolls alone.
  hit("a", 500);
  const SimEvents out = kill();
  EXPECT_TRUE(out.empty());
  EXPECT_TRUE(world.w->bossChests.empty());
  EXPECT_TRUE(world.w->lootOnFloor(kFloor).empty());
}

TEST_F(BossChestTest, UnregisteringABossForgetsItsFight) {
  world.add("a", kFloor, 18, 18);
  world.w->bossSummonRecords.set(boss, items::BossSummonRecord{"a", {kSword}});
  hit("a", 50);
  // Removing the monster without a kill must drop both records kept under its entity id, the hits
  // and the summon.
  world.w->unregisterMonster(boss);
  EXPECT_TRUE(world.w->bossContributions.isEmpty());
  EXPECT_TRUE(world.w->bossSummonRecords.empty());
}

// --- Opening and expiry, on a chest laid out by hand ------------------------

struct ChestOpenTest : BossChestTest {
  // Places a chest directly, so these tests need no fight and no loot rolls. It holds three piles
  // for one player and nothing for the other, and both stand one tile away from it.
  ChestOpenTest() {
    world.add("owner", kFloor, 20, 21);
    world.add("other", kFloor, 21, 21);
    items::BossLootChest c;
    c.key = "C7";
    c.floorId = kFloor;
    c.tileX = 20;
    c.tileY = 20;
    c.creatureId = kBoss;
    c.expiresAtSeconds = 120;
    c.contents.set("owner", {pile(kSword), pile(kSword), pile(kTrophy)});
    world.w->bossChests.set(c.key, c);
  }
  static items::GroundLootSnapshot pile(int64_t classId) {
    items::GroundLootSnapshot p;
    p.floorId = kFloor;
    p.tileX = 20;
    p.tileY = 20;
    p.itemClassId = classId;
    return p;
  }
  // Replaces the whole bag, including loot granted earlier in the test, and leaves exactly the
  // requested number of free slots. The filler does not stack, so each entry takes one slot.
  void fillBag(const std::string& id, int64_t freeSlots) {
    HeadlessActor& a = world.actor(id);
    a.inventory.clear();
    for (int64_t i = 0; i < a.inventorySize() - freeSlots; ++i) {
      HeadlessInventoryEntry e;
      e.itemClassId = kTrophy;
      a.inventory.push_back(e);
    }
  }
  SimEvents open(const std::string& id, const std::string& key = "C7") {
    OpenBossChestIntent i;
    i.actorId = id;
    i.chestKey = key;
    const DungeonLootWorld lootWorld(*world.w);
    const items::LootAuthority loot(lootWorld);
    SimEvents out = BossChestAuthority::applyOpen(i, *world.w, loot);
    HeadlessEventApplier(*world.w).apply(out);  // as the world step does, before the next intent
    return out;
  }
  // Takes an absolute time and not a step, so the calls in a test read as a timeline against the
  // chest's expiry at 120.
  SimEvents tickAt(double seconds) {
    world.w->worldSeconds = seconds;
    const DungeonLootWorld lootWorld(*world.w);
    const items::LootAuthority loot(lootWorld);
    SimEvents out = BossChestAuthority::tick(*world.w, loot);
    HeadlessEventApplier(*world.w).apply(out);
    return out;
  }
};

TEST_F(ChestOpenTest, AFullBagKeepsTheShareAndFreedSlotsTakeWhatFits) {
  fillBag("owner", 0);
  SimEvents out = open("owner");
  auto r = first<BossChestOpenedEvent>(out);
  ASSERT_TRUE(r);
  // A full bag is a refusal that costs nothing: all three piles stay and the player is sent the
  // unchanged count.
  EXPECT_FALSE(r->ok);
  EXPECT_EQ(r->reason, "bag_full");
  EXPECT_EQ(r->takenCount, 0);
  EXPECT_EQ(r->remainingCount, 3);
  EXPECT_EQ(first<BossChestEvent>(out)->itemCount, 3);

  fillBag("owner", 2);
  out = open("owner");
  EXPECT_EQ(typesOf(out), (std::vector<std::string>{"loot_granted", "loot_granted", "boss_chest_opened", "boss_chest"}));
  r = first<BossChestOpenedEvent>(out);
  // Taking part of a share still counts as success: two of three piles fit, ok is true and the
  // reason is empty. The grants come first, then the result, then the chest's new count.
  EXPECT_TRUE(r->ok);
  EXPECT_EQ(r->reason, "");
  EXPECT_EQ(r->takenCount, 2);
  EXPECT_EQ(r->remainingCount, 1);
  EXPECT_EQ(first<BossChestEvent>(out)->itemCount, 1);
  // Opening again at once grants nothing twice.
  out = open("owner");
  EXPECT_EQ(first<BossChestOpenedEvent>(out)->reason, "bag_full");
  EXPECT_EQ(countOf<LootGrantedEvent>(out), 0u);
}

TEST_F(ChestOpenTest, RefusalsInTheirOrder) {
  world.add("far", kFloor, 23, 20);  // 3 tiles: too far, whatever its share
  world.add("away", kOtherFloor, 20, 20);
  struct Case {
    const char* actor;
    const char* key;
    const char* reason;
  };
  // This player has no share either, so the answer "too_far" shows that distance is checked before
  // ownership. The same coordinates on another floor are too far as well, and a player beside the
  // chest without a share gets "sealed".
  for (const Case& c : {Case{"far", "C7", "too_far"}, Case{"away", "C7", "too_far"}, Case{"other", "C7", "sealed"},
                        Case{"owner", "C99", "gone"}}) {
    const SimEvents out = open(c.actor, c.key);
    ASSERT_EQ(out.size(), 1u) << c.actor;
    auto r = first<BossChestOpenedEvent>(out);
    EXPECT_EQ(r->reason, c.reason);
    EXPECT_FALSE(r->ok);
    EXPECT_EQ(r->takenCount, 0);
  }
  // A dead player and an unknown one get no event at all, not even a refusal, and the share stays
  // at three piles.
  world.actor("owner").hp = 0;
  EXPECT_TRUE(open("owner").empty());
  EXPECT_TRUE(open("ghost").empty());
  EXPECT_EQ(world.w->bossChests.find("C7")->itemCountFor("owner"), 3);
}

TEST_F(ChestOpenTest, TheLastShareRemovesTheChest) {
  const SimEvents out = open("owner");
  // When the last share is emptied, the removal event takes the place of the usual chest update.
  // Later attempts get "gone", the same answer as for a key that does not exist.
  EXPECT_EQ(typesOf(out), (std::vector<std::string>{"loot_granted", "loot_granted", "loot_granted", "boss_chest_opened",
                                                    "boss_chest_removed"}));
  EXPECT_TRUE(world.w->bossChests.empty());
  EXPECT_EQ(world.actor("owner").inventory.size(), 3u);
  EXPECT_EQ(first<BossChestOpenedEvent>(open("owner"))->reason, "gone");
}

TEST_F(ChestOpenTest, OneWarningThenExpiryGivesPresentOwnersWhatFits) {
  // This id has a share but no actor in the world, so nobody can receive it at expiry.
  world.w->bossChests.find("C7")->contents.set("gone-player", {pile(kSword)});
  world.w->bossChests.find("C7")->contents.set("other", {pile(kSword), pile(kSword)});
  fillBag("other", 1);
  // At 80 there are 40 seconds left and no warning yet; at 90 the remaining 30 trigger it, and at
  // 95 it is not repeated.
  EXPECT_EQ(countOf<BossChestExpiringEvent>(tickAt(80)), 0u);
  SimEvents out = tickAt(90);
  ASSERT_EQ(countOf<BossChestExpiringEvent>(out), 1u);
  EXPECT_EQ(first<BossChestExpiringEvent>(out)->secondsRemaining, 30);
  EXPECT_EQ(countOf<BossChestExpiringEvent>(tickAt(95)), 0u);

  out = tickAt(120);
  std::vector<std::string> opened;
  for (const SimEventPtr& e : out)
    if (auto o = eventAs<BossChestOpenedEvent>(e))
      opened.push_back(o->actorId + ":" + std::to_string(o->takenCount) + "/" + std::to_string(o->remainingCount) +
                       (o->expired && o->ok ? " expired" : ""));
  // Absent players' shares and what no bag takes are lost, by design.
  EXPECT_EQ(opened, (std::vector<std::string>{"other:1/1 expired", "owner:3/0 expired"}));
  EXPECT_EQ(countOf<BossChestRemovedEvent>(out), 1u);
  EXPECT_TRUE(world.w->bossChests.empty());
  EXPECT_EQ(world.actor("owner").inventory.size(), 3u);
  EXPECT_TRUE(tickAt(121).empty());
}

TEST_F(ChestOpenTest, PlayersAreToldAgainWhenTheyComeBackToTheFloor) {
  EXPECT_EQ(countOf<BossChestEvent>(tickAt(1)), 2u);  // both were never told (laid out by hand)
  EXPECT_TRUE(tickAt(2).empty());
  world.w->relocateActorTo("other", kOtherFloor, 1, 1);
  EXPECT_TRUE(tickAt(3).empty());
  // The player is told again on returning, with the time left at that moment, 120 - 4 = 116. The
  // owner never left and gets no second message.
  world.w->relocateActorTo("other", kFloor, 21, 21);
  const SimEvents out = tickAt(4);
  ASSERT_EQ(countOf<BossChestEvent>(out), 1u);
  EXPECT_EQ(first<BossChestEvent>(out)->actorId, "other");
  EXPECT_FALSE(first<BossChestEvent>(out)->eligible);
  EXPECT_EQ(first<BossChestEvent>(out)->secondsRemaining, 116);
}

}  // namespace boss_chests_test_detail
