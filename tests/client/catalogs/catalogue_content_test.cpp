// The shipped catalogues, read through the real loaders: everything loads and
// every id one catalogue names exists in the catalogue that owns it.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "sim/content/bundle_support.h"
#include "client_catalog_reset.h"
#include "core/world_sim_log.h"
#include "components/catalogs/catalog_bootstrap.h"
#include "imports/monster_services.h"
#include "imports/content_versions.h"
#include "imports/creature_balance.h"
#include "components/catalogs/creature_import.h"
#include "imports/dungeon_class_import.h"
#include "components/catalogs/dungeon_floors.h"
#include "imports/item_balance.h"
#include "components/catalogs/item_import.h"
#include "sim/quests/quest_import.h"
#include "imports/shop_import.h"
#include "imports/spell_balance.h"
#include "dungeon/tile_ids.h"
#include "sim/items/offer_altars.h"

using namespace vorthune;
using namespace vorthune::content_test;

namespace {

// Turns a load result into text that a test can compare with "": an empty string means finished
// without failure. The pending check comes first, so that get is called just for a load that has
// finished and failed, where it is expected to rethrow the stored error.
std::string failureText(const Async<void>& a) {
  if (!a.isDone()) return "still pending";
  if (!a.failed()) return "";
  try {
    a.get();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "unknown failure";
}

// The shared client reset is followed by the three catalogues this suite loads outside the
// bootstrap, so none of them carries data over from another suite.
void resetAll() {
  catalog_test::resetClientCatalogues();
  CreatureImport::reset();
  DungeonFloors::reset();
  QuestImport::reset();
}

// Loads the whole bundle once for the suite; each test only reads it.
class ShippedCatalogues : public ::testing::Test {
 protected:
  // The order matters: old state is cleared first, then the log sink and the asset source are put
  // in place, and then the loaders run, so their reads go to the repository files and their log
  // lines are kept. Failures are stored as text instead of being asserted here, and the first test
  // reports them.
  static void SetUpTestSuite() {
    resetAll();
    WorldSimLog::setSink([](const std::string& line) { log().push_back(line); });
    CatalogAssets::install(std::make_shared<RepoAssets>());
    bootstrap() = failureText(CatalogBootstrap::ensureLoaded());
    creatures() = failureText(CreatureImport::load());
    floors() = failureText(DungeonFloors::load());
    quests() = failureText(QuestImport::load());
  }
  // The catalogues, the asset source and the log sink are process-wide, so they are put back for
  // the suites that run afterwards in the same program.
  static void TearDownTestSuite() {
    resetAll();
    CatalogAssets::install(nullptr);
    WorldSimLog::setSink(nullptr);
  }
  // The accessors from here to quests() each return a reference to a function-local static. It is
  // built on first use, which avoids separate static member definitions, and callers can assign
  // through it, as the suite setup does.
  static std::vector<std::string>& log() {
    static std::vector<std::string> l;
    return l;
  }
  static std::string& bootstrap() {
    static std::string s;
    return s;
  }
  static std::string& creatures() {
    static std::string s;
    return s;
  }
  static std::string& floors() {
    static std::string s;
    return s;
  }
  static std::string& quests() {
    static std::string s;
    return s;
  }

  // An id counts as existing when both the client import and the balance table know it. An entry
  // present on one side alone would show in one half of the game and be absent from the other.
  static bool itemExists(int64_t id) { return ItemImport::byId(id) && ItemBalanceData::entryFor(id); }
  static bool creatureExists(int64_t id) { return CreatureImport::byId(id) && CreatureBalanceData::entryFor(id); }
};

// A missing or non-array key gives an empty list, and elements that asInt cannot read are skipped.
// A caller that needs at least one id must therefore check for emptiness itself.
std::vector<int64_t> intList(const boost::json::value& o, const char* key) {
  std::vector<int64_t> out;
  if (const auto* a = json::getArray(o, key))
    for (const auto& v : *a)
      if (auto n = json::asInt(&v)) out.push_back(*n);
  return out;
}

}  // namespace

TEST_F(ShippedCatalogues, BootstrapAndWorldCataloguesLoadWithEveryFlagSet) {
  EXPECT_EQ(bootstrap(), "");
  EXPECT_TRUE(ItemImport::isLoaded()) << ItemImport::lastError();
  EXPECT_TRUE(SpellImport::isLoaded()) << SpellImport::lastError();
  EXPECT_TRUE(HeldWeaponHoldImport::isLoaded());
  EXPECT_TRUE(ShopImport::isLoaded()) << ShopImport::lastError();
  EXPECT_TRUE(DungeonClassImport::isLoaded());
  EXPECT_TRUE(CatalogBootstrap::isLoaded());
  EXPECT_EQ(creatures(), "");
  EXPECT_TRUE(CreatureImport::isLoaded());
  EXPECT_EQ(floors(), "");
  EXPECT_EQ(quests(), "");
  EXPECT_TRUE(QuestImport::isLoaded());
  // A loader can log a problem and still finish without failing, so the captured lines are
  // searched as well. The tag is matched anywhere in the line.
  for (const auto& l : log()) EXPECT_EQ(l.find("[ERROR]"), std::string::npos) << l;

  // Files the loaders swallow or only partly read still have to parse whole.
  for (const char* p : {"assets/import/gear_sprites.json", "assets/import/forge_skin_order.json",
                        "assets/import/monster_spells.json", "assets/import/tile_collision.json",
                        "assets/import/dialogues.json", "assets/import/lore.json",
                        "assets/import/npc_placements.json", "assets/import/hunting_grounds.json"})
    EXPECT_NO_THROW(readJson(p)) << p;
  // A document can parse and still yield no usable rows, so the built table is checked too.
  EXPECT_FALSE(GearSpriteTable::fromJsonString(*readRepoFile("assets/import/gear_sprites.json")).empty());
  // The raw array and the loaded catalogue are counted separately; a row dropped while loading
  // would leave the first at 6 and lower the second.
  EXPECT_EQ(json::getArray(readJson("assets/import/monster_spells.json"), "monster_spells")->size(), 6u);
  EXPECT_EQ(MonsterSpellCatalog::size(), 6u) << "every shipped monster spell loads";
  // Every gid the shipped table names is read into it.
  const auto collision = readJson("assets/import/tile_collision.json");
  const TileCollision table = TileCollision::fromJson(collision);
  const auto& gids = collision.as_object().at("gids").as_object();
  // With an empty object the loop below would pass without checking anything, so this stops the
  // test first.
  ASSERT_FALSE(gids.empty());
  // The keys are gids written as text. stoll throws on a key that does not start with a number,
  // which also fails the test.
  for (const auto& kv : gids) EXPECT_TRUE(table.kindForGid(std::stoll(std::string(kv.key())))) << kv.key();
}

TEST_F(ShippedCatalogues, FixedRuleItemsExistWithTheirKinds) {
  struct Want {
    int64_t id;
    ItemKind kind;
  };
  std::vector<Want> wants{{288, ItemKind::healing}, {289, ItemKind::healing}, {290, ItemKind::healing},
                          {291, ItemKind::healing}, {342, ItemKind::weapon},  {435, ItemKind::weapon},
                          {436, ItemKind::ammo},    {854, ItemKind::chest},   {8504, ItemKind::generic},
                          {8505, ItemKind::generic}, {8536, ItemKind::generic}};
  // This adds twelve coin ids, both ends included; 2147 and 2160 just outside the range are
  // checked further down.
  for (int64_t id = 2148; id <= 2159; ++id) wants.push_back({id, ItemKind::gold});
  // The starting weapons of character creation.
  for (int64_t id : {8712, 8715, 8727, 8776, 8940, 8943, 9123}) wants.push_back({id, ItemKind::weapon});
  for (const auto& w : wants) {
    const auto* item = ItemImport::byId(w.id);
    // ASSERT leaves the test on a missing item, so the pointer is not dereferenced when null on
    // the next line.
    ASSERT_NE(item, nullptr) << w.id;
    EXPECT_EQ(item->row.kind, w.kind) << w.id;
    // The balance table holds its own kind, so an item can be right on the client side and still
    // differ here.
    EXPECT_EQ(ItemBalanceData::kindFor(w.id), w.kind) << w.id;
  }
  // 2147 and 2160 are not coins; nothing may claim them as currency.
  for (int64_t id : {2147, 2160}) EXPECT_EQ(ItemImport::byId(id), nullptr) << id;
  // Starting weapons are sheet weapons (bow aside) and the bow shoots the arrows.
  for (int64_t id : {8712, 8715, 8727, 8776, 8940, 8943, 9123}) EXPECT_TRUE(ItemImport::byId(id)->usesWeaponSheet());
  EXPECT_TRUE(ItemImport::byId(435)->row.usesAmmo);
  EXPECT_GE(ItemImport::importedItems().size(), 80u);
}

TEST_F(ShippedCatalogues, ItemRowsKeepTheirIdsOutOfTheTileSpace) {
  // Items and tiles share one sprite id space; an item whose id is a tile
  // draws that tile. Every item must either be a flask cell, a sheet weapon,
  // a coin, or carry its own picture.
  for (const auto& [id, item] : ItemImport::importedItems()) {
    // These are the four healing ids that the fixed rule test lists.
    bool flask = id >= 288 && id <= 291;
    bool ownArt = item.row.spriteAsset && !item.row.spriteAsset->empty();
    bool drawnElsewhere = item.usesWeaponSheet() || item.usesArmorSheet() || item.row.kind == ItemKind::gold;
    EXPECT_TRUE(flask || ownArt || drawnElsewhere) << "item " << id;
    // An item drawn from a weapon or armour sheet or as a coin has no picture under its own id. If
    // that id were also a tile, the tile lookup would answer for it, so the lookup has to come
    // back empty.
    if (!flask && !ownArt) {
      EXPECT_FALSE(tileSourceFor(id).has_value()) << "item " << id << " hides behind a tile";
    }
  }
  // Every armour piece finds its cell through the gear sprite table at every
  // tier, and so does every look the forge skins wear.
  int armour = 0, looks = 0;
  for (const auto& [id, item] : ItemImport::importedItems()) {
    if (!itemKindIsArmourPiece(item.row.kind)) continue;
    // The conditional picks which counter to raise: rows marked unused are the looks, the rest is
    // armour that can be worn. Adding a piece to the catalogue means changing the matching total
    // below.
    ++(item.row.unused ? looks : armour);
    // Three sample tiers are tried per piece, so the 24 and 141 pieces make 495 lookups.
    for (int64_t tier : {0, 3, 7}) EXPECT_TRUE(item.armorSpriteAt(tier).has_value()) << "item " << id << " " << tier;
  }
  EXPECT_EQ(armour, 24);
  EXPECT_EQ(looks, 141);
}

TEST_F(ShippedCatalogues, LootShopsQuestsAndRewardsNameExistingItems) {
  for (const auto& [id, c] : CreatureImport::creatures())
    for (const auto& row : c.row.loot) {
      // Rows with an id of zero or less name no item and skip the lookup, but their chance must
      // still be above zero.
      if (row.itemId > 0) {
        EXPECT_TRUE(itemExists(row.itemId)) << "creature " << id << " drops " << row.itemId;
      }
      EXPECT_GT(row.chance, 0) << id;
    }
  // The balance table keeps its own loot rows, so they are checked apart from the client rows
  // above.
  for (const auto& [id, e] : CreatureBalanceData::byId())
    for (const auto& row : e.loot)
      if (row.itemId > 0) {
        EXPECT_TRUE(itemExists(row.itemId)) << "creature " << id << " drops " << row.itemId;
      }

  // Shops after their sell groups were expanded, on both sides.
  for (ShopVendor v : {ShopVendor::ulf, ShopVendor::personal}) {
    const auto* vendor = ShopImport::forVendor(v);
    ASSERT_NE(vendor, nullptr);
    EXPECT_FALSE(vendor->offers.empty());
    for (const auto& o : vendor->offers) {
      EXPECT_TRUE(itemExists(o.itemId)) << vendor->title << " sells " << o.itemId;
      EXPECT_GT(o.price, 0) << o.itemId;
    }
  }
  EXPECT_EQ(ShopImport::forVendor(ShopVendor::personal)->offers.front().currency, ShopCurrency::vyreCoins);
  // The sell group really added the group's items (the starting knife among them).
  const auto& ulf = ShopImport::forVendor(ShopVendor::ulf)->offers;
  // 8712 is also among the starting weapons in the fixed rule test.
  EXPECT_TRUE(std::any_of(ulf.begin(), ulf.end(), [](const ShopOffer& o) { return o.itemId == 8712; }));
  for (const auto& [vendorId, vendor] : ShopBalanceData::vendors()) {
    for (const auto& [itemId, offer] : vendor.offersByItem) EXPECT_TRUE(itemExists(itemId)) << vendorId;
    // Group 0 is the last-resort buy-back price and names no items.
    for (const auto& rule : vendor.buyGroups) {
      if (rule.itemGroup != 0) {
        EXPECT_FALSE(ItemImport::idsInGroup(rule.itemGroup).empty()) << vendorId;
      }
    }
  }

  auto questsDoc = readJson(QuestImport::path);
  const auto* quests = json::getArray(questsDoc, "quests");
  ASSERT_NE(quests, nullptr);
  EXPECT_GE(quests->size(), 3u);
  std::set<std::string> questIds;
  // The ids are gathered in a pass of their own, so a quest may require one that stands later in
  // the document.
  for (const auto& q : *quests) questIds.insert(json::getString(q, "id"));
  for (const auto& q : *quests) {
    std::string id = json::getString(q, "id");
    for (int64_t item : intList(q, "rewardItemIds")) EXPECT_TRUE(itemExists(item)) << id;
    // Reward groups are stored as numbers and resolved through the items, so a group without
    // members would leave the reward with nothing to pick from.
    for (int64_t group : intList(q, "rewardItemGroups")) EXPECT_FALSE(ItemImport::idsInGroup(group).empty()) << id;
    if (const auto* stacks = json::getArray(q, "rewardStacks")) {
      for (const auto& s : *stacks) EXPECT_TRUE(itemExists(json::getInt(s, "itemClassId"))) << id;
    }
    if (const auto* names = json::getArray(q, "targetClassNames")) {
      // Targets are matched by class name, not by id, so renaming a creature breaks its quests
      // here. as_string throws on an element that is no string.
      for (const auto& name : *names)
        EXPECT_NE(CreatureImport::creatureForClassName(std::string(name.as_string())), nullptr)
            << id << " hunts " << name;
    }
    std::string before = json::getString(q, "requiresCompletedQuestId");
    // An empty string means the quest has no prerequisite.
    if (!before.empty()) {
      EXPECT_TRUE(questIds.count(before)) << id;
    }
    if (const auto* markers = json::getArray(q, "mapMarkers")) {
      for (const auto& m : *markers) EXPECT_TRUE(DungeonFloors::isRegisteredFloor(json::getInt(m, "floor"))) << id;
    }
  }

  std::set<std::string> classIds, classNames;
  // The three hunting dungeons and the dungeons of the 25 story activities.
  ASSERT_EQ(DungeonClasses::all().size(), 28u);
  for (const auto& c : DungeonClasses::all()) {
    // insert returns false in second when the value was already there, so a repeated id or name
    // fails at its second appearance and is named in the message.
    EXPECT_TRUE(classIds.insert(c.id).second) << c.id;
    EXPECT_TRUE(classNames.insert(c.name).second) << c.name;
    for (int64_t item : c.completionRewardPool) EXPECT_TRUE(itemExists(item)) << c.id;
    for (int64_t item : c.completionGemPool) EXPECT_TRUE(itemExists(item)) << c.id;
    for (int64_t group : c.completionRewardGroups) EXPECT_FALSE(ItemImport::idsInGroup(group).empty()) << c.id;
  }
}

TEST_F(ShippedCatalogues, CreaturesNamedByFloorsClassesNpcsAndSpawnsExist) {
  // Class names are unique per monster, so sounds, quests and sprites find one creature.
  std::map<std::string, int64_t> byName;
  for (const auto& [id, c] : CreatureImport::creatures()) {
    if (!c.isMonster) continue;
    // emplace leaves an existing entry alone and returns it, so on a clash the message can give
    // both the first creature's id and the current one.
    auto [it, fresh] = byName.emplace(c.row.className, id);
    EXPECT_TRUE(fresh) << c.row.className << " for " << it->second << " and " << id;
  }
  EXPECT_NE(CreatureImport::creatureForClassName("character"), nullptr);
  ASSERT_TRUE(creatureExists(1267));
  EXPECT_EQ(CreatureBalanceData::experienceFor(1267), 0) << "the training doll must be idle";

  for (const auto& f : DungeonFloors::floors())
    for (int64_t id : f.creatures) {
      // This is an ASSERT because the next line dereferences the lookup; a missing creature ends
      // the test instead of crashing it.
      ASSERT_TRUE(creatureExists(id)) << "floor " << f.id << " roster " << id;
      EXPECT_TRUE(CreatureImport::byId(id)->isMonster);
    }

  int bosses = 0;
  for (const auto& c : DungeonClasses::all()) {
    EXPECT_FALSE(c.levels.empty()) << c.id;
    // Equal bounds are allowed and give a fixed room count.
    EXPECT_LE(c.roomCountMin, c.roomCountMax) << c.id;
    EXPECT_GE(c.levels.size(), 3u) << c.id;
    EXPECT_LE(c.levels.size(), 5u) << c.id;
    for (const auto& level : c.levels) {
      // The level is wrapped in a temporary JSON value to suit intList. The ids come back by
      // value, so nothing refers to the temporary after this line.
      auto ids = intList(boost::json::value(level), "creatureIds");
      EXPECT_FALSE(ids.empty()) << c.id;
      for (int64_t id : ids) EXPECT_TRUE(creatureExists(id)) << c.id << " level creature " << id;
    }
    // The optional is tested before it is dereferenced, and the creature's existence before its
    // balance entry is used, so these checks must keep their order.
    ASSERT_TRUE(c.bossCreatureId.has_value()) << c.id;
    ASSERT_TRUE(creatureExists(*c.bossCreatureId)) << c.id;
    EXPECT_EQ(CreatureBalanceData::entryFor(*c.bossCreatureId)->role, CreatureProgressionRole::boss) << c.id;
    ++bosses;
  }
  // This counts classes that got through the checks above, not distinct creatures; two classes may
  // share a boss.
  EXPECT_EQ(bosses, 28);
  // One class on the default palette, the others themed.
  const auto& all = DungeonClasses::all();
  // A class without a tileTheme uses the default palette, which leaves 27 of the 28 with a theme.
  EXPECT_EQ(std::count_if(all.begin(), all.end(), [](const DungeonClassDef& c) { return !c.tileTheme; }), 1);

  for (const auto& npc : shippedNpcs()) {
    if (npc.id == "thornqueen_sylvara") continue;  // hidden: never shown as a sprite
    EXPECT_TRUE(creatureExists(npc.sprite)) << npc.id << " sprite " << npc.sprite;
  }

  for (const auto& floor : shippedFloors()) {
    auto zones = readJson(floor.zones);
    const auto* spawns = json::getArray(zones, "spawns");
    ASSERT_NE(spawns, nullptr) << floor.zones;
    for (const auto& s : *spawns) {
      int64_t id = json::getInt(s, "creatureId");
      ASSERT_TRUE(creatureExists(id)) << floor.zones << " spawns " << id;
      EXPECT_TRUE(CreatureImport::byId(id)->isMonster) << id;
    }
  }
}

TEST_F(ShippedCatalogues, FloorsKeepEveryStairAndTheStairsPairUp) {
  ASSERT_EQ(DungeonFloors::floors().size(), shippedFloors().size());
  auto doc = readJson(DungeonFloors::path);
  for (const auto& raw : *json::getArray(doc, "floors")) {
    // The raw document is walked and compared with the loaded floors, because a floor or stair
    // dropped at load would not show up in the loaded data alone.
    int64_t id = json::getInt(raw, "id");
    const auto* floor = DungeonFloors::byId(id);
    ASSERT_NE(floor, nullptr) << id;
    // A stair without its item drawn under it is dropped at load.
    EXPECT_EQ(floor->stairs.size(), json::getArray(raw, "stairs")->size()) << "floor " << id;
    EXPECT_TRUE(readRepoFile(floor->map).has_value()) << floor->map;
    EXPECT_TRUE(readRepoFile(floor->zones).has_value()) << floor->zones;
    for (const auto& s : floor->stairs) {
      // Teleports need no way back, so the pairing below covers ordinary stairs.
      if (s.isTeleport()) continue;
      const auto* target = DungeonFloors::byId(s.toFloor);
      ASSERT_NE(target, nullptr) << "floor " << id << " stair to " << s.toFloor;
      // The landing tile must itself hold a stair that leads back to the starting tile. For
      // example, a stair on floor 1 at (10, 20) that leads to (10, 21) on floor 2 needs a stair
      // there with toFloor 1, toX 10 and toY 20, and with a different direction.
      const auto* back = target->stairAt(s.toX, s.toY);
      ASSERT_NE(back, nullptr) << "no stair at the landing of floor " << id << " (" << s.x << ", " << s.y << ")";
      EXPECT_EQ(back->toFloor, id);
      EXPECT_EQ(back->toX, s.x);
      EXPECT_EQ(back->toY, s.y);
      EXPECT_NE(back->dir, s.dir);
    }
  }
  ASSERT_NE(DungeonFloors::byId(DungeonFloors::cityFloorId()), nullptr);
  EXPECT_EQ(DungeonFloors::byId(DungeonFloors::cityFloorId())->id, 100);
  // The first dungeon opens from a static stair away from the city.
  EXPECT_TRUE(DungeonFloors::hasStaticInstanceEntry("rat_warrens"));
  for (const auto& f : DungeonFloors::floors())
    for (const auto& s : f.stairs)
      if (s.opensInstance) {
        EXPECT_NE(DungeonClasses::byId(*s.opensInstance), nullptr) << *s.opensInstance;
      }
  // A fresh character has the Heights stone discovered.
  const auto* stone = TeleportStoneCatalog::byId("stone_101_101_107");
  ASSERT_NE(stone, nullptr);
  EXPECT_EQ(stone->floorId, 101);

  // The simulation's registry reads the same document and keeps the same stairs.
  auto registry = HeadlessFloorRegistry::fromJson(doc, [](const std::string& path) {
    auto text = readRepoFile(path);
    // Throwing stops the test at the missing path, instead of letting a floor be built from no
    // map.
    if (!text) throw std::runtime_error("Missing world file: " + path);
    return FloorMapItems::read(*text);
  });
  ASSERT_EQ(registry.floors.size(), DungeonFloors::floors().size());
  for (const auto& e : registry.floors) EXPECT_EQ(e.stairs.size(), DungeonFloors::byId(e.id)->stairs.size());

  // The lambda is called on the spot and hands over a map from path to file text, filled with the
  // paths that the content itself asks for.
  auto content = CoopWorldContent::fromFiles(*readRepoFile(DungeonFloors::path), [] {
    std::map<std::string, std::string> files;
    for (const auto& p : CoopWorldContent::requiredPaths(*readRepoFile(DungeonFloors::path)))
      if (auto t = readRepoFile(p)) files[p] = *t;
    return files;
  }());
  EXPECT_EQ(content.registry.floors.size(), shippedFloors().size());

  auto grounds = readJson("assets/import/hunting_grounds.json");
  for (const auto& g : *json::getArray(grounds, "huntingGrounds"))
    EXPECT_TRUE(DungeonFloors::isRegisteredFloor(json::getInt(g, "floor")));
}

// An items-layer cell is a fixed map item (stairs, doors, decor), a map chest
// (the world manager makes it an obstacle that opens on a tap) or a pickup;
// only potions and coins are meant to lie about as pickups.
TEST_F(ShippedCatalogues, ItemsLayersHoldOnlyFixedMapItemsChestsAndPickups) {
  // Entries have the form "map x,y", which lets the end of the test ask for one chest at one
  // place.
  std::set<std::string> chests;
  for (const auto& floor : shippedFloors()) {
    auto doc = readJson(floor.map);
    for (const auto& l : *json::getArray(doc, "layers")) {
      if (json::getString(l, "class") != "items") continue;
      // A set keeps one entry per gid, so a wrong item that fills many cells of a layer is
      // reported once for that layer.
      std::set<int64_t> gids;
      const int64_t width = json::getInt(l, "width");
      int64_t cell = 0;
      for (const auto& v : *json::getArray(l, "data")) {
        // Zero marks an empty cell and is left out.
        if (auto g = json::asInt(&v); g && *g) {
          gids.insert(*g);
          // itemExists has to come before the kind is read, because byId gives null for an unknown
          // id. The cell index becomes x and y by row: with a width of 200, cell 19508 is x 108, y
          // 97.
          if (!DungeonFloors::isFixedMapItem(*g) && itemExists(*g) && ItemImport::byId(*g)->row.kind == ItemKind::chest)
            chests.insert(floor.map + " " + std::to_string(cell % width) + "," + std::to_string(cell / width));
        }
        // Empty cells are counted as well, otherwise the coordinates of later chests would shift.
        ++cell;
      }
      for (int64_t g : gids) {
        if (DungeonFloors::isFixedMapItem(g)) continue;
        ASSERT_TRUE(itemExists(g)) << floor.map << " items gid " << g << " is neither a fixed map item nor an item";
        auto kind = ItemImport::byId(g)->row.kind;
        if (kind == ItemKind::chest) continue;
        EXPECT_TRUE(kind == ItemKind::healing || kind == ItemKind::gold) << floor.map << " unintended pickup " << g;
      }
    }
  }
  EXPECT_TRUE(chests.count("assets/maps/cellar.json 108,97")) << "the cellar keeps its chest";
}

TEST_F(ShippedCatalogues, AltarsStandOnAltarTilesAndNameExistingItemsAndCreatures) {
  int summon = 0;
  for (const auto& floor : shippedFloors()) {
    const auto zones = readJson(floor.zones);
    const auto map = readJson(floor.map);
    // The gid the items layer holds at a tile (the world reads altars there).
    auto itemsGidAt = [&](int64_t x, int64_t y) -> int64_t {
      const int64_t width = json::getInt(map, "width");
      for (const auto& l : *json::getArray(map, "layers")) {
        if (json::getString(l, "class") != "items") continue;
        const auto* data = json::getArray(l, "data");
        // Cells are stored row by row: with a width of 100, tile (5, 2) is at index 205. A
        // negative result turns into a huge size_t and fails the bounds check below, so it reads
        // as no gid.
        const size_t at = size_t(y * width + x);
        // A layer that is too short for the tile is passed over, and the search goes on to the
        // next items layer.
        if (data && at < data->size()) return json::asInt(&(*data)[at]).value_or(0);
      }
      return 0;
    };
    for (const auto& a : items::parseSummonAltairs(zones.as_object())) {
      ++summon;
      // The altar's position comes from the zones document and its tile from the map document, so
      // moving one without the other fails here.
      EXPECT_TRUE(WorldTiles::isSummonAltarGid(itemsGidAt(a.x, a.y))) << floor.zones << " at " << a.x << "," << a.y;
      EXPECT_TRUE(creatureExists(a.creatureId)) << floor.zones << " summons " << a.creatureId;
      for (int64_t id : a.itemIds) EXPECT_TRUE(itemExists(id)) << floor.zones << " takes " << id;
    }
    for (const auto& a : items::parseOfferAltairs(zones.as_object())) {
      EXPECT_TRUE(WorldTiles::isOfferAltarGid(itemsGidAt(a.x, a.y))) << floor.zones << " at " << a.x << "," << a.y;
      for (int64_t id : a.itemIds) EXPECT_TRUE(itemExists(id)) << floor.zones << " takes " << id;
    }
  }
  EXPECT_GE(summon, 1) << "the cellar's summon altar";
}

TEST_F(ShippedCatalogues, ImageManifestListsExactlyThePicturesTheContentNames) {
  // A set removes duplicates and iterates in sorted order, and the expected manifest text below
  // relies on both.
  std::set<std::string> named;
  for (const auto& [id, item] : ItemImport::importedItems())
    if (item.row.spriteAsset && !item.row.spriteAsset->empty()) named.insert(*item.row.spriteAsset);
  for (const auto& p : gear_sheet_cells::allSheetPaths()) named.insert(p);
  for (const auto& [id, c] : CreatureImport::creatures()) {
    if (!c.row.animationMetadata) continue;
    // Without an asset of its own, a creature's path is built from its class name: "rat" would
    // give animations/rat_animation.png. Creatures without animation metadata add no picture.
    named.insert(c.row.animationMetadata->asset.value_or("animations/" + c.row.className + "_animation.png"));
  }
  for (const auto& floor : shippedFloors())
    for (int64_t gid : gidsOfMapDocument(readJson(floor.map))) {
      // A tile picture is looked up first and a coin picture second. A gid that has neither adds
      // nothing here.
      if (auto p = tileSourceFor(gid)) {
        named.insert(*p);
        for (const auto& extra : companionImages(*p)) named.insert(extra);
      } else if (auto coin = groundCoinPicture(gid)) {
        named.insert(*coin);
      }
    }
  // Stairs and the instance portal are drawn whether or not a map uses them.
  for (const char* p : {"world/stairs_down.png", "world/stairs_up.png", "world/portal.png"}) named.insert(p);

  auto text = readRepoFile("assets/import/image_manifest.txt");
  ASSERT_TRUE(text.has_value());
  std::set<std::string> listed;
  std::istringstream in(*text);
  // Blank lines are skipped, and the set also hides order and repeats, so this comparison shows
  // just missing or extra paths.
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) listed.insert(line);
  std::string expected;
  for (const auto& p : named) expected += p + "\n";
  EXPECT_EQ(listed, named) << "assets/import/image_manifest.txt should read:\n" << expected;
  // The exact text is compared as well, which catches wrong order, repeated or blank lines and a
  // missing newline at the end. The message above prints the full expected text, ready to be put
  // into the manifest.
  EXPECT_EQ(*text, expected) << "keep the manifest sorted, one path a line";
}
