// The world's map chests: read from a floor's items layer once, each item
// taken at most once, and what was taken stays taken when the floor is read
// again.
#include <gtest/gtest.h>

#include "core/cached_floor_map.h"
#include "sim/map_chest_rules.h"

using namespace vorthune;
using namespace vorthune::items;

namespace map_chest_rules_test {

constexpr int64_t kChestGid = 854;

// A 10x10 floor with chests at the given tiles and a potion (not a chest) at (1, 1).
CachedFloorMap floorWithChests(const std::vector<std::pair<int64_t, int64_t>>& chests) {
  LayerMatrix items(10, 10);
  for (auto [x, y] : chests) items.set(x, y, kChestGid);
  items.set(1, 1, 288);
  LayerMap layers;
  layers.emplace(std::string(layer_names::items), std::move(items));
  return CachedFloorMap(10, 10, std::move(layers));
}

MapChestLedger ledger() {
  return MapChestLedger([](int64_t gid) { return gid == kChestGid; });
}

}  // namespace map_chest_rules_test

using map_chest_rules_test::floorWithChests;

TEST(MapChestLedger, EachChestOfTheMapHoldsTheStartingItemsUntilTaken) {
  auto chests = map_chest_rules_test::ledger();
  chests.addFloor(-1, floorWithChests({{3, 4}, {7, 2}}));
  EXPECT_TRUE(chests.hasChestAt(-1, 3, 4));
  EXPECT_FALSE(chests.hasChestAt(-1, 1, 1)) << "a potion on the map is no chest";
  EXPECT_FALSE(chests.hasChestAt(100, 3, 4)) << "only the floor read";

  const auto piles = chests.pilesAt(-1, 3, 4);
  ASSERT_EQ(piles.size(), mapChestStartingItems().size());
  EXPECT_EQ(piles[0].lootKey, "chest_-1_3_4_0");
  EXPECT_EQ(piles[0].itemClassId, kMapChestTestWeapon);
  EXPECT_EQ(piles[0].count, 1);
  EXPECT_EQ(piles[0].floorId, -1);
  EXPECT_EQ(piles[0].tileX, 3);
  EXPECT_EQ(piles[0].tileY, 4);
  EXPECT_EQ(chests.pilesOn(-1).size(), 2 * mapChestStartingItems().size());
}

TEST(MapChestLedger, AnItemIsTakenOnceAndStaysTakenWhenTheFloorIsReadAgain) {
  auto chests = map_chest_rules_test::ledger();
  chests.addFloor(-1, floorWithChests({{3, 4}, {7, 2}}));
  struct Case {
    const char* key;
    bool taken;
  };
  for (Case c : {Case{"chest_-1_3_4_0", true}, Case{"chest_-1_3_4_0", false}, Case{"chest_-1_3_4_1", false},
                 Case{"chest_-1_5_5_0", false}, Case{"legacy_-1_3_4_1", false}, Case{"", false}}) {
    EXPECT_EQ(chests.take(c.key), c.taken) << c.key;
  }
  EXPECT_TRUE(chests.pilesAt(-1, 3, 4).empty());
  EXPECT_EQ(chests.pilesAt(-1, 7, 2).size(), 1u) << "the other chest keeps its item";
  // A floor change reads the floor again: nothing comes back.
  chests.addFloor(-1, floorWithChests({{3, 4}, {7, 2}}));
  EXPECT_TRUE(chests.pilesAt(-1, 3, 4).empty());
}

TEST(MapChestLedger, WhatWasTakenSurvivesASaveButInstanceChestsAreNeverKept) {
  auto before = map_chest_rules_test::ledger();
  before.addFloor(-1, floorWithChests({{3, 4}, {7, 2}}));
  before.addFloor(-1000, floorWithChests({{3, 4}}));
  ASSERT_TRUE(before.take("chest_-1_7_2_0"));
  ASSERT_TRUE(before.take("chest_-1000_3_4_0"));
  const std::vector<std::string> saved = before.takenOnStaticFloors();
  EXPECT_EQ(saved, (std::vector<std::string>{"chest_-1_7_2_0"})) << "a dungeon's floors are built anew each run";

  // The next run reads the list before the floor: the chest is empty anyway,
  // and broken or foreign keys do not take anything.
  auto after = map_chest_rules_test::ledger();
  after.restoreTaken({saved[0], "chest_-1_3_4", "chest_-1_x_4_0", "chest_-1_3_4_0_9", "chest_-1_3_4_-1",
                      "chest_-1000_3_4_0", "legacy_-1_3_4_0"});
  after.addFloor(-1, floorWithChests({{3, 4}, {7, 2}}));
  after.addFloor(-1000, floorWithChests({{3, 4}}));
  EXPECT_TRUE(after.pilesAt(-1, 7, 2).empty());
  EXPECT_EQ(after.pilesAt(-1, 3, 4).size(), 1u);
  EXPECT_EQ(after.pilesAt(-1000, 3, 4).size(), 1u);
  EXPECT_EQ(after.takenOnStaticFloors(), saved);
}

TEST(MapChestLedger, TheFloorOfALootKeyIsReadOnlyFromTheKeysChestsWrite) {
  struct Case {
    const char* key;
    std::optional<int64_t> floor;
  };
  for (Case c : {Case{"chest_-1_108_97_0", -1}, Case{"chest_101_0_0_3", 101}, Case{"chest_-1000_1_2_0", -1000},
                 Case{"chest_-1_108_97", std::nullopt}, Case{"chest_-1_108_97_0_", std::nullopt},
                 Case{"chest__1_2_0", std::nullopt}, Case{"chest_a_1_2_0", std::nullopt}, Case{"L12", std::nullopt},
                 Case{"chest_99999999999999999999_1_2_0", std::nullopt}, Case{"", std::nullopt}}) {
    EXPECT_EQ(mapChestLootKeyFloor(c.key), c.floor) << c.key;
  }
}
