/*
 * Loads weapon, armour and dungeon sheets and tile animations from a bundle of test images on
 * disk, and checks cell lookup, caching and recovery from missing or broken files. The loaders are
 * used through static calls and share their state, so the fixture resets them for a new bundle
 * before a test and restores the program's bundle after it. A cell is recognised by a mark made
 * from its sheet path and its index, counted row by row. Loads are driven to their end by run().
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "assets/sprites.h"
#include "assets/tile_animation.h"
#include "client/tileset/tileset_fixture.h"
#include "components/catalogs/item_import.h"
#include "platform/gfx/codec.h"

using namespace vorthune;
namespace fx = tileset_fixture;
namespace fs = std::filesystem;

namespace {

class SheetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    bundle = fx::freshBundle(::testing::UnitTest::GetInstance()->current_test_info()->name());
    fx::resetAll(bundle);
    fx::loadItems();
  }
  void TearDown() override {
    // The program's bundle goes back first, so that lookups never point at a directory that is
    // already deleted.
    fx::restoreProgramBundle();
    fs::remove_all(bundle);
  }
  // Drives the executor until nothing is left to do, then returns the future's exception. Null
  // therefore means success, and a true result means the load failed.
  std::exception_ptr run(engine::Future<void> f) {
    ex.runUntilIdle();
    EXPECT_TRUE(f.isReady());
    return f.exception();
  }
  // Needs a non-null pointer, since rethrowing a null one is undefined; callers assert that first.
  // The last return is not reached, because the rethrow always leaves the try block.
  static std::string message(std::exception_ptr e) {
    try {
      std::rethrow_exception(e);
    } catch (const std::exception& x) {
      return x.what();
    }
    return {};
  }
  fs::path bundle;
  engine::VirtualExecutor ex;
};

TEST_F(SheetTest, WeaponTileBytesBeforeTheSheetsLoadGiveNoneAndCacheNothing) {
  EXPECT_FALSE(WeaponSheetSprites::isReady());
  // A miss stored here would go on hiding the cell after the load, when the same call has to give
  // bytes.
  EXPECT_EQ(WeaponSheetSprites::tileBytesSync(5, 3, 3), nullptr);
  EXPECT_EQ(WeaponSheetSprites::cachedTileCount(), 0u);
  EXPECT_EQ(run(WeaponSheetSprites::initAsync()), nullptr);
  EXPECT_TRUE(WeaponSheetSprites::isReady());
  auto bytes = WeaponSheetSprites::tileBytesSync(5, 3, 3);
  ASSERT_TRUE(bytes);
  // The arguments are column, tier and row, so (5, 3, 3) is the cell in row 3, column 5 of the
  // tier 3 sheet.
  EXPECT_EQ(fx::markOfPng(*bytes), fx::mark("weapons/sheets/steel-weapons.png", 3 * fx::kWeaponColumns + 5));
  EXPECT_EQ(WeaponSheetSprites::cachedTileCount(), 1u);
  // Cached: the same buffer comes back.
  EXPECT_EQ(WeaponSheetSprites::tileBytesSync(5, 3, 3), bytes);
}

TEST_F(SheetTest, WeaponTiersClampAndCellsOutsideTheSheetGiveNone) {
  // Keys are built without any decoded sheet, so they can be asked for before the load. They name
  // the row before the column, the reverse of the argument order.
  EXPECT_EQ(WeaponSheetSprites::tileKey(5, 3, 3), "weapons/sheets/steel-weapons.png:3:5");
  EXPECT_EQ(WeaponSheetSprites::tileKey(0, 9, 1), "weapons/sheets/emerald-weapons.png:1:0");
  EXPECT_EQ(WeaponSheetSprites::tileKey(0, -4, 1), "weapons/sheets/wood-weapons.png:1:0");
  ASSERT_EQ(run(WeaponSheetSprites::initAsync()), nullptr);
  EXPECT_EQ(fx::markOfPng(*WeaponSheetSprites::tileBytesSync(2, 12, 0)),
            fx::mark("weapons/sheets/emerald-weapons.png", 2));
  const int lastCol = fx::kWeaponColumns - 1, lastRow = fx::kWeaponRows - 1;
  EXPECT_TRUE(WeaponSheetSprites::tileBytesSync(lastCol, 0, lastRow));
  // Column and row are checked separately: by index alone, column kWeaponColumns of row 0 would be
  // the first cell of row 1.
  EXPECT_FALSE(WeaponSheetSprites::tileBytesSync(lastCol + 1, 0, 0));
  EXPECT_FALSE(WeaponSheetSprites::tileBytesSync(0, 0, lastRow + 1));
  EXPECT_FALSE(WeaponSheetSprites::tileBytesSync(-1, 0, 0));
  EXPECT_FALSE(WeaponSheetSprites::tileBytesSync(0, 0, -1));
}

TEST_F(SheetTest, AFailedWeaponLoadIsRetriedAndKeepsWhatDecoded) {
  const std::string bad = WeaponSheetSprites::sheetForTier(6);
  fx::writeBytes(bundle, bad, "junk");
  auto e = run(WeaponSheetSprites::initAsync());
  ASSERT_TRUE(e);
  EXPECT_EQ(message(e), "Could not decode weapon sheet " + bad);
  EXPECT_FALSE(WeaponSheetSprites::isReady());
  // Tier 0 gives bytes although isReady() is false, so readiness speaks for the whole set and not
  // for a single sheet.
  EXPECT_TRUE(WeaponSheetSprites::tileBytesSync(0, 0, 0));
  EXPECT_FALSE(WeaponSheetSprites::tileBytesSync(0, 6, 0));
  fx::writeSheet(bundle, bad, fx::kWeaponColumns, fx::kWeaponRows);
  // The failed result must not be kept, or this call would report the old error although the sheet
  // now decodes.
  EXPECT_EQ(run(WeaponSheetSprites::initAsync()), nullptr);
  EXPECT_TRUE(WeaponSheetSprites::tileBytesSync(0, 6, 0));
}

TEST_F(SheetTest, ArmourAtlasesFailSilentlyUntilNoneIsLeft) {
  fs::remove(bundle / "assets/images/atlases/headgear.png");
  fx::writeBytes(bundle, "atlases/boots.png", "junk");
  // One file is missing and another does not decode, but the load succeeds because other sheets
  // are left; isDecoded() tells them apart.
  ASSERT_EQ(run(ArmorSheetSprites::initAsync()), nullptr);
  EXPECT_TRUE(ArmorSheetSprites::isDecoded("atlases/breastplates.png"));
  EXPECT_FALSE(ArmorSheetSprites::isDecoded("atlases/headgear.png"));
  // Column 2, row 1 of an eight-column atlas is cell 1 * 8 + 2 = 10. Columns run from 0 to 7, so
  // column 8 below gives nothing.
  EXPECT_EQ(fx::markOfPng(*ArmorSheetSprites::spriteBytesSync({2, 1, "atlases/breastplates.png"})),
            fx::mark("atlases/breastplates.png", 10));
  EXPECT_FALSE(ArmorSheetSprites::spriteBytesSync({0, 0, "atlases/headgear.png"}));
  EXPECT_FALSE(ArmorSheetSprites::spriteBytesSync({8, 0, "atlases/breastplates.png"}));
  const ItemData* plate = ItemImport::byId(400);
  ASSERT_TRUE(plate);
  // Tier 0's band holds the fixture's small atlas; higher tiers lie below it.
  EXPECT_TRUE(ArmorSheetSprites::itemTileBytes(plate->armorSpriteAt(0)));
  EXPECT_FALSE(ArmorSheetSprites::itemTileBytes(plate->armorSpriteAt(3)));
  EXPECT_FALSE(ArmorSheetSprites::itemTileBytes(ItemImport::byId(100)->armorSpriteAt(0)));

  // Without the reset, the sheets decoded above would still count and the load could not fail.
  ArmorSheetSprites::reset();
  // headgear.png is already gone; fs::remove answers that with false and does not throw.
  for (const auto& p : gear_sheet_cells::allSheetPaths()) fs::remove(bundle / "assets/images" / p);
  auto e = run(ArmorSheetSprites::initAsync());
  ASSERT_TRUE(e);
  EXPECT_EQ(message(e), "Could not decode any armor sheet");
  // Forgotten: a later call tries again.
  fx::writeSheet(bundle, "atlases/boots.png", 8, 8);
  EXPECT_EQ(run(ArmorSheetSprites::initAsync()), nullptr);
  EXPECT_TRUE(ArmorSheetSprites::isDecoded("atlases/boots.png"));
}

TEST_F(SheetTest, DungeonSheetCellsAreSpritesById) {
  ASSERT_EQ(run(SpriteUtil::load()), nullptr);
  const auto& sheet = *SpriteUtil::spriteSheet();
  EXPECT_EQ(sheet.columns, fx::kDungeonColumns);
  EXPECT_EQ(sheet.rows, fx::kDungeonRows);
  EXPECT_EQ(fx::markOf(*SpriteUtil::getSprite(21)), fx::mark(SpriteUtil::kDungeonSheet, 21));
  // Ids are cell indexes from 0, so columns * rows is the first one past the sheet.
  EXPECT_FALSE(SpriteUtil::getSprite(fx::kDungeonColumns * fx::kDungeonRows));
  EXPECT_FALSE(SpriteUtil::getSprite(-1));
}

TEST_F(SheetTest, WorldTileAnimationsLoadOnceAndRetryWhole) {
  fs::remove(bundle / "assets/images/tileset/outdoors/factions/GobCauldronAnim.png");
  // True means an exception came back: one missing strip fails the whole load, and the table does
  // not count as loaded.
  EXPECT_TRUE(run(WorldTileAnimations::loadAll()));
  EXPECT_FALSE(WorldTileAnimations::isLoaded());
  fx::writeSheet(bundle, "tileset/outdoors/factions/GobCauldronAnim.png", 3, 1);
  ASSERT_EQ(run(WorldTileAnimations::loadAll()), nullptr);
  ASSERT_TRUE(WorldTileAnimations::isLoaded());
  EXPECT_EQ(WorldTileAnimations::table().size(), 21u);
  // Loaded once: a strip gone afterwards does not matter.
  fs::remove(bundle / "assets/images/world/wall_torch.png");
  EXPECT_EQ(run(WorldTileAnimations::loadAll()), nullptr);
  TileAnimation* torch = WorldTileAnimations::animationFor(6100);
  ASSERT_TRUE(torch);
  EXPECT_EQ(torch->frameCount(), 3u);
  EXPECT_EQ(torch->current().currentIndex(), 0);
  // One tick moves the whole table, so the torch, read through the pointer taken earlier, and the
  // cauldron both see the same 0.56 s.
  WorldTileAnimations::tick(0.56);
  EXPECT_EQ(torch->current().currentIndex(), 1);
  // The cauldron steps every 0.18 s: 0.56 s is three steps.
  EXPECT_EQ(WorldTileAnimations::animationFor(14310)->current().currentIndex(), 0);
  EXPECT_FALSE(WorldTileAnimations::animationFor(6101));
}

}  // namespace
