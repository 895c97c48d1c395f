/*
 * Runs the loot and coin rules against scripted random draws, so each expected drop follows from
 * known numbers. A test fills a Script, hands its unit and index callbacks to a roll function,
 * then compares the drops, and often also checks that the script is used up. Both callbacks read
 * from queues in the same Script, so the number and order of draws are part of what is tested. The
 * LootCoins tests need no draws: they cover splitting, sorting and sweeping of currency.
 */
#include "sim/items/loot_rolls.h"

#include <gtest/gtest.h>

#include <deque>

#include "imports/monster_services.h"
#include "item_catalogue_fixture.h"
#include <boost/json/parse.hpp>

namespace vorthune::items {
namespace {

// Scripted draws; running out of script fails the test instead of inventing values.
struct Script {
  std::deque<double> units;
  std::deque<int64_t> indices;
  // The bound is stored before the queue is checked, so an unscripted draw is recorded as well.
  std::vector<int64_t> indexBounds;
  // The callback holds a pointer to this Script, which must outlive it and stay at the same
  // address.
  UnitDraw unit() {
    return [this] {
      if (units.empty()) {
        ADD_FAILURE() << "unexpected unit draw";
        // ADD_FAILURE does not stop the test, and front() on an empty deque is undefined, so a
        // value has to be returned here.
        return 0.0;
      }
      double v = units.front();
      units.pop_front();
      return v;
    };
  }
  IndexDraw index() {
    return [this](int64_t n) -> int64_t {
      indexBounds.push_back(n);
      if (indices.empty()) {
        ADD_FAILURE() << "unexpected index draw of " << n;
        return 0;
      }
      int64_t v = indices.front();
      indices.pop_front();
      return v;
    };
  }
  // Catches too few draws, as the callbacks catch too many; together they pin the exact number.
  bool spent() const { return units.empty() && indices.empty(); }
};

// The chance is an expected number of copies, not a probability: 2 means two copies.
LootTableRow itemRow(int64_t id, double chance, int64_t minCount = 1, int64_t maxCount = 1) {
  LootTableRow r;
  r.itemId = id;
  r.chance = chance;
  r.minCount = minCount;
  r.maxCount = maxCount;
  return r;
}

using LootRollTest = test::ItemCatalogueTest;

TEST_F(LootRollTest, CopiesFollowTheFractionalChance) {
  struct Case { double chance, draw; int64_t want; };
  // The whole part is certain and the draw must be strictly below the fraction for one more: 2.3
  // gives 3 at 0.29 but 2 at 0.3. Copies stop at 100, and zero or negative chances give none.
  for (auto c : {Case{2.3, 0.29, 3}, Case{2.3, 0.3, 2}, Case{250, 0.9, 100}, Case{0, 0.0, 0}, Case{-1, 0.0, 0},
                 Case{0.5, 0.49, 1}, Case{0.5, 0.5, 0}}) {
    // One scripted draw per case, so even chances of 0 and -1 must use up a draw.
    Script s{{c.draw}, {}, {}};
    EXPECT_EQ(rollDropCopies(s.unit(), c.chance), c.want) << c.chance << " @" << c.draw;
    EXPECT_TRUE(s.spent());
  }
}

TEST_F(LootRollTest, TableRollDrawsInTheFixedOrder) {
  auto groups = [](int64_t g) { return g == 3 ? std::vector<int64_t>{8700, 1023, 1010} : std::vector<int64_t>{}; };
  LootTableRow grouped;
  grouped.itemGroup = 3;
  grouped.chance = 1;
  LootTableRow empty;
  empty.itemGroup = 9;
  empty.chance = 1;
  LootTableRow uniqueGroup;
  uniqueGroup.uniqueGroup = 3;
  uniqueGroup.chance = 5;
  // Rows: zero chance (still one draw), 8505 x2..4 at chance 2, grouped, empty group, unique group at 5.
  std::vector<LootTableRow> rows = {itemRow(8505, 0), itemRow(8505, 2, 2, 4), grouped, empty, uniqueGroup,
                                    itemRow(1010, 5), itemRow(8505, 1, 0, 0)};
  // Seven rows take seven unit draws, whether or not they drop anything. The index draws then
  // serve, in order, two counts, the group pick and the unique group pick.
  Script s{{0.0, 0.9, 0.9, 0.9, 0.9, 0.9, 0.9}, {2, 0, 1, 0}, {}};
  auto drops = rollLootDrops(rows, s.unit(), 0, 1, groups, s.index());
  EXPECT_TRUE(s.spent());
  // Counts of 2 to 4 give bound 3, so draws 2 and 0 mean 4 and 2. The group has three ids but
  // bound 2, because 1010 is left for the unique group, whose bound is 1.
  EXPECT_EQ(s.indexBounds, (std::vector<int64_t>{3, 3, 2, 1}));
  // The two rows with chance 5 that lead to 1010 give one copy each, and the row with counts 0 to
  // 0 gives no drop.
  EXPECT_EQ(drops, (std::vector<LootDrop>{{8505, 4, 0}, {8505, 2, 0}, {1023, 1, 1}, {1010, 1, 0}, {1010, 1, 0}}));
}

TEST_F(LootRollTest, RateAndBonusScaleTheChance) {
  EXPECT_DOUBLE_EQ(overflowDropChance(0, 0, 0.5), 0.5);
  // A rate of zero or below acts as 1.
  EXPECT_DOUBLE_EQ(overflowDropChance(-3, 0, 0.5), 0.5);
  EXPECT_DOUBLE_EQ(overflowDropChance(2, 0, 0.5), 1.0);
  // The bonus is a percentage added to 1, and the factor has a floor: 1 - 1.5 would be negative,
  // so 0.01 is used.
  EXPECT_DOUBLE_EQ(overflowDropChance(1, -150, 1.0), 0.01);
  // The bonus stops counting at 10000, so the factor is 1 + 100 = 101 and not 501.
  EXPECT_DOUBLE_EQ(overflowDropChance(1, 50000, 1.0), 101.0);
  EXPECT_DOUBLE_EQ(overflowDropChance(1, 10, 0.0), 0.0);
}

TEST_F(LootRollTest, MonsterDropsRemoveForgeGearAfterTheDrawsAndAddGems) {
  std::vector<LootTableRow> rows = {itemRow(8700, 1), itemRow(1007, 1), itemRow(1004, 1)};
  // Three draws for the rows, then two for the gems. Removing 8700 and 1007 before rolling would
  // leave draws over and shift the gem results.
  Script s{{0.5, 0.5, 0.5, 0.001, 0.5}, {}, {}};
  auto drops = rollMonsterItemDrops(rows, s.unit(), 1, {}, 5, s.index());
  EXPECT_TRUE(s.spent());
  EXPECT_EQ(drops, (std::vector<LootDrop>{{1004, 1, 0}, {8504, 1, 0}}));
  // Group factors: 0.008 x 1.25 at group 5, so 0.0099 passes and 0.0101 does not.
  Script g{{0.0099, 0.0101}, {}, {}};
  EXPECT_EQ(rollUniversalJewelDrops(g.unit(), 0, 1, 5), (std::vector<LootDrop>{{8504, 1, 0}}));
}

// Which gear only the forge makes: rings and necklaces only when unique or
// grouped; the filter keeps the other drops in their order.
TEST_F(LootRollTest, ForgeOnlyGearIsFilteredFromRolledDrops) {
  ItemBalanceData::ingestDecoded(boost::json::parse(R"({"items": [
    {"id": 7101, "name": "Plain Ring", "kind": "ring"},
    {"id": 7102, "name": "Star Necklace", "kind": "necklace", "unique": true},
    {"id": 7103, "name": "Feather Wings", "kind": "wings"},
    {"id": 7104, "name": "Bone Amulet", "kind": "necklace"},
    {"id": 7105, "name": "Iron Trousers", "kind": "trousers"}
  ]})"));
  struct Case {
    int64_t id;
    bool forgeOnly;
  };
  for (const Case c : {Case{7101, false}, Case{7102, true}, Case{7103, true}, Case{7104, false}, Case{7105, true},
                       Case{1007, true}, Case{1006, true}, Case{1004, false}, Case{1030, false}, Case{1044, false},
                       Case{1020, true}, Case{999999, false}}) {
    // Trousers count as forge-only without being unique, while an id such as 999999, absent from
    // the items above, does not.
    EXPECT_EQ(monster_gear_loot_policy::isForgeOnlyItem(c.id), c.forgeOnly) << c.id;
  }
  EXPECT_EQ(withoutForgeOnlyGear({{7104, 2, 0}, {7102, 1, 0}, {1004, 3, 0}, {7101, 1, 0}, {7103, 1, 0}}),
            (std::vector<LootDrop>{{7104, 2, 0}, {1004, 3, 0}, {7101, 1, 0}}));
}

TEST_F(LootRollTest, GoldPiles) {
  // The results fit a fifth of the first argument plus 15 percent of the second: 20 + 30 = 50, and
  // 400 + 1500 = 1900. The minimum is 1.
  EXPECT_EQ(monsterGoldStrength(100, 200), 50);
  EXPECT_EQ(monsterGoldStrength(2000, 10000), 1900);
  EXPECT_EQ(monsterGoldStrength(0, 0), 1);
  EXPECT_EQ(monsterGoldStrength(100000, 0), 10000);  // 20000 compresses to sqrt(4) x 5000
  // Each group up to 10 adds 0.65, so group 5 gives 1 + 4 x 0.65 = 3.6. From 10 to 19 the rise is
  // linear to 9.5, then flat.
  for (auto [g, want] : {std::pair<std::optional<int64_t>, double>{std::nullopt, 1.0}, {1, 1.0}, {2, 1.65}, {5, 3.6},
                         {10, 6.85}, {19, 9.5}, {40, 9.5}})
    EXPECT_NEAR(goldMultiplierForMonsterGroup(g), want, 1e-9);
  EXPECT_NEAR(goldMultiplierForMonsterGroup(11), 7.1444, 1e-4);

  // The one-in-three test fails: exactly one draw.
  Script miss{{1.0 / 3.0}, {}, {}};
  // The draw must be strictly below one third, so a draw of exactly one third yields no pile.
  EXPECT_TRUE(rollGoldPileAmounts(1, 100, 200, 1, miss.unit(), miss.index()).empty());
  EXPECT_TRUE(miss.spent());
  // Strength 1: d = 1, a draw of 3, amount 1.
  Script one{{}, {1}, {}};
  EXPECT_EQ(rollGoldAmount(0, 0, one.index()), 1);
  // The bound is 2 x d + 1, so index 1 is the middle and leaves the strength unchanged.
  EXPECT_EQ(one.indexBounds, std::vector<int64_t>{3});
  // Strength 1900: d = 634; the middle draw keeps 1900 -> 40 gold, x3.6 at group 5 = 144, x2 rate, +50 %.
  Script hit{{0.0}, {634}, {}};
  auto piles = rollGoldPileAmounts(2, 2000, 10000, 5, hit.unit(), hit.index(), 50);
  // 144 x 2 x 1.5 = 432, which splits into 4 platinum and 32 gold.
  EXPECT_EQ(piles, (std::vector<CurrencyDrop>{{CurrencyMetal::platinum, 4}, {CurrencyMetal::gold, 32}}));
}

TEST(LootCoins, DecomposeAndPartition) {
  using M = CurrencyMetal;
  // Crystal is worth 10000 and platinum 100: 123 crystal, 45 platinum, 67 gold. A stack holds at
  // most 100, so the crystal splits in two.
  EXPECT_EQ(decomposeGoldValue(1234567),
            (std::vector<CurrencyDrop>{{M::crystal, 100}, {M::crystal, 23}, {M::platinum, 45}, {M::gold, 67}}));
  EXPECT_EQ(decomposeGoldValue(9999), (std::vector<CurrencyDrop>{{M::platinum, 99}, {M::gold, 99}}));
  EXPECT_EQ(decomposeGoldValue(10000), (std::vector<CurrencyDrop>{{M::crystal, 1}}));
  EXPECT_TRUE(decomposeGoldValue(0).empty());
  EXPECT_TRUE(decomposeGoldValue(-5).empty());

  // Currency rows are cut into stacks of 100, and the row with count 0 leaves no stack.
  auto p = partitionCurrencyLootDrops({{2150, 230, 0}, {8505, 2, 0}, {2153, 250, 0}, {2157, 0, 0}});
  EXPECT_EQ(p.itemDrops, (std::vector<LootDrop>{{8505, 2, 0}}));
  EXPECT_EQ(p.currencyDrops, (std::vector<CurrencyDrop>{{M::gold, 100}, {M::gold, 100}, {M::gold, 30},
                                                        {M::platinum, 100}, {M::platinum, 100}, {M::platinum, 50}}));
  // The ids fit runs of four per metal, with the last id of a run as its canonical one; 2160 lies
  // outside and comes back unchanged.
  EXPECT_EQ(canonicalCurrencyClassId(2148), 2151);
  EXPECT_EQ(canonicalCurrencyClassId(2152), 2155);
  EXPECT_EQ(canonicalCurrencyClassId(2159), 2159);
  EXPECT_EQ(canonicalCurrencyClassId(2160), 2160);
  EXPECT_TRUE(isSameCurrencyMetalLoot(false, 2148, true, 2151));
  // Equal ids are not enough: 9 is no currency.
  EXPECT_FALSE(isSameCurrencyMetalLoot(true, 9, true, 9));
  EXPECT_FALSE(isSameCurrencyMetalLoot(false, 2148, false, 2152));
  EXPECT_TRUE(groundLootHologramStaysAttached(1, false, 2148, 3, 4, 1, false, 2150, 3, 4));
  EXPECT_FALSE(groundLootHologramStaysAttached(1, false, 2148, 3, 4, 1, false, 2150, 3, 5));
  // Items that are not coins match by equal class id instead of by metal.
  EXPECT_TRUE(groundLootHologramStaysAttached(1, false, 8700, 3, 4, 1, false, 8700, 3, 4));
}

TEST(LootCoins, SweepsOldBagsAndHotbars) {
  // The lists run parallel and may be shorter than the ids. Missing counts read as 1, so 2158 adds
  // 10000.
  auto s = sweepCurrencyFromInventoryRows({2150, 8700, 2154, 2158, 8505}, {5, 1, 2}, {10}, {}, {}, {},
                                          {std::nullopt, std::string("ice")}, {{}, {9601}});
  EXPECT_EQ(s.gold, 5 + 200 + 10000);
  EXPECT_EQ(s.inventoryItemIds, (std::vector<int64_t>{8700, 8505}));
  EXPECT_EQ(s.inventoryCounts, (std::vector<int64_t>{1, 1}));
  // The wear of 10 belonged to the swept 2150, so it goes with that row and the kept rows show -1
  // for no value.
  EXPECT_EQ(s.inventoryWearSeconds, (std::vector<int64_t>{-1, -1}));
  // Kept rows close up, and their data must move with them: "ice" goes from index 1 to 0 together
  // with 8700.
  EXPECT_EQ(s.inventoryAttackElements[0], "ice");
  EXPECT_EQ(s.inventoryAppliedShardClassIds[0], std::vector<int64_t>{9601});
  EXPECT_TRUE(s.inventoryAppliedShardClassIds[1].empty());
  // Hotbar slots keep their positions, so a coin leaves an empty slot instead of closing the gap.
  EXPECT_EQ(sweepCurrencyFromHotbar({9001, 2150, std::nullopt, 2159, 2160}),
            (std::vector<std::optional<int64_t>>{9001, std::nullopt, std::nullopt, std::nullopt, 2160}));
}

}  // namespace
}  // namespace vorthune::items
