// The client's shop views: a vendor's offers in a land, cheapest first; the
// offer lines and count labels; the buy limit that mirrors the simulation's
// refusals; the player's line for a shop answer.
#include "components/ui/shop/shop_catalog.h"

#include <gtest/gtest.h>

#include "client_catalog_reset.h"
#include "components/catalogs/item_import.h"
#include "imports/shop_import.h"
#include "sim/quests/quest_catalog.h"
#include "sim/story_activities.h"
#include "sim/protocol/event_economy.h"

using namespace vorthune;

namespace {

// Fills the item catalogue and then the shop catalogue from text, with no assets involved. Both
// are static, so they are cleared before and after each test. The offers are listed out of price
// order, with two at the same price and one sold only in Kemet, so that sorting and land filtering
// have something to do.
struct ShopCatalogTest : ::testing::Test {
  void SetUp() override {
    catalog_test::resetClientCatalogues();
    ShopImport::reset();
    ItemImport::ingestJsonString(R"({"items":[
      {"id":4,"name":"Bread","kind":"generic"},
      {"id":9,"name":"Torch","kind":"generic"},
      {"id":12,"name":"Ale","kind":"generic"},
      {"id":288,"name":"Health Potion","kind":"healing","healHp":50},
      {"id":289,"name":"Strong Health Potion","kind":"healing","healHp":120,"requiredLevel":20},
      {"id":436,"name":"Arrow","kind":"ammo","damage":2,"stackSize":100},
      {"id":8601,"name":"Fire Rune","kind":"rune"},
      {"id":500,"name":"Iron Helm","kind":"helmet","armorSubclass":"heavy","armor":4},
      {"id":501,"name":"Halberd","kind":"weapon","damage":30,"range":2,"twoHanded":true},
      {"id":502,"name":"Wool Cloak","kind":"armor","armorSubclass":"light","wearDurationSeconds":90},
      {"id":503,"name":"Candle","kind":"generic","wearDurationSeconds":45},
      {"id":504,"name":"Sword","kind":"weapon","damage":10}
    ]})",
                                 false);
    ShopImport::loadFromJsonString(R"({"vendors":{
      "ulf":{"title":"Ulf's Provisions","categories":true,"offers":[
        {"itemId":12,"price":50},{"itemId":9,"price":20},{"itemId":4,"price":20},
        {"itemId":288,"price":25,"count":5},{"itemId":504,"price":300},
        {"itemId":289,"price":70,"lands":["kemet"]}]}
    }})");
  }
  void TearDown() override {
    ShopImport::reset();
    catalog_test::resetClientCatalogues();
  }
};

// Reduces offers to their item ids, in order, so one comparison checks both the choice and the
// sorting.
std::vector<int64_t> ids(const std::vector<ShopOffer>& offers) {
  std::vector<int64_t> out;
  for (const ShopOffer& o : offers) out.push_back(o.itemId);
  return out;
}

TEST_F(ShopCatalogTest, OffersComeCheapestFirstTiesByItemAndOnlyWhereTheyAreSold) {
  // 20 (4), 20 (9), 25 (288), 50 (12), 300 (504); the Kemet potion only in Kemet.
  EXPECT_EQ(ids(ShopCatalog::offersForVendor(ShopVendor::ulf, std::nullopt)),
            (std::vector<int64_t>{4, 9, 288, 12, 504}));
  EXPECT_EQ(ids(ShopCatalog::offersForVendor(ShopVendor::ulf, std::string("mainland"))),
            (std::vector<int64_t>{4, 9, 288, 12, 504}));
  EXPECT_EQ(ids(ShopCatalog::offersForVendor(ShopVendor::ulf, std::string("kemet"))),
            (std::vector<int64_t>{4, 9, 288, 12, 289, 504}));
  // The category filter keeps the price order: 288 at 25 comes before 289 at 70.
  EXPECT_EQ(ids(ShopCatalog::offersFor(ShopVendor::ulf, ShopCategory::potions, std::string("kemet"))),
            (std::vector<int64_t>{288, 289}));
  EXPECT_EQ(ids(ShopCatalog::offersFor(ShopVendor::ulf, ShopCategory::weapons, std::nullopt)),
            (std::vector<int64_t>{504}));
  // A vendor the catalogue lacks: no offers, its own title and filter rule.
  EXPECT_TRUE(ShopCatalog::offersForVendor(ShopVendor::personal, std::nullopt).empty());
  // A vendor without an entry still has a usable title, so the shop window needs no special case
  // for it.
  EXPECT_EQ(ShopCatalog::vendorTitle(ShopVendor::personal), "Shop");
  EXPECT_FALSE(ShopCatalog::vendorUsesCategories(ShopVendor::personal));
  EXPECT_EQ(ShopCatalog::vendorTitle(ShopVendor::ulf), "Ulf's Provisions");
}

// A scroll read away from its dungeon's stair opens a portal the world
// charges for: the offer tells that price, the quest catalogue's one price,
// before the scroll is bought; a story dungeon's portal is free and says none.
TEST_F(ShopCatalogTest, ADungeonScrollTellsItsPortalPrice) {
  // Takes the dungeon id from the story list itself, so the test holds whichever story dungeon
  // comes first there.
  const std::string story = ZezavuStoryActivities::all().front().dungeonClassId;
  ItemImport::ingestJsonString(R"({"items":[
      {"id":12391,"name":"Rat Warrens Boss Scroll","kind":"scroll","opensInstance":"rat_warrens","opensAtBoss":true},
      {"id":12392,"name":"Story Scroll","kind":"scroll","opensInstance":")" +
                                   story + R"("}]})",
                               false);
  QuestCatalog::loadFromJsonString(R"({"portalGoldCost": 650, "quests": []})");
  // The scroll that opens at the boss says "Teleports to" and names the portal price, while the
  // story scroll below says "Opens" and leaves the price out.
  EXPECT_EQ(shopOfferDescription(ItemImport::byId(12391)), "Teleports to rat_warrens boss - portal 650 gold");
  EXPECT_EQ(shopOfferDescription(ItemImport::byId(12392)), "Opens " + story);
  // Without the portalGoldCost key the price falls back to 500, not to the 650 loaded just before.
  QuestCatalog::loadFromJsonString(R"({"quests": []})");
  EXPECT_EQ(shopOfferDescription(ItemImport::byId(12391)), "Teleports to rat_warrens boss - portal 500 gold");
  // Removes the quest catalogue loaded here, so its portal price does not carry over into other
  // tests.
  QuestCatalog::clear();
}

TEST_F(ShopCatalogTest, OfferLinesAndCountLabels) {
  // Turns an absent description into visible text, so it can be told apart from an empty one.
  const auto text = [](int64_t id) { return shopOfferDescription(ItemImport::byId(id)).value_or("<none>"); };
  EXPECT_EQ(text(500), "Heavy Armor - Arm 4");
  EXPECT_EQ(text(501), "Atk 30 - Range 2 - 2H");
  // From a minute up, the wear time is shown in whole minutes, so 90 seconds reads "1m". Shorter
  // times stay in seconds.
  EXPECT_EQ(text(502), "Light Armor - 1m wear");
  EXPECT_EQ(text(503), "45s wear");
  EXPECT_EQ(text(4), "<none>") << "nothing to say";
  EXPECT_EQ(text(8601), "Heavy missile - no mana - needs target");
  // Checks only that the level requirement is in the line, leaving the healing text before it
  // open.
  EXPECT_NE(text(289).find(" - Lv 20"), std::string::npos) << text(289);
  EXPECT_FALSE(shopOfferDescription(nullptr));

  const ItemData* rune = ItemImport::byId(8601);
  const ItemData* potion = ItemImport::byId(288);
  EXPECT_EQ(shopOfferCountLabel(1, rune), "1 charge");
  // A rune always shows its charges, and a count of 0 is shown as one. Other items get a label
  // only above 1, so a single potion has none.
  EXPECT_EQ(shopOfferCountLabel(0, rune), "1 charge");
  EXPECT_EQ(shopOfferCountLabel(3, rune), "3 charges");
  EXPECT_FALSE(shopOfferCountLabel(1, potion));
  EXPECT_EQ(shopOfferCountLabel(5, potion), "x5");
}

TEST_F(ShopCatalogTest, TheBuyLimitFollowsMoneyPotionCapAndBagRoom) {
  using Rows = std::vector<std::pair<int64_t, int64_t>>;  // (count, class id)
  // units is how many items one purchase hands over, and expected counts purchases, not items. An
  // absent freeSlots puts no bag limit on the result, which differs from 0, a full bag.
  struct Case {
    const char* what;
    int64_t balance;
    Rows rows;
    std::optional<int64_t> freeSlots;
    int64_t classId, units, price, expected;
  };
  // The lowest limit wins. Money: 1000 / 300 gives 3, and a free or very cheap offer stops at 99.
  // Potions fit a limit of 100 carried: from 90, two purchases of 5 reach it, from 97 not even one
  // fits, and from 10 there is room for 18. A full bag still takes potions that join a stack
  // already held, but no arrows, which would need a new slot. Each sword needs its own slot, so
  // two slots allow two, and a negative slot count allows none.
  const Case cases[] = {
      {"1000 at 300", 1000, {}, std::nullopt, 504, 1, 300, 3},
      {"free offer", 0, {}, std::nullopt, 504, 1, 0, 99},
      {"rich, price 1", 100000, {}, std::nullopt, 504, 1, 1, 99},
      {"no money", 0, {}, std::nullopt, 504, 1, 300, 0},
      {"97 potions carried, 5 a purchase", 100000, {{97, 288}}, std::nullopt, 288, 5, 25, 0},
      {"90 potions carried, 5 a purchase", 100000, {{90, 288}}, std::nullopt, 288, 5, 25, 2},
      {"full bag, potions already stacked", 100000, {{10, 288}}, 0, 288, 5, 25, 18},
      {"full bag, arrows not held", 100000, {{10, 288}}, 0, 436, 100, 50, 0},
      {"two slots for swords", 100000, {}, 2, 504, 1, 300, 2},
      {"negative free slots", 100000, {}, -1, 504, 1, 300, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(maxBuyQuantity(c.balance, c.rows, c.freeSlots, c.classId, c.units, c.price), c.expected) << c.what;
}

TEST_F(ShopCatalogTest, TheAnswerLineNamesWhatWasBoughtOrWhyNot) {
  ShopPurchaseEvent bought;
  // Two entries of the same item are added up in the line, 5 + 5 = 10, and the names come from the
  // item catalogue filled by the fixture.
  bought.items = {{.itemClassId = 288, .count = 5}, {.itemClassId = 288, .count = 5}, {.itemClassId = 504, .count = 1}};
  bought.currencySpent = 350;
  EXPECT_EQ(shopAnswerLine(bought), "Bought 10 Health Potion, 1 Sword for 350 gold.");
  ShopPurchaseRejectedEvent refused;
  refused.reason = "insufficient_gold";
  EXPECT_EQ(shopAnswerLine(refused), "You do not have enough gold.");
  // A reason without its own sentence still gives a line, with the raw reason in brackets so the
  // player's report can name it.
  refused.reason = "element_required";
  EXPECT_EQ(shopAnswerLine(refused), "The trader refuses (element_required).");
  // A sale gives an empty line, which leaves the player with no message for it.
  EXPECT_EQ(shopAnswerLine(ShopSellEvent{}), "");
}

}  // namespace
