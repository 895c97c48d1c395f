/*
 * Checks ground loot and bags: where piles land and when coins merge, what may be dropped, how
 * long a pile is owned and lies there, and what a bag, cart or reward can hold. The LootWorld
 * fixture adds a world with its own collision store to the item catalogue fixture, and most tests
 * act on that world and compare events with the stored piles and rows. Two tests stand apart from
 * the world: one for the rules of boss loot eligibility, one for reading inventory rows from older
 * saved sheets.
 */
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "sim/items/inventory_sync.h"
#include "sim/items/item_ports.h"
#include "sim/items/item_catalogue_fixture.h"
#include "sim/items/boss_loot_rules.h"
#include "sim/protocol/event_items.h"
#include "imports/shop_import.h"
#include "imports/tile_collision.h"
#include "sim/world/headless_dungeon_state.h"

using namespace vorthune;

namespace {

constexpr int64_t kBagFloor = 100;
// The tests rely on how the catalogue treats these ids: potions stack up to 100 in a bag, swords
// take a row each, arrows can go to the ammunition slot, and the recipe is bound and cannot be
// dropped.
constexpr int64_t kSword = 8700, kPotion = 1004, kArrow = 1030, kRecipe = 1005;
namespace bj = boost::json;

LayerMatrix matrix(int64_t w, int64_t h, int64_t fill) {
  LayerMatrix m(w, h);
  for (int64_t y = 0; y < h; ++y)
    for (int64_t x = 0; x < w; ++x) m.set(x, y, fill);
  return m;
}

HeadlessInventoryEntry entry(int64_t classId, int64_t count = 1) {
  HeadlessInventoryEntry e;
  e.itemClassId = classId;
  e.count = count;
  return e;
}

// Copies, so the list may be a temporary.
template <class E>
std::vector<E> eventsOf(const SimEvents& events) {
  std::vector<E> out;
  for (const auto& e : events)
    if (auto* x = eventAs<E>(*e)) out.push_back(*x);
  return out;
}

// A world of its own stores: its floors never reach the shared ones.
HeadlessDungeonState::Options ownStores() {
  HeadlessDungeonState::Options o;
  o.collision = std::make_shared<FloorCollisionStore>();
  return o;
}

class LootWorld : public items::test::ItemCatalogueTest {
 protected:
  // Declared before the world, so it is destroyed after it; wallIn passes its address to the
  // world.
  TileCollision table;
  HeadlessDungeonState w{ownStores()};
  HeadlessActor& add(const std::string& id, int64_t tx = 2, int64_t ty = 2) {
    HeadlessActorOptions o;
    o.name = id;
    w.addActor(HeadlessActor(id, kBagFloor, double(tx * 16), double(ty * 16), o));
    return *w.actorState(id);
  }
  // A floor of walls with one open tile at (5, 5).
  void wallIn() {
    LayerMap layers{{"ground", matrix(11, 11, 1)}, {"obstacles", matrix(11, 11, 1)}, {"items", matrix(11, 11, 0)}};
    // In the obstacles layer 1 blocks and 0 is open. Tile (5, 5) is the middle of the 11 by 11
    // map.
    layers["obstacles"].set(5, 5, 0);
    w.ensureFloorMap(kBagFloor, CachedFloorMap(11, 11, layers), {}, &table);
  }
};

TEST_F(LootWorld, WalledInKillPilesEverythingOnItsTileAndCoinsMergeSilently) {
  wallIn();
  items::GroundLootSnapshot sword;
  sword.lootKey = w.nextLootKey();
  sword.floorId = kBagFloor;
  sword.tileX = 5;
  sword.tileY = 5;
  sword.itemClassId = kSword;
  EXPECT_FALSE(w.placeLoot(sword));
  // Every tile to radius 8 is wall or loot now: piles land on the kill tile.
  EXPECT_EQ(w.lootTile(kBagFloor, 5, 5), (TileXY{5, 5}));
  // The first gold pile is announced with a spawn event. The 5 gold after it join that pile and
  // send nothing, while platinum, being another metal, starts a pile of its own.
  auto first = w.spawnGroundCurrencyPile({CurrencyMetal::gold, 10}, kBagFloor, 5, 5, {});
  EXPECT_EQ(first.size(), 1u);
  EXPECT_TRUE(w.spawnGroundCurrencyPile({CurrencyMetal::gold, 5}, kBagFloor, 5, 5, {}).empty());
  EXPECT_EQ(w.spawnGroundCurrencyPile({CurrencyMetal::platinum, 1}, kBagFloor, 5, 5, {}).size(), 1u);
  // Owned and free never merge.
  EXPECT_EQ(w.spawnGroundCurrencyPile({CurrencyMetal::gold, 1}, kBagFloor, 5, 5, {{"a"}, 30.0, false}).size(), 1u);
  // The four piles are the sword, the merged gold, the platinum and the owned gold. The sword was
  // placed first, so index 1 is the gold: 10 + 5 = 15, with a count of 2 for the two piles that
  // went into it.
  const auto piles = w.groundLoot.at(kBagFloor, 5, 5);
  ASSERT_EQ(piles.size(), 4u);
  EXPECT_EQ(piles[1]->gold, 15);
  EXPECT_EQ(piles[1]->currencyAmount, 15);
  EXPECT_EQ(piles[1]->count, 2);
}

TEST_F(LootWorld, DropsCheckTheBagAndBoundItemsStay) {
  HeadlessActor& a = add("p");
  // The cases below address these rows by index: 0 potions, 1 sword, 2 recipe.
  a.inventory = {entry(kPotion, 5), entry(kSword), entry(kRecipe)};
  struct Case {
    int64_t index;
    int64_t classId;
    int64_t count;
    std::optional<std::string> instanceId;
    bool drops;
  } cases[] = {
      {0, kPotion, 6, std::nullopt, false},   // more than the stack
      {1, kPotion, 1, std::nullopt, false},   // the index names another item
      {7, kPotion, 1, std::nullopt, false},   // out of the bag
      {2, kRecipe, 1, std::nullopt, false},   // bound classes never drop
      {-1, 9999, 1, std::nullopt, false},     // not in the bag
      {0, kPotion, 0, std::nullopt, true},    // count 0: the whole stack
  };
  // All cases share one bag. The only drop that succeeds comes last, because it removes row 0 and
  // would shift the indices of the others.
  for (const Case& c : cases) {
    DropItemIntent i;
    i.actorId = "p";
    i.inventoryIndex = c.index;
    i.itemClassId = c.classId;
    i.count = c.count;
    i.itemInstanceId = c.instanceId;
    const SimEvents out = w.applyDropItem(i);
    EXPECT_EQ(!out.empty(), c.drops) << c.index << " " << c.classId << " " << c.count;
  }
  ASSERT_EQ(a.inventory.size(), 2u);  // the potions left the bag whole
  // The pile lands next to the player (its own tile is taken by the player).
  const auto near = w.groundLoot.onFloor(a.floorId);
  ASSERT_EQ(near.size(), 1u);
  EXPECT_LE(std::abs(near[0]->tileX - a.tileX()), 1);
  EXPECT_LE(std::abs(near[0]->tileY - a.tileY()), 1);
  EXPECT_EQ(near[0]->count, 5);
  // The key is remembered as dropped by a player, which gives such piles a longer life on the
  // ground.
  EXPECT_TRUE(w.playerDroppedLootKeys.contains(near[0]->lootKey));

  a.equipment[0] = entry(kSword);
  DropEquippedItemIntent eq;
  // The slot must hold the class the intent names and, if an instance id is given, that very
  // instance. The first two attempts each break one of these rules and leave the sword on; without
  // an instance id the class is enough.
  eq.actorId = "p";
  eq.slotIndex = 0;
  eq.itemClassId = kPotion;
  EXPECT_TRUE(w.applyDropEquippedItem(eq).empty());
  eq.itemClassId = kSword;
  eq.itemInstanceId = "itm_other";
  EXPECT_TRUE(w.applyDropEquippedItem(eq).empty());
  eq.itemInstanceId.reset();
  EXPECT_EQ(w.applyDropEquippedItem(eq).size(), 2u);
  EXPECT_TRUE(a.equipment.empty());
}

TEST_F(LootWorld, ADeadPlayersStackKeepsItsIdentity) {
  HeadlessInventoryEntry e = entry(kSword);
  e.itemInstanceId = "itm_0123456789abcdef0123456789abcdef";
  e.wearRemainingSeconds = 300;
  e.appliedShardClassIds = {9601, 9602};
  // The instance id, remaining wear and applied shards must travel with the pile, or picking the
  // sword up again would yield a fresh one.
  auto events = eventsOf<GroundLootSpawnedEvent>(w.spawnGroundLootFromStack(kBagFloor, 1, 1, e));
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].itemInstanceId, e.itemInstanceId);
  EXPECT_EQ(events[0].wearRemainingSeconds, 300);
  EXPECT_EQ(events[0].appliedShardClassIds, e.appliedShardClassIds);
  // A stack of item 2150 turns into a currency pile: its class becomes 2151 and the count of 7
  // becomes 7 gold.
  auto coins = eventsOf<GroundLootSpawnedEvent>(w.spawnGroundLootFromStack(kBagFloor, 1, 1, entry(2150, 7)));
  ASSERT_EQ(coins.size(), 1u);
  EXPECT_TRUE(coins[0].isCurrency);
  EXPECT_EQ(coins[0].itemClassId, 2151);
  EXPECT_EQ(coins[0].gold, 7);
}

TEST_F(LootWorld, OwnershipWindowAndLifetimes) {
  // Piles are placed at second 10, so on floor 100 they last 60 seconds, or 180 if a player
  // dropped them. On floor 104 a player's drop lasts only 120, while other loot keeps its 60.
  struct Case {
    int64_t floorId;
    bool playerDropped;
    double removedAt;
  } cases[] = {{kBagFloor, false, 70}, {kBagFloor, true, 190}, {104, true, 130}, {104, false, 70}};
  for (const Case& c : cases) {
    HeadlessDungeonState world;
    for (int step = 0; step < 200; ++step) world.tickGroundLootExpiry(0.05);  // sim second 10
    std::vector<std::string> owners;
    if (!c.playerDropped) owners = {"a"};
    // The end of ownership is a point on the simulation clock, not a duration: 25 is 15 seconds
    // after the pile is placed.
    std::optional<double> until = c.playerDropped ? std::nullopt : std::optional<double>(25.0);
    world.spawnGroundCurrencyPile({CurrencyMetal::gold, 3}, c.floorId, 1, 1, {owners, until, c.playerDropped});
    double freedAt = -1, removedAt = -1;
    // 4000 steps of 0.05 add 200 seconds and reach second 210, past the longest lifetime. The
    // bound keeps a pile that is never removed from looping forever.
    for (int step = 0; step < 20 * 200 && removedAt < 0; ++step) {
      for (const auto& e : world.tickGroundLootExpiry(0.05)) {
        // When ownership ends the pile is announced again with a spawn event; that is how the
        // moment is seen here.
        if (eventAs<GroundLootSpawnedEvent>(e)) freedAt = world.simClockSeconds;
        if (eventAs<LootRemovedFromGroundEvent>(e)) removedAt = world.simClockSeconds;
      }
    }
    if (!c.playerDropped) {
      EXPECT_NEAR(freedAt, 25, 0.051) << c.floorId;
    }
    // The small margin absorbs the rounding of many 0.05 steps. Removal may come up to about 5
    // seconds late, but never early.
    EXPECT_GE(removedAt, c.removedAt - 1e-6) << c.floorId << c.playerDropped;
    EXPECT_LT(removedAt, c.removedAt + 5.1) << c.floorId << c.playerDropped;
  }
}

TEST_F(LootWorld, DeathLootOnceWithOwnersForFifteenSeconds) {
  add("a");
  HeadlessDungeonState::MonsterSpawn s;
  s.floorId = kBagFloor;
  s.spriteId = 77;
  s.hp = 500;
  s.tileX = 4;
  s.tileY = 4;
  const int64_t id = w.spawnMonster(s);
  // The damage has to be credited before it is taken below, since that credit is what the death
  // loot is worked out from.
  w.applyCreditedMonsterDamage(id, 500, "a");
  EntityKilledEvent kill;
  kill.entityId = id;
  kill.actorId = "a";
  const auto credit = w.takeMonsterHitDamage(id);
  const SimEvents loot = w.applyMonsterDeathLoot(kill, credit, {"a"});
  const HeadlessActor& killer = *w.actors.find("a");
  // Owners are account keys built from the account id and name, not actor ids.
  const std::vector<std::string> owners{items::accountKey(killer.accountId, killer.name)};
  for (const auto& pile : eventsOf<GroundLootSpawnedEvent>(loot)) EXPECT_EQ(pile.owners, owners);
  for (const auto& [key, end] : w.lootOwnershipEnds) EXPECT_EQ(end, w.simClockSeconds + 15) << key;
  // A second report of the same kill drops nothing.
  EXPECT_TRUE(w.applyMonsterDeathLoot(kill, credit, {"a"}).empty());
}

TEST_F(LootWorld, BagRoomPotionCapAndCarts) {
  HeadlessActor& a = add("p");
  for (int i = 0; i < 24; ++i) a.inventory.push_back(entry(kSword));
  items::GroundLootSnapshot swords;
  swords.itemClassId = kSword;
  swords.count = 3;
  // With 24 rows filled the pile of three still fits; one more sword in the bag and it does not.
  EXPECT_TRUE(w.canAcceptItem("p", swords));
  a.inventory.push_back(entry(kSword));
  EXPECT_FALSE(w.canAcceptItem("p", swords));
  items::GroundLootSnapshot coins;
  coins.isCurrency = true;
  coins.itemClassId = 2151;
  // Coins need no row, so a full bag takes them.
  EXPECT_TRUE(w.canAcceptItem("p", coins));
  EXPECT_FALSE(w.canAcceptItem("nobody", swords));
  // Full bag, empty ammunition slot: arrows go to the slot.
  items::GroundLootSnapshot arrows;
  arrows.itemClassId = kArrow;
  arrows.count = 40;
  EXPECT_TRUE(w.canAcceptItem("p", arrows));

  a.inventory = {entry(kPotion, 95)};
  items::GroundLootSnapshot potions;
  potions.itemClassId = kPotion;
  potions.count = 5;
  // 95 + 5 reaches the cap of 100 exactly and fits; 6 would make 101.
  EXPECT_TRUE(w.canAcceptItem("p", potions));
  potions.count = 6;
  EXPECT_FALSE(w.canAcceptItem("p", potions));
  potions.count = 3;
  items::GroundLootSnapshot pending = potions;
  // Three potions alone would fit, but the pending pile counts as well: 95 + 3 + 3 = 101.
  EXPECT_FALSE(w.canAcceptItem("p", potions, {pending}));

  // Vendor "v" sells potions and swords, not arrows.
  ShopBalanceData::loadFromDecoded(bj::parse(R"({"vendors":{"v":{"offers":[
    {"itemId":1004,"price":1},{"itemId":8700,"price":1}]}}})"));
  struct ShopsBack {
    ~ShopsBack() { ShopBalanceData::reset(); }
  } shopsBack;
  InsertionOrderedMap<int64_t, int64_t> cart;
  // The cart meets the same potion cap as the ground pile: 5 more fit beside the 95 in the bag, 6
  // do not. One bad line refuses the whole cart.
  cart.set(kPotion, 5);
  EXPECT_TRUE(w.canFitCart("p", cart, "v"));
  cart.set(kPotion, 6);  // past 100 potions
  EXPECT_FALSE(w.canFitCart("p", cart, "v"));
  cart.set(kPotion, 1);
  cart.set(kSword, 100);  // a line above 99
  EXPECT_FALSE(w.canFitCart("p", cart, "v"));
  cart.set(kSword, 1);
  cart.set(kArrow, 1);  // not offered
  EXPECT_FALSE(w.canFitCart("p", cart, "v"));

  // A grant is all or nothing and returns the number given: with 95 in the bag, 6 yields 0 and not
  // a partial 5.
  EXPECT_EQ(w.grantItemToActor("p", kPotion, 6), 0);  // over the cap: nothing granted
  EXPECT_EQ(w.grantItemToActor("p", kPotion, 5), 5);
  EXPECT_EQ(a.inventory[0].count, 100);
  EXPECT_EQ(w.grantItemToActor("p", kSword, 2), 2);
  // The potions joined their existing row, while the two swords took one each: 1 + 2 = 3.
  EXPECT_EQ(a.inventory.size(), 3u);
  InsertionOrderedMap<int64_t, int64_t> reward;
  // A reward without any lines is refused, but a line asking for 0 swords passes.
  EXPECT_FALSE(w.canFitRewardQuantities("p", reward));
  reward.set(kSword, 0);
  EXPECT_TRUE(w.canFitRewardQuantities("p", reward));
}

TEST(BossLootRulesTest, ThresholdsAndEligibility) {
  EXPECT_EQ(items::BossLootRules::thresholdFor(1000), 30);
  // The threshold never drops to 0 here: even a total of 10 demands 1 point.
  EXPECT_EQ(items::BossLootRules::thresholdFor(10), 1);
  InsertionOrderedMap<std::string, items::BossContribution> c;
  c.set("late", {100, 39, false});     // 61 s before the kill
  c.set("recent", {100, 40, false});   // 60 s
  c.set("away", {100, 99, false});     // on another floor
  c.set("dead", {100, 10, true});
  c.set("small", {5, 99, false});
  auto onFloor = [](const std::string& id) { return id != "away"; };
  // The kill is at second 100 and the threshold is 30. "late" fails at 61 seconds, "away" by its
  // floor and "small" with only 5 damage. "dead" qualifies although its last hit was at second 10,
  // as the third field lifts the time limit, and the summoner is added without any contribution.
  const auto eligible = items::BossLootRules::eligibleActors(1000, c, onFloor, nullptr, std::string("summoner"), 100);
  EXPECT_EQ(eligible, (std::set<std::string>{"dead", "recent", "summoner"}));
  // A party of two at 20 each passes a threshold of 30 together.
  InsertionOrderedMap<std::string, items::BossContribution> party;
  party.set("x", {20, 100, false});
  party.set("y", {20, 100, false});
  auto partyOf = [](const std::string& id) { return std::vector<std::string>{id == "x" ? "y" : "x"}; };
  EXPECT_EQ(items::BossLootRules::eligibleActors(1000, party, onFloor, partyOf, std::nullopt, 100).size(), 2u);
  // Without a party lookup each stands alone with 20 against 30, so nobody qualifies.
  EXPECT_TRUE(items::BossLootRules::eligibleActors(1000, party, onFloor, nullptr, std::nullopt, 100).empty());
}

TEST_F(LootWorld, SheetRowsMigrate) {
  const bj::object sheet = bj::parse(R"({
      "inventory":[{"itemClassId":8534,"count":3},{"itemClassId":2150,"count":9},
                   {"itemClassId":8700,"appliedShardClassIds":[9601.9,0,-3,"x"]}],
      "equipment":{"1":{"itemClassId":8534},"x":{"itemClassId":8700}}})").as_object();
  const auto bag = items::inventoryFromSheet(sheet);
  // Three rows become two. Item 8534 is converted to 8505 with the count doubled from 3 to 6, and
  // the row of 2150 does not reach the bag.
  ASSERT_EQ(bag.size(), 2u);
  EXPECT_EQ(bag[0].itemClassId, 8505);
  EXPECT_EQ(bag[0].count, 6);
  // The fraction of 9601.9 is cut off, and zero, negative and non-numeric entries are left out.
  EXPECT_EQ(bag[1].appliedShardClassIds, (std::vector<int64_t>{9601}));
  const auto equipment = items::equipmentFromSheet(sheet);
  // The slot key "x" is no number and is skipped. Worn item 8534 keeps its id, unlike the same
  // item in the bag.
  ASSERT_EQ(equipment.size(), 1u);
  EXPECT_EQ(equipment.at(1).itemClassId, 8534);

  const bj::object legacy =
      bj::parse(R"({"inventoryItemIds":[101,102],"inventoryCounts":[5],
                    "equipmentItemIds":{"1":3001},"equipmentWearSeconds":{"1":120.5}})").as_object();
  const auto legacyRows = items::legacyInventoryRows(legacy);
  ASSERT_EQ(legacyRows.size(), 2u);
  // The list of counts is shorter than the list of ids, so the second item falls back to a count
  // of 1.
  EXPECT_EQ(legacyRows[1].as_object().at("count").as_int64(), 1);
  // Wear is kept in a separate map in the old format and is matched to the item by the same slot
  // key.
  EXPECT_EQ(items::legacyEquipmentMap(legacy)->at("1").as_object().at("wearRemainingSeconds").as_double(), 120.5);
}

}  // namespace
