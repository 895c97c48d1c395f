// Buying at Ulf and the personal shop through the world step: the loader's
// table, the cart's refusals, bag room and the potion caps, the bag the
// purchase leaves, resends, selling at Ulf only, and a cart and a sale in one
// step. The shipped shops are checked against the salvage yields.
#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <cmath>

#include "../content/bundle_support.h"
#include "../dungeon_state/world_fixture.h"
#include "imports/item_balance.h"
#include "imports/shop_import.h"
#include "sim/items/pets.h"
#include "sim/quests/npc_authority.h"
#include "sim/protocol/event_economy.h"
#include "sim/protocol/event_items.h"
#include "sim/salvage.h"
#include "sim/shops/shop_authority.h"
#include "sim/step/headless_world_sim_harness.h"
#include "sim/step/world_step_rules.h"
#include "sim/world/world_ports.h"
#include "sim/world_sales.h"

namespace vorthune {
namespace shop_cart_test {

using test::WorldFixture;

// Drives purchases and sales for one actor standing two tiles from Ulf, and reads both the
// answering events and the world afterwards. The item and shop tables are global, so they are
// filled before a test body and emptied after it, items ahead of shops. Carts and sales enter as
// intents through a harness that also applies the resulting events, which is why bag, gold and
// coins can be read straight after a call. Three tests leave that path: one calls the shop
// authority directly, one holds back two intents' events, and the cost test also asks the
// authority for a total. The last two tests check the shipped tables instead of the small ones
// below.
constexpr int64_t kCity = 100;  // Ulf's floor, Ulf at (110, 97)
// Class ids that the two tables below share. The last one is in the item table but in neither
// vendor's offers there; the loader test uses it for an offer that appears twice.
constexpr int64_t kPotion = 7701, kManaPotion = 7702, kSword = 7703, kWand = 7704, kArrow = 7705, kWings = 7706,
                  kEightyEight = 8700;

// The wand is the one weapon with a family, so it needs an element when bought. The sword and the
// wand differ in group, which is what the shop table's group prices match on.
const char* kItems = R"({"items":[
  {"id":7701,"name":"p","kind":"healing","healHp":10,"stackSize":100},
  {"id":7702,"name":"m","kind":"healing","healMana":10,"stackSize":100},
  {"id":7703,"name":"s","kind":"weapon","group":3},
  {"id":7704,"name":"w","kind":"weapon","weaponFamily":"wand","manaPerShot":2,"group":1},
  {"id":7705,"name":"a","kind":"ammo","stackSize":1000},
  {"id":7706,"name":"wi","kind":"wings"},
  {"id":8700,"name":"x","kind":"ammo","stackSize":1000},
  {"id":8505,"name":"Blessed Gem","kind":"generic","stackSize":100}]})";

// A price pays for one purchase of count pieces: 10 gold buys five potions, 6 gold buys ten
// arrows. The personal offers name no currency and so cost coins, while its sell group for group
// 1, the wand's, is priced in gold.
const char* kShops = R"({"vendors":{
  "ulf":{"offers":[{"itemId":7701,"price":10,"count":5},{"itemId":7702,"price":10},{"itemId":7703,"price":200},
                   {"itemId":7704,"price":50},{"itemId":7705,"price":6,"count":10}],
         "buyGroups":[{"itemGroup":3,"price":30}]},
  "personal":{"offers":[{"itemId":7701,"price":2},{"itemId":7706,"price":200}],
              "sellGroups":[{"itemGroup":1,"price":40}]}}})";

// The constructor body runs after the members are built, so the harness exists before the tables
// are filled. The destructor body empties the tables while the world is still alive.
struct ShopCartTest : ::testing::Test {
  ShopCartTest() {
    ItemBalanceData::byId().clear();
    ItemBalanceData::ingestDecoded(boost::json::parse(kItems));
    ShopBalanceData::loadFromDecoded(boost::json::parse(kShops));
    world.floor(kCity, 130);
    NpcAuthority::ensureCatalogRegistered(*world.w);
    HeadlessActor& a = world.add("a", kCity, 110, 99);
    a.gold = 10000;
    a.vyreCoins = 1000;
    a.npcAccessRemaining.set("ulf", NpcAuthority::kGrantSeconds);
  }
  ~ShopCartTest() override {
    ShopBalanceData::reset();
    ItemBalanceData::byId().clear();
  }
  // Looks the actor up again at each use, so no reference is held across a step.
  HeadlessActor& actor() { return world.actor("a"); }
  // Appends a row directly, without the stacking or the caps that a purchase goes through. Two
  // calls for one class therefore make two rows.
  void give(int64_t classId, int64_t count) {
    actor().inventory.push_back(HeadlessInventoryEntry::instantiate(classId, {.count = count}));
  }
  // The quantities count purchases, not pieces: 3 of the arrow offer means 30 arrows. With no
  // request id given, repeated carts are not taken for resends.
  SimEvents buy(std::map<int64_t, int64_t> quantities, const std::string& vendor = "ulf",
                std::map<int64_t, std::string> elements = {}, const std::string& requestId = "") {
    ShopBuyCartIntent c;
    c.actorId = "a";
    c.vendorId = vendor;
    c.quantities = std::move(quantities);
    c.wandElements = std::move(elements);
    c.requestId = requestId;
    return harness.submit(makeIntent(c));
  }
  // Reduces an answer to one word: the refusal's reason, or "bought". A cart must be answered by
  // exactly one event. The check is an EXPECT because gtest's fatal assertions need a function
  // returning void, so the empty case is handled by hand before the first event is read.
  static std::string answer(const SimEvents& out) {
    EXPECT_EQ(out.size(), 1u);
    if (out.empty()) return "nothing";
    if (auto r = eventAs<ShopPurchaseRejectedEvent>(out[0])) return r->reason;
    return eventAs<ShopPurchaseEvent>(out[0]) ? "bought" : "other";
  }
  // Names the row by its index alone, so after a sale that empties a row the later rows are
  // reached one index lower.
  SimEvents sell(int64_t index, bool all) {
    SellInventorySlotIntent s;
    s.actorId = "a";
    s.inventoryIndex = index;
    s.sellAll = all;
    return harness.submit(makeIntent(s));
  }

  // The order of these members matters: the harness is built from the world and from the rules'
  // families, so both must be declared, and thus constructed, before it.
  WorldFixture world;
  BuiltWorldStepRules rules;
  HeadlessWorldSimHarness harness{*world.w, rules.families()};
};

TEST(ShopLoader, CurrenciesLandsRepeatsAndWhatIsRefused) {
  ItemBalanceData::byId().clear();
  ItemBalanceData::ingestDecoded(boost::json::parse(kItems));
  // Ulf's list has six offers: one repeats 8700 and one sells three wands at once, so four remain.
  // The entries without a currency, or with one the loader does not know, fall back to the
  // vendor's own: coins for personal, gold for Ulf.
  ShopBalanceData::loadFromDecoded(boost::json::parse(R"({"vendors":{
    "personal":{"offers":[{"itemId":7701},{"itemId":7702,"currency":"coins","lands":[]}]},
    "ulf":{"offers":[{"itemId":7701,"lands":["", 5]},{"itemId":7702,"lands":["mainland"]},
                     {"itemId":8700,"price":3,"count":2},{"itemId":7703,"price":9},{"itemId":8700,"price":7,"count":4},
                     {"itemId":7704,"price":5,"count":3}]}}})"));
  const ShopVendorDef* personal = ShopBalanceData::vendor("personal");
  const ShopVendorDef* ulf = ShopBalanceData::vendor("ulf");
  ASSERT_TRUE(personal && ulf);
  EXPECT_EQ(personal->offersByItem.find(7701)->currency, ShopCurrency::vyreCoins);
  EXPECT_EQ(personal->offersByItem.find(7702)->currency, ShopCurrency::vyreCoins) << "an unknown currency is none";
  EXPECT_EQ(ulf->offersByItem.find(7701)->currency, ShopCurrency::gold);
  EXPECT_EQ(personal->offersByItem.find(7702)->lands, std::nullopt);
  // Neither the empty string nor the number 5 counts as a land, and a list with nothing left in it
  // means no restriction, just like a missing one.
  EXPECT_EQ(ulf->offersByItem.find(7701)->lands, std::nullopt);
  // An offer without lands is open even to a buyer whose land is unknown, whereas one with lands
  // refuses that buyer.
  EXPECT_TRUE(ShopBalanceData::landsAllow(ulf->offersByItem.find(7701)->lands, std::nullopt));
  const auto& mainland = ulf->offersByItem.find(7702)->lands;
  EXPECT_TRUE(ShopBalanceData::landsAllow(mainland, std::string("mainland")));
  EXPECT_FALSE(ShopBalanceData::landsAllow(mainland, std::string("kemet")));
  EXPECT_FALSE(ShopBalanceData::landsAllow(mainland, std::nullopt));
  // The second offer of an item wins and keeps the first one's place.
  const ShopOffer* repeated = ulf->offersByItem.find(kEightyEight);
  EXPECT_EQ(repeated->price, 7);
  EXPECT_EQ(repeated->count, 4);
  ASSERT_EQ(ulf->offers.size(), 4u);
  EXPECT_EQ(ulf->offers[2].itemId, kEightyEight);
  EXPECT_EQ(ulf->offers[2].price, 7);
  // Three wands to one purchase would make one row that sells as one.
  EXPECT_FALSE(ulf->offersByItem.contains(7704));

  // A value of the wrong kind keeps the whole table as it was.
  for (const char* bad : {R"({"vendors":[]})", R"({"vendors":{"ulf":{"offers":[{"itemId":"7701"}]}}})",
                          R"({"vendors":{"ulf":{"offers":{}}}})"}) {
    // Three shapes of failure: vendors as an array, an item id as text, and offers as an object.
    // The last two break inside a vendor, after the outer shape has already been accepted.
    SCOPED_TRACE(bad);
    EXPECT_THROW(ShopBalanceData::loadFromDecoded(boost::json::parse(bad)), CatalogFormatError);
    // The vendors are asked for by name again, so the table in force after the throw is what gets
    // checked. Personal appears in none of the bad tables and must survive as well.
    ASSERT_TRUE(ShopBalanceData::vendor("ulf"));
    EXPECT_EQ(ShopBalanceData::vendor("ulf")->offersByItem.find(kEightyEight)->price, 7);
    EXPECT_TRUE(ShopBalanceData::vendor("personal"));
  }
  // The tables outlive the test, so they are emptied for the next one. A failed ASSERT returns
  // before this point, which is why each test also clears the items at its start.
  ShopBalanceData::reset();
  ItemBalanceData::byId().clear();
}

TEST(ShopLoader, CapsAndWhatVendorsPayForWings) {
  ItemBalanceData::byId().clear();
  ItemBalanceData::ingestDecoded(boost::json::parse(kItems));
  struct Case {
    int64_t price, count, cap;
  };
  // The cap is half the price of one piece, rounded down, but 1 where that would give 0. 3 gold
  // for two is 1.5 each, half is 0.75, cap 1; 7 for one gives 3.5, cap 3; 10 for three gives about
  // 1.67, cap 1.
  for (const Case& c : {Case{3, 2, 1}, Case{7, 1, 3}, Case{10, 3, 1}}) {
    SCOPED_TRACE(c.price);
    ShopBalanceData::loadFromDecoded(boost::json::parse(
        R"({"vendors":{"ulf":{"offers":[{"itemId":7705,"price":)" + std::to_string(c.price) + R"(,"count":)" +
        std::to_string(c.count) + "}]}}}"));
    // The 1000 offered is far above each cap, so the cap itself comes back.
    EXPECT_EQ(shop_sell::capToShopPrice(kArrow, 1000), c.cap);
  }
  ShopBalanceData::loadFromDecoded(boost::json::parse(kShops));
  // The wings cost 200 coins, and at 125 gold a coin that is 25000. Level 10 adds a bonus of 9000,
  // which makes 34000.
  EXPECT_EQ(shop_sell::vyreShopSellGold(kWings, 10), 34000);
  EXPECT_EQ(shop_sell::vyreShopSellGold(kWings, 0), 25000);
  EXPECT_GT(shop_sell::vyreShopSellGold(kWings, 70), 0) << "the bonus saturates, never wraps";
  ShopBalanceData::reset();
  ItemBalanceData::byId().clear();
}

// All the cases run on one actor, so each refusal must leave bag, gold and coins untouched or the
// next case would start from a different state.
TEST_F(ShopCartTest, CartsThatAreRefused) {
  struct Case {
    const char* what;
    std::function<SimEvents(ShopCartTest&)> cart;
    const char* reason;
  };
  // A line takes 1 to 99 purchases; 100 mana potions would cost only 1000 gold and are still
  // refused. 51 swords cost 10200 against 10000 gold, and 6 wings 1200 against 1000 coins. The
  // swords would not fit the bag either, yet the answer names the gold, so money is checked before
  // room.
  const std::vector<Case> cases = {
      {"empty", [](ShopCartTest& t) { return t.buy({}); }, "invalid_cart"},
      {"0 purchases", [](ShopCartTest& t) { return t.buy({{kSword, 0}}); }, "invalid_cart"},
      {"100 purchases", [](ShopCartTest& t) { return t.buy({{kManaPotion, 100}}); }, "invalid_cart"},
      {"not offered", [](ShopCartTest& t) { return t.buy({{kWings, 1}}); }, "invalid_cart"},
      {"a vendor nobody knows", [](ShopCartTest& t) { return t.buy({{kSword, 1}}, "bob"); }, "npc_not_in_range"},
      {"mixed currencies",
       [](ShopCartTest& t) { return t.buy({{kPotion, 1}, {kWand, 1}}, "personal", {{kWand, "ice"}}); },
       "invalid_cart"},
      {"a gold sell group at the coin shop",
       [](ShopCartTest& t) { return t.buy({{kWand, 1}}, "personal", {{kWand, "ice"}}); }, "invalid_cart"},
      {"physical wand", [](ShopCartTest& t) { return t.buy({{kWand, 1}}, "ulf", {{kWand, "physical"}}); },
       "invalid_element"},
      {"element for a sword", [](ShopCartTest& t) { return t.buy({{kSword, 1}}, "ulf", {{kSword, "fire"}}); },
       "invalid_element"},
      {"element for what is not bought",
       [](ShopCartTest& t) { return t.buy({{kSword, 1}, {kWand, 1}}, "ulf", {{kWand, "ice"}, {kArrow, "ice"}}); },
       "invalid_element"},
      {"no element", [](ShopCartTest& t) { return t.buy({{kWand, 1}}); }, "element_required"},
      {"too little gold", [](ShopCartTest& t) { return t.buy({{kSword, 51}}); }, "insufficient_gold"},
      {"too few coins", [](ShopCartTest& t) { return t.buy({{kWings, 6}}, "personal"); }, "insufficient_vyre_coins"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const SimEvents out = c.cart(*this);
    EXPECT_EQ(answer(out), c.reason);
    EXPECT_TRUE(actor().inventory.empty());
    EXPECT_EQ(actor().gold, 10000);
    EXPECT_EQ(actor().vyreCoins, 1000);
  }
  // Far from Ulf, or on another floor at Ulf's tile, the gold shop is shut
  // (no supply master stocks a sword); the coin shop is open anywhere.
  actor().worldX = 50 * 16;
  // The access granted in the constructor does not replace standing near the vendor.
  EXPECT_EQ(answer(buy({{kSword, 1}})), "npc_not_in_range");
  EXPECT_EQ(answer(buy({{kPotion, 1}}, "personal")), "bought");
  world.floor(kCity + 1, 130);
  // This actor has the same tile and the same grant as the first one had, so the floor alone makes
  // the difference.
  world.add("b", kCity + 1, 110, 99).npcAccessRemaining.set("ulf", NpcAuthority::kGrantSeconds);
  // The vendor is left at the intent's default, which buys from Ulf.
  ShopBuyCartIntent other;
  other.actorId = "b";
  other.quantities = {{kSword, 1}};
  EXPECT_EQ(answer(harness.submit(makeIntent(other))), "npc_not_in_range");
}

TEST_F(ShopCartTest, TheTotalNeverOverflows) {
  // Two swords come to 3000000000, and a sword with a mana potion to 2500000000. Both exceed the
  // largest 32-bit signed number, 2147483647, while a single sword stays below it.
  ShopBalanceData::loadFromDecoded(boost::json::parse(R"({"vendors":{"ulf":{"offers":[
    {"itemId":7703,"price":1500000000},{"itemId":7702,"price":1000000000}]}}})"));
  // More gold than either cart costs, so the refusals below cannot be about money.
  actor().gold = std::numeric_limits<int64_t>::max() / 2;
  ShopCart cart;
  cart.set(kSword, 2);
  // A total out of range is reported as no value at all, and the cart then fails as invalid.
  EXPECT_EQ(ShopAuthority::cartTotalCost(cart, "ulf"), std::nullopt);
  EXPECT_EQ(answer(buy({{kSword, 2}})), "invalid_cart");
  // Here neither line is too large by itself; only their sum is.
  EXPECT_EQ(answer(buy({{kSword, 1}, {kManaPotion, 1}})), "invalid_cart");
  EXPECT_EQ(answer(buy({{kSword, 1}})), "bought");
}

TEST_F(ShopCartTest, BagRoomAndPotionCaps) {
  for (int i = 0; i < 23; ++i) give(kSword, 1);
  give(kPotion, 1);  // 24 rows of 25
  // Two swords need two rows and one is free. The cart is refused whole: the row count stays at 24
  // instead of taking the one that fits.
  EXPECT_EQ(answer(buy({{kSword, 2}})), "inventory_full");
  EXPECT_EQ(actor().inventory.size(), 24u);
  EXPECT_EQ(answer(buy({{kSword, 1}})), "bought");
  EXPECT_EQ(actor().inventory.size(), 25u);
  // A class the full bag already stacks still fits.
  actor().inventory.back().itemClassId = kManaPotion;
  // The last row, relabelled as one mana potion, grows by 99 to exactly its stack size of 100, so
  // no new row is needed.
  EXPECT_EQ(answer(buy({{kManaPotion, 99}})), "bought");
  EXPECT_EQ(actor().inventory.back().count, 100);
  // No row holds arrows, so this would need a 26th row.
  EXPECT_EQ(answer(buy({{kArrow, 1}})), "inventory_full");

  actor().inventory.clear();
  give(kPotion, 95);
  // The cap counts pieces: 95 + 2 * 5 = 105 is over 100, while one purchase lands on 100 exactly
  // and is allowed.
  EXPECT_EQ(answer(buy({{kPotion, 2}})), "potion_cap") << "two purchases of five potions";
  EXPECT_EQ(answer(buy({{kPotion, 1}})), "bought");
  EXPECT_EQ(actor().inventory[0].count, 100);
}

TEST_F(ShopCartTest, WhatAPurchaseLeavesInTheBag) {
  give(kArrow, 5);
  // Three purchases add 30 arrows to the 5 in the bag and cost 18 gold; the wand adds 50, so 68 in
  // all.
  const SimEvents out = buy({{kArrow, 3}, {kWand, 1}}, "ulf", {{kWand, "fire"}}, "shop-1");
  ASSERT_EQ(answer(out), "bought");
  // The cast is sound only because answer has just established the event's type. The reference
  // points into out, which has to stay alive while it is used.
  const auto& e = static_cast<const ShopPurchaseEvent&>(*out[0]);
  EXPECT_EQ(e.requestId, "shop-1");
  EXPECT_EQ(e.goldSpent, 3 * 6 + 50);
  EXPECT_EQ(e.currencyId, "gold");
  EXPECT_EQ(e.goldAfter, 10000 - 68);
  // One entry for each purchase, not for each row: the wand, 7704, comes first and the three lots
  // of ten arrows, 7705, follow.
  ASSERT_EQ(e.items.size(), 4u);  // the cart goes by class id
  EXPECT_EQ(e.items[0].attackElement, "fire");
  for (int i = 1; i < 4; ++i) EXPECT_EQ(e.items[size_t(i)].count, 10);
  ASSERT_TRUE(e.inventory);
  // Unlike the item list, this is the whole bag after the purchase: the arrows merged into their
  // old row, the wand appended behind it.
  ASSERT_EQ(e.inventory->size(), 2u);
  EXPECT_EQ((*e.inventory)[0].count, 35) << "one row of 35 arrows";
  EXPECT_EQ((*e.inventory)[1].attackElement, "fire");
  // The world holds what the event says.
  EXPECT_EQ(actor().inventory, *e.inventory);
  EXPECT_EQ(actor().gold, 10000 - 68);

  // Two purchases of a class the bag lacks end in one row.
  actor().inventory.clear();
  ASSERT_EQ(answer(buy({{kManaPotion, 2}})), "bought");
  ASSERT_EQ(actor().inventory.size(), 1u);
  EXPECT_EQ(actor().inventory[0].count, 2);

  // Coins are spent at the personal shop, gold stays.
  const int64_t gold = actor().gold;
  // Two wings at 200 coins each take the balance from 1000 to 600.
  ASSERT_EQ(answer(buy({{kWings, 2}}, "personal")), "bought");
  EXPECT_EQ(actor().vyreCoins, 600);
  EXPECT_EQ(actor().gold, gold);
}

TEST_F(ShopCartTest, AResentCartIsAnsweredNotBoughtAgain) {
  ASSERT_EQ(answer(buy({{kSword, 1}}, "ulf", {}, "shop-7")), "bought");
  // The request id decides, not the contents: the same cart under a new id is bought below.
  EXPECT_EQ(answer(buy({{kSword, 1}}, "ulf", {}, "shop-7")), "duplicate_request");
  EXPECT_EQ(actor().inventory.size(), 1u);
  EXPECT_EQ(actor().gold, 9800);
  EXPECT_EQ(answer(buy({{kSword, 1}}, "ulf", {}, "shop-8")), "bought");
  // A refused cart may be sent again.
  actor().gold = 0;
  // A refusal does not use up its request id, so the same id succeeds once there is gold. The 200
  // then given is exactly the price, which is enough.
  EXPECT_EQ(answer(buy({{kSword, 1}}, "ulf", {}, "shop-9")), "insufficient_gold");
  actor().gold = 200;
  EXPECT_EQ(answer(buy({{kSword, 1}}, "ulf", {}, "shop-9")), "bought");
}

// Calls the authority directly with a balance supplied by the caller. Nothing applies the returned
// events here, so the checks on the actor's coins show that the call itself does not write them.
TEST_F(ShopCartTest, TheCoinVariantLeavesTheStoredBalance) {
  ShopBuyCartIntent c;
  c.actorId = "a";
  c.vendorId = "personal";
  c.quantities = {{kWings, 2}};
  const ShopAuthorityPorts ports = world.w->shopAuthorityPorts();
  SimEvents out = ShopAuthority::applyShopBuyCartWithVyreCoins(c, 500, *world.w, ports);
  EXPECT_EQ(answer(out), "bought");
  // 500 supplied less 400 for two wings.
  EXPECT_EQ(static_cast<const ShopPurchaseEvent&>(*out[0]).currencyAfter, 100);
  EXPECT_EQ(actor().vyreCoins, 1000);
  // The actor's own 1000 coins would cover the 400, but the supplied 300 is what counts.
  out = ShopAuthority::applyShopBuyCartWithVyreCoins(c, 300, *world.w, ports);
  EXPECT_EQ(answer(out), "insufficient_vyre_coins");
  EXPECT_EQ(actor().vyreCoins, 1000);
  // Fills the given balance and request id into the refusal, which the caller can then send on as
  // a complete answer.
  const SimEvents attached = attachVyreWalletToRejections(out, "a", 300, std::string("shop-2"));
  const auto r = eventAs<ShopPurchaseRejectedEvent>(attached[0]);
  EXPECT_EQ(r->currencyId, "vyreCoins");
  EXPECT_EQ(r->currencyAfter, 300);
  EXPECT_EQ(r->requestId, "shop-2");
  c.actorId = "ghost";
  EXPECT_EQ(answer(ShopAuthority::applyShopBuyCartWithVyreCoins(c, 500, *world.w, ports)), "unknown_actor");
}

TEST_F(ShopCartTest, SellingIsAtUlfOnly) {
  give(8505, 12);
  give(kSword, 1);
  give(kSword, 1);
  // Row 2 is the enhanced sword. Once the plain one in row 1 is sold it moves up, so both sales
  // below name index 1.
  actor().inventory[2].enhanceLevel = 1;
  const int64_t gold = actor().gold;
  SimEvents out = sell(0, true);
  ASSERT_FALSE(out.empty());
  EXPECT_EQ(static_cast<const ShopSellEvent&>(*out[0]).goldGained, 500) << "one gem at a time";
  EXPECT_EQ(actor().inventory[0].count, 11);
  // Worth 600 + 450, capped at half of Ulf's 200; enhanced, not capped.
  EXPECT_EQ(static_cast<const ShopSellEvent&>(*sell(1, false)[0]).goldGained, 100);
  EXPECT_EQ(static_cast<const ShopSellEvent&>(*sell(1, false)[0]).goldGained, 600 + 450);
  EXPECT_EQ(actor().gold, gold + 500 + 100 + 1050);

  const items::Bag bag = actor().inventory;
  actor().worldX = 50 * 16;
  // A sale away from Ulf yields no event at all, where a cart gets a refusal with a reason. Eleven
  // gems are still in row 0, so there was something to sell.
  EXPECT_TRUE(sell(0, true).empty());
  EXPECT_EQ(actor().inventory, bag);
  EXPECT_EQ(actor().gold, gold + 1650);
}

// Guards against a purchase that writes back a bag computed before the sale, which would return
// the sword, and against gold being set instead of adjusted.
TEST_F(ShopCartTest, ACartAndASaleInOneStepKeepEveryItemAndCoin) {
  give(kSword, 1);
  give(kArrow, 5);
  const int64_t gold = actor().gold;
  ShopBuyCartIntent c;
  c.actorId = "a";
  c.quantities = {{kArrow, 2}};
  SellInventorySlotIntent s;
  s.actorId = "a";
  s.inventoryIndex = 0;
  // Both intents are stepped before either's events reach the world.
  MutableWorldSim& sim = harness.worldStep();
  HeadlessEventApplier applier(*world.w);
  sim.submitIntent(makeIntent(c));
  sim.submitIntent(makeIntent(s));
  applier.apply(sim._takeEvents());
  // The sword's row is gone and the arrows are now row 0: 5 + 2 * 10 = 25. Gold falls by 12 for
  // the arrows and rises by 100 for the sword.
  ASSERT_EQ(actor().inventory.size(), 1u) << "the sold sword stays sold";
  EXPECT_EQ(actor().inventory[0].itemClassId, kArrow);
  EXPECT_EQ(actor().inventory[0].count, 25);
  EXPECT_EQ(actor().gold, gold - 12 + 100);

  // Two carts in one step cannot spend the same gold twice.
  actor().gold = 12;
  // The cart carries no request id, so the second copy is not stopped as a resend. Gold of 12 pays
  // for exactly one of them, and the arrows go from 25 to 45.
  sim.submitIntent(makeIntent(c));
  sim.submitIntent(makeIntent(c));
  const SimEvents both = sim._takeEvents();
  applier.apply(both);
  EXPECT_EQ(test::countOf<ShopPurchaseEvent>(both), 1u);
  EXPECT_EQ(actor().gold, 0);
  EXPECT_EQ(actor().inventory[0].count, 45);
}

// What the shipped shops sell must not salvage for more than it costs, or
// buying and salvaging would print gold. Jewels and potions count at what
// Ulf pays for them, the best rolls assumed; a coin is worth 125 gold, as a
// vendor counts it.
TEST(ShippedShops, NoGoodSalvagesAboveItsPrice) {
  ItemBalanceData::byId().clear();
  ItemBalanceData::ingestDecoded(content_test::readJson("assets/import/items.json"));
  ShopBalanceData::loadFromDecoded(content_test::readJson("assets/import/shops.json"));
  // Stops here if the table did not load, instead of passing over an empty loop.
  ASSERT_TRUE(ShopBalanceData::vendor("ulf"));
  const auto jewel = [] { return shop_sell::unitPrice(salvage::kBlessedGem, 0); };
  size_t checked = 0;
  for (const auto& [vendorId, vendor] : ShopBalanceData::vendors()) {
    for (const auto& [itemId, offer] : vendor.offersByItem) {
      SCOPED_TRACE(vendorId + " " + std::to_string(itemId));
      const ItemBalanceEntry* e = ItemBalanceData::entryFor(itemId);
      ASSERT_TRUE(e) << "every good is in the item catalogue";
      // Price of a single piece in gold. The count is taken as at least 1 so that the division
      // cannot be by zero.
      const double price = double(offer.price) / double(std::max<int64_t>(offer.count, 1)) *
                           (offer.currency == ShopCurrency::vyreCoins ? 125.0 : 1.0);
      int64_t out = 0;
      if (salvage::salvageGearKindAccepted(e->kind, e->unique)) {
        // Adding 99 before dividing rounds up: group 3 gives 189 / 100 = 1 jewel and group 4 gives
        // 219 / 100 = 2. Group 0, or a negative one raised to 0, gives none.
        const int64_t jewels = (30 * std::max<int64_t>(e->group, 0) + 99) / 100;
        out = salvage::salvageGoldForGroup(e->group, e->unique) + jewels * jewel();
        // A unique adds soul shards by its group, at least one even for group 0.
        if (e->unique) out += std::max<int64_t>(e->group, 1) * shop_sell::unitPrice(salvage::kSoulShard, 0);
      } else if (itemId == salvage::kBlessedGem || itemId == salvage::kSoulGem) {
        // These two gems count as five pieces of 291 or 290, at what is paid for one. Goods that
        // are neither gear nor one of these gems keep 0 and are tested only on the sale price
        // below.
        out = 5 * shop_sell::unitPrice(itemId == salvage::kSoulGem ? 291 : 290, 0);
      }
      EXPECT_LE(double(out), price);
      EXPECT_LE(double(shop_sell::itemPrice(shop_sell::wholeItemOf(HeadlessInventoryEntry::instantiate(itemId, {})))),
                price)
          << "nor sells back above it";
      ++checked;
    }
  }
  // Makes sure the loops really saw goods, since they would pass without checking anything on
  // vendors with no offers.
  EXPECT_GT(checked, 10u);
  ShopBalanceData::reset();
  ItemBalanceData::byId().clear();
}

// Every pet of the pet table is an item a player can buy, and so is the
// one food it eats: a pet nobody can feed goes hungry after eight hours and
// its bonuses stop for good.
TEST(ShippedShops, EveryPetAndItsFoodAreItemsAVendorSells) {
  ItemBalanceData::byId().clear();
  ItemBalanceData::ingestDecoded(content_test::readJson("assets/import/items.json"));
  ShopBalanceData::loadFromDecoded(content_test::readJson("assets/import/shops.json"));
  // One offer at one vendor is enough, whatever its currency or lands.
  const auto sold = [](int64_t itemId) {
    for (const auto& [_, vendor] : ShopBalanceData::vendors())
      if (vendor.offersByItem.contains(itemId)) return true;
    return false;
  };
  for (const auto& pet : items::PetCatalog::all()) {
    SCOPED_TRACE("pet " + std::to_string(pet.petItemId));
    const ItemBalanceEntry* e = ItemBalanceData::entryFor(pet.petItemId);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->kind, ItemKind::pet);
    EXPECT_TRUE(sold(pet.petItemId));
    EXPECT_TRUE(ItemBalanceData::entryFor(pet.foodItemId)) << "its food " << pet.foodItemId;
    EXPECT_TRUE(sold(pet.foodItemId)) << "its food " << pet.foodItemId;
  }
  ShopBalanceData::reset();
  ItemBalanceData::byId().clear();
}

}  // namespace shop_cart_test
}  // namespace vorthune
