/*
 * Checks the rules ground loot follows from the moment a pile is put down until a player may take
 * it. One small helper builds the piles, and a store keeps them by key, by tile and by floor. The
 * relocation and pickup checks depend on that store's contents and order. Ownership and filter
 * rules are tested as plain functions of their arguments, the filter ones against the shared item
 * catalogue. Each store is local to its test, so the order of calls matters within a test but not
 * between tests.
 */
#include "sim/items/ground_loot.h"

#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "sim/items/ground_loot_snapshot.h"

#include "item_catalogue_fixture.h"

namespace vorthune::items {
namespace {

// Sets only the key, place and class; count, owners, tier and element keep the snapshot's
// defaults, so a test that needs them sets them on the result.
GroundLootSnapshot pile(const std::string& key, int64_t floor, int64_t x, int64_t y, int64_t classId = 8505) {
  GroundLootSnapshot p;
  p.lootKey = key;
  p.floorId = floor;
  p.tileX = x;
  p.tileY = y;
  p.itemClassId = classId;
  return p;
}
using Tile = std::optional<std::pair<int64_t, int64_t>>;
// Reduces the store's pointers to keys in the order given, so one comparison checks both
// membership and order.
std::vector<std::string> keysOf(const std::vector<const GroundLootSnapshot*>& v) {
  std::vector<std::string> out;
  for (const auto* p : v) out.push_back(p->lootKey);
  return out;
}

TEST(GroundLootStore, IndexesFollowEveryChange) {
  GroundLootStore s;
  s.set("L1", pile("L1", 1, 5, 5));
  s.set("L2", pile("L2", 1, 5, 5));
  s.set("L3", pile("L3", 1, 6, 5));
  s.set("L1", pile("L1", 1, 5, 5, 8700));  // same tile: keeps its place
  EXPECT_EQ(keysOf(s.at(1, 5, 5)), (std::vector<std::string>{"L1", "L2"}));
  EXPECT_EQ(s.find("L1")->itemClassId, 8700);
  s.set("L1", pile("L1", 1, 6, 5));  // another tile: the end of the new buckets
  EXPECT_EQ(keysOf(s.at(1, 5, 5)), std::vector<std::string>{"L2"});
  EXPECT_EQ(keysOf(s.at(1, 6, 5)), (std::vector<std::string>{"L3", "L1"}));
  // A move within the floor also sends the pile to the end of the floor's list, while keys() below
  // keeps the order of first insertion: L1 is last in one and first in the other.
  EXPECT_EQ(keysOf(s.onFloor(1)), (std::vector<std::string>{"L2", "L3", "L1"}));
  EXPECT_EQ(s.keys(), (std::vector<std::string>{"L1", "L2", "L3"}));
  ASSERT_TRUE(s.remove("L2"));
  // L1 left this tile earlier, so removing L2 takes its last pile, and both queries must see the
  // tile as empty.
  EXPECT_FALSE(s.tileHasLoot(1, 5, 5));
  EXPECT_TRUE(s.at(1, 5, 5).empty());
  EXPECT_FALSE(s.remove("L9"));
  s.set("L3", pile("L3", 2, 0, 0));
  s.set("L1", pile("L1", 2, 0, 0));
  EXPECT_TRUE(s.onFloor(1).empty());
  // L3 reached the tile before L1, so it comes first although L1 is the older key.
  EXPECT_EQ(s.firstAt(2, 0, 0)->lootKey, "L3");
}

// What a server keeps: the floors that changed since it last looked, and
// each pile with its age and the rest of its ownership window, so that a
// world restarted at clock 0 gives it the same time.
TEST(GroundLootStore, ChangedFloorsAndKeptPiles) {
  GroundLootStore s;
  s.set("L1", pile("L1", 1, 5, 5));
  s.set("L2", pile("L2", 2, 5, 5));
  // Taking the set also clears it; otherwise the next take would still report floor 2.
  EXPECT_EQ(s.takeChangedFloors(), (std::set<int64_t>{1, 2}));
  EXPECT_FALSE(s.changedSinceTaken());
  s.set("L1", pile("L1", 3, 0, 0));  // moved: both floors
  EXPECT_EQ(s.takeChangedFloors(), (std::set<int64_t>{1, 3}));
  (void)s.remove("L9");
  // Removing an absent key must not mark a floor, or a server would write out floors that had not
  // changed.
  EXPECT_FALSE(s.changedSinceTaken());
  (void)s.remove("L2");
  EXPECT_EQ(s.takeChangedFloors(), std::set<int64_t>{2});

  GroundLootSnapshot owned = pile("L7", 101, 4, 9, 288);
  owned.count = 5;
  owned.itemInstanceId = "itm_" + std::string(32, 'c');
  owned.placedAtSimSeconds = 100;
  owned.owners = {"acc-c"};
  owned.ownedUntilSimSeconds = 130;
  // Written at clock 110 and read back at clock 0: the pile is 10 seconds old and has 20 seconds
  // of ownership left, so its times become -10 and 20. A negative placing time is therefore valid.
  const KeptPile back = keptPileFromJson(keptPileToJson(owned, true, 110), 0);
  EXPECT_TRUE(back.playerDropped);
  GroundLootSnapshot expected = owned;
  expected.placedAtSimSeconds = -10;
  expected.ownedUntilSimSeconds = 20;
  EXPECT_EQ(back.pile, expected);
  // No pile at all, a pile without its key, and an age given as text: each must throw instead of
  // giving back a half-filled pile.
  for (const char* broken : {R"({})", R"({"pile":{"floorId":1,"count":2}})",
                             R"({"pile":{"lootKey":"L1","count":1},"ageSeconds":"old"})"}) {
    EXPECT_ANY_THROW(keptPileFromJson(boost::json::parse(broken).as_object(), 0)) << broken;
  }
}

TEST(GroundLootPlacement, FreeTileSearches) {
  // Builds a test that calls exactly one tile free, so the search can only succeed by reaching
  // that tile.
  auto only = [](int64_t fx, int64_t fy) { return [=](int64_t x, int64_t y) { return x == fx && y == fy; }; };
  EXPECT_EQ(firstFreeGroundLootTileExpanding(only(9, 9), 10, 10), (Tile{{9, 9}}));
  EXPECT_EQ(firstFreeGroundLootTileExpanding(only(11, 10), 10, 10), (Tile{{11, 10}}));
  // The corner at offset (8, -8) is the farthest the search goes; (19, 10) is 9 tiles away and is
  // not found. Eight rings around the centre make a 17 by 17 square, hence the 289 calls counted
  // below.
  EXPECT_EQ(firstFreeGroundLootTileExpanding(only(18, 2), 10, 10), (Tile{{18, 2}}));
  EXPECT_FALSE(firstFreeGroundLootTileExpanding(only(19, 10), 10, 10));
  int64_t tested = 0;
  firstFreeGroundLootTileExpanding([&](int64_t, int64_t) { return ++tested, false; }, 0, 0);
  EXPECT_EQ(tested, 289);
  EXPECT_TRUE(isMapFixtureItemGid(6109));
  EXPECT_FALSE(isMapFixtureItemGid(6110));
  // The optional predicate adds ids to the built-in ones: 7000 counts only because the lambda
  // accepts it.
  EXPECT_TRUE(isMapFixtureItemGid(7000, [](int64_t g) { return g == 7000; }));
}

TEST(GroundLootPlacement, ClosedInstanceLootMovesInKeyTextOrder) {
  GroundLootStore s;
  s.set("L3", pile("L3", -1000, 1, 1));
  s.set("L7", pile("L7", -1000, 2, 1));
  s.set("L12", pile("L12", -1001, 3, 1));
  s.set("L4", pile("L4", -999, 1, 1));
  s.set("L5", pile("L5", -1002, 1, 1));  // not closed
  auto p = s.find("L3");
  // The owners are added to a copy that is then set again, so the change goes through the store
  // like any other.
  auto copy = *p;
  copy.owners = {"acct"};
  copy.ownedUntilSimSeconds = 20;
  s.set("L3", copy);
  // The world's placement: the next tile to the right that holds no loot.
  auto place = [&](int64_t floor, int64_t x, int64_t y) {
    while (s.tileHasLoot(floor, x, y)) ++x;
    return std::make_pair(x, y);
  };
  // Keys sort as text, so L12 comes before L3 and L7. Each pile must be in the store before the
  // next one is placed, because the placement looks for tiles without loot: that is how they get x
  // 50, 51 and 52.
  auto moved = relocateEphemeralInstanceLootToCity(s, place, {1, 50, 60}, {-1000, -1001, -999});
  ASSERT_EQ(moved.size(), 3u);
  EXPECT_EQ(moved[0].lootKey, "L12");
  EXPECT_EQ(moved[1].lootKey, "L3");
  EXPECT_EQ(moved[2].lootKey, "L7");
  EXPECT_EQ(moved[0].fromFloorId, -1001);
  EXPECT_EQ(s.find("L12")->tileX, 50);
  EXPECT_EQ(s.find("L3")->tileX, 51);
  EXPECT_EQ(s.find("L7")->tileX, 52);
  EXPECT_EQ(s.find("L3")->owners, std::vector<std::string>{"acct"});
  // Floor -999 is in the list of closed floors, yet its pile stays: being listed is not enough,
  // the floor must also be an instance floor.
  EXPECT_EQ(s.find("L4")->floorId, -999);
  EXPECT_EQ(s.find("L5")->floorId, -1002);
  EXPECT_TRUE(relocateEphemeralInstanceLootToCity(s, place, {1, 0, 0}, {-5000}).empty());
}

TEST(GroundLootPickup, ReachIsFortyUnitsOnTheActorsFloor) {
  GroundLootStore s;
  s.set("L1", pile("L1", 1, 10, 10));
  s.set("L2", pile("L2", 2, 10, 10));
  // Tile 10 starts at 160, and reach is measured from that corner, not from the tile's centre.
  // Exactly 40 units still reaches; 40.1 does not.
  PickupActorPosition at40{1, 160 + 40, 160};
  PickupActorPosition past{1, 160 + 40.1, 160};
  // With a key given, the intent's tile (0, 0) plays no part.
  EXPECT_EQ(resolveGroundLootForPickup(at40, 0, 0, std::string("L1"), s)->lootKey, "L1");
  EXPECT_FALSE(resolveGroundLootForPickup(past, 10, 10, std::string("L1"), s));
  // A key on another floor yields nothing, even when the intent's tile holds a pile.
  EXPECT_FALSE(resolveGroundLootForPickup(at40, 10, 10, std::string("L2"), s));
  // An empty key counts as no key, so the tile decides. Tile (11, 11) below is within reach but
  // holds no pile.
  EXPECT_EQ(resolveGroundLootForPickup(at40, 10, 10, std::string(), s)->lootKey, "L1");
  EXPECT_FALSE(resolveGroundLootForPickup(at40, 11, 11, std::nullopt, s));
}

TEST(LootOwnership, PartiesAddUpAndTiesAreBrokenByKillerThenText) {
  std::map<std::string, std::vector<std::string>> parties = {{"a", {"a", "b", "c"}}, {"b", {"a", "b", "c"}}};
  auto partyOf = [&](const std::string& id) {
    auto it = parties.find(id);
    return it == parties.end() ? std::vector<std::string>{id} : it->second;
  };
  std::set<std::string> players = {"a", "b", "c", "d", "e", "f"};
  auto isPlayer = [&](const std::string& id) { return players.count(id) > 0; };
  InsertionOrderedMap<std::string, int64_t> dmg;
  dmg["d"] = 60;
  dmg["a"] = 30;
  dmg["b"] = 40;
  // The party of a and b dealt 30 + 40 = 70 and beats d's 60, though d made the kill. All its
  // members become owners, even c, who dealt no damage.
  EXPECT_EQ(LootOwnership::ownerActorIds(dmg, partyOf, isPlayer, "d"), (std::vector<std::string>{"a", "b", "c"}));

  InsertionOrderedMap<std::string, int64_t> tie;
  tie["f"] = 50;
  tie["e"] = 50;
  // Both dealt 50 and x is neither of them, so the smaller id wins although f was entered first.
  // With f as the killer, the tie goes to f.
  EXPECT_EQ(LootOwnership::ownerActorIds(tie, partyOf, isPlayer, "x"), std::vector<std::string>{"e"});
  EXPECT_EQ(LootOwnership::ownerActorIds(tie, partyOf, isPlayer, "f"), std::vector<std::string>{"f"});

  InsertionOrderedMap<std::string, int64_t> bots;
  bots["bot"] = 500;
  bots["gone"] = 500;
  bots["d"] = 0;
  // Damage by non-players and damage of 0 gives no claim. With no claim left the killer's party
  // owns the loot, and a killer who is not a player leaves it without owners.
  EXPECT_EQ(LootOwnership::ownerActorIds(bots, partyOf, isPlayer, "a"), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_TRUE(LootOwnership::ownerActorIds(bots, partyOf, isPlayer, "bot").empty());

  // The window is open at its end: at 10 of 10 the loot is free. No end time means owned for good,
  // and an empty owner list means never owned.
  EXPECT_FALSE(LootOwnership::isOwned(10, 10, {"k"}));
  EXPECT_TRUE(LootOwnership::isOwned(9.99, 10, {"k"}));
  EXPECT_TRUE(LootOwnership::isOwned(1e9, std::nullopt, {"k"}));
  EXPECT_FALSE(LootOwnership::isOwned(0, 10, {}));
  EXPECT_TRUE(LootOwnership::ownedByAnother({"me"}, {"k"}, 5, 10));
  EXPECT_FALSE(LootOwnership::ownedByAnother({"me", "k"}, {"k"}, 5, 10));
  EXPECT_FALSE(LootOwnership::ownedByAnother({"me"}, {"k"}, 10, 10));
}

// Gives the filter tests a suite name of their own while the shared fixture loads the catalogue
// for each of them.
class LootFilterTest : public test::ItemCatalogueTest {};

TEST_F(LootFilterTest, FilterRules) {
  LootFilterConfig all;
  auto coins = pile("L1", 1, 0, 0, 2150);
  auto noGold = all;
  noGold.pickGold = false;
  EXPECT_FALSE(LootFilterRules::passes(coins, noGold, nullptr));
  auto strict = LootFilterConfig::sanitize(10, 7, false, true, false, {"fire"}, false, true);
  EXPECT_TRUE(LootFilterRules::passes(coins, strict, nullptr));
  // A pile is gold by its class, as 2150 above, or by carrying a gold amount, as here with class
  // 0.
  auto goldFlag = pile("L1", 1, 0, 0, 0);
  goldFlag.gold = 5;
  EXPECT_FALSE(LootFilterRules::passes(goldFlag, noGold, nullptr));

  std::set<int64_t> known = {1005};
  auto skip = all;
  skip.skipKnownRecipes = true;
  EXPECT_FALSE(LootFilterRules::passes(pile("L", 1, 0, 0, 1005), skip, &known));
  EXPECT_TRUE(LootFilterRules::passes(pile("L", 1, 0, 0, 1005), all, &known));
  EXPECT_TRUE(LootFilterRules::passes(pile("L", 1, 0, 0, 424242), strict, nullptr));

  // A unique group-3 weapon with pickUniques on still fails a minimum group of 5.
  auto uniques = all;
  uniques.minGroup = 5;
  EXPECT_FALSE(LootFilterRules::passes(pile("L", 1, 0, 0, 1010), uniques, nullptr));
  // The group limit and the unique switch are separate gates, and a pile must pass both: the group
  // is high enough now, but switching uniques off refuses it again.
  uniques.minGroup = 3;
  EXPECT_TRUE(LootFilterRules::passes(pile("L", 1, 0, 0, 1010), uniques, nullptr));
  uniques.pickUniques = false;
  EXPECT_FALSE(LootFilterRules::passes(pile("L", 1, 0, 0, 1010), uniques, nullptr));

  auto noConsumables = all;
  noConsumables.pickConsumables = false;
  EXPECT_FALSE(LootFilterRules::passes(pile("L", 1, 0, 0, 1004), noConsumables, nullptr));

  auto noFire = all;
  noFire.excludedWandElements.insert("fire");
  EXPECT_FALSE(LootFilterRules::passes(pile("L", 1, 0, 0, 1008), noFire, nullptr));
  // The element on the pile goes before the class's own, so the same wand class passes once the
  // pile says ice.
  auto iceWand = pile("L", 1, 0, 0, 1008);
  iceWand.attackElement = "ice";
  EXPECT_TRUE(LootFilterRules::passes(iceWand, noFire, nullptr));
  EXPECT_TRUE(LootFilterRules::passes(pile("L", 1, 0, 0, 1002), noFire, nullptr));  // no element known

  auto tier = all;
  tier.minMaterialTier = 3;
  // The bow fails by the tier its pile carries, 2 against a minimum of 3.
  auto bow = pile("L", 1, 0, 0, 1011);
  bow.materialTier = 2;
  EXPECT_FALSE(LootFilterRules::passes(bow, tier, nullptr));
  EXPECT_TRUE(LootFilterRules::passes(pile("L", 1, 0, 0, 1001), tier, nullptr));
}

}  // namespace
}  // namespace vorthune::items
