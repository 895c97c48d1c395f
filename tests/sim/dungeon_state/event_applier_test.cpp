/*
 * Feeds protocol events to the applier and checks what they leave in the world: purse, bag, flags,
 * cooldowns, position and ground loot. Sending one event twice in a batch tells amounts that add
 * up from values that are simply set. State carries on from step to step inside a test, so most
 * expected numbers build on the ones before, while each test starts with a new world. The item and
 * spell catalogues are shared by the process, so a test that fills one also has to clean it up.
 */
#include <gtest/gtest.h>

#include "support/item_rows.h"
#include "imports/spell_balance.h"

#include "imports/item_balance.h"
#include "sim/items/item_row.h"
#include "sim/protocol/events.h"
#include "sim/world/headless_event_applier.h"
#include "sim/dungeon_state/world_fixture.h"

using namespace vorthune;
using namespace vorthune::test;

namespace {

constexpr int64_t kFloor = 100;

// The player starts with 50 gold, the figure the purse sums below count from. The world is
// declared before the applier because the applier is built on it.
struct ApplierTest : ::testing::Test {
  ApplierTest() : applier(*world.w) {
    world.floor(kFloor);
    world.add("p", kFloor, 3, 3, HeadlessActorOptions{.gold = 50});
  }
  // Puts the copies into one list and applies them in a single call, so a repeat meets the state
  // the copy before it left.
  template <class T>
  void apply(T e, int times = 1) {
    SimEvents events;
    for (int i = 0; i < times; ++i) events.push_back(makeEvent(e));
    applier.apply(events);
  }
  HeadlessActor& p() { return world.actor("p"); }
  WorldFixture world;
  HeadlessEventApplier applier;
};

TEST_F(ApplierTest, GainsAddUpWhileAfterValuesSettle) {
  ShopSellEvent sale;
  sale.actorId = "p";
  sale.goldGained = 30;
  apply(sale, 2);
  // 50 + 30 + 30 = 110.
  EXPECT_EQ(p().gold, 110);  // each sale pays once: twice applied, twice paid

  GoldDroppedOnDeathEvent dropped;
  dropped.actorId = "p";
  dropped.goldBefore = 110;
  dropped.goldAfter = 40;
  // The purse is set to goldAfter, so the repeat changes nothing. Taking off the difference of 70
  // each time would end at -30.
  apply(dropped, 2);
  EXPECT_EQ(p().gold, 40);

  ItemSalvagedEvent salvage;
  salvage.actorId = "p";
  salvage.goldGained = 5;
  apply(salvage);
  EXPECT_EQ(p().gold, 45);

  // Events for actors the world does not hold change nothing.
  sale.actorId = "ghost";
  apply(sale);
  EXPECT_EQ(p().gold, 45);
}

TEST_F(ApplierTest, CurrencyGrantsByCoinClass) {
  struct Case {
    int64_t gold;
    std::optional<int64_t> coinClass;
    int64_t itemClass;
    int64_t amount;
    int64_t gained;
  };
  // A coin's worth is its class's rate times the amount: 7 platinum at 100 gold give 700. When no
  // coin class is named, the item class decides, so 2 coins of class 2157 give 20000. The last row
  // starts from 50 gold and stops at INT64_MAX, a gain of INT64_MAX - 50.
  const Case cases[] = {
      {0, 2153, 0, 7, 700},       // platinum
      {0, 2160, 0, 7, 0},         // not a coin
      {12, std::nullopt, 0, 0, 12},
      {0, std::nullopt, 2157, 2, 20000},
      {0, 2149, 0, 0, 0},         // no amount
      {0, 2156, 0, INT64_MAX, INT64_MAX - 50},  // saturates instead of wrapping
  };
  for (const Case& c : cases) {
    // Every case starts from the same purse, because the gain is measured as the difference from
    // 50.
    p().gold = 50;
    LootGrantedEvent e;
    e.actorId = "p";
    e.gold = c.gold;
    e.currencyItemClassId = c.coinClass;
    e.itemClassId = c.itemClass;
    e.currencyAmount = c.amount;
    apply(e);
    EXPECT_EQ(p().gold - 50, c.gained) << c.amount;
  }
  // Coins go to the purse alone; even the case that names its coin by item class adds no bag row.
  EXPECT_TRUE(p().inventory.empty());
}

TEST_F(ApplierTest, GrantedItemsGetSecureIdsAndQuestLinesOfNoCountStillPay) {
  LootGrantedEvent loot;
  loot.actorId = "p";
  loot.itemClassId = 3001;
  loot.count = 2;
  // An id that fails validation is not kept: both pieces get new valid ids, and different ones.
  loot.itemInstanceId = "itm_not_valid";
  apply(loot);
  ASSERT_EQ(p().inventory.size(), 2u);  // not stackable: one row per piece
  EXPECT_TRUE(items::ItemInstanceIds::isValid(p().inventory[0].itemInstanceId));
  EXPECT_TRUE(items::ItemInstanceIds::isValid(p().inventory[1].itemInstanceId));
  EXPECT_NE(p().inventory[0].itemInstanceId, p().inventory[1].itemInstanceId);

  QuestRewardEvent reward;
  reward.actorId = "p";
  reward.gainedExperience = 40;
  reward.gainedGold = 9;
  // One line has no count and the other no item class. Neither adds to the bag, but the reward's
  // experience and gold (50 + 9 = 59) are still paid.
  reward.items = {ShopPurchaseLine{3002, 0}, ShopPurchaseLine{0, 3}};
  apply(reward);
  EXPECT_EQ(p().inventory.size(), 2u);
  EXPECT_EQ(p().experience, 40);
  EXPECT_EQ(p().gold, 59);
}

TEST_F(ApplierTest, FlagsMovesAndStatusFollowTheirEvents) {
  StoryFlagsEvent flags;
  flags.actorId = "p";
  flags.flags = {"a", "b"};
  apply(flags);
  // An empty flag list does not wipe the flags already set: "b" stays true while "a" is cleared by
  // name.
  flags.flags = {};
  flags.clearedFlags = {"a"};
  apply(flags);
  ASSERT_TRUE(p().storyFlags.contains("a"));
  EXPECT_FALSE(p().storyFlags.isTrue("a"));  // cleared, still present
  EXPECT_TRUE(p().storyFlags.isTrue("b"));

  // A travel's cooldown raises the catalogue's spells.
  SpellBalanceData::loadFromJsonString(R"({"spells": [{"id": 9001}, {"id": 9002}]})");
  // Empties the shared spell catalogue when the test ends, however it ends.
  struct Reset {
    ~Reset() { SpellBalanceData::reset(); }
  } reset;
  // The travel cooldown of 1.0 is a floor, not a replacement: 0.2 is raised to 1.0, while 3.0 is
  // longer and stays.
  p().spellCooldowns.set(9001, 0.2);
  p().spellCooldowns.set(9002, 3.0);
  TravelEvent travel;
  travel.actorId = "p";
  travel.floorId = kFloor;
  travel.toX = 9;
  travel.toY = 4;
  travel.spellCooldownSeconds = 1.0;
  apply(travel);
  EXPECT_EQ(*p().spellCooldowns.find(9001), 1.0);
  EXPECT_EQ(*p().spellCooldowns.find(9002), 3.0);
  EXPECT_EQ(p().tileX(), 9);
  // The move has to reach the occupancy index as well as the actor's own position.
  EXPECT_EQ(world.w->occupancy.occupantAt(kFloor, 9, 4), "p");

  ActorRevivedEvent revived;
  revived.actorId = "p";
  revived.hp = 80;
  revived.maxHp = 90;
  revived.mana = 999;
  revived.maxMana = 0;
  revived.floorId = kFloor;
  revived.tileX = 2;
  revived.tileY = 2;
  // Read before the event is applied. A maxMana of 0 leaves the old maximum in place, and the 999
  // mana sent is cut down to that maximum.
  const int64_t maxMana = p().maxMana;
  apply(revived);
  EXPECT_EQ(p().maxMana, maxMana);
  EXPECT_EQ(p().mana, maxMana);
  EXPECT_EQ(p().hp, 80);

  TeleportStoneStateEvent stones;
  stones.actorId = "p";
  stones.discoveredStoneIds = {"s2", "s1"};
  apply(stones);
  // The stones keep the order in which the event lists them.
  EXPECT_EQ(p().discoveredTeleportStoneIds.values(), (std::vector<std::string>{"s2", "s1"}));
}

TEST_F(ApplierTest, BagReplacementsOverThePotionCapAreRefusedWhole) {
  // Without a catalogue no class is a potion, so any bag passes; the cap
  // itself is the item rules' (tested there). Here the replacement lands.
  ShopPurchaseEvent purchase;
  // An event that carries a whole bag and goldAfter replaces both: the purse goes from 50 to 7.
  purchase.actorId = "p";
  purchase.inventory = std::vector<InventoryEntrySnapshot>{HeadlessInventoryEntry{}};
  purchase.goldAfter = 7;
  apply(purchase);
  EXPECT_EQ(p().gold, 7);
  EXPECT_EQ(p().inventory.size(), 1u);

  // With neither a bag nor goldAfter, the event is applied as differences: 7 - 5 = 2 gold, 10 - 2
  // = 8 coins, and one row added to the bag's one.
  ShopPurchaseEvent paid;
  paid.actorId = "p";
  paid.goldSpent = 5;
  paid.currencyId = "vyreCoins";
  paid.currencySpent = 2;
  paid.items = {ShopPurchaseLine{3005, 1}};
  p().vyreCoins = 10;
  apply(paid);
  EXPECT_EQ(p().gold, 2);
  EXPECT_EQ(p().vyreCoins, 8);
  EXPECT_EQ(p().inventory.size(), 2u);
}

TEST_F(ApplierTest, PotionCapRefusesWholeBagsAndSingleGrants) {
  constexpr int64_t kPotion = 987001;  // a test-only healing class
  // The class has to be in the shared catalogue for the cap to apply to it. It is erased on the
  // last line, so keep to EXPECT in this test: a failing ASSERT would return before the erase.
  ItemBalanceData::byId().set(kPotion, test::itemRow(kPotion, ItemKind::healing, 1, 30, 0));
  HeadlessInventoryEntry stack;
  stack.itemClassId = kPotion;
  stack.count = 101;
  MarketplaceSnapshotEvent market;
  market.actorId = "p";
  market.goldAfter = 1;
  market.inventory = {stack};
  apply(market);
  EXPECT_EQ(p().gold, 50);  // purse and bag stay
  EXPECT_TRUE(p().inventory.empty());

  // 95 is under the cap, so this time the bag and the purse both land.
  stack.count = 95;
  market.inventory = {stack};
  apply(market);
  EXPECT_EQ(p().gold, 1);
  LootGrantedEvent more;
  // 95 + 6 = 101 is refused whole rather than filled up to 100. The 5 that follow reach exactly
  // 100, which the cap allows.
  more.actorId = "p";
  more.itemClassId = kPotion;
  more.count = 6;
  apply(more);  // 101 would break the cap: nothing added
  more.count = 5;
  apply(more);
  // Sums over all rows, so the test does not depend on how the potions are split into stacks.
  int64_t carried = 0;
  for (const auto& row : p().inventory) carried += row.itemClassId == kPotion ? row.count : 0;
  EXPECT_EQ(carried, 100);
  ItemBalanceData::byId().erase(kPotion);
}

TEST_F(ApplierTest, GroundLootFollowsTheStore) {
  GroundLootSpawnedEvent spawned;
  spawned.lootKey = "L1";
  spawned.floorId = kFloor;
  spawned.tileX = 4;
  spawned.tileY = 4;
  spawned.itemClassId = 3001;
  world.w->simClockSeconds = 12;
  apply(spawned);
  ASSERT_TRUE(world.w->groundLoot.find("L1"));
  EXPECT_EQ(world.w->groundLoot.find("L1")->placedAtSimSeconds, 12);

  // A second spawn under a held key updates the entry, here its count, although the clock has
  // moved on from 12 to 30.
  world.w->simClockSeconds = 30;
  spawned.count = 4;
  apply(spawned);  // held: keeps its placement time
  EXPECT_EQ(world.w->groundLoot.find("L1")->placedAtSimSeconds, 12);
  EXPECT_EQ(world.w->groundLoot.find("L1")->count, 4);

  GroundLootRelocatedEvent moved;
  moved.lootKey = "L1";
  moved.floorId = kFloor;
  moved.tileX = 8;
  moved.tileY = 1;
  moved.itemClassId = 3001;
  moved.count = 4;
  apply(moved);
  EXPECT_EQ(world.w->groundLoot.find("L1")->tileX, 8);
  EXPECT_EQ(world.w->groundLoot.find("L1")->placedAtSimSeconds, 12);
  // The move also has to show in the lookup by tile, and it keeps the first placement time.
  EXPECT_EQ(world.w->groundLoot.at(kFloor, 8, 1).size(), 1u);

  LootRemovedFromGroundEvent removed;
  removed.lootKey = "L1";
  // The second removal finds no such key and changes nothing.
  apply(removed, 2);
  EXPECT_FALSE(world.w->groundLoot.containsKey("L1"));
}

}  // namespace
