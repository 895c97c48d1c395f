/*
 * Loads quest content and the co-op world content from in-memory files and checks what reaches the
 * catalogues. The quest tests cover which failures are logged and which leave the load undone. The
 * world tests follow the floor rows to their map and zone files, then check that item rules
 * already apply to weapons and creature loot. The catalogues are static, so the fixture clears
 * them before and after each test, and each test writes its files before it starts a load.
 */
#include <gtest/gtest.h>

#include "catalog_reset.h"
#include "fake_assets.h"
#include "imports/creature_balance.h"
#include "imports/creature_catalog_load.h"
#include "imports/floor_catalog_load.h"
#include "imports/item_catalog_load.h"
#include "imports/item_services.h"
#include "imports/monster_services.h"
#include "sim/npcs/npc_catalog.h"
#include "sim/quests/dialogue_catalog.h"
#include "sim/quests/lore_catalog.h"
#include "sim/quests/quest_catalog.h"
#include "sim/quests/quest_import.h"
#include "sim/forge/forge_crafting.h"

using namespace vorthune;
using vorthune::catalog_test::AssetScope;
using vorthune::catalog_test::failureOf;

namespace {

// Every quest file starts as an empty object, so a test replaces only the texts it cares about.
struct QuestFixture : ::testing::Test {
  AssetScope scope;
  void SetUp() override {
    reset();
    for (const char* p :
         {QuestImport::path, QuestImport::dialoguesPath, QuestImport::lorePath, QuestImport::npcPlacementsPath})
      scope.assets->files[p] = "{}";
  }
  void TearDown() override { reset(); }
  // The start-up catalogues with these items and nothing else.
  void startupCatalogues(const std::string& items) {
    // The files other than the item list are present but empty, so the start-up load finds each
    // one it asks for.
    auto& f = scope.assets->files;
    f[ItemCatalogLoad::path] = items;
    f[ItemCatalogLoad::armorPath] = R"({"items":[]})";
    f[ItemCatalogLoad::looksPath] = R"({"looks":[]})";
    f["assets/import/spells.json"] = R"({"spells":[]})";
    f["assets/import/held_weapon_holds.json"] = "{}";
    f["assets/import/shops.json"] = "{}";
    f["assets/import/dungeon_classes.json"] = "{}";
  }
  // Clears both the loaders and the catalogues they fill; leaving either out would let one test's
  // rows or loaded flag reach the next.
  static void reset() {
    catalog_test::resetStartupCatalogues();
    QuestImport::reset();
    QuestCatalog::clear();
    DialogueCatalog::clear();
    LoreCatalog::clear();
    NpcPlacements::clear();
    CreatureCatalogLoad::reset();
    FloorCatalogLoad::reset();
  }
};

}  // namespace

// Each text goes to its own catalogue; a broken extra is logged and the
// others still load, while a missing quest catalogue leaves the load undone.
TEST_F(QuestFixture, BrokenDialoguesStillLeaveQuestsLoaded) {
  auto& f = scope.assets->files;
  f[QuestImport::path] = R"({"portalGoldCost": 650, "quests": [{"id": "rats", "board": "quest"}]})";
  f[QuestImport::dialoguesPath] = "broken";
  f[QuestImport::lorePath] = R"({"lore": [{"id": "well", "title": "Old Well", "floor": 100, "x": 9, "y": 9}]})";
  f[QuestImport::npcPlacementsPath] = R"({"npcs": {"zezavu": {"x": 4, "y": 5, "approachX": 4, "approachY": 6}}})";
  // The broken dialogues do not show in the result, only in the log and in the empty dialogue
  // catalogue.
  EXPECT_EQ(failureOf(QuestImport::load()), "");
  EXPECT_TRUE(QuestImport::isLoaded());
  EXPECT_TRUE(QuestCatalog::questById("rats"));
  EXPECT_EQ(QuestCatalog::portalGoldCost(), 650);
  EXPECT_TRUE(LoreCatalog::entry("well"));
  const NpcPlacement* zezavu = NpcPlacements::of("zezavu");
  ASSERT_TRUE(zezavu);
  EXPECT_EQ(zezavu->approachY, 6);
  EXPECT_TRUE(DialogueCatalog::byNpcId().empty());
  EXPECT_TRUE(scope.logHas("quest content not loaded (assets/import/dialogues.json)"));

  // The first load succeeded, so without this reset the loaded flag could still be the old one.
  QuestImport::reset();
  f.erase(QuestImport::path);
  EXPECT_EQ(failureOf(QuestImport::load()), "") << "quest failures are not passed on";
  // A caller learns of the failure only from this flag or the log, since the returned result is a
  // success.
  EXPECT_FALSE(QuestImport::isLoaded());
  EXPECT_TRUE(scope.logHas("quest catalogue load failed"));
}

TEST_F(QuestFixture, CoopContentGathersTheWorldFiles) {
  auto& f = scope.assets->files;
  startupCatalogues(R"({"items":[]})");
  f[CreatureCatalogLoad::path] = R"({"creatures":[]})";
  const std::string map = R"({"width":1,"height":1,"layers":[{"class":"items","data":[0]}]})";
  f["maps/city.json"] = map;
  f["maps/cave.json"] = map;
  f["zones/city.json"] = R"({"signs":[]})";
  // The second floor names a zones file that was never added. Zones may be absent and the load
  // still succeeds, unlike a map.
  f[FloorCatalogLoad::path] = R"({"floors":[{"id":100,"map":"maps/city.json","zones":"zones/city.json"},
                                         {"id":-1,"map":"maps/cave.json","zones":"zones/none.json"}]})";
  auto a = loadCoopWorldContent();
  // The assets answer at once, so the whole chain of loads must be finished when the call returns.
  ASSERT_TRUE(a.isDone());
  ASSERT_FALSE(a.failed());
  const auto& c = a.get();
  EXPECT_EQ(c.registry.floors.size(), 2u);
  EXPECT_EQ(c.worldFile("maps/city.json"), map);
  EXPECT_EQ(c.worldFile("maps/cave.json"), map);
  EXPECT_EQ(c.worldFile("zones/city.json"), R"({"signs":[]})");
  // For the same absent path readFile gives an empty result, while worldFile throws.
  EXPECT_FALSE(c.readFile("zones/none.json"));
  EXPECT_THROW(c.worldFile("zones/none.json"), std::runtime_error);

  // A map the bundle lacks is named as a missing world file.
  f.erase("maps/cave.json");
  // The floor rows are cleared so that the second load starts from the files again, now without
  // the cave map.
  FloorCatalogLoad::reset();
  auto b = loadCoopWorldContent();
  ASSERT_TRUE(b.failed());
  try {
    b.get();
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find("maps/cave.json"), std::string::npos) << e.what();
  }
  // An empty zones path is left out of the list, and the row that is a plain number is skipped.
  EXPECT_EQ(CoopWorldContent::requiredPaths(R"({"floors":[{"map":"m","zones":""},3]})"),
            (std::vector<std::string>{"m"}));
  // The floor row names the map "m" but no files are handed over, so building the content must
  // throw.
  auto direct = [] {
    return CoopWorldContent::fromFiles(R"({"floors":[{"id":1,"map":"m"}]})", {});
  };
  try {
    direct();
    FAIL();
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Missing world file: m");
  }
}

// The world server and the co-op host build their worlds from this load: it
// puts the item rules in before the rows are read, so their forge sorts a
// sheet weapon as the client does and their creatures drop their band's
// forge materials.
TEST_F(QuestFixture, TheWorldContentLoadPutsTheItemRulesInFirst) {
  // Rules installed by an earlier test would let this one pass by accident. With all three
  // cleared, only the load itself can put them in.
  WeaponSheetCatalog::install(nullptr);
  forge_material_drops::install(nullptr);
  pet_food_drops::install(nullptr);
  auto& f = scope.assets->files;
  startupCatalogues(R"({"items":[{"id":8712,"name":"Knife","kind":"weapon","group":1},
                                 {"id":8961,"name":"Maul","kind":"weapon","group":1},
                                 {"id":10001,"name":"Vyre Ore","kind":"generic"}]})");
  // The loot row names 10001, yet 10003 is expected at the end, which shows that the drop was
  // rewritten while the creature rows were read.
  f[CreatureCatalogLoad::path] =
      R"({"creatures":[{"id":7,"class_name":"rat","group":12,"loot":[{"itemId":10001,"chance":0.5}]}]})";
  f["maps/city.json"] = R"({"width":1,"height":1,"layers":[{"class":"items","data":[0]}]})";
  f[FloorCatalogLoad::path] = R"({"floors":[{"id":100,"map":"maps/city.json","zones":""}]})";
  auto loading = loadCoopWorldContent();
  ASSERT_TRUE(loading.isDone());
  // The lambda runs only when the assertion fails; it rethrows the stored error to get its text
  // into the message.
  ASSERT_FALSE(loading.failed()) << [&]() -> std::string {
    try {
      loading.get();
    } catch (const std::exception& e) {
      return e.what();
    }
    return "";
  }();
  // Both weapons have kind weapon and group 1 in the item list, so those fields cannot be what
  // tells the dagger from the club.
  for (const auto& [id, key] : {std::pair<int64_t, const char*>{8712, "dagger"}, {8961, "club"}}) {
    const ForgeCraftClass* c = ForgeCraftClass::ofItem(id);
    ASSERT_TRUE(c) << id;
    EXPECT_EQ(c->key, key) << id;
  }
  const CreatureBalanceEntry* rat = CreatureBalanceData::entryFor(7);
  // One loot row in and one out: the material takes the place of the listed item and is not added
  // beside it.
  ASSERT_TRUE(rat && rat->loot.size() == 1);
  EXPECT_EQ(rat->loot[0].itemId, 10003) << "the mainland material of the rat's band";
}
