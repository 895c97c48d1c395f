/*
 * Checks how floor ids from a save map onto the loaded floors, and what a floor catalogue load
 * leaves behind when it works or breaks. The mapping rule is tested alone with a table of cases.
 * The fixture tests put a catalogue text into the in-memory assets, load it, and read the result
 * through static getters. Because that state is shared by the whole process, it is reset around
 * each fixture test.
 */
#include <gtest/gtest.h>

#include "fake_assets.h"
#include "imports/floor_catalog_load.h"

using namespace vorthune;
using vorthune::catalog_test::AssetScope;
using vorthune::catalog_test::failureOf;

namespace {

// The scope is a member, so the in-memory source is installed before SetUp fills it. Tests add
// only the floor catalogue itself.
struct FloorCatalogFixture : ::testing::Test {
  AssetScope scope;
  void SetUp() override {
    FloorCatalogLoad::reset();
    TileCollision::install(std::make_shared<const TileCollision>());
    scope.assets->files["maps/a.json"] = R"({"width":1,"height":1,"layers":[{"class":"items","data":[0]}]})";
    scope.assets->files[FloorCatalogLoad::tileCollisionPath] = R"({"gids":{}})";
  }
  void TearDown() override { FloorCatalogLoad::reset(); }
};

}  // namespace

TEST(FloorIdMigration, StoredIdsMapOntoTodaysFloors) {
  struct Case {
    int64_t id;
    bool known, anyKnown;
    int64_t want;
  } cases[] = {
      {0, false, false, 100},   {2, false, false, 100},  {1, false, true, 100},
      {-1, false, false, -1},   {-3, false, false, -3},  {-1, false, true, 100},
      {-3, false, true, 100},   {-1, true, true, -1},    {2, true, true, 2},
      {-4, false, true, -4},    {3, false, true, 3},     {-1016, false, true, -1016},
      {200, false, true, 200},
  };
  // With no floors known, negative ids stay, since nothing can show them to be stale. Once some
  // are known, an unlisted -1 or -3 goes to the city, while -4, 3 and 200 are kept even though
  // unlisted.
  for (const auto& c : cases)
    EXPECT_EQ(migrateStoredFloorId(c.id, c.known, c.anyKnown, 100), c.want)
        << c.id << " known " << c.known << " any " << c.anyKnown;
  EXPECT_EQ(migrateStoredFloorId(0, false, true, 300), 300) << "the city is the catalogue's";
}

// The save reader asks the simulation's own catalogue, with no client registry.
TEST_F(FloorCatalogFixture, MigrationAndCityFollowTheLoadedRows) {
  EXPECT_EQ(FloorCatalogLoad::migrateFloorId(-2), -2) << "nothing loaded";
  EXPECT_EQ(FloorCatalogLoad::migrateFloorId(1), 100);
  scope.assets->files[FloorCatalogLoad::path] = R"({"cityFloorId":300,"stairDownId":7,"floors":[
    {"id":-1,"map":"maps/a.json","zones":"z"},{"id":300,"map":"maps/a.json","zones":"z"}]})";
  auto a = FloorCatalogLoad::load();
  ASSERT_EQ(failureOf(a), "");
  ASSERT_EQ(FloorCatalogLoad::floors().size(), 2u);
  EXPECT_EQ(FloorCatalogLoad::cityFloorId(), 300);
  EXPECT_EQ(FloorCatalogLoad::stairDownId(), 7);
  EXPECT_EQ(FloorCatalogLoad::migrateFloorId(-1), -1) << "a listed floor stays";
  // Before the load -2 was kept; now other floors are listed and it is not, so it goes to the
  // loaded city, 300.
  EXPECT_EQ(FloorCatalogLoad::migrateFloorId(-2), 300);
  EXPECT_EQ(FloorCatalogLoad::migrateFloorId(0), 300);
  EXPECT_EQ(FloorCatalogLoad::migrateFloorId(101), 101);

  FloorCatalogLoad::reset();
  EXPECT_TRUE(FloorCatalogLoad::floors().empty());
  EXPECT_EQ(FloorCatalogLoad::cityFloorId(), 100);
  EXPECT_EQ(FloorCatalogLoad::stairDownId(), stair_ids::kDownWest);
}

TEST_F(FloorCatalogFixture, ABrokenRowFailsTheLoadAndKeepsTheRowsBeforeIt) {
  // The id 102.5 is not a whole number. The error counts rows from zero, so the second row is
  // "floor 1".
  scope.assets->files[FloorCatalogLoad::path] = R"({"floors":[
    {"id":101,"map":"maps/a.json","zones":"z"},{"id":102.5,"map":"maps/a.json","zones":"z"}]})";
  auto a = FloorCatalogLoad::load();
  ASSERT_TRUE(a.failed());
  EXPECT_NE(failureOf(a).find("floor 1"), std::string::npos) << failureOf(a);
  // Rows can be present after a failed load, so a filled list does not prove success.
  ASSERT_EQ(FloorCatalogLoad::floors().size(), 1u);
  EXPECT_EQ(FloorCatalogLoad::floors()[0].id, 101);
  EXPECT_TRUE(scope.logHas("floor catalogue load failed"));
}
