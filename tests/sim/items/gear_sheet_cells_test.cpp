// The gear sprite table file, the tier bands of the armour atlases and the
// cell an armour piece draws at a tier.
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "imports/catalog_json.h"
#include "imports/gear_sheet_cells.h"

namespace vorthune {
namespace gear_sheet_cells_test_detail {

namespace gsc = gear_sheet_cells;
using K = GearSpriteKey;

std::vector<GearCell> cells(const GearSpriteTable& t, ItemKind kind, ArmorSubclass sub, int64_t group) {
  return t.cellsFor(K{kind, sub, group});
}

TEST(GearSpriteTable, CellTextsAreRowThenColumnAndMalformedOnesAreSkipped) {
  struct Case {
    const char* text;
    std::optional<GearCell> cell;
  };
  const Case cases[] = {
      {"12:25", GearCell{25, 12}}, {"0:0", GearCell{0, 0}}, {"25", std::nullopt},
      {"1:2:3", std::nullopt},     {"-1:4", std::nullopt},  {"4:-1", std::nullopt},
      {"a:4", std::nullopt},       {":4", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(GearSpriteTable::parseCell(boost::json::value(c.text)), c.cell) << c.text;
  EXPECT_EQ(GearSpriteTable::parseCell(boost::json::value(12)), std::nullopt);
}

TEST(GearSpriteTable, ReadsKindsWeightClassesAndGroupsSkippingBadParts) {
  const auto t = GearSpriteTable::fromJsonString(R"({"version": 1, "atlases": {
    "armor": {"heavy": {"3": ["5:1", "2:3", 7, "bad"], "0": ["1:1"], "x": ["1:2"], "4": "1:3"},
              "medium": {"2": ["1:4"]}, "light": ["1:5"]},
    "trousers": {"light": {"1": ["0:23"]}},
    "legs": {"light": {"1": ["0:24"]}},
    "boots": 3
  }})");
  EXPECT_EQ(cells(t, ItemKind::armor, ArmorSubclass::heavy, 3), (std::vector<GearCell>{{3, 2}, {1, 5}}));
  EXPECT_TRUE(cells(t, ItemKind::armor, ArmorSubclass::heavy, 0).empty());
  EXPECT_TRUE(cells(t, ItemKind::armor, ArmorSubclass::heavy, 4).empty());
  EXPECT_EQ(cells(t, ItemKind::trousers, ArmorSubclass::light, 1), (std::vector<GearCell>{{24, 0}}));

  EXPECT_THROW(GearSpriteTable::fromJsonString("{not json"), CatalogFormatError);
  EXPECT_TRUE(GearSpriteTable::fromJsonString("[1, 2]").empty());
  EXPECT_TRUE(GearSpriteTable::fromJsonString(R"({"atlases": []})").empty());
}

TEST(GearSpriteTable, ALaterKeyOfTheSameKindTakesTheCell) {
  auto t = GearSpriteTable::fromJsonString(
      R"({"atlases": {"helmet": {"heavy": {"3": ["1:1", "2:2"], "4": ["1:1"]}},
                      "boots": {"heavy": {"3": ["1:1"]}}}})");
  EXPECT_EQ(cells(t, ItemKind::helmet, ArmorSubclass::heavy, 3), (std::vector<GearCell>{{2, 2}}));
  EXPECT_EQ(cells(t, ItemKind::helmet, ArmorSubclass::heavy, 4), (std::vector<GearCell>{{1, 1}}));
  // Other kinds keep their own claim on the same cell.
  EXPECT_EQ(cells(t, ItemKind::boots, ArmorSubclass::heavy, 3), (std::vector<GearCell>{{1, 1}}));
  // A cached list is dropped when its cell moves away.
  t.assign(K{ItemKind::helmet, ArmorSubclass::heavy, 3}, GearCell{1, 1});
  EXPECT_EQ(cells(t, ItemKind::helmet, ArmorSubclass::heavy, 3), (std::vector<GearCell>{{1, 1}, {2, 2}}));
  EXPECT_TRUE(cells(t, ItemKind::helmet, ArmorSubclass::heavy, 4).empty());
}

TEST(GearAtlas, BandsCountFromTheBottomOfTheAtlas) {
  const GearAtlas& body = *gsc::atlasFor(ItemKind::armor);
  EXPECT_EQ(body.rows, 38);
  struct Case {
    int64_t row, band;
  };
  for (Case c : {Case{37, 7}, Case{33, 7}, Case{32, 6}, Case{0, 0}, Case{2, 0}, Case{3, 1}, Case{7, 1}})
    EXPECT_EQ(body.bandForRow(c.row), c.band) << c.row;
  EXPECT_EQ(body.bandStart(0), 0);
  EXPECT_EQ(body.bandEnd(0), 3);
  EXPECT_EQ(body.bandStart(1), 3);
  EXPECT_EQ(body.bandStart(7), 33);
  EXPECT_EQ(body.rowInBand(35, 0), 2);  // offset 2 of tier 7 is row 2 of tier 0
  EXPECT_EQ(body.rowInBand(37, 0), 2);  // capped at the short top band's last row
  EXPECT_EQ(body.rowInBand(1, 7), 34);
  const GearAtlas& boots = *gsc::atlasFor(ItemKind::boots);
  EXPECT_EQ(boots.rowInBand(1, 9), 15);  // tier 9 reads as tier 7
  EXPECT_EQ(gsc::atlasFor(ItemKind::ring), nullptr);
  EXPECT_EQ(gsc::allSheetPaths(), (std::vector<std::string>{"atlases/breastplates.png", "atlases/headgear.png",
                                                            "atlases/trousers.png", "atlases/boots.png"}));
}

TEST(GearSheetCells, WeightClassColumns) {
  struct Case {
    int64_t col;
    std::optional<ArmorSubclass> sub;
  };
  for (Case c : {Case{0, ArmorSubclass::heavy}, Case{6, ArmorSubclass::heavy}, Case{7, ArmorSubclass::armor},
                 Case{13, ArmorSubclass::armor}, Case{14, ArmorSubclass::heavy}, Case{18, ArmorSubclass::heavy},
                 Case{19, ArmorSubclass::armor}, Case{22, ArmorSubclass::armor}, Case{23, ArmorSubclass::light},
                 Case{29, ArmorSubclass::light}, Case{30, std::nullopt}, Case{-1, std::nullopt}})
    EXPECT_EQ(gsc::subclassForColumn(c.col), c.sub) << c.col;
  EXPECT_TRUE(gsc::columnFits(std::nullopt, 40));
  EXPECT_FALSE(gsc::columnFits(ArmorSubclass::light, 3));
}

class GearSpriteLookup : public ::testing::Test {
 protected:
  void SetUp() override { GearSpriteTable::current() = GearSpriteTable{}; }
  void TearDown() override { GearSpriteTable::current() = GearSpriteTable{}; }
};

TEST_F(GearSpriteLookup, MarkedCellsComeFromTheNearestBandAndMoveIntoTheTier) {
  // Body armour, heavy group 3: designs only in band 2 (rows 8..12) and band 5 (rows 23..27).
  GearSpriteTable::current() = GearSpriteTable::fromJsonString(
      R"({"atlases": {"armor": {"heavy": {"3": ["9:1", "9:2", "24:4", "9:25", "60:1"]}}}})");
  auto at = [](int64_t tier, int64_t variant) {
    return gsc::spriteFor(std::nullopt, 3, ItemKind::armor, tier, std::nullopt, ArmorSubclass::heavy, false, variant);
  };
  // Tier 3: band 2 is one below, band 5 two above; row 9 is offset 1 -> row 14 of band 3.
  EXPECT_EQ(at(3, 0), (GearSprite{"atlases/breastplates.png", GearCell{1, 14}, 16}));
  EXPECT_EQ(at(3, 1)->cell, (GearCell{2, 14}));
  EXPECT_EQ(at(3, 2)->cell, (GearCell{1, 14}));   // variants wrap; the light column 25 is not kept
  EXPECT_EQ(at(3, -1)->cell, (GearCell{2, 14}));  // |variant|
  EXPECT_EQ(at(5, 0)->cell, (GearCell{4, 24}));
  EXPECT_EQ(at(4, 0)->cell, (GearCell{4, 19}));   // band 3 is empty, band 5 one above
  EXPECT_EQ(at(9, 0)->cell, (GearCell{4, 34}));   // tier 7, nearest band 5
}

TEST_F(GearSpriteLookup, FixedCellsWithoutTableCellsOrForUnusedItems) {
  GearSpriteTable::current() =
      GearSpriteTable::fromJsonString(R"({"atlases": {"boots": {"light": {"2": ["1:24"]}}}})");
  // Marked for its group, but the catalogue's "unused" flag sends it to its fixed cell.
  auto unused = gsc::spriteFor(25, 2, ItemKind::boots, 3, 0, ArmorSubclass::light, true, 0);
  EXPECT_EQ(unused->cell, (GearCell{25, 6}));
  EXPECT_EQ(gsc::spriteFor(25, 2, ItemKind::boots, 3, 0, ArmorSubclass::light, false, 0)->cell, (GearCell{24, 7}));
  // No group cells: the fixed cell, moved to the tier's band.
  EXPECT_EQ(gsc::spriteFor(3, 0, ItemKind::helmet, 2, 1, ArmorSubclass::heavy, false, 0)->cell, (GearCell{3, 13}));
  // A fixed cell outside the atlas or outside the weight class's columns draws nothing.
  EXPECT_FALSE(gsc::spriteFor(3, 0, ItemKind::boots, 0, 16, ArmorSubclass::heavy, false, 0));
  EXPECT_FALSE(gsc::spriteFor(30, 0, ItemKind::boots, 0, 1, std::nullopt, false, 0));
  EXPECT_FALSE(gsc::spriteFor(25, 0, ItemKind::boots, 0, 1, ArmorSubclass::heavy, false, 0));
  EXPECT_FALSE(gsc::spriteFor(std::nullopt, 0, ItemKind::boots, 0, 1, std::nullopt, false, 0));
  EXPECT_FALSE(gsc::spriteFor(1, 2, ItemKind::ring, 0, 1, ArmorSubclass::light, false, 0));
}

TEST(GearSheetCells, VariantsNumberOrdinaryItemsBeforeUniqueOnesByAscendingId) {
  using V = GearVariantInput;
  const std::vector<V> items = {
      V{3, 40, ItemKind::helmet, ArmorSubclass::heavy, false, false},
      V{3, 12, ItemKind::helmet, ArmorSubclass::heavy, false, false},
      V{3, 5, ItemKind::helmet, ArmorSubclass::heavy, true, false},
      V{3, 7, ItemKind::helmet, ArmorSubclass::light, false, false},   // another key
      V{3, 8, ItemKind::helmet, ArmorSubclass::heavy, false, true},    // unused
      V{0, 9, ItemKind::helmet, ArmorSubclass::heavy, false, false},   // no group
      V{3, 10, ItemKind::helmet, std::nullopt, false, false},          // no weight class
      V{3, 11, ItemKind::ring, ArmorSubclass::heavy, false, false},    // not armour
  };
  EXPECT_EQ(gsc::variantIndices(items), (std::map<int64_t, int64_t>{{12, 0}, {40, 1}, {5, 2}, {7, 0}}));
}

TEST(GearSheetCells, VariantCacheRebuildsOnlyWhenTheCatalogueSizeChanges) {
  GearVariantCache cache;
  int builds = 0;
  auto build = [&builds] {
    ++builds;
    return std::map<int64_t, int64_t>{{7, builds}};
  };
  EXPECT_EQ(cache.variantOf(7, 3, build), 1);
  EXPECT_EQ(cache.variantOf(7, 3, build), 1);
  EXPECT_EQ(cache.variantOf(8, 3, build), 0);
  EXPECT_EQ(cache.variantOf(7, 4, build), 2);
  EXPECT_EQ(builds, 2);
}

}  // namespace gear_sheet_cells_test_detail
}  // namespace vorthune
