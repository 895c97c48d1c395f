// Selling from the hero's bag: with a simulation only the sale intent goes
// out (the row named three ways) and the answer follows what came back;
// without one the hero prices and sells by the vendors' rules itself.
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "client/player/hero_rig.h"
#include "components/game/items/item_factory.h"
#include "imports/shop_import.h"
#include "sim/protocol/intent_shop.h"

using namespace vorthune;
using namespace vorthune::hero_test;

namespace {

constexpr int64_t kSellPotion = 288, kSellSword = 1200, kSellPlainThing = 1300, kSellBlessedGem = 8505;

struct SellCatalogue {
  SellCatalogue() {
    ItemImport::reset();
    ItemImport::ingestJsonString(R"({"items":[
      {"id":288,"name":"Health Potion","kind":"healing","stackSize":100},
      {"id":1200,"name":"Long Sword","kind":"weapon","damage":9,"group":3},
      {"id":1300,"name":"Pebble","kind":"generic"},
      {"id":8505,"name":"Blessed Gem","kind":"generic","enhancesWeapon":true,"blessedEnhance":true,"stackSize":100}
    ]})",
                                 false);
    ShopBalanceData::loadFromDecoded(boost::json::parse(R"({"vendors":{"ulf":{
      "offers":[{"itemId":288,"price":40},{"itemId":1200,"price":200}],
      "buyGroups":[{"itemGroup":3,"price":300}]
    }}})"));
  }
  ~SellCatalogue() {
    ShopBalanceData::reset();
    ItemImport::reset();
  }
};

ItemPtr sellStack(int64_t classId, int64_t count) {
  ItemFactory::Options o;
  o.count = count;
  return ItemFactory::create(classId, false, o);
}

TEST(CharacterSell, WithASimulationOnlyTheIntentGoesOut) {
  SellCatalogue cat;
  HeroRig r;
  ItemPtr sword = ItemFactory::create(kSellSword, false);
  sword->instanceId = "itm_sword";
  r.hero->inventory.addItem(sword);
  r.hero->gold = 10;
  // The local simulation applied nothing: an unchanged row and balance.
  EXPECT_FALSE(r.hero->sellInventorySlot(0));
  EXPECT_TRUE(r.hero->sellAllInInventorySlot(3) == false);
  const auto sent = r.f.intentsOf<SellInventorySlotIntent>();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0]->actorId, "local");
  EXPECT_EQ(sent[0]->inventoryIndex, 0);
  EXPECT_FALSE(sent[0]->sellAll);
  EXPECT_EQ(sent[0]->itemInstanceId, std::optional<std::string>("itm_sword"));
  EXPECT_EQ(sent[0]->itemClassId, std::optional<int64_t>(kSellSword));
  EXPECT_TRUE(sent[1]->sellAll);
  EXPECT_FALSE(sent[1]->itemInstanceId);
  EXPECT_FALSE(sent[1]->itemClassId);
  // Nothing was priced or removed here.
  EXPECT_EQ(r.hero->gold, 10);
  EXPECT_EQ(r.hero->inventory.items.size(), 1u);
  // What the simulation's events did decides the answer.
  r.f.world->intentSubmitter = [&](std::shared_ptr<const SimIntent>) {
    r.hero->inventory.removeItemAt(0);
    r.hero->gold += 100;
  };
  EXPECT_TRUE(r.hero->sellInventorySlot(0));
  // A remote world answers later: true at once.
  r.f.world->intentSubmitter = [](std::shared_ptr<const SimIntent>) {};
  r.hero->ports.remoteSessionConnected = [] { return true; };
  EXPECT_TRUE(r.hero->sellInventorySlot(0));
}

TEST(CharacterSell, DetachedPricesFollowTheVendorsRules) {
  struct Case {
    const char* what;
    std::function<ItemPtr()> make;
    bool sold;
    int64_t gold;
  };
  const std::vector<Case> cases = {
      // Group price 300, capped at half the vendor's 200.
      {"a plain sword", [] { return ItemFactory::create(kSellSword, false); }, true, 100},
      {"an enhanced sword is not capped",
       [] {
         ItemPtr s = ItemFactory::create(kSellSword, false);
         s->enhanceLevel = 1;
         return s;
       },
       true, 800},
      // A quarter of 40 is 10, within half of it.
      {"one potion", [] { return sellStack(kSellPotion, 3); }, true, 10},
      {"a blessed gem", [] { return sellStack(kSellBlessedGem, 12); }, true, 500},
      {"nothing pays for a pebble", [] { return ItemFactory::create(kSellPlainThing, false); }, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SellCatalogue cat;
    HeroRig r;
    r.f.world->intentSubmitter = nullptr;
    int64_t notified = 0;
    r.hero->ports.notifyEquipmentUI = [&] { ++notified; };
    ASSERT_TRUE(r.hero->inventory.addItem(c.make()));
    EXPECT_EQ(r.hero->sellInventorySlot(0), c.sold);
    EXPECT_EQ(r.hero->gold, c.gold);
    EXPECT_EQ(notified, c.sold ? 1 : 0);
    if (!c.sold) {
      EXPECT_EQ(r.hero->inventory.items.size(), 1u);  // it stays in the bag
    }
  }
}

TEST(CharacterSell, DetachedSellAllSellsAStackAndStopsAtItsEnd) {
  SellCatalogue cat;
  HeroRig r;
  r.f.world->intentSubmitter = nullptr;
  r.hero->inventory.addItem(sellStack(kSellPotion, 4));
  r.hero->inventory.addItem(ItemFactory::create(kSellSword, false));
  // The sword moves up into slot 0 once the potions are gone; it stays.
  EXPECT_TRUE(r.hero->sellAllInInventorySlot(0));
  EXPECT_EQ(r.hero->gold, 40);
  ASSERT_EQ(r.hero->inventory.items.size(), 1u);
  EXPECT_EQ(r.hero->inventory.items[0]->classId, kSellSword);
  // Gems sell one at a time even when all are asked for.
  r.hero->inventory.addItem(sellStack(kSellBlessedGem, 12));
  EXPECT_TRUE(r.hero->sellAllInInventorySlot(1));
  EXPECT_EQ(r.hero->inventory.items[1]->count(), 11);
  EXPECT_EQ(r.hero->gold, 540);
  // An empty or missing slot sells nothing.
  EXPECT_FALSE(r.hero->sellInventorySlot(7));
  EXPECT_FALSE(r.hero->sellAllInInventorySlot(-1));
}

}  // namespace
