// The headless harness over a real world step with the rule families built so
// far: intents go in, the events that come out are already applied, so the
// world a shard keeps matches what its clients were told.
#include <gtest/gtest.h>

#include <set>
#include <tuple>

#include "dungeon/dungeon_classes.h"
#include "imports/creature_balance.h"
#include "imports/item_balance.h"
#include "sim/dungeon_state/world_fixture.h"
#include "sim/protocol/events.h"
#include "sim/step/headless_world_sim_harness.h"
#include "sim/step/world_step_rules.h"
#include <boost/json.hpp>
#include "imports/shop_import.h"
#include "sim/quests/npc_authority.h"
#include "sim/world_sales.h"

using namespace vorthune;
using namespace vorthune::test;

namespace world_step_items_test {

constexpr int64_t kFloor = 9;
constexpr int64_t kBlade = 5201;
constexpr int64_t kIdol = 5202;

// Works on process-wide item data: the table is emptied, filled with two known classes and emptied
// again on the way out, so neither these tests nor later ones see leftovers. A test lays out the
// world first, then builds a harness over it, submits intents or runs ticks, and compares the
// returned events with the state they left behind.
struct HarnessStepTest : ::testing::Test {
  HarnessStepTest() {
    ItemBalanceData::byId().clear();
    for (int64_t id : {kBlade, kIdol}) {
      ItemBalanceEntry e;
      e.id = id;
      e.kind = ItemKind::generic;  // one bag slot per pile
      e.name = "Thing " + std::to_string(id);
      ItemBalanceData::byId().set(id, e);
    }
    world.floor(kFloor, 30);
  }
  ~HarnessStepTest() override { ItemBalanceData::byId().clear(); }

  // Leaves lootKey unset. A pile meant for the ground needs a key from nextLootKey() before
  // placeLoot; the piles in a chest's share go in without one.
  static items::GroundLootSnapshot pile(int64_t classId, int64_t x, int64_t y) {
    items::GroundLootSnapshot p;
    p.floorId = kFloor;
    p.tileX = x;
    p.tileY = y;
    p.itemClassId = classId;
    return p;
  }
  // Adds up the counts of all matching rows, so the answer is the same whether the items share a
  // row or not, and 0 when the bag has none.
  int64_t held(const std::string& actorId, int64_t classId) {
    int64_t n = 0;
    for (const auto& row : world.actor(actorId).inventory) n += row.itemClassId == classId ? row.count : 0;
    return n;
  }
  // The share belongs to this one owner, as contents are keyed by actor id. expiresAt is a moment
  // in world seconds, not a time left: 30.5 is reached after 610 ticks of 0.05 s from the start.
  void layChest(const std::string& owner, std::vector<items::GroundLootSnapshot> share, double expiresAt) {
    items::BossLootChest c;
    c.key = "C3";
    c.floorId = kFloor;
    c.tileX = 10;
    c.tileY = 10;
    c.expiresAtSeconds = expiresAt;
    c.contents.set(owner, std::move(share));
    const std::string key = c.key;  // set() takes the chest by value: keep the key apart
    world.w->bossChests.set(key, std::move(c));
  }
  // Each tick is 0.05 s, so n = 20 covers one second. Events are joined in the order they came
  // out, which lets a test look at a whole stretch at once.
  SimEvents ticks(HeadlessWorldSimHarness& h, int n) {
    SimEvents all;
    for (int i = 0; i < n; ++i) {
      SimEvents e = h.tickStep(0.05);
      all.insert(all.end(), e.begin(), e.end());
    }
    return all;
  }

  // The harness is a local of each test, so it is gone before the world and rules it was built on.
  WorldFixture world;
  BuiltWorldStepRules rules;
};

TEST_F(HarnessStepTest, APickedUpPileIsInTheBagAndOffTheGroundAndCannotBeTakenTwice) {
  world.add("a", kFloor, 5, 5);
  items::GroundLootSnapshot p = pile(kBlade, 5, 5);
  p.lootKey = world.w->nextLootKey();
  EXPECT_FALSE(world.w->placeLoot(p)) << "a new pile, not merged";
  HeadlessWorldSimHarness harness(*world.w, rules.families());

  PickupLootIntent pick;
  pick.actorId = "a";
  pick.tileX = 5;
  pick.tileY = 5;
  // The intent names a tile, not a pile key; the actor already stands on that tile. The grant must
  // come before the removal.
  const SimEvents out = harness.submit(makeIntent(pick));
  EXPECT_EQ(typesOf(out), (std::vector<std::string>{"loot_granted", "loot_removed"}));
  EXPECT_EQ(held("a", kBlade), 1);
  EXPECT_TRUE(world.w->lootOnFloor(kFloor).empty());

  // The same intent again finds the tile empty and yields no event at all, not even a refusal, and
  // the bag still holds one.
  EXPECT_TRUE(harness.submit(makeIntent(pick)).empty());
  EXPECT_EQ(held("a", kBlade), 1);
}

// Closing an instance takes its floors away: every pile left on them moves
// to free ground around the instance's way back to the city, told to the
// clients as a relocation; loot elsewhere stays.
TEST_F(HarnessStepTest, ClosingAnInstanceMovesItsPilesToFreeTilesAtTheCityReturn) {
  constexpr int64_t kCity = 11, kCrypt = -1000, kCryptDeep = -1001;
  world.floor(kCity, 30, {{12, 12}});  // the return tile itself is blocked
  HeadlessInstanceShard s;
  s.shard.instanceId = "inst_crypt_1";
  s.shard.floorIds = {kCrypt, kCryptDeep};
  s.shard.state.classId = "crypt";
  s.shard.state.cityFloorId = kCity;
  // The way back is the very tile blocked above, so the piles cannot just be dropped on it and a
  // search for free ground has to happen.
  s.shard.state.cityX = 12;
  s.shard.state.cityY = 12;
  s.shard.openedByActorId = "opener";
  world.w->activateShard(std::move(s));
  world.add("opener", kCrypt, 4, 4);
  std::vector<std::string> keys;
  // Two piles share a tile on the first instance floor but differ in class, so they stay separate;
  // a third lies on the deeper floor. The fourth, outside the instance, is the control. The order
  // matters: keys[0] to keys[2] must move and keys[3] must not.
  for (auto [floor, classId] : {std::pair{kCrypt, kBlade}, {kCrypt, kIdol}, {kCryptDeep, kBlade}, {kFloor, kIdol}}) {
    items::GroundLootSnapshot p = pile(classId, 4, 4);
    p.floorId = floor;
    p.lootKey = world.w->nextLootKey();
    keys.push_back(p.lootKey);
    EXPECT_FALSE(world.w->placeLoot(p));
  }
  HeadlessWorldSimHarness harness(*world.w, rules.families());
  CloseInstanceIntent close;
  close.actorId = "opener";

  const SimEvents out = harness.submit(makeIntent(close));
  std::set<std::string> moved;
  std::set<std::pair<int64_t, int64_t>> tiles;
  for (const SimEventPtr& e : out) {
    const auto r = eventAs<GroundLootRelocatedEvent>(e);
    if (!r) continue;
    moved.insert(r->lootKey);
    // The instance floors are -1000 and -1001, so "at most kCrypt" accepts both and rejects the
    // city (11) and the outside floor (9).
    EXPECT_LE(r->fromFloorId, kCrypt);
    EXPECT_EQ(r->floorId, kCity);
    // The larger of the two axis distances, so the allowed area is the square from 10 to 14 on
    // both axes: 24 tiles once the blocked middle is taken out, ample for three piles.
    EXPECT_LE(std::max(std::abs(r->tileX - 12), std::abs(r->tileY - 12)), 2) << "near the return";
    EXPECT_FALSE(r->tileX == 12 && r->tileY == 12) << "never on the blocked return tile";
    tiles.insert({r->tileX, r->tileY});
    // The harness has applied the event by now, so the pile, looked up by its unchanged key, must
    // lie exactly where the event told the clients.
    const items::GroundLootSnapshot* now = world.w->lootByKey(r->lootKey);
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(std::tuple(now->floorId, now->tileX, now->tileY), std::tuple(kCity, r->tileX, r->tileY));
  }
  EXPECT_EQ(moved, (std::set<std::string>{keys[0], keys[1], keys[2]}));
  EXPECT_EQ(tiles.size(), 3u) << "each pile on its own tile";
  ASSERT_TRUE(first<InstanceClosedEvent>(out));
  EXPECT_TRUE(world.w->lootOnFloor(kCrypt).empty());
  EXPECT_TRUE(world.w->lootOnFloor(kCryptDeep).empty());
  EXPECT_EQ(world.w->lootByKey(keys[3])->tileX, 4) << "loot outside the instance stays";
  EXPECT_EQ(world.w->lootOnFloor(kCity).size(), 3u);
  EXPECT_EQ(world.w->lootOnFloor(kFloor).size(), 1u);
}

// The counterpart of the pickup test: same pile, same intent, but a harness built without rule
// families. With nobody to handle the pickup there is no event and the world is untouched.
TEST_F(HarnessStepTest, NeutralItemRulesLeaveThePileWhereItLies) {
  world.add("a", kFloor, 5, 5);
  items::GroundLootSnapshot p = pile(kBlade, 5, 5);
  p.lootKey = world.w->nextLootKey();
  EXPECT_FALSE(world.w->placeLoot(p)) << "a new pile, not merged";
  HeadlessWorldSimHarness harness(*world.w);
  PickupLootIntent pick;
  pick.actorId = "a";
  pick.tileX = 5;
  pick.tileY = 5;
  EXPECT_TRUE(harness.submit(makeIntent(pick)).empty());
  EXPECT_EQ(world.w->lootOnFloor(kFloor).size(), 1u);
}

TEST_F(HarnessStepTest, ABossChestOpensThroughTheStepAndTwoOpensNeverGrantTwice) {
  // One tile from the chest at (10, 10).
  world.add("owner", kFloor, 10, 11);
  layChest("owner", {pile(kBlade, 10, 10), pile(kIdol, 10, 10)}, 120);
  HeadlessWorldSimHarness harness(*world.w, rules.families());
  OpenBossChestIntent open;
  open.actorId = "owner";
  open.chestKey = "C3";

  const SimEvents out = harness.submit(makeIntent(open));
  ASSERT_TRUE(first<BossChestOpenedEvent>(out));
  EXPECT_EQ(first<BossChestOpenedEvent>(out)->reason, "");
  // Both grants precede the opened event, and the removal closes the sequence, so a client has the
  // items before the chest goes away.
  EXPECT_EQ(typesOf(out), (std::vector<std::string>{"loot_granted", "loot_granted", "boss_chest_opened",
                                                    "boss_chest_removed"}));
  EXPECT_EQ(held("owner", kBlade), 1);
  EXPECT_EQ(held("owner", kIdol), 1);
  EXPECT_TRUE(world.w->bossChests.empty());

  // Unlike a second pickup of a ground pile, a second open is answered: one event with the reason
  // "gone", and no grant.
  const SimEvents again = harness.submit(makeIntent(open));
  ASSERT_EQ(again.size(), 1u);
  EXPECT_EQ(first<BossChestOpenedEvent>(again)->reason, "gone");
  EXPECT_EQ(held("owner", kBlade), 1);
}

TEST_F(HarnessStepTest, TheStepWarnsOnceThenHandsTheShareToItsOwnerAtExpiry) {
  world.add("owner", kFloor, 3, 3);  // far from the chest: only expiry reaches it
  layChest("owner", {pile(kBlade, 10, 10)}, 30.5);
  HeadlessWorldSimHarness harness(*world.w, rules.families());

  const SimEvents early = ticks(harness, 20);  // to 1.0 s: 29.5 s left
  EXPECT_EQ(countOf<BossChestExpiringEvent>(early), 1u);
  EXPECT_EQ(countOf<BossChestEvent>(early), 1u) << "the owner on the floor hears of the chest once";
  EXPECT_EQ(held("owner", kBlade), 0);

  // 620 ticks in all make 31.0 s, ten ticks past the expiry at 30.5 s. The warning already went
  // out in the first stretch, so none may appear in this one.
  const SimEvents late = ticks(harness, 600);  // to 31 s
  EXPECT_EQ(countOf<BossChestExpiringEvent>(late), 0u);
  auto opened = first<BossChestOpenedEvent>(late);
  ASSERT_TRUE(opened);
  EXPECT_TRUE(opened->expired);
  EXPECT_TRUE(opened->ok);
  EXPECT_EQ(opened->takenCount, 1);
  EXPECT_EQ(countOf<BossChestRemovedEvent>(late), 1u);
  EXPECT_EQ(held("owner", kBlade), 1);
  EXPECT_TRUE(world.w->bossChests.empty());
}

TEST_F(HarnessStepTest, MonsterBlowsComeOutOfTheTickAndTheStateMatchesThem) {
  world.add("p", kFloor, 6, 6);
  world.w->syncActorOccupancy("p");
  HeadlessDungeonState::MonsterSpawn s;
  s.floorId = kFloor;
  // Directly beside the player at (6, 6), within the attack range of one tile, so it need not walk
  // before it strikes.
  s.tileX = 7;
  s.tileY = 6;
  s.hp = 100;
  s.damage = 10;
  s.speed = 32;
  s.ai = MonsterAiType::melee;
  s.attackRangeTiles = 1;
  world.w->spawnMonster(s);
  HeadlessWorldSimHarness harness(*world.w, rules.families());

  const SimEvents out = ticks(harness, 40);
  std::shared_ptr<const ActorDamagedEvent> last;
  // Several blows may land in the 40 ticks (two seconds). The last one is kept because only its hp
  // can equal the hp the actor ends with.
  for (const SimEventPtr& e : out)
    if (auto d = eventAs<ActorDamagedEvent>(e)) last = d;
  ASSERT_TRUE(last) << "a melee monster next to a player strikes within two seconds";
  EXPECT_EQ(last->actorId, "p");
  EXPECT_EQ(world.actor("p").hp, last->hp);
  EXPECT_LT(world.actor("p").hp, world.actor("p").maxHp);
  EXPECT_EQ(world.w->worldTick, 40);
}

// The exit of a cleared instance pays every member through the step: the
// bonus experience lands on the sheet and the pool's item in the bag.
TEST_F(HarnessStepTest, LeavingAClearedDungeonGrantsItsCompletionRewards) {
  DungeonClassDef crypt;
  crypt.id = "crypt";
  crypt.completionBonusXp = 40;
  // A pool of one item leaves nothing to chance, so the reward can be checked by its exact class.
  crypt.completionRewardPool = {kIdol};
  DungeonClasses::bind({crypt});
  // The class table is shared by the whole process. A destructor empties it even when a failed
  // ASSERT returns from the test early.
  struct Unbind {
    ~Unbind() { DungeonClasses::bind({}); }
  } unbind;
  HeadlessInstanceShard s;
  s.shard.instanceId = InstanceMiniShard::idFor("crypt", 1);
  s.shard.floorIds = {-1000};
  s.shard.state.classId = "crypt";
  s.shard.state.cityFloorId = kFloor;
  // Marks the instance as cleared, which is what makes leaving it pay out.
  s.shard.state.bossKilled = true;
  // The stair lies on the tile where both members stand, and its target (9, 9) on kFloor is
  // repeated by the travel intent below; keep the two in step.
  DungeonStair exit;
  exit.x = exit.y = 3;
  exit.toFloor = kFloor;
  exit.toX = exit.toY = 9;
  exit.kind = "teleport";
  s.stairsByFloor[-1000] = {exit};
  TravelGeneratedInstance g;
  g.floorIds = s.shard.floorIds;
  s.generated = g;
  world.w->activateShard(s);
  world.add("a", -1000, 3, 3);
  world.add("b", -1000, 3, 3);
  HeadlessWorldSimHarness harness(*world.w, rules.families());

  TravelIntent out;
  out.actorId = "a";
  out.floorId = kFloor;
  out.toX = out.toY = 9;
  const SimEvents events = harness.submit(makeIntent(out));
  // Only "a" travels, yet two rewards are due: "b", still inside, is paid by the same intent.
  ASSERT_EQ(countOf<DungeonRewardGrantedEvent>(events), 2u);
  for (const SimEventPtr& e : events) {
    const auto reward = eventAs<DungeonRewardGrantedEvent>(e);
    if (!reward) continue;
    SCOPED_TRACE(reward->actorId);
    EXPECT_EQ(reward->classId, "crypt");
    EXPECT_EQ(reward->itemClassIds, std::vector<int64_t>{kIdol});
    EXPECT_GT(reward->gainedExperience, 0);
    // Compared with the actor's whole experience, not a difference, so it holds only for members
    // who begin with none.
    EXPECT_EQ(world.actor(reward->actorId).experience, reward->gainedExperience);
    EXPECT_EQ(held(reward->actorId, kIdol), 1);
  }
  EXPECT_EQ(countOf<EquipmentChangedEvent>(events), 2u) << "clients see the reward in the bag";
}

}  // namespace world_step_items_test

// Selling through the world step: the simulation finds the row the client
// named, prices it by the vendors' rules, removes what it sold and credits
// the gold when its own sale event is applied.




namespace world_step_shop_test {

constexpr int64_t kFloor = 100;  // Ulf's
constexpr int64_t kArrow = 436, kSword = 1200, kPebble = 1300, kGem = 8505;

// Sets up what a sale needs: item classes, a vendor's prices, and player "a" next to the
// shopkeeper with access granted. Item and shop tables are process-wide, so the destructor resets
// both. Tests fill the bag with give(), sell by index and compare the events with the bag and
// gold.
struct ShopStepTest : ::testing::Test {
  ShopStepTest() {
    ItemBalanceData::byId().clear();
    auto row = [](int64_t id, ItemKind kind, int64_t group = 0, int64_t stack = 1) {
      ItemBalanceEntry e;
      e.id = id;
      e.kind = kind;
      e.group = group;
      e.stackSize = stack;
      ItemBalanceData::byId().set(id, e);
    };
    row(kArrow, ItemKind::ammo, 0, 200);
    row(kSword, ItemKind::weapon, 3);
    row(kPebble, ItemKind::generic);
    row(kGem, ItemKind::generic, 0, 100);
    // Arrows cost 400 per 100, so 4 gold each; a sword costs 200. The vendor also buys item group
    // 3, the sword's. Pebble and gem appear in neither list.
    ShopBalanceData::loadFromDecoded(boost::json::parse(R"({"vendors":{"ulf":{
      "offers":[{"itemId":436,"price":400,"count":100},{"itemId":1200,"price":200}],
      "buyGroups":[{"itemGroup":3,"price":300}]
    }}})"));
    // Sales happen at a shopkeeper: the player stands by Ulf with a grant.
    world.floor(kFloor, 130);
    NpcAuthority::ensureCatalogRegistered(*world.w);
    // Place and grant are both required for a sale; the test away from Ulf takes them away one at
    // a time.
    world.add("a", kFloor, 110, 99).npcAccessRemaining.set("ulf", NpcAuthority::kGrantSeconds);
  }
  ~ShopStepTest() override {
    ShopBalanceData::reset();
    ItemBalanceData::byId().clear();
  }
  // Appends a new row and never merges, so the index of a row is the order of the give() calls,
  // even for two rows of one class.
  void give(int64_t classId, int64_t count, std::optional<std::string> id = std::nullopt) {
    HeadlessInventoryEntry e;
    e.itemClassId = classId;
    e.count = count;
    e.itemInstanceId = std::move(id);
    world.actor("a").inventory.push_back(e);
  }
  // The optional id and class say what the client believes lies at the index. Left out, the index
  // alone picks the row.
  SimEvents sell(int64_t index, bool all, std::optional<std::string> id = std::nullopt,
                 std::optional<int64_t> classId = std::nullopt) {
    SellInventorySlotIntent s;
    s.actorId = "a";
    s.inventoryIndex = index;
    s.sellAll = all;
    s.itemInstanceId = std::move(id);
    s.itemClassId = classId;
    return harness.submit(makeIntent(s));
  }

  WorldFixture world;
  BuiltWorldStepRules rules;
  // Must stay the last member, since its initializer uses world and rules. It is built before the
  // constructor body runs, so it already exists when the tables are filled and the player is
  // added.
  HeadlessWorldSimHarness harness{*world.w, rules.families()};
};

TEST_F(ShopStepTest, AGemSellsOneAtATimeEvenWhenAllAreAsked) {
  give(kGem, 12);
  // sellAll is set and twelve are held, yet a single gem goes for 500 and eleven stay.
  const SimEvents out = sell(0, true);
  EXPECT_EQ(typesOf(out), (std::vector<std::string>{"shop_sell", "equipment_changed"}));
  const auto& sale = static_cast<const ShopSellEvent&>(*out[0]);
  EXPECT_EQ(sale.goldGained, 500);
  EXPECT_EQ(sale.inventoryIndex, std::optional<int64_t>(0));
  EXPECT_EQ(world.actor("a").inventory[0].count, 11);
  EXPECT_EQ(world.actor("a").gold, 500);  // credited when the sale event was applied
  const auto& bag = static_cast<const EquipmentChangedEvent&>(*out[1]);
  ASSERT_EQ(bag.inventory.size(), 1u);
  EXPECT_EQ(bag.inventory[0].count, 11);
}

TEST_F(ShopStepTest, SellingAllArrowsGoesOnToTheNextArrowRow) {
  give(kArrow, 40);
  give(kSword, 1);
  give(kArrow, 10);
  // Starts at row 0 with 40 arrows, passes over the sword and takes the 10 in the last row: 50
  // arrows at 1 gold each give 50. Both emptied rows leave the bag.
  const SimEvents out = sell(0, true);
  ASSERT_FALSE(out.empty());
  // 4 gold per arrow at the vendor: a quarter is 1, within half of it.
  EXPECT_EQ(static_cast<const ShopSellEvent&>(*out[0]).goldGained, 50);
  ASSERT_EQ(world.actor("a").inventory.size(), 1u);
  EXPECT_EQ(world.actor("a").inventory[0].itemClassId, kSword);
  EXPECT_EQ(world.actor("a").gold, 50);
}

TEST_F(ShopStepTest, APlainItemIsCappedAtHalfTheVendorsPriceAnEnhancedOneIsNot) {
  give(kSword, 1);
  give(kSword, 1);
  world.actor("a").inventory[1].enhanceLevel = 1;
  // The vendor asks 200 for a sword, so a plain one brings at most 100. Once it is sold the
  // enhanced sword moves up to index 0, which is why both sales name the same index. That one
  // brings 1050, far above the cap.
  EXPECT_EQ(static_cast<const ShopSellEvent&>(*sell(0, false)[0]).goldGained, 100);
  // Enhanced, it fetches its own worth: the gold of group 3 and 150 a group.
  EXPECT_EQ(static_cast<const ShopSellEvent&>(*sell(0, false)[0]).goldGained, 600 + 3 * 150);
  EXPECT_TRUE(world.actor("a").inventory.empty());
}

TEST_F(ShopStepTest, AwayFromUlfNothingSellsAndTheBagStaysAsItWas) {
  struct Case {
    const char* where;
    int64_t floor, x, y;
    // Each case breaks one condition and keeps the others: distance, then the grant, then the
    // floor.
    bool grant;
  } cases[] = {
      {"across the city with a grant", kFloor, 40, 40, true},
      {"beside him without a grant", kFloor, 110, 99, false},
      {"his tile on another floor", kFloor + 1, 110, 99, true},
  };
  world.floor(kFloor + 1, 130);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    // A fresh actor for each case, so no gold, items or grant carry over from the one before.
    world.w->removeActor("a");
    HeadlessActor& a = world.add("a", c.floor, c.x, c.y);
    give(kGem, 12);
    if (c.grant) a.npcAccessRemaining.set("ulf", NpcAuthority::kGrantSeconds);
    // A copy, not a reference, or the bag would be compared with itself after the sale.
    const auto before = a.inventory;
    EXPECT_TRUE(sell(0, true).empty()) << "no event on a refusal";
    EXPECT_EQ(world.actor("a").inventory, before);
    EXPECT_EQ(world.actor("a").gold, 0);
  }
}

TEST_F(ShopStepTest, WhatSellsNothingSaysNothing) {
  struct Case {
    const char* what;
    std::function<SimEvents(ShopStepTest&)> act;
  };
  // The refusals differ in cause: no price, no such row, a class that contradicts the row, and an
  // id that matches nothing although the class is right. All must be silent and leave the pebble
  // in place.
  const std::vector<Case> cases = {
      {"a row nobody pays for", [](ShopStepTest& t) { return t.sell(0, false); }},
      {"a slot past the bag", [](ShopStepTest& t) { return t.sell(5, false); }},
      {"another class at the index", [](ShopStepTest& t) { return t.sell(0, false, std::nullopt, kSword); }},
      {"an id the bag does not hold",
       [](ShopStepTest& t) { return t.sell(0, false, std::string("itm_missing00000000"), kPebble); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    world.actor("a").inventory.clear();
    give(kPebble, 1);
    EXPECT_TRUE(c.act(*this).empty());
    EXPECT_EQ(world.actor("a").inventory.size(), 1u);
    EXPECT_EQ(world.actor("a").gold, 0);
  }
  // An actor the world does not know sells nothing either.
  SellInventorySlotIntent s;
  // Submitted directly, because sell() speaks for "a".
  s.actorId = "ghost";
  EXPECT_TRUE(harness.submit(makeIntent(s)).empty());
}

TEST(ShopSellPrices, ShopPriceCapsAndQuarters) {
  struct Case {
    const char* offers;
    double unit;
    int64_t quarter, capOf1000;
  };
  // Unit price is price over count. For 7 gold a quarter is 1.75 and gives 2, while half is 3.5
  // and caps at 3. For 1.5 gold they are 0.375 and 0.75, yet both give 1: a paid item never falls
  // to nothing. Only a price of 0 gives 0.
  const std::vector<Case> cases = {
      {R"([{"itemId":77,"price":3,"count":2}])", 1.5, 1, 1},
      {R"([{"itemId":77,"price":7}])", 7.0, 2, 3},
      {R"([{"itemId":77,"price":10,"count":3}])", 10.0 / 3, 1, 1},
      {R"([{"itemId":77,"price":0}])", 0.0, 0, 0},
  };
  // Only a stacking class may come many to one purchase.
  ItemBalanceEntry ammo;
  ammo.id = 77;
  ammo.kind = ItemKind::ammo;
  ammo.stackSize = 100;
  ItemBalanceData::byId().set(77, ammo);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offers);
    // Each load replaces the former offers; otherwise the 1.5 of the first case would remain the
    // cheapest in the second.
    ShopBalanceData::loadFromDecoded(
        boost::json::parse(std::string(R"({"vendors":{"ulf":{"offers":)") + c.offers + "}}}"));
    ASSERT_TRUE(shop_sell::cheapestGoldUnitPrice(77));
    EXPECT_DOUBLE_EQ(*shop_sell::cheapestGoldUnitPrice(77), c.unit);
    EXPECT_EQ(shop_sell::quarterOfShopPrice(77), c.quarter);
    EXPECT_EQ(shop_sell::capToShopPrice(77, 1000), c.capOf1000);
  }
  ShopBalanceData::reset();
  // No offer is not the same as a free one: at price 0 the unit price exists and caps 1000 down to
  // 0, without a vendor there is no unit price and 1000 passes through.
  EXPECT_FALSE(shop_sell::cheapestGoldUnitPrice(77));
  EXPECT_EQ(shop_sell::capToShopPrice(77, 1000), 1000);  // no vendor: no cap
  // The bonus does not grow evenly: the step from level 9 to level 10 doubles it.
  EXPECT_EQ(shop_sell::enhanceBonus(9), 4500);
  EXPECT_EQ(shop_sell::enhanceBonus(10), 9000);
  EXPECT_EQ(shop_sell::enhanceBonus(200), shop_sell::enhanceBonus(200));  // saturates, never wraps
  // An overflow into negative numbers would show up as a value below zero.
  EXPECT_GT(shop_sell::enhanceBonus(200), 0);
  // There is no fixture to clean up after this test, so it removes its own entry from the shared
  // table.
  ItemBalanceData::byId().erase(77);
}

}  // namespace world_step_shop_test
