// A worn pet fetching loot: which pile it picks, when it brings it, what it
// sweeps along, what it never takes, and what damage costs its meal.
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "../monsters/monster_fixture.h"
#include "imports/item_balance.h"
#include "sim/bots/bat_pet_authority.h"
#include "sim/items/loot_authority.h"
#include "sim/items/pets.h"
#include "sim/protocol/event_items.h"
#include "sim/step/forge_loot_world.h"
#include "sim/world/headless_event_applier.h"

namespace vorthune {
namespace {

using monster_test::kFloor;

class BatPetTest : public monster_test::MonsterWorld {
 protected:
  static constexpr int64_t kBat = 11461;  // reach 4, sweep 1
  void SetUp() override {
    MonsterWorld::SetUp();
    ItemBalanceData::ingestDecoded(boost::json::parse(R"({"items": [{"id": 11461, "name": "Bat", "kind": "pet"}]})"));
    openFloor(30, 30);
  }
  void TearDown() override {
    ItemBalanceData::byId().erase(kBat);
    MonsterWorld::TearDown();
  }
  HeadlessActor& owner(const std::string& id, int64_t x, int64_t y) {
    HeadlessActor& a = player(id, x, y);
    HeadlessInventoryEntry pet;
    pet.itemClassId = kBat;
    a.equipment[items::kPetSlot] = pet;
    return a;
  }
  void gold(const std::string& key, int64_t x, int64_t y, std::optional<std::string> keptFor = std::nullopt) {
    items::GroundLootSnapshot p;
    p.reservedFor = std::move(keptFor);
    p.lootKey = key;
    p.floorId = kFloor;
    p.tileX = x;
    p.tileY = y;
    p.isCurrency = true;
    p.gold = 5;
    w.groundLoot.set(key, p);
  }
  // One tick of `dt`; the events reach the world as the step applies them.
  SimEvents tick(double dt) {
    w.worldSeconds += dt;
    const ForgeLootWorld view(w);
    SimEvents out = pets.tick(w, items::LootAuthority(view), dt);
    HeadlessEventApplier(w).apply(out);
    return out;
  }
  template <class T>
  static std::vector<std::string> keysOf(const SimEvents& events) {
    std::vector<std::string> out;
    for (const auto& e : events)
      if (auto t = eventAs<T>(e)) out.push_back(t->lootKey);
    return out;
  }
  BatPetAuthority pets;
};

TEST_F(BatPetTest, ThePetFetchesTheNearestPileAndSweepsItsNeighbours) {
  owner("p", 10, 10);
  gold("b", 12, 10);
  gold("a", 10, 12);  // as near as "b": the smaller key goes first
  gold("a2", 10, 13);  // beside "a": swept along
  gold("far", 20, 10);  // out of reach
  gold("mine", 11, 10);  // nearest, but dropped by a player
  SimEvents drop;
  drop.push_back(makeEvent(GroundLootSpawnedEvent{.lootKey = "mine"}));
  pets.notePlayerDrops(drop);

  EXPECT_EQ(keysOf<BatPetFetchEvent>(tick(0.05)), std::vector<std::string>{"a"});
  EXPECT_TRUE(tick(0.2).empty()) << "still flying";
  const SimEvents grab = tick(0.2);
  EXPECT_EQ(keysOf<LootRemovedFromGroundEvent>(grab), (std::vector<std::string>{"a", "a2"}));
  EXPECT_EQ(w.actorState("p")->gold, 10);
  // The next flight, after the short rest, goes to "b"; "mine" is never taken.
  for (int i = 0; i < 40; ++i) tick(0.05);
  EXPECT_FALSE(w.groundLoot.find("b"));
  EXPECT_TRUE(w.groundLoot.find("mine"));
  EXPECT_TRUE(w.groundLoot.find("far"));
}

TEST_F(BatPetTest, PilesKeptForOthersArePassedOverWithoutEndingTheSweep) {
  owner("p", 10, 10);
  gold("theirs", 11, 10, "someone-else");  // nearest, but kept for another player
  gold("ours", 12, 10);
  gold("theirs2", 13, 10, "someone-else");  // beside "ours", first in the sweep's order
  gold("ours2", 13, 11);
  EXPECT_EQ(keysOf<BatPetFetchEvent>(tick(0.05)), std::vector<std::string>{"ours"});
  EXPECT_EQ(keysOf<LootRemovedFromGroundEvent>(tick(0.4)), (std::vector<std::string>{"ours", "ours2"}));
  EXPECT_TRUE(w.groundLoot.find("theirs"));
  EXPECT_TRUE(w.groundLoot.find("theirs2"));
}

TEST_F(BatPetTest, TwoPetsNeverShareAPileAndNothingIsTakenTwice) {
  owner("p", 10, 10);
  owner("q", 12, 10);
  gold("a", 11, 10);
  gold("b", 11, 11);
  const SimEvents flights = tick(0.05);
  EXPECT_EQ(keysOf<BatPetFetchEvent>(flights), (std::vector<std::string>{"a", "b"}));
  // Both grab in one tick: "p" does not sweep "b", the pile "q" flies to.
  const SimEvents grabs = tick(0.4);
  EXPECT_EQ(keysOf<LootRemovedFromGroundEvent>(grabs), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(w.actorState("p")->gold, 5);
  EXPECT_EQ(w.actorState("q")->gold, 5);
}

TEST_F(BatPetTest, APileOutOfReachAtTheGrabWaitsAndAHungryPetStaysHome) {
  HeadlessActor& p = owner("p", 10, 10);
  gold("a", 14, 10);
  EXPECT_EQ(keysOf<BatPetFetchEvent>(tick(0.05)), std::vector<std::string>{"a"});
  p.worldX = 8 * 16;  // 6 tiles off: beyond reach plus one
  EXPECT_TRUE(keysOf<LootRemovedFromGroundEvent>(tick(0.4)).empty());
  p.worldX = 10 * 16;  // back in reach, but the pile waits its 10 s
  for (int i = 0; i < 20; ++i) EXPECT_TRUE(keysOf<BatPetFetchEvent>(tick(0.05)).empty());
  for (int i = 0; i < 200 && w.groundLoot.find("a"); ++i) tick(0.05);
  EXPECT_FALSE(w.groundLoot.find("a")) << "tried again after the wait";

  gold("b", 11, 10);
  p.equipment[items::kPetSlot].wearRemainingSeconds = 0;
  for (int i = 0; i < 20; ++i) EXPECT_TRUE(tick(0.05).empty());
  EXPECT_TRUE(w.groundLoot.find("b"));
}

TEST_F(BatPetTest, DamageCostsTheMealAndTellsWhenTheShownShareMoves) {
  HeadlessActor& p = owner("p", 10, 10);
  p.maxHp = p.hp = 100;
  p.equipment[items::kPetSlot].wearRemainingSeconds = 1000;
  tick(0.05);
  p.hp = 50;  // half the maximum: 15 s of food
  const SimEvents hurt = tick(0.05);
  EXPECT_DOUBLE_EQ(*p.equipment[items::kPetSlot].wearRemainingSeconds, 985);
  EXPECT_TRUE(std::none_of(hurt.begin(), hurt.end(), [](const auto& e) { return eventAs<EquipmentChangedEvent>(e); }))
      << "4% before and after: nothing to show";
  p.equipment[items::kPetSlot].wearRemainingSeconds = 10;
  p.hp = 10;
  const SimEvents starved = tick(0.05);
  EXPECT_DOUBLE_EQ(*p.equipment[items::kPetSlot].wearRemainingSeconds, 0);
  EXPECT_TRUE(std::any_of(starved.begin(), starved.end(), [](const auto& e) { return eventAs<EquipmentChangedEvent>(e); }));
}

// A pet that goes hungry mid-flight (its owner's wound eats its last
// second of food) is gone that same tick: it brings nothing, says so with
// the owner's equipment change, and the pile it was flying to is free for
// another pet at once.
TEST_F(BatPetTest, APetThatGoesHungryInFlightLeavesThatTickAndFreesItsPile) {
  HeadlessActor& p = owner("p", 10, 10);
  p.maxHp = p.hp = 100;
  p.equipment[items::kPetSlot].wearRemainingSeconds = 1;
  gold("a", 12, 10);
  ASSERT_EQ(keysOf<BatPetFetchEvent>(tick(0.05)), std::vector<std::string>{"a"});
  p.hp = 90;  // 3 s of food
  const SimEvents starved = tick(0.4);
  EXPECT_DOUBLE_EQ(*p.equipment[items::kPetSlot].wearRemainingSeconds, 0);
  EXPECT_TRUE(std::any_of(starved.begin(), starved.end(), [](const auto& e) { return eventAs<EquipmentChangedEvent>(e); }));
  EXPECT_TRUE(keysOf<LootRemovedFromGroundEvent>(starved).empty()) << "a hungry pet still grabbed";
  EXPECT_TRUE(w.groundLoot.find("a"));
  for (int i = 0; i < 20; ++i) EXPECT_TRUE(keysOf<BatPetFetchEvent>(tick(0.05)).empty()) << "a hungry pet flew again";
  owner("q", 13, 10);
  EXPECT_EQ(keysOf<BatPetFetchEvent>(tick(0.05)), std::vector<std::string>{"a"}) << "the pile stayed claimed";
}

// The bag fills while the pet flies: it brings nothing and leaves that pile
// alone for 10 s, even once there is room again.
TEST_F(BatPetTest, AFullBagAtTheGrabLeavesThePileForTenSeconds) {
  HeadlessActor& p = owner("p", 10, 10);
  items::GroundLootSnapshot club;
  club.lootKey = "club";
  club.floorId = kFloor;
  club.tileX = 12;
  club.tileY = 10;
  club.itemClassId = 777001;
  club.count = 1;
  w.groundLoot.set("club", club);
  EXPECT_EQ(keysOf<BatPetFetchEvent>(tick(0.05)), std::vector<std::string>{"club"});
  HeadlessInventoryEntry stone;
  stone.itemClassId = 777002;
  while (int64_t(p.inventory.size()) < p.inventorySize()) p.inventory.push_back(stone);
  EXPECT_TRUE(keysOf<LootRemovedFromGroundEvent>(tick(0.4)).empty());
  p.inventory.pop_back();
  double waited = 0;
  while (w.groundLoot.find("club") && waited < 20) waited += (tick(0.05), 0.05);
  EXPECT_FALSE(w.groundLoot.find("club"));
  EXPECT_GE(waited, 9.5) << "taken again before its 10 s";
  EXPECT_LE(waited, 11.0);
}

}  // namespace
}  // namespace vorthune
