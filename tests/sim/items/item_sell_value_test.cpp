// What an item is worth to a vendor: the salvage yields it is made of, what
// was invested in it, the fixed worth of a few classes, and the least a
// vendor pays for pets and wings.
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "imports/item_balance.h"
#include "imports/shop_import.h"
#include "sim/salvage.h"
#include "sim/world_sales.h"

using namespace vorthune;

namespace item_sell_value_test {

// All but kNoEntry get a row from the fixture; kNoEntry stands for a class the catalogue does not
// know. 7406 appears again as a plain number in the vendor offer further down.
constexpr int64_t kSword = 7401, kUniqueAxe = 7402, kPlainRing = 7403, kUniqueRing = 7404, kSigil = 7405,
                  kWings = 7406, kPotion = 7407, kPet = 11476, kNoEntry = 7499;

// Puts its own rows into the catalogue all tests share and takes them out again in the destructor.
struct SellValueTest : ::testing::Test {
  SellValueTest() {
    row(kSword, ItemKind::weapon, 3);
    row(kUniqueAxe, ItemKind::weapon, 4, true);
    row(kPlainRing, ItemKind::ring, 2);
    row(kUniqueRing, ItemKind::ring, 2, true);
    // The reference that row() returns points into the catalogue, so the recipe lands on the
    // stored entry: two of 8536 and one of 8533.
    row(kSigil, ItemKind::generic, 0).sigilRecipe = SigilRecipeDef{{{8536, 2}, {8533, 1}}};
    row(kWings, ItemKind::wings, 0);
    row(kPotion, ItemKind::healing, 0);
    row(kPet, ItemKind::pet, 0);
    // Real ids of fixed worth, with rows that give them no other worth.
    row(9639, ItemKind::necklace, 0);
    row(9763, ItemKind::generic, 0);
  }
  ~SellValueTest() override {
    // Real ids get their rows back: other tests may read them.
    for (int64_t id : added) ItemBalanceData::byId().erase(id);
    // Must come after the erasing: the other way round, the restored rows would be erased again.
    for (auto& [id, e] : kept) ItemBalanceData::byId().set(id, e);
    ShopBalanceData::reset();
  }
  ItemBalanceEntry& row(int64_t id, ItemKind kind, int64_t group, bool unique = false) {
    // The earlier entry is copied before set() overwrites it, or the destructor would have nothing
    // to put back.
    if (const ItemBalanceEntry* before = ItemBalanceData::byId().find(id)) kept.emplace_back(id, *before);
    ItemBalanceEntry e;
    e.id = id;
    e.kind = kind;
    e.group = group;
    e.unique = unique;
    ItemBalanceData::byId().set(id, e);
    added.push_back(id);
    return *ItemBalanceData::byId().find(id);
  }
  std::vector<int64_t> added;
  std::vector<std::pair<int64_t, ItemBalanceEntry>> kept;
};

TEST(SalvageYields, GoldByGroupAndTheGemsAnEnhancementRefunds) {
  struct Gold {
    int64_t group;
    bool unique;
    int64_t gold;
  };
  // Being unique multiplies the gold by 20, as 120000 against 2400000 in group 10, but groups of 0
  // and below stay at 0 either way.
  for (const Gold& c : {Gold{-3, false, 0}, Gold{0, false, 0}, Gold{1, false, 100}, Gold{6, false, 10000},
                        Gold{10, false, 120000}, Gold{11, false, 240000}, Gold{12, false, 480000},
                        Gold{10, true, 2400000}, Gold{0, true, 0}}) {
    SCOPED_TRACE(std::to_string(c.group) + (c.unique ? " unique" : ""));
    EXPECT_EQ(salvage::salvageGoldForGroup(c.group, c.unique), c.gold);
  }
  EXPECT_GT(salvage::salvageGoldForGroup(200, true), 0) << "a huge group saturates, never wraps";

  struct Gems {
    int64_t level;
    int64_t soulGems, blessedGems;  // whole gems refunded
  };
  for (const Gems& c : {Gems{-1, 0, 0}, Gems{0, 0, 0}, Gems{1, 0, 0}, Gems{2, 1, 0}, Gems{5, 2, 0}, Gems{6, 3, 0},
                        Gems{7, 3, 0}, Gems{12, 3, 0}, Gems{20, 3, 0}}) {
    SCOPED_TRACE(c.level);
    const salvage::GemExpectation r = salvage::salvageGemRefundExpectation(c.level);
    // The refund is an expectation with fractions, and only its whole part is compared: level 1
    // may be worth something and still shows 0 here.
    EXPECT_EQ(int64_t(r.soulGems), c.soulGems);
    EXPECT_EQ(int64_t(r.blessedGems), c.blessedGems);
  }
  EXPECT_DOUBLE_EQ(salvage::expectedEnhanceGemsToLevel(9).blessedGems, 1.5384615384615383);
}

TEST_F(SellValueTest, TemperingSocketsAndShardsAreInvestedAndHalfOfItComesBack) {
  using salvage::SalvageInvestment;
  // +9 and below: no temper step; +10: one step (i = 9); +25 stops at i = 19.
  EXPECT_EQ(SalvageInvestment::of({}, {}, {}, 9, kSword), salvage::ItemInvestment{});
  const salvage::ItemInvestment ten = SalvageInvestment::of({}, {}, {}, 10, kSword);
  // The sword is in group 3, and the single step from +9 to +10 is counted with i = 9, which gives
  // the factors 3 and 9.
  EXPECT_EQ(ten.gold, salvage::temperGoldPerStep(3) * 3 * 9);
  // 27 / 4 rounded up gives 7. Of these, 7 / 2 = 3 are class 8505 and the other 4 are class 8504,
  // so the odd gem goes to 8504.
  const int64_t d = (9 * 3 + 3) / 4;  // 7 gems for the step, split blessed-first
  EXPECT_EQ(ten.items, (std::map<int64_t, int64_t>{{8504, d - d / 2}, {8505, d / 2}}));
  EXPECT_EQ(SalvageInvestment::of({}, {}, {}, 25, kSword), SalvageInvestment::of({}, {}, {}, 20, kSword));

  // A unique item with one filled and one empty socket: b + 2b Soul Shards,
  // the filled socket's gold and its shard.
  const salvage::ItemInvestment sockets = SalvageInvestment::of({9601, 9599}, {}, {}, 0, kUniqueAxe);
  // 4 for the filled socket and 8 for the empty one, 12 in all; the refund below returns 6.
  EXPECT_EQ(sockets.items.at(8536), 4 + 8);
  EXPECT_EQ(sockets.items.at(9601), 1);
  EXPECT_GT(sockets.gold, 0);
  const salvage::ItemInvestment half = sockets.refund();
  EXPECT_EQ(half.gold, sockets.gold / 2);
  EXPECT_EQ(half.items.at(8536), 6);
  // Half of one rounds down to 0, and such an entry is dropped from the map instead of staying
  // with a count of 0.
  EXPECT_FALSE(half.items.contains(9601)) << "a single socketed shard is not returned";
  // Without a catalogue row neither the shard nor the ten levels count as invested.
  EXPECT_EQ(SalvageInvestment::of({9601}, {}, {}, 10, kNoEntry), salvage::ItemInvestment{});
}

TEST_F(SellValueTest, TheWorthOfItemsAndUnits) {
  using shop_sell::ItemSellValue;
  struct Case {
    const char* what;
    int64_t value;
    int64_t want;
  };
  // The wanted values are spelled out by their parts and use whole-number division like the prices
  // themselves: 100 / 14 is 7, 2500 / 20 is 125, and the sigil's inputs of 2 * 1000 + 5000 come to
  // 3500. Jewel 9639 has group 0 in its row, so its 5000 can only come from its fixed worth.
  const std::vector<Case> cases = {
      {"a plain group-3 sword: its gold and 150 a group", ItemSellValue::item(kSword), 600 + 3 * 150},
      {"the same sword at +7 adds three refunded gems", ItemSellValue::item(kSword, {}, {}, {}, 7), 1050 + 3 * 500},
      {"a unique group-4 axe", ItemSellValue::item(kUniqueAxe), 2500 * 20 + 4 * 1000 + 4 * 150},
      {"a ring that is not unique", ItemSellValue::item(kPlainRing), 0},
      {"a unique ring", ItemSellValue::item(kUniqueRing), 200 * 20 + 2 * 1000 + 2 * 150},
      {"a fixed jewel: half the group-6 gold", ItemSellValue::item(9639), 5000},
      {"a class the catalogue does not know", ItemSellValue::item(kNoEntry), 0},
      {"its unit", ItemSellValue::unit(kNoEntry), 0},
      {"a potion has no worth of its own", ItemSellValue::unit(kPotion), 0},
      {"a regular shard of tier 1", ItemSellValue::unit(9601), 100000 + 1000},
      {"its cluster shard, 18 ids above", ItemSellValue::unit(9619), 100000 + 1000},
      {"a tier-0 shard", ItemSellValue::unit(9600), 30000 + 500},
      {"an offer-altar item", ItemSellValue::unit(9636), 15000},
      {"a monster collectible", ItemSellValue::unit(9763), 40000},
      {"the weapon mineral of tier 1", ItemSellValue::unit(10021), 100 / 14},
      {"a mineral of both sets takes the smaller share", ItemSellValue::unit(10023), 2500 / 20},
      {"a sigil is worth half its inputs", ItemSellValue::unit(kSigil), (2 * 1000 + 5000) / 2},
      {"a gear class's unit is the item", ItemSellValue::unit(kSword), 1050},
      {"a Soul Shard", ItemSellValue::unit(8536), 1000},
  };
  for (const Case& c : cases) {
    // Names the failing entry, since every case shares the one comparison below.
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.value, c.want);
  }
}

TEST_F(SellValueTest, VendorsPayAtLeastTheCoinPriceForPetsAndWings) {
  ShopBalanceData::loadFromDecoded(boost::json::parse(R"({"vendors":{"personal":{
    "offers":[{"itemId":7406,"price":200}]}}})"));
  // The offer of 200 coins stands for 25000 gold, and level 10 adds 9000 to it for wings.
  EXPECT_EQ(shop_sell::vyreShopSellGold(kWings, 0), 25000);
  EXPECT_EQ(shop_sell::vyreShopSellGold(kWings, 10), 9000 + 25000);
  EXPECT_EQ(shop_sell::vyreShopSellGold(kPet, 10), 750000) << "no vendor sells it for coins; pets get no enhance bonus";
  // The sword is worth 1050 as an item but gets 0 here: this price covers pets and wings only.
  EXPECT_EQ(shop_sell::vyreShopSellGold(kSword, 0), 0);
  EXPECT_EQ(shop_sell::vyreShopSellGold(kNoEntry, 0), 0);
  // The sale itself pays it: wings and pets no longer go for nothing.
  EXPECT_EQ(shop_sell::itemPrice({.classId = kWings}), 25000);
  EXPECT_EQ(shop_sell::itemPrice({.classId = kPet}), 750000);
}

}  // namespace item_sell_value_test
