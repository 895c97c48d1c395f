#include "assets/tile_set.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "assets/sprites.h"
#include "assets/tile_set_sources.h"
#include "components/catalogs/item_import.h"
#include "dungeon/editor_autotile_categories.h"
#include "client/tileset/tileset_fixture.h"
#include "imports/asset_source.h"
#include "components/catalogs/dungeon_floors.h"
#include "platform/gfx/codec.h"

using namespace vorthune;
namespace fx = tileset_fixture;
namespace fs = std::filesystem;
using engine::e2d::Sprite;

namespace {

class TileSetTest : public ::testing::Test {
 protected:
  void SetUp() override { useBundle(fx::freshBundle(::testing::UnitTest::GetInstance()->current_test_info()->name())); }
  void TearDown() override {
    fx::restoreProgramBundle();
    fs::remove_all(bundle);
  }

  void useBundle(const fs::path& b) {
    bundle = b;
    fx::resetAll(bundle);
    fx::loadItems();
  }
  void remove(const std::string& rel) { fs::remove(bundle / "assets/images" / rel); }

  // Loads the dungeon sheet and the whole tile set; the error text on failure.
  std::shared_ptr<TileSet> load(std::string* error = nullptr) {
    auto sheet = SpriteUtil::load();
    ex.runUntilIdle();
    EXPECT_TRUE(sheet.isReady() && !sheet.hasError());
    auto f = TileSet::initAsync(ItemImport::art());
    ex.runUntilIdle();
    EXPECT_TRUE(f.isReady());
    if (f.hasError()) {
      try {
        f.get();
      } catch (const std::exception& e) {
        if (error) *error = e.what();
      }
      return nullptr;
    }
    return f.get();
  }

  static std::optional<fx::CellMark> markIn(const SpriteMap& m, int64_t id) {
    auto it = m.find(id);
    if (it == m.end()) return std::nullopt;
    return fx::markOf(it->second);
  }

  fs::path bundle;
  engine::VirtualExecutor ex;
};

TEST_F(TileSetTest, EveryTableSourceLandsUnderItsIds) {
  auto set = load();
  ASSERT_TRUE(set);
  const std::string out = "tileset/outdoors/";
  const auto categories = EditorAutotileCategories::_buildAll();
  const std::string first = categories.at(0).id, second = categories.at(1).id;
  struct Case {
    int64_t id;
    std::string path;
    int64_t cell;
  } cases[] = {
      {1, SpriteUtil::kDungeonSheet, 0},
      {fx::kDungeonColumns + 3, SpriteUtil::kDungeonSheet, fx::kDungeonColumns + 2},
      {2001, "world/stairs_down.png", 0},
      {2002, "world/stairs_up.png", 0},
      {2004, "world/stairs_up_north.png", 0},
      {2009, "world/stairs_down_south.png", 0},
      {2003, "world/portal.png", 0},
      {3200, "tileset/underwater/beach_sand.png", 0},
      {3300, "tileset/crystal/crystal_floor.png", 0},
      {3900, out + "dirt/DirtTile.png", 0},
      {3910 + 9, out + "grass/GrassTile.png", 9},
      {3910 + 22, out + "grass/GrassTile.png", 22},
      {5800, out + "water/WaterTile.png", 0},
      // stone and bush: 37 columns, row 15 column 12 and the cell below it
      {4767, out + "decor/stone and bush.png", 15 * 37 + 12},
      {4804, out + "decor/stone and bush.png", 16 * 37 + 12},
      // the giant tree skips the image's first row of cells
      {5200, out + "decor/Giant_Tree.png", 26},
      {5860 + 12, "tileset/DungeonWall.png", 12},
      {6930 + 15, "tileset/epic_holy_forge_64.png", 15},
      {7122, "tileset/outdoors/egyptian_ruins/KemetSand.png", 0},
      {7130, "tileset/outdoors/egyptian_ruins/KemetDuneTile.png", 0},
      {7810, "tileset/TimberWall.png", 0},
      {9600, EditorAutotileCategories::fillAssetFor(first), 0},
      {9601 + 3, EditorAutotileCategories::tileAssetFor(first), 3},
      {9656 + 128, EditorAutotileCategories::wallAssetFor(second), 0},
      {6959, out + "wooden_counter/wooden_counter_corner_se.png", 0},
      {20000 + 620, out + "decor/Ship.png", 620},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(markIn(set->tileSprites, c.id), fx::mark(c.path, c.cell));
  }
  // Blob sheets leave their eight skipped cells empty; autotile categories
  // register nothing past their wall sheet.
  for (int64_t skipped : {10, 21, 44, 45, 46, 47, 53, 54}) EXPECT_FALSE(set->tileSprites.count(3910 + skipped));
  EXPECT_TRUE(set->tileSprites.count(3910 + 52));
  EXPECT_FALSE(set->tileSprites.count(9600 + 111));
  EXPECT_FALSE(set->tileSprites.count(9600 + 127));
  // Water: frame 0 in the tiles, frames 1 to 3 in their own maps.
  ASSERT_EQ(set->waterFrames.size(), 3u);
  for (int f = 1; f <= 3; ++f) EXPECT_EQ(markIn(set->waterFrames[f - 1], 5800), fx::mark(TileSetSources::waterFramePath(f), 0));
  // Table images keep their file bytes; sheet cells keep none.
  ASSERT_TRUE(set->spriteRawImages->count(3901));
  EXPECT_EQ(fx::markOfPng(*set->spriteRawImages->at(3901)), fx::mark(out + "mud/MudFill.png", 0));
  EXPECT_FALSE(set->spriteRawImages->count(4767));
  // The loaded map is now the process-wide one.
  EXPECT_EQ(staticSpriteRawImagesHandle(), set->spriteRawImages);
}

TEST_F(TileSetTest, TableSourcesReplaceAndItemSourcesOnlyFill) {
  auto set = load();
  ASSERT_TRUE(set);
  // Item 3900 has its own image but 3900 is the dirt tile: the tile stays,
  // the item art goes to the item map and its bytes replace the tile's.
  EXPECT_EQ(markIn(set->tileSprites, 3900), fx::mark("tileset/outdoors/dirt/DirtTile.png", 0));
  EXPECT_EQ(markIn(set->itemSprites, 3900), fx::mark("items/test/collide.png", 0));
  EXPECT_EQ(fx::markOfPng(*set->spriteRawImages->at(3900)), fx::mark("items/test/collide.png", 0));
  // Item 100 draws under its sprite id 101 and its own id; both are dungeon
  // cells, which stay. Item 1200 (sprite 1201) fills two empty tile ids.
  for (int64_t id : {100, 101}) {
    EXPECT_EQ(markIn(set->itemSprites, id), fx::mark("items/test/blade.png", 0));
    EXPECT_EQ(markIn(set->tileSprites, id), fx::mark(SpriteUtil::kDungeonSheet, id - 1));
  }
  for (int64_t id : {1200, 1201}) {
    EXPECT_EQ(markIn(set->itemSprites, id), fx::mark("items/test/ring.png", 0));
    EXPECT_EQ(markIn(set->tileSprites, id), fx::mark("items/test/ring.png", 0));
  }
  // Id 5 is a dungeon cell: an item there never displaces it.
  EXPECT_EQ(markIn(set->tileSprites, 5), fx::mark(SpriteUtil::kDungeonSheet, 4));
  // Weapon sheet item 8700 (row 0, column 0 of the wood sheet), runtime sprite under id and sprite id.
  const std::string wood = WeaponSheetSprites::sheetForTier(0);
  EXPECT_EQ(markIn(set->tileSprites, 8700), fx::mark(wood, 0));
  EXPECT_EQ(markIn(set->itemSprites, 8725), fx::mark(wood, 1 * fx::kWeaponColumns + 1));
  EXPECT_EQ(markIn(set->itemSprites, 8799), fx::mark(wood, 1 * fx::kWeaponColumns + 1));
  // Item 401 is on the weapon sheet and has its own image: the image wins.
  EXPECT_EQ(markIn(set->itemSprites, 401), fx::mark("items/test/blade.png", 0));
  EXPECT_EQ(fx::markOfPng(*set->spriteRawImages->at(401)), fx::mark("items/test/blade.png", 0));
  // The armour item's icon bytes are its atlas cell (row 1, column 2 of 8
  // columns); 400 is a dungeon cell, so no runtime sprite displaces it.
  EXPECT_EQ(fx::markOfPng(*set->spriteRawImages->at(400)), fx::mark("atlases/breastplates.png", 1 * 8 + 2));
  EXPECT_EQ(markIn(set->tileSprites, 400), fx::mark(SpriteUtil::kDungeonSheet, 399));
  EXPECT_FALSE(set->itemSprites.count(400));
}

TEST_F(TileSetTest, ItemsThatNeverGetTheirOwnImage) {
  auto set = load();
  ASSERT_TRUE(set);
  // Potions are dungeon cells under their item ids, whatever the catalogue says.
  struct Flask {
    int64_t id, col, row;
  } flasks[] = {{288, 18, 22}, {289, 19, 22}, {290, 18, 21}, {291, 19, 21}};
  for (const auto& f : flasks) {
    EXPECT_EQ(markIn(set->itemSprites, f.id), fx::mark(SpriteUtil::kDungeonSheet, f.row * fx::kDungeonColumns + f.col));
    EXPECT_EQ(fx::markOfPng(*set->spriteRawImages->at(f.id)),
              fx::mark(SpriteUtil::kDungeonSheet, f.row * fx::kDungeonColumns + f.col));
  }
  // A gold item and an item on a world tile id keep the table's art.
  EXPECT_FALSE(set->itemSprites.count(2151));
  EXPECT_FALSE(set->itemSprites.count(6101));
  EXPECT_EQ(fx::markOfPng(*set->spriteRawImages->at(6101)), fx::mark("world/doors_closed.png", 0));
  // An empty image path counts as none: icon bytes come from the tile sprite
  // of the sprite id (9) and of the id (7).
  for (int64_t id : {7, 9}) {
    ASSERT_TRUE(set->spriteRawImages->count(id)) << id;
    EXPECT_EQ(fx::markOfPng(*set->spriteRawImages->at(id)), fx::mark(SpriteUtil::kDungeonSheet, id - 1));
  }
  EXPECT_FALSE(set->itemSprites.count(7));
}

TEST_F(TileSetTest, AMissingWorldTileBecomesTransparentAndTheLoadGoesOn) {
  remove("world/stash.png");
  fx::writeBytes(bundle, "world/vine_wand.png", "not an image");
  // Replace the log before the load: build the set by hand.
  ASSERT_TRUE(!SpriteUtil::load().hasError());
  ex.runUntilIdle();
  auto set = std::make_shared<TileSet>(*SpriteUtil::spriteSheet());
  set->items = ItemImport::art();
  std::vector<std::string> lines;
  set->debugLog = [&](const std::string& l) { lines.push_back(l); };
  auto f = set->loadSprites();
  ex.runUntilIdle();
  ASSERT_TRUE(f.isReady());
  EXPECT_FALSE(f.hasError());
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "World tile world/stash.png failed to load: asset not found: assets/images/world/stash.png");
  EXPECT_EQ(lines[1], "World tile world/vine_wand.png failed to load: Failed to decode world tile world/vine_wand.png");
  for (int64_t id : {6109, 6116}) {
    const Sprite& s = set->tileSprites.at(id);
    ASSERT_TRUE(s.valid());
    EXPECT_EQ(s.srcSize().x, 16);
    EXPECT_EQ(s.srcSize().y, 16);
    auto rgba = engine::gfx::decodeImage(*set->spriteRawImages->at(id)).toRgba();
    ASSERT_EQ(rgba.size(), 16u * 16 * 4);
    EXPECT_EQ(std::count(rgba.begin(), rgba.end(), 0), long(rgba.size()));
  }
  // The rest of the world tiles loaded, the torch as its strip's first frame.
  EXPECT_EQ(markIn(set->tileSprites, 6100), fx::mark("world/wall_torch.png", 0));
  EXPECT_EQ(set->tileSprites.at(6100).srcSize().x, 16);
}

TEST_F(TileSetTest, AMissingRequiredImageFailsTheLoadWithItsPath) {
  struct Case {
    std::string missing, expected;
  } cases[] = {
      {"tileset/outdoors/decor/fence.png", "asset not found: assets/images/tileset/outdoors/decor/fence.png"},
      {"tileset/crystal/geode.png", "asset not found: assets/images/tileset/crystal/geode.png"},
      {"world/stairs_up_east.png", "asset not found: assets/images/world/stairs_up_east.png"},
      {"items/test/blade.png", "asset not found: assets/images/items/test/blade.png"},
      {WeaponSheetSprites::sheetForTier(5), "asset not found: assets/images/" + WeaponSheetSprites::sheetForTier(5)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.missing);
    useBundle(fx::freshBundle("missing"));
    remove(c.missing);
    std::string error;
    EXPECT_FALSE(load(&error));
    EXPECT_EQ(error, c.expected);
  }
  // An undecodable weapon sheet names itself.
  useBundle(fx::freshBundle("missing"));
  fx::writeBytes(bundle, WeaponSheetSprites::sheetForTier(2), "garbage");
  std::string error;
  EXPECT_FALSE(load(&error));
  EXPECT_EQ(error, "Could not decode weapon sheet " + WeaponSheetSprites::sheetForTier(2));
}

TEST_F(TileSetTest, RuntimeSpritesFromBytes) {
  auto set = load();
  ASSERT_TRUE(set);
  auto bytes = makeImageBytes(engine::gfx::Image::create(16, 16).encodePng());
  // An id with a tile sprite keeps it; the bytes are stored in both maps.
  set->ensureSpriteFromBytes(3900, bytes);
  EXPECT_EQ(markIn(set->tileSprites, 3900), fx::mark("tileset/outdoors/dirt/DirtTile.png", 0));
  EXPECT_EQ(set->spriteRawImages->at(3900), bytes);
  EXPECT_EQ(staticSpriteRawImages().at(3900), bytes);
  // Empty or no bytes do nothing at all.
  set->ensureSpriteFromBytes(55555, makeImageBytes({}));
  set->ensureSpriteFromBytes(55556, nullptr);
  EXPECT_FALSE(set->spriteRawImages->count(55555) || set->spriteRawImages->count(55556));
  // A new id gets a sprite in both maps.
  set->ensureSpriteFromBytes(55557, bytes);
  ex.runUntilIdle();
  EXPECT_TRUE(set->tileSprites.at(55557).valid());
  EXPECT_TRUE(set->itemSprites.at(55557).valid());
  // Bytes that do not decode stay, with no sprite and no pending decoding.
  auto junk = makeImageBytes({1, 2, 3});
  set->ensureSpriteFromBytes(55558, junk);
  ex.runUntilIdle();
  EXPECT_EQ(set->spriteRawImages->at(55558), junk);
  EXPECT_FALSE(set->tileSprites.count(55558) || set->itemSprites.count(55558));
  EXPECT_TRUE(set->pendingRuntimeSprites.empty());
}

TEST_F(TileSetTest, WaterLookups) {
  auto set = load();
  ASSERT_TRUE(set);
  const auto frame0 = fx::mark("tileset/outdoors/water/WaterTile.png", 3);
  struct Case {
    int64_t frame;
    fx::CellMark expected;
  } water[] = {{0, frame0}, {-1, frame0}, {4, frame0}, {99, frame0},
               {1, fx::mark(TileSetSources::waterFramePath(1), 3)},
               {3, fx::mark(TileSetSources::waterFramePath(3), 3)}};
  for (const auto& c2 : water) EXPECT_EQ(fx::markOf(*set->waterSprite(5803, c2.frame)), c2.expected) << c2.frame;
}

TEST_F(TileSetTest, WeaponPassYieldsToTheFrameLoopEveryTwelveItems) {
  std::string json = R"({"items": [)";
  for (int i = 0; i < 30; ++i) json += (i ? "," : "") + std::string(R"({"id": )") + std::to_string(8700 + i) + R"(, "name": "W", "kind": "weapon"})";
  json += "]}";
  fx::loadItems(json);
  ASSERT_FALSE(SpriteUtil::load().hasError());
  auto set = std::make_shared<TileSet>(*SpriteUtil::spriteSheet());
  set->items = ItemImport::art();
  auto f = set->loadSprites();
  ex.drainMicrotasks();
  // Twelve registered, then the pass waits for a zero-length timer.
  EXPECT_FALSE(f.isReady());
  EXPECT_EQ(set->spriteRawImages->count(8711), 1u);
  EXPECT_EQ(set->spriteRawImages->count(8712), 0u);
  ex.runUntilIdle();
  ASSERT_TRUE(f.isReady());
  EXPECT_FALSE(f.hasError());
  EXPECT_EQ(set->spriteRawImages->count(8729), 1u);
}

class MemoryAssets : public AssetSource {
 public:
  std::map<std::string, std::string> files;
  Async<std::string> loadString(const std::string& path) override {
    auto it = files.find(path);
    if (it == files.end()) return Async<std::string>::failure(std::make_exception_ptr(AssetNotFound(path)));
    return Async<std::string>::ready(it->second);
  }
};

TEST_F(TileSetTest, StairImagesFollowTheConfiguredStairIds) {
  auto src = std::make_shared<MemoryAssets>();
  src->files["assets/import/dungeon_floors.json"] = R"({"stairDownId": 2101, "stairUpId": 2102, "floors": []})";
  auto previous = CatalogAssets::install(src);
  DungeonFloors::reset();
  DungeonFloors::load();
  auto set = load();
  DungeonFloors::reset();
  CatalogAssets::install(previous);
  ASSERT_TRUE(set);
  EXPECT_EQ(markIn(set->tileSprites, 2101), fx::mark("world/stairs_down.png", 0));
  EXPECT_EQ(markIn(set->tileSprites, 2102), fx::mark("world/stairs_up.png", 0));
  // West gets no images of its own: 2001 and 2002 stay dungeon cells or empty.
  EXPECT_NE(markIn(set->tileSprites, 2001), fx::mark("world/stairs_down.png", 0));
  EXPECT_NE(markIn(set->tileSprites, 2002), fx::mark("world/stairs_up.png", 0));
  EXPECT_EQ(markIn(set->tileSprites, 2005), fx::mark("world/stairs_up_east.png", 0));
}

TEST(TileSetSourcesTable, LandTablesAndCounts) {
  auto steps = TileSetSources::outdoorSteps();
  // 31 fixed steps, 334 land tiles, 25 land blobs, 6 walls, then 22 more.
  EXPECT_EQ(steps.size(), 31u + 334 + 25 + 6 + 22);
  EXPECT_EQ(steps[31].id, 7122);
  EXPECT_EQ(steps[31 + 334].id, 7130);
  EXPECT_EQ(steps.back().id, 20000);
  EXPECT_EQ(TileSetSources::editorAutotileSteps().size(), 26u * 3);
  EXPECT_EQ(TileSetSources::editorAutotileSteps().back().path,
            "tileset/outdoors/north_sea/NorthSeaWall.png");
  EXPECT_EQ(TileSetSources::editorAutotileSteps()[3 * 25].id, 9600 + 128 * 25);
}

}  // namespace
