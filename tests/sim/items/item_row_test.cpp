/*
 * Checks how item rows get their ids, how they are read from a player's stored sheet and how they
 * are written back. The id tests need no catalogue and cover drawing, validating and repairing
 * ids, also across a fork. The row tests run on the shared catalogue, since a class decides which
 * rows survive and which values are corrected. Reading takes two paths: unusable rows are skipped,
 * while a field of the wrong type throws and ends the whole decode. The round trip then ties
 * writer and reader together.
 */
#include "sim/items/item_row.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>

#include "item_catalogue_fixture.h"
#include "sim/items/item_ports.h"

namespace vorthune::items {
namespace {
using test::ItemCatalogueTest;

// For literals known to be valid JSON only, since the result is used without a check.
boost::json::value parse(std::string_view s) { return *json::parse(s); }

TEST(ItemInstanceIds, GeneratedIdsAreWellFormedAndDistinct) {
  std::set<std::string> seen;
  for (int i = 0; i < 50; ++i) {
    auto id = ItemInstanceIds::generate();
    // Four characters of prefix and 32 hex digits.
    ASSERT_EQ(id.size(), 36u);
    EXPECT_TRUE(ItemInstanceIds::isValid(id)) << id;
    seen.insert(id);
  }
  EXPECT_EQ(seen.size(), 50u);
}

// Ids are drawn ahead in batches: a forked child must not hand out the ids
// its parent holds in reserve.
TEST(ItemInstanceIds, AForkedChildNeverRepeatsItsParentsIds) {
  (void)ItemInstanceIds::generate();  // the parent holds a batch
  // The child's memory is a copy, so its id can reach the parent only through the pipe.
  int pipeEnds[2];
  ASSERT_EQ(::pipe(pipeEnds), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // The child leaves with _exit, so it runs neither the remaining tests nor the parent's exit
  // handlers.
  if (child == 0) {
    const std::string id = ItemInstanceIds::generate();
    const bool written = ::write(pipeEnds[1], id.data(), id.size()) == ssize_t(id.size());
    ::_exit(written ? 0 : 1);
  }
  ::close(pipeEnds[1]);
  std::string childId(36, '\0');
  // The parent has closed its own writing end by now; otherwise a child that died without writing
  // would leave this read waiting forever.
  const ssize_t got = ::read(pipeEnds[0], childId.data(), childId.size());
  ::close(pipeEnds[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_EQ(got, 36);
  EXPECT_TRUE(ItemInstanceIds::isValid(childId)) << childId;
  EXPECT_NE(childId, ItemInstanceIds::generate()) << "the parent's next id";
}

TEST(ItemInstanceIds, ValidationIsExact) {
  const std::string hex32 = "0123456789abcdef0123456789abcdef";
  EXPECT_TRUE(ItemInstanceIds::isValid("itm_" + hex32));
  // Each entry breaks one thing: empty, a digit short, a digit too many, capital hex digits, a
  // space before or after, a capital prefix, the wrong separator, and a letter beyond f.
  for (const std::string& bad : std::vector<std::string>{std::string(), "itm_" + hex32.substr(1), "itm_" + hex32 + "0",
                                "itm_0123456789ABCDEF0123456789abcdef", " itm_" + hex32, "itm_" + hex32 + " ",
                                "ITM_" + hex32, "itm-" + hex32, "itm_0123456789abcdeg0123456789abcdef"}) {
    EXPECT_FALSE(ItemInstanceIds::isValid(bad)) << bad;
  }
  EXPECT_FALSE(ItemInstanceIds::isValid(std::optional<std::string>()));
}

TEST(ItemInstanceIdAllocator, KeepsFirstIdAndReplacesDuplicatesAndMalformed) {
  ItemInstanceIdAllocator a;
  std::string id = "itm_0123456789abcdef0123456789abcdef";
  EXPECT_EQ(a.claim(id), id);
  EXPECT_FALSE(a.changed());
  // The first claim keeps the id unchanged; the second claim of the same id gets a new one, and
  // only then does changed() turn true.
  auto second = a.claim(id);
  EXPECT_NE(second, id);
  EXPECT_TRUE(ItemInstanceIds::isValid(second));
  EXPECT_TRUE(a.changed());
  auto third = a.claim(std::string("itm_XYZ"));
  auto fourth = a.claim(std::nullopt);
  EXPECT_TRUE(ItemInstanceIds::isValid(third));
  EXPECT_NE(third, fourth);
  // A fresh id handed out earlier is taken, so a row already holding it is renamed.
  EXPECT_NE(a.claim(second), second);
}

TEST(SheetRevision, ReadsTruncatesBumpsAndRefusesNonNumbers) {
  boost::json::object sheet;
  // A sheet without a revision counts as 0, so the first bump gives 1. Later 4.9 is cut to 4 and
  // bumped to 5, while text throws even when it looks like a number.
  EXPECT_EQ(bumpSheetRevision(sheet), 1);
  EXPECT_EQ(sheet.at("sheetRevision").as_int64(), 1);
  sheet["sheetRevision"] = 4.9;
  EXPECT_EQ(sheetRevisionFrom(sheet), 4);
  EXPECT_EQ(bumpSheetRevision(sheet), 5);
  sheet["sheetRevision"] = "7";
  EXPECT_THROW(sheetRevisionFrom(sheet), ItemRowTypeError);
}

TEST_F(ItemCatalogueTest, ItemCategories) {
  EXPECT_EQ(itemCategoryForKind(ItemKind::pet, false), ItemCategory::materials);
  EXPECT_EQ(itemCategoryForKind(ItemKind::wings, false), ItemCategory::materials);
  EXPECT_EQ(itemCategoryForKind(std::nullopt, true), ItemCategory::consumables);
  // A known kind decides by itself; the flag only matters when there is no kind, as in the line
  // above.
  EXPECT_EQ(itemCategoryForKind(ItemKind::ammo, true), ItemCategory::weapons);
  EXPECT_EQ(itemCategoryForClass(8700), ItemCategory::weapons);
  EXPECT_EQ(itemCategoryForClass(1006), ItemCategory::armor);
  EXPECT_EQ(itemCategoryForClass(1004), ItemCategory::consumables);
  EXPECT_EQ(itemCategoryForClass(8505), ItemCategory::materials);
  EXPECT_EQ(itemCategoryForClass(424242), ItemCategory::materials);
  struct OneChart final : ChartItems {
    bool isChartItem(int64_t id) const override { return id == 424242; }
  } chart;
  // The port keeps a pointer to a local object, so it must be cleared before the test ends. The
  // check in between is an EXPECT, which lets the test go on to that line even when it fails.
  ItemPorts::current().charts = &chart;
  EXPECT_EQ(itemCategoryForClass(424242), ItemCategory::consumables);
  ItemPorts::current().charts = nullptr;
}

TEST_F(ItemCatalogueTest, SheetBagRowsFollowTheSkipAndRepairRules) {
  // The list is read by position in the stored bag: "ice" at index 8 belongs to the 1002 row,
  // which ends up third once the skipped rows are gone.
  auto legacy = parse(R"({"inventoryAttackElements": [null, null, null, null, null, null, null, null, "ice"]})");
  auto rows = inventoryEntriesFromSheet(parse(R"([
    {"itemClassId": 8534, "count": 3},
    {"itemClassId": 2150, "count": 10},
    {"itemClassId": 8510, "count": 1},
    {"itemClassId": 3000, "count": 1},
    {"itemClassId": 8700, "count": 0},
    {"itemClassId": 0},
    "junk",
    {"itemClassId": 1001, "materialTier": 5, "wearRemainingSeconds": -3,
     "appliedShardClassIds": [0, 9601, "x", 9602.9]},
    {"itemClassId": 1002},
    {"itemClassId": 8700, "enhanceLevel": 99, "wearRemainingSeconds": 12.5}
  ])"),
                                        &legacy.as_object());
  // Ten rows go in and four remain. A count of 0 drops a row, but a missing count does not, as the
  // 1001 and 1002 rows show.
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0].itemClassId, 8505);
  // Class 8534 is turned into 8505 at two for one, so 3 become 6.
  EXPECT_EQ(rows[0].count, 6);
  EXPECT_EQ(rows[1].itemClassId, 1001);
  EXPECT_EQ(rows[1].materialTier, 6);  // the class's forged tier, not the stored 5
  EXPECT_FALSE(rows[1].wearRemainingSeconds);
  // Zero and text are left out of the shard list and 9602.9 is cut to 9602; the row itself
  // survives.
  EXPECT_EQ(rows[1].appliedShardClassIds, (std::vector<int64_t>{9601, 9602}));
  EXPECT_EQ(rows[2].attackElement, "ice");  // from the legacy list at the row's own index
  EXPECT_EQ(rows[3].enhanceLevel, 20);
  EXPECT_EQ(rows[3].wearRemainingSeconds, 12.5);
  EXPECT_EQ(rows[3].materialTier, 1);
}

TEST_F(ItemCatalogueTest, WrongTypesFailTheWholeDecode) {
  // Text is not converted to a number, even when it holds one, and one such field costs the whole
  // bag, not just its row.
  for (const char* row : {R"([{"itemClassId": 8700, "count": "2"}])", R"([{"itemClassId": "8700"}])",
                          R"([{"itemClassId": 8700, "attackElement": 3}])",
                          R"([{"itemClassId": 8700, "boundPlayerName": true}])",
                          R"([{"itemClassId": 8700, "materialTier": "5"}])"}) {
    EXPECT_THROW(inventoryEntriesFromSheet(parse(row)), ItemRowTypeError) << row;
  }
  EXPECT_THROW(inventoryEntriesFromSheet(parse(R"([{"itemClassId": 8700, "boundAccountId": 1}])")), ItemRowTypeError);
}

TEST_F(ItemCatalogueTest, BindingIsKeptOnlyForBoundClasses) {
  auto rows = inventoryEntriesFromSheet(parse(R"([
    {"itemClassId": 1005, "boundPlayerName": "acct-1"},
    {"itemClassId": 8700, "boundPlayerName": "acct-1"},
    {"itemClassId": 1005, "boundAccountId": ""}
  ])"));
  // A binding that does not apply is dropped and its row kept; an empty name counts as no binding.
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].boundPlayerName, "acct-1");
  EXPECT_FALSE(rows[1].boundPlayerName);
  EXPECT_FALSE(rows[2].boundPlayerName);
}

TEST_F(ItemCatalogueTest, EquipmentObjectReadsSlotsAndLegacyFallbacks) {
  auto stored = parse(R"({"1": {"itemClassId": 2150}, "x": {"itemClassId": 8700}, "2": 5,
                          "1a": {"itemClassId": 8700}, "3": {"itemClassId": 1002}})");
  auto legacy = parse(R"({"equipmentAttackElements": {"3": "earth"}, "equipmentWearSeconds": {"3": 40, "1": -1}})");
  auto eq = equipmentEntriesFromSheet(&stored, &legacy.as_object());
  // Only slots 1 and 3 remain: "x" and "1a" are not whole numbers, and slot 2 holds no object.
  ASSERT_EQ(eq.size(), 2u);
  EXPECT_EQ(eq.at(1).itemClassId, 2150);  // coins are only refused in the bag
  EXPECT_FALSE(eq.at(1).wearRemainingSeconds);
  EXPECT_EQ(eq.at(3).attackElement, "earth");
  EXPECT_EQ(eq.at(3).wearRemainingSeconds, 40.0);
  EXPECT_TRUE(equipmentEntriesFromSheet(nullptr).empty());
}

TEST_F(ItemCatalogueTest, RowsRoundTripThroughTheSheet) {
  HeadlessInventoryEntry e;
  e.itemInstanceId = "itm_0123456789abcdef0123456789abcdef";
  e.itemClassId = 1005;
  e.count = 1;
  e.enhanceLevel = 3;
  e.materialTier = 0;
  e.wearRemainingSeconds = 90.5;
  e.attackElement = "fire";
  e.appliedShardClassIds = {9601};
  e.boundPlayerName = "acct-1";
  e.craft = CraftedItemData{"Edge", {7}, 0, 110, 1, std::nullopt};

  auto sheet = inventoryEntryToSheet(e);
  // The binding is written under another name than the field has. The reader accepts both names,
  // so older sheets still load.
  EXPECT_TRUE(sheet.contains("boundAccountId"));
  EXPECT_FALSE(sheet.contains("boundPlayerName"));
  std::vector<std::string> keys;
  for (const auto& kv : sheet) keys.emplace_back(kv.key());
  // The order of the keys is part of the check, so moving a field in the writer fails here.
  EXPECT_EQ(keys, (std::vector<std::string>{"itemInstanceId", "itemClassId", "count", "enhanceLevel", "materialTier",
                                            "wearRemainingSeconds", "attackElement", "appliedShardClassIds",
                                            "boundAccountId", "craft"}));
  boost::json::array list{sheet};
  EXPECT_EQ(inventoryEntriesFromSheet(list).at(0), e);

  e.itemInstanceId = "itm_bad";
  // A malformed id is left out instead of being written to the sheet.
  EXPECT_FALSE(inventoryEntryToSheet(e).contains("itemInstanceId"));
}

TEST_F(ItemCatalogueTest, InstantiateFillsIdAndClassElement) {
  auto e = HeadlessInventoryEntry::instantiate(1008, {});
  EXPECT_TRUE(ItemInstanceIds::isValid(e.itemInstanceId));
  EXPECT_EQ(e.attackElement, "fire");
  auto f = HeadlessInventoryEntry::instantiate(1008, {.attackElement = "physical"});
  // "physical" gives way to the class's element just as an absent one does, while a real element
  // such as "ice" is kept.
  EXPECT_EQ(f.attackElement, "fire");
  auto g = HeadlessInventoryEntry::instantiate(1008, {.attackElement = "ice"});
  EXPECT_EQ(g.attackElement, "ice");
}

}  // namespace
}  // namespace vorthune::items
