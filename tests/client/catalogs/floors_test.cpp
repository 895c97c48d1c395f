/*
 * Loads small floor documents written in the tests through an in-memory asset set and checks what
 * the client's floor registry, its collision table and the simulation's headless registry make of
 * them. The client side is static state: a load fills DungeonFloors and installs a TileCollision
 * table, and the tests query both through static calls, so the fixture clears them around each
 * test. The headless registry is a plain value built from a parsed document and a callback that
 * supplies the map rows. The stair item helpers that tie a direction and facing to an item gid are
 * checked on their own at the end.
 */
#include <gtest/gtest.h>

#include <boost/json/parse.hpp>

#include "sim/imports/fake_assets.h"
#include "imports/catalog_json.h"
#include "components/catalogs/dungeon_floors.h"
#include "dungeon/biome_tiles.h"

using namespace vorthune;
using vorthune::catalog_test::AssetScope;
using vorthune::catalog_test::failureOf;

namespace {

// A 8x8 map whose items layer holds a down stair (2001, facing west) at (2, 3).
std::string mapWithStair() {
  // Cells are stored row by row, so (2, 3) is index 3 * 8 + 2 = 26. The comma goes before each
  // cell except the first, which keeps the list valid JSON.
  std::string data;
  for (int i = 0; i < 64; ++i) data += (i ? "," : "") + std::string(i == 3 * 8 + 2 ? "2001" : "0");
  return R"({"width":8,"height":8,"layers":[{"class":"items","data":[)" + data + "]}]}";
}

// Only two of these rows survive on mapWithStair. The first matches the down stair item at (2, 3).
// The second has no item at (5, 6) and is dropped, while the third, on the same cell, stays
// because it is a teleport. The last is an up stair on a cell whose item goes down, so it is
// dropped too. This is a fragment without outer braces, to be spliced in after a comma.
const char* kStairs = R"("stairs":[
  {"x":2,"y":3,"dir":"down","toFloor":101,"toX":1,"toY":1},
  {"x":5,"y":6,"dir":"down","toFloor":101,"toX":3,"toY":4},
  {"x":5,"y":6,"dir":"down","toFloor":101,"toX":3,"toY":4,"kind":"teleport","toHome":"yes"},
  {"x":2,"y":3,"dir":"up","toFloor":101,"toX":1,"toY":1}])";

struct FloorsFixture : ::testing::Test {
  AssetScope scope;
  // The empty collision table replaces what an earlier test installed. Of the three gid rows below
  // only 12 is usable: "x" is not a number and "fly" is not a known word, and neither may fail the
  // load.
  void SetUp() override {
    DungeonFloors::reset();
    TileCollision::install(std::make_shared<const TileCollision>());
    scope.assets->files["maps/a.json"] = mapWithStair();
    scope.assets->files[DungeonFloors::tileCollisionPath] = R"({"gids":{"12":"collide","x":"walk","13":"fly"}})";
  }
  void TearDown() override { DungeonFloors::reset(); }
  // Overwrites the catalogue document before starting the load, so one test can load several
  // documents in turn. The caller checks the returned task, where failureOf gives an empty string
  // for a load that succeeded.
  Async<void> load(const std::string& doc) {
    scope.assets->files[DungeonFloors::path] = doc;
    return DungeonFloors::load();
  }
};

}  // namespace

// Besides the stairs, this covers the defaults and clamps: a floor without a name becomes "Floor",
// a missing start becomes (10, 10), a blank stone name becomes "Warp Stone", a price of 1e7 is cut
// to 999999 and y 2.9 is truncated to 2.
TEST_F(FloorsFixture, StairsWithoutTheirItemAreDroppedUnlessTeleports) {
  auto a = load(std::string(R"({"floors":[{"id":100,"map":"maps/a.json","zones":"z",)") + kStairs +
                R"(,"teleportStones":[{"id":"s1","name":"  ","goldPrice":1e7,"x":1,"y":2.9}]}]})");
  ASSERT_EQ(failureOf(a), "");
  const auto* f = DungeonFloors::byId(100);
  ASSERT_TRUE(f);
  EXPECT_EQ(f->name, "Floor");
  EXPECT_EQ(f->startX, 10);
  EXPECT_EQ(f->startY, 10);
  ASSERT_EQ(f->stairs.size(), 2u);
  EXPECT_EQ(f->stairs[0].dir, "down");
  EXPECT_TRUE(f->stairs[1].isTeleport());
  // The text "yes" is not a boolean, so the flag reads as false instead of failing the floor.
  EXPECT_FALSE(f->stairs[1].toHome);
  // Compared by address: stairAt points into the floor's own list and does not hand out a copy.
  EXPECT_EQ(f->stairAt(5, 6), &f->stairs[1]);
  const auto* stone = TeleportStoneCatalog::byId("s1");
  ASSERT_TRUE(stone);
  EXPECT_EQ(stone->name, "Warp Stone");
  EXPECT_EQ(stone->goldPrice, 999999);
  EXPECT_EQ(stone->y, 2);
  EXPECT_EQ(stone->floorId, 100);
  EXPECT_EQ(TileCollision::instance()->kindForGid(12), TileCollisionKind::collide);
  EXPECT_FALSE(TileCollision::instance()->kindForGid(13).has_value());  // unknown word skipped
  // Four stair rows were checked against the map, yet it was read only once.
  EXPECT_EQ(scope.assets->readsOf("maps/a.json"), 1);

  // The simulation's registry keeps the same stairs.
  auto doc = boost::json::parse(std::string(R"({"floors":[{"id":101.0,"map":"maps/a.json","start":{"x":4.9},)") +
                                kStairs + "}]}");
  // The map comes through the callback here, not from the assets. The registry also takes what the
  // client refuses: the id 101.0 and a floor without zones, and it truncates the start x 4.9 to 4
  // while y falls back to 10.
  auto reg = HeadlessFloorRegistry::fromJson(doc, [](const std::string&) {
    return FloorMapItems::read(mapWithStair());
  });
  ASSERT_EQ(reg.floors.size(), 1u);
  EXPECT_EQ(reg.floors[0].id, 101);
  EXPECT_EQ(reg.floors[0].startX, 4);
  EXPECT_EQ(reg.floors[0].startY, 10);
  EXPECT_EQ(reg.floors[0].zones, "");
  ASSERT_EQ(reg.floors[0].stairs.size(), 2u);
  EXPECT_TRUE(reg.floors[0].stairs[1].isTeleport());
  // Loading floor 100 into the client registry does not make it known to the balance lookup.
  EXPECT_EQ(DungeonFloorsBalance::byId(100), nullptr);
}

TEST_F(FloorsFixture, ClientIntegersMustBeIntegersAndBadDocumentsFail) {
  // The error is only a part of the expected message, since the full text may carry more context
  // around it.
  struct Case {
    std::string doc;
    std::string error;
  } cases[] = {
      {R"({"floors":[{"id":101.0,"map":"maps/a.json","zones":"z"}]})", "\"id\" must be an integer"},
      {R"({"floors":[{"id":101,"map":"maps/a.json"}]})", "\"zones\" is required"},
      {R"({"floors":[{"id":101,"map":"maps/a.json","zones":"z","start":{"x":"4"}}]})", "\"x\" must be an integer"},
      {R"({"floors":[{"id":101,"map":"maps/a.json","zones":"z","stairs":[{"x":1}]}]})", "\"y\" is required"},
      {R"({"floors":[{"id":101,"map":"maps/none.json","zones":"z"}]})", "asset not found: maps/none.json"},
      {R"({"floors":[{"id":101,"map":"maps/bad.json","zones":"z"}]})", "List size does not match the matrix size"},
      {R"({"floors":[{"id":101,"map":"maps/a.json","zones":"z","levelGates":[{"x":1,"y":2}]}]})", "requiredLevel"},
      {R"({"floors":[{"id":101,"map":"maps/a.json","zones":"z","teleportStones":[{"id":"s","x":1}]}]})", "\"y\""},
      {R"({"floors":[3]})", "a floor is not an object"},
      {R"([])", "is not a JSON object"},
  };
  // A 2 by 3 map needs six cells and this one lists five.
  scope.assets->files["maps/bad.json"] = R"({"width":2,"height":3,"layers":[{"class":"items","data":[1,2,3,4,5]}]})";
  for (const auto& c : cases) {
    auto a = load(c.doc);
    ASSERT_TRUE(a.failed()) << c.doc;
    EXPECT_NE(failureOf(a).find(c.error), std::string::npos) << c.doc << " -> " << failureOf(a);
  }
  EXPECT_TRUE(scope.logHas("floor catalogue load failed"));
  // The simulation accepts any number where the client wants integers.
  auto reg = HeadlessFloorRegistry::fromJson(
      boost::json::parse(R"({"floors":[{"id":1,"map":"m","stairs":[{"x":1.0,"y":1,"dir":"up","toFloor":1,"toX":1,"toY":1,"kind":"teleport"}]}]})"),
      [](const std::string&) { return TileRows{}; });
  // The stair's x of 1.0 is accepted, and the stair stays although the callback returned no map
  // rows, because a teleport needs no item under it.
  EXPECT_EQ(reg.floors[0].stairs.size(), 1u);
}

// One bad entry makes fromJson throw, so no partly filled registry is returned. An exception from
// the map callback reaches the caller, while a fault in the document itself becomes a
// CatalogFormatError.
TEST_F(FloorsFixture, HeadlessRegistryFailsWhole) {
  // The return type is spelled out because a body that only throws would otherwise be deduced as
  // void.
  auto maps = [](const std::string& p) -> TileRows { throw std::runtime_error("Missing world file: " + p); };
  EXPECT_THROW(HeadlessFloorRegistry::fromJson(boost::json::parse(R"({"floors":[{"id":1,"map":"m"}]})"), maps),
               std::runtime_error);
  auto none = [](const std::string&) { return TileRows{}; };
  const char* bad[] = {R"({"floors":{}})", R"({"cityFloorId":"100"})", R"({"floors":[{"map":"m"}]})",
                       R"({"floors":[{"id":1,"map":"m","stairs":[{"x":"1","y":1,"dir":"up","toFloor":1,"toX":1,"toY":1}]}]})"};
  for (const char* d : bad) EXPECT_THROW(HeadlessFloorRegistry::fromJson(boost::json::parse(d), none), CatalogFormatError) << d;
}

TEST_F(FloorsFixture, BrokenCollisionTableGivesAnEmptyTableAndTheLoadGoesOn) {
  // Gid 5 is known before the load, so the check below shows that a failed table read replaces the
  // old table instead of leaving it in force.
  TileCollision::install(std::make_shared<const TileCollision>(TileCollision::fromJson(boost::json::parse(R"({"gids":{"5":"walk"}})"))));
  scope.assets->files[DungeonFloors::tileCollisionPath] = R"({"gids":[1]})";
  auto a = load(R"({"floors":[]})");
  EXPECT_EQ(failureOf(a), "");
  EXPECT_FALSE(TileCollision::instance()->kindForGid(5).has_value());
  EXPECT_TRUE(scope.logHas("tile collision table not loaded"));
}

TEST_F(FloorsFixture, RegistryMigrationPortalsAndFixedItems) {
  EXPECT_EQ(DungeonFloors::migrateFloorId(0), 100) << "no floors yet: 0 still maps to the city";
  EXPECT_EQ(DungeonFloors::migrateFloorId(-3), -3);
  auto a = load(R"({"cityFloorId":100,"floors":[
    {"id":100,"map":"maps/a.json","zones":"z","stairs":[{"x":1,"y":1,"dir":"down","toFloor":200,"toX":1,"toY":1,"kind":"teleport"}]},
    {"id":200,"map":"maps/a.json","zones":"z","stairs":[{"x":1,"y":1,"dir":"down","toFloor":-1000,"toX":1,"toY":1,"kind":"teleport","opensInstance":"crypt"}]}]})");
  ASSERT_EQ(failureOf(a), "");
  // With floors loaded, 0, 2 and -3 lead to the city, while -4 and the registered 200 pass through
  // unchanged. Before the load -3 was left alone as well.
  EXPECT_EQ(DungeonFloors::migrateFloorId(0), 100);
  EXPECT_EQ(DungeonFloors::migrateFloorId(2), 100);
  EXPECT_EQ(DungeonFloors::migrateFloorId(-3), 100);
  EXPECT_EQ(DungeonFloors::migrateFloorId(-4), -4);
  EXPECT_EQ(DungeonFloors::migrateFloorId(200), 200);

  DungeonFloors::setCityEntryPortal("inst_1", -1016, 4, 5, 9, 9);
  // The second call replaces the first portal: the city keeps its one catalogue stair plus one
  // portal, two in all, not three.
  DungeonFloors::setCityEntryPortal("inst_2", -1032, 4, 5, 9, 9);
  // This reference is held while the portal is cleared, so the later size check also shows that
  // the floor's list is changed in place.
  const auto& cityStairs = DungeonFloors::byId(DungeonFloors::cityFloorId())->stairs;
  ASSERT_EQ(cityStairs.size(), 2u);
  EXPECT_EQ(cityStairs[1].opensInstance, "inst_2");
  DungeonFloors::clearCityEntryPortal();
  ASSERT_EQ(cityStairs.size(), 1u);
  EXPECT_EQ(cityStairs[0].toFloor, 200);
  EXPECT_TRUE(DungeonFloors::hasStaticInstanceEntry("crypt"));
  EXPECT_FALSE(DungeonFloors::hasStaticInstanceEntry("inst_2"));

  DungeonFloor moved;
  moved.id = 100;
  // Registering an id that exists replaces that floor and puts the new one last, so the count
  // stays at 2.
  DungeonFloors::registerFloor(moved);
  EXPECT_EQ(DungeonFloors::floors().back().id, 100);
  EXPECT_EQ(DungeonFloors::floors().size(), 2u);
  DungeonFloors::unregisterFloor(200);
  EXPECT_FALSE(DungeonFloors::isRegisteredFloor(200));

  for (int64_t gid : {2001, 2003, 4805, 6109, 6101, 6102, 6100}) EXPECT_TRUE(DungeonFloors::isFixedMapItem(gid)) << gid;
  EXPECT_FALSE(DungeonFloors::isFixedMapItem(5000));
  // Walkable decor of a biome theme is furniture, never a ground item.
  for (const BiomeTileTheme& theme : BiomeTiles::themes())
    for (int64_t gid : theme.decorGids) EXPECT_TRUE(DungeonFloors::isFixedMapItem(gid)) << theme.id << " " << gid;

  // A second load empties the registry first.
  DungeonFloor generated;
  // A floor registered at run time, not read from the catalogue, must also be gone after the next
  // load.
  generated.id = -1016;
  DungeonFloors::registerFloor(generated);
  auto b = load(R"({"floors":[]})");
  EXPECT_EQ(failureOf(b), "");
  EXPECT_TRUE(DungeonFloors::floors().empty());
}

TEST(StairItems, GidsAndDirections) {
  // An unknown facing falls back to a default gid for the direction, but an unknown direction has
  // no gid at all.
  EXPECT_EQ(stairGidForDirection("up", "sideways"), 2002);
  EXPECT_EQ(stairGidForDirection("across", "north"), std::nullopt);
  EXPECT_EQ(stairGidForDirection("down", "north"), 2007);
  // Gid 2003 counts as a fixed map item in the test above, yet it is not a stair.
  EXPECT_FALSE(isStairItemGid(2003));
  // Rows are indexed by y first, then x, so 2005 lies at (1, 0). A cell past the end of the row
  // and a null map both answer false.
  TileRows rows{{0, 2005}};
  EXPECT_TRUE(stairs::hasStairItemAt("up", "east", &rows, 1, 0));
  EXPECT_FALSE(stairs::hasStairItemAt("up", "east", &rows, 2, 0));
  EXPECT_FALSE(stairs::hasStairItemAt("up", "east", nullptr, 1, 0));
}
