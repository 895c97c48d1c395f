/*
 * Drives the client catalogue bootstrap and the item, shop, weapon hold and dungeon class loaders
 * against small in-memory JSON documents. The fixture resets the catalogues and fills a fake asset
 * store with a valid set; a test then breaks or replaces single documents before it starts a load.
 * With deferred set, reads stay pending until releaseAll, which lets a test overlap callers;
 * otherwise a load has finished when the call returns. Read counts and the applied counter show
 * how much work a run did, so the retry tests clear the recorded reads before they count again.
 */
#include <gtest/gtest.h>

#include <boost/json/parse.hpp>

#include "client_catalog_reset.h"
#include "sim/imports/fake_assets.h"
#include "imports/catalog_json.h"

using namespace vorthune;
using vorthune::catalog_test::AssetScope;
using vorthune::catalog_test::failureOf;

namespace {

const char* kSpells = "assets/import/spells.json";
const char* kHolds = "assets/import/held_weapon_holds.json";
const char* kShops = "assets/import/shops.json";
const char* kClasses = "assets/import/dungeon_classes.json";

// The scope member is built before SetUp runs, so its asset store is there to be filled. Catalogue
// state is static and outlives a test object, which is why it is reset both before and after a
// test.
struct BootstrapFixture : ::testing::Test {
  AssetScope scope;
  int applied = 0;
  void SetUp() override {
    catalog_test::resetClientCatalogues();
    // The callback captures this fixture by pointer, so it may run only while the test object
    // lives.
    CatalogBootstrap::setApplySpellBalance([this] { ++applied; });
    auto& f = scope.assets->files;
    // Both items sit in group 3. The shop document below lists item 10 at 5 and sells group 3 at
    // 7, so a complete load leaves ulf with 10 at 5 and 11 at 7.
    f[ItemImport::path] = R"({"items":[{"id":10,"name":"Ring","kind":"ring","group":3},
                                       {"id":11,"name":"Band","kind":"ring","group":3}]})";
    f[ItemImport::armorPath] = R"({"items":[]})";
    f[ItemImport::looksPath] = R"({"looks":[]})";
    f[ItemImport::skinOrderPath] = R"({})";
    f[ItemImport::gearSpritesPath] = R"({})";
    f[kSpells] = R"({"spells":[{"id":9001}]})";
    f[kHolds] = R"({"families":{}})";
    f[kShops] = R"({"vendors":{"ulf":{"offers":[{"itemId":10,"price":5}],"sellGroups":[{"itemGroup":3,"price":7}]}}})";
    f[kClasses] = R"({"classes":[{"id":"crypt"}]})";
  }
  void TearDown() override { catalog_test::resetClientCatalogues(); }
  std::vector<std::string> startupAssets() const {
    return {ItemImport::path, ItemImport::armorPath, ItemImport::looksPath, ItemImport::skinOrderPath,
            ItemImport::gearSpritesPath, kSpells, kHolds, kShops, kClasses};
  }
};

}  // namespace

TEST_F(BootstrapFixture, ConcurrentCallersShareOneLoadAndReadEachAssetOnce) {
  // Holding the reads back keeps the first load unfinished while the second caller arrives;
  // otherwise the two calls would not overlap.
  scope.assets->deferred = true;
  auto first = CatalogBootstrap::ensureLoaded();
  auto second = CatalogBootstrap::ensureLoaded();
  EXPECT_FALSE(first.isDone());
  EXPECT_TRUE(first.sameAs(second));
  scope.assets->releaseAll();
  ASSERT_TRUE(first.isDone());
  EXPECT_EQ(failureOf(first), "");
  EXPECT_EQ(failureOf(second), "");
  EXPECT_TRUE(CatalogBootstrap::isLoaded());
  for (const auto& p : startupAssets()) EXPECT_EQ(scope.assets->readsOf(p), 1) << p;
  EXPECT_EQ(applied, 1);

  // Once loaded nothing is read again.
  int before = scope.assets->totalReads();
  auto again = CatalogBootstrap::ensureLoaded();
  EXPECT_TRUE(again.isDone());
  EXPECT_EQ(scope.assets->totalReads(), before);
}

TEST_F(BootstrapFixture, BrokenItemsFailTheWaitersAndTheRetryReadsOnlyWhatDidNotLoad) {
  // The quoted 5 is a string where a number is required. It is not converted; it fails the items
  // catalogue.
  scope.assets->files[ItemImport::path] = R"({"items":[{"id":10,"name":"Ring","damage":"5"}]})";
  auto a = CatalogBootstrap::ensureLoaded();
  ASSERT_TRUE(a.isDone());
  std::string err = failureOf(a);
  EXPECT_NE(err.find("catalogues not loaded: items"), std::string::npos) << err;
  EXPECT_NE(err.find("\"damage\" must be a number"), std::string::npos) << err;
  EXPECT_TRUE(scope.logHas("catalogue bootstrap incomplete"));
  EXPECT_FALSE(CatalogBootstrap::isLoaded());
  // The later steps still ran.
  EXPECT_TRUE(SpellImport::isLoaded());
  EXPECT_TRUE(DungeonClassImport::isLoaded());
  EXPECT_TRUE(HeldWeaponHoldImport::isLoaded());
  // Shops with sell groups wait for the items instead of losing those offers.
  EXPECT_FALSE(ShopImport::isLoaded());
  // The listed offer for item 10 is usable already. Item 11 is absent because group 3 cannot be
  // expanded before the items load.
  EXPECT_EQ(ShopImport::forVendor(ShopVendor::ulf)->offers.size(), 1u);

  // Forget the reads of the failed run, so that the counts below belong to the retry.
  scope.assets->reads.clear();
  scope.assets->files[ItemImport::path] = R"({"items":[{"id":10,"name":"Ring","kind":"ring","group":3},
                                                       {"id":11,"name":"Band","kind":"ring","group":3}]})";
  auto b = CatalogBootstrap::ensureLoaded();
  EXPECT_EQ(failureOf(b), "");
  EXPECT_TRUE(CatalogBootstrap::isLoaded());
  EXPECT_EQ(scope.assets->readsOf(ItemImport::path), 1);
  EXPECT_EQ(scope.assets->readsOf(kShops), 1);
  for (const char* p : {kSpells, kHolds, kClasses}) EXPECT_EQ(scope.assets->readsOf(p), 0) << p;
  const auto& offers = ShopImport::forVendor(ShopVendor::ulf)->offers;
  ASSERT_EQ(offers.size(), 2u);
  EXPECT_EQ(offers[0].itemId, 10);
  EXPECT_EQ(offers[0].price, 5);
  EXPECT_EQ(offers[1].itemId, 11);
  EXPECT_EQ(offers[1].price, 7);
  EXPECT_EQ(applied, 2) << "the spell balance is applied on every run";
}

TEST_F(BootstrapFixture, ShopsWithoutSellGroupsDoNotWaitForItems) {
  // The items fail at parsing here, but this shop document has no sellGroups and so needs nothing
  // from them.
  scope.assets->files[ItemImport::path] = R"(not json)";
  scope.assets->files[kShops] = R"({"vendors":{"ulf":{"offers":[]}}})";
  auto a = CatalogBootstrap::ensureLoaded();
  EXPECT_NE(failureOf(a).find("items"), std::string::npos);
  EXPECT_TRUE(ShopImport::isLoaded());
}

TEST_F(BootstrapFixture, BrokenClassesFailEveryWaiterAndTheRetryRunsOnlyTheClasses) {
  scope.assets->files[kClasses] = R"({"classes":[{"id":"crypt","mapSize":"big"}]})";
  scope.assets->deferred = true;
  auto a = CatalogBootstrap::ensureLoaded();
  auto b = CatalogBootstrap::ensureLoaded();
  scope.assets->releaseAll();
  // Both handles must carry the message that names the bad field, not just a failed state.
  for (const auto* w : {&a, &b}) {
    ASSERT_TRUE(w->failed());
    EXPECT_NE(failureOf(*w).find("\"mapSize\" must be a number"), std::string::npos) << failureOf(*w);
  }
  EXPECT_TRUE(scope.logHas("dungeon class load failed"));
  EXPECT_FALSE(DungeonClassImport::isLoaded());

  scope.assets->deferred = false;
  scope.assets->reads.clear();
  // 40.9 passes as a number and loses its fraction, giving 40, while the string above was
  // rejected.
  scope.assets->files[kClasses] = R"({"classes":[{"id":"crypt","mapSize":40.9}]})";
  auto c = CatalogBootstrap::ensureLoaded();
  EXPECT_EQ(failureOf(c), "");
  // One read in total: the other catalogues kept what they had loaded during the failed run.
  EXPECT_EQ(scope.assets->totalReads(), 1);
  EXPECT_EQ(DungeonClasses::byId("crypt")->mapSize, 40);
}

TEST_F(BootstrapFixture, BrokenHoldsFailTheBootstrap) {
  // A missing holds document ends the run, unlike broken items, whose failure is reported after
  // the later steps have run.
  scope.assets->files.erase(kHolds);
  auto a = CatalogBootstrap::ensureLoaded();
  EXPECT_NE(failureOf(a).find("asset not found: assets/import/held_weapon_holds.json"), std::string::npos);
  EXPECT_FALSE(ShopImport::isLoaded()) << "the steps after a failure that is passed on do not run";
}

TEST_F(BootstrapFixture, ShopsCurrenciesSellGroupsAndLands) {
  // Sell groups are expanded from the items known at that moment, so the two items of group 2 have
  // to be in place before the shops.
  ItemImport::ingestJsonString(R"({"items":[{"id":1,"name":"a","kind":"ring","group":2},
                                             {"id":2,"name":"b","kind":"ring","group":2}]})", false);
  // The group entries with a negative group, a zero price or a bare string add no offers and do
  // not make the load throw. The valid entry names items 1 and 2, which ulf already lists, so it
  // adds nothing either.
  ShopImport::loadFromJsonString(R"({"vendors":{
    "personal":{"offers":[{"itemId":1,"lands":[]},{"itemId":2,"lands":[""],"currency":"gold"}]},
    "ulf":{"title":"Ulf's","categories":true,"offers":[{"itemId":2,"lands":["kemet",3,""]},{"itemId":1}],
           "sellGroups":[{"itemGroup":2,"price":9},{"itemGroup":-1,"price":9},{"itemGroup":2,"price":0},"x"]}}})");
  const auto* personal = ShopImport::forVendor(ShopVendor::personal);
  ASSERT_TRUE(personal);
  EXPECT_EQ(personal->title, "personal");
  // Without a currency in the offer, personal falls back to vyreCoins, while ulf falls back to
  // gold below.
  EXPECT_EQ(personal->offers[0].currency, ShopCurrency::vyreCoins);
  // An empty list and a list holding just an empty string both become nullopt, not an empty
  // vector.
  EXPECT_EQ(personal->offers[0].lands, std::nullopt);
  EXPECT_EQ(personal->offers[1].lands, std::nullopt);
  EXPECT_EQ(personal->offers[1].currency, ShopCurrency::gold);
  const auto* ulf = ShopImport::forVendor(ShopVendor::ulf);
  EXPECT_EQ(ulf->title, "Ulf's");
  EXPECT_TRUE(ulf->categories);
  ASSERT_EQ(ulf->offers.size(), 2u) << "a sell group does not repeat a listed item";
  EXPECT_EQ(ulf->offers[0].currency, ShopCurrency::gold);
  EXPECT_EQ(ulf->offers[0].lands, (std::vector<std::string>{"kemet"}));
  EXPECT_EQ(ShopBalanceData::vendor("ulf")->offersByItem.size(), 2u);

  // Here a wrong shape is an error: a vendor or offer that is no object, an offer without itemId,
  // a numeric subtitle, an array as the root or as vendors.
  const char* bad[] = {R"({"vendors":{"ulf":3}})", R"({"vendors":{"ulf":{"offers":[{"price":3}]}}})",
                       R"({"vendors":{"ulf":{"offers":[7]}}})", R"({"vendors":{"ulf":{"subtitle":4}}})",
                       R"([])", R"({"vendors":[]})"};
  for (const char* doc : bad) EXPECT_THROW(ShopImport::loadFromJsonString(doc), CatalogFormatError) << doc;
}

TEST_F(BootstrapFixture, WeaponHoldPoses) {
  auto holds = HeldWeaponHoldImport::parseDocument(boost::json::parse(R"({"families":{
    "sword":{"mainHand":{"handX":"9","handY":1e999,"gripX":4.5,"rotationDegrees":30,"mirrorVertical":true}},
    "wand":{"mainHand":{"handX":2},"offHand":{"handY":3}},
    "spoon":{"mainHand":{}}, "axe":5}})"));
  ASSERT_TRUE(holds.find("sword"));
  const auto& sword = *holds.find("sword");
  // Bad numbers fall back field by field: the string "9" leaves handX at 8, and 1e999, too large
  // for a double, leaves handY at 21. The good fields of the same pose keep their values.
  EXPECT_EQ(sword.mainHand.handX, 8);
  EXPECT_EQ(sword.mainHand.handY, 21);
  EXPECT_EQ(sword.mainHand.gripX, 4.5);
  EXPECT_TRUE(sword.mainHand.mirrorVertical);
  // A family without an offHand uses its mainHand pose for both hands.
  EXPECT_EQ(sword.offHand, sword.mainHand);
  EXPECT_EQ(holds.find("wand")->offHand.handY, 3);
  // An empty mainHand object and a family that is no object are dropped without an error.
  EXPECT_FALSE(holds.find("spoon"));
  EXPECT_FALSE(holds.find("axe"));

  auto def = HeldWeaponHoldImport::forFamily("club");
  EXPECT_EQ(def, HeldWeaponHoldImport::builtInDefault());
  EXPECT_NE(def.mainHand, def.offHand);
  EXPECT_EQ(def.offHand.handX, 6);
  EXPECT_EQ(def.offHand.handY, 19);
  EXPECT_EQ(HeldWeaponHoldImport::forFamily(std::nullopt), def);
}

TEST_F(BootstrapFixture, DungeonClassesLoadOnceAndClampTheirNumbers) {
  // A document without a classes array counts as a successful load of an empty catalogue.
  scope.assets->files[kClasses] = R"({"configVersion":3})";
  auto a = DungeonClassImport::load();
  EXPECT_EQ(failureOf(a), "");
  EXPECT_TRUE(DungeonClassImport::isLoaded());
  EXPECT_TRUE(DungeonClasses::all().empty());

  // The first load marked the catalogue as loaded; clearing that makes the next load read the
  // replaced document.
  DungeonClassImport::reset();
  scope.assets->reads.clear();
  scope.assets->files[kClasses] = R"({"classes":[{"id":"c","maxCapacity":0,"timeoutSeconds":0.5,
     "minimumLevel":5000,"completionCooldownSeconds":-3,"completionGemPool":[1,2.5],"tileTheme":"crystal"}]})";
  scope.assets->deferred = true;
  auto x = DungeonClassImport::load();
  auto y = DungeonClassImport::load();
  scope.assets->releaseAll();
  EXPECT_EQ(failureOf(x), "");
  EXPECT_EQ(failureOf(y), "");
  EXPECT_EQ(scope.assets->readsOf(kClasses), 1);
  const auto* c = DungeonClasses::byId("c");
  ASSERT_TRUE(c);
  // Numbers out of range move to the nearest bound: capacity 0 becomes 1, level 5000 becomes 1000,
  // cooldown -3 becomes 0. Fractions are cut, so 0.5 seconds gives 0 and gem 2.5 gives 2.
  EXPECT_EQ(c->maxCapacity, 1);
  EXPECT_EQ(c->timeoutSeconds, 0);
  EXPECT_EQ(c->minimumLevel, 1000);
  EXPECT_EQ(c->completionCooldownSeconds, 0);
  EXPECT_EQ(c->completionGemPool, (std::vector<int64_t>{1, 2}));
  EXPECT_EQ(c->tileTheme, "crystal");
  // The document leaves this field out, so 12 is the default.
  EXPECT_EQ(c->roomCountMax, 12);
}
