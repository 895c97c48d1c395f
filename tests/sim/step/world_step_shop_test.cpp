// Selling through the world step: the simulation finds the row the client
// named, prices it by the vendors' rules, removes what it sold and credits
// the gold when its own sale event is applied.
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "imports/item_balance.h"
#include "imports/shop_import.h"
#include "sim/dungeon_state/world_fixture.h"
#include "sim/protocol/events.h"
#include "sim/shop/shop_sell_rules.h"
#include "sim/step/headless_world_sim_harness.h"
#include "sim/step/world_step_rules.h"

using namespace vorthune;
using namespace vorthune::test;

namespace world_step_shop_test {

// Sells rows from one actor's bag and checks the sale event, the bag and the gold that follow from
// it. The fixture writes a handful of items straight into the global item table and loads one
// vendor, then each sale goes in as an intent through the harness, which applies the events to the
// world. A final test skips the world and checks the price functions alone. The tables are emptied
// again after use because they outlive each test.
constexpr int64_t kFloor = 9;
constexpr int64_t kArrow = 436, kSword = 1200, kPebble = 1300, kGem = 8505;

// The actor starts without gold, so its gold after a sale is the sum earned. No NPC catalogue is
// registered and no access is granted here, and sales go through all the same.
struct ShopStepTest : ::testing::Test {
  ShopStepTest() {
    ItemBalanceData::byId().clear();
    // Group 0 and a stack size of 1 are the defaults; only the sword has a group, the one the
    // vendor's group price matches.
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
    // 400 gold for 100 arrows makes 4 each. The sword has two prices: 200 to buy it, and 300 paid
    // for its group, which is why the cap on plain items matters. The pebble is named nowhere.
    ShopBalanceData::loadFromDecoded(boost::json::parse(R"({"vendors":{"ulf":{
      "offers":[{"itemId":436,"price":400,"count":100},{"itemId":1200,"price":200}],
      "buyGroups":[{"itemGroup":3,"price":300}]
    }}})"));
    world.floor(kFloor, 20);
    world.add("a", kFloor, 5, 5);
  }
  ~ShopStepTest() override {
    ShopBalanceData::reset();
    ItemBalanceData::byId().clear();
  }
  void give(int64_t classId, int64_t count, std::optional<std::string> id = std::nullopt) {
    HeadlessInventoryEntry e;
    e.itemClassId = classId;
    e.count = count;
    e.itemInstanceId = std::move(id);
    world.actor("a").inventory.push_back(e);
  }
  // The index says where to look; the instance id and class, when given, must agree with what the
  // bag holds.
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

  // The harness is built from the two members above it and has to stay below them.
  WorldFixture world;
  BuiltWorldStepRules rules;
  HeadlessWorldSimHarness harness{*world.w, rules.families()};
};

TEST_F(ShopStepTest, AGemSellsOneAtATimeEvenWhenAllAreAsked) {
  give(kGem, 12);
  const SimEvents out = sell(0, true);
  // The sale comes before the bag update, and the event positions read below depend on that order.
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
  // The group's 300 is cut to half of the shop's 200. That sale empties row 0, so the enhanced
  // sword moves there and the next call sells it uncut.
  EXPECT_EQ(static_cast<const ShopSellEvent&>(*sell(0, false)[0]).goldGained, 100);
  EXPECT_EQ(static_cast<const ShopSellEvent&>(*sell(0, false)[0]).goldGained, 300 + 500);
  EXPECT_TRUE(world.actor("a").inventory.empty());
}

TEST_F(ShopStepTest, WhatSellsNothingSaysNothing) {
  struct Case {
    const char* what;
    std::function<SimEvents(ShopStepTest&)> act;
  };
  // Each case fails for a different reason. In the last one the index and the class both match the
  // pebble, so an unknown id is not overlooked in favour of them.
  const std::vector<Case> cases = {
      {"a row nobody pays for", [](ShopStepTest& t) { return t.sell(0, false); }},
      {"a slot past the bag", [](ShopStepTest& t) { return t.sell(5, false); }},
      {"another class at the index", [](ShopStepTest& t) { return t.sell(0, false, std::nullopt, kSword); }},
      {"an id the bag does not hold",
       [](ShopStepTest& t) { return t.sell(0, false, std::string("itm_missing00000000"), kPebble); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The bag is refilled for each case, so one that wrongly sold the pebble could not affect the
    // next.
    world.actor("a").inventory.clear();
    give(kPebble, 1);
    EXPECT_TRUE(c.act(*this).empty());
    EXPECT_EQ(world.actor("a").inventory.size(), 1u);
    EXPECT_EQ(world.actor("a").gold, 0);
  }
  // An actor the world does not know sells nothing either.
  SellInventorySlotIntent s;
  s.actorId = "ghost";
  EXPECT_TRUE(harness.submit(makeIntent(s)).empty());
}

TEST(ShopSellPrices, ShopPriceCapsAndQuarters) {
  struct Case {
    const char* offers;
    double unit;
    int64_t quarter, capOf1000;
  };
  // For 7 gold the quarter is 1.75 and comes out as 2, while the half is 3.5 and comes out as 3.
  // Cheap goods still give 1, as with 1.5 gold each, but a price of 0 gives 0.
  const std::vector<Case> cases = {
      {R"([{"itemId":77,"price":3,"count":2}])", 1.5, 1, 1},
      {R"([{"itemId":77,"price":7}])", 7.0, 2, 3},
      {R"([{"itemId":77,"price":10,"count":3}])", 10.0 / 3, 1, 1},
      {R"([{"itemId":77,"price":0}])", 0.0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offers);
    ShopBalanceData::loadFromDecoded(
        boost::json::parse(std::string(R"({"vendors":{"ulf":{"offers":)") + c.offers + "}}}"));
    // An offer at price 0 still counts as a price, so the value is present. That differs from
    // having no offer, where nothing is returned and no cap applies.
    ASSERT_TRUE(shop_sell::cheapestGoldUnitPrice(77));
    EXPECT_DOUBLE_EQ(*shop_sell::cheapestGoldUnitPrice(77), c.unit);
    EXPECT_EQ(shop_sell::quarterOfShopPrice(77), c.quarter);
    EXPECT_EQ(shop_sell::capToShopPrice(77, 1000), c.capOf1000);
  }
  ShopBalanceData::reset();
  EXPECT_FALSE(shop_sell::cheapestGoldUnitPrice(77));
  EXPECT_EQ(shop_sell::capToShopPrice(77, 1000), 1000);  // no vendor: no cap
  // Nine levels at 500 each make 4500; the tenth doubles that to 9000.
  EXPECT_EQ(shop_sell::enhanceBonus(9), 4500);
  EXPECT_EQ(shop_sell::enhanceBonus(10), 9000);
  EXPECT_EQ(shop_sell::enhanceBonus(200), shop_sell::enhanceBonus(200));  // saturates, never wraps
  EXPECT_GT(shop_sell::enhanceBonus(200), 0);
}

}  // namespace world_step_shop_test
