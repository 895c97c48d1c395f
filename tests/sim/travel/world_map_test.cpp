/*
 * Checks the rules behind the world map on small hand-built inputs: which floors stack together,
 * how hunting grounds are read and searched, which lower floors show through, and which overlays
 * are drawn behind actors. The tests share no state. In the first one, the stack expected from the
 * stair links is also the list then stepped through for neighbouring floors.
 */
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "sim/lower_floors.h"
#include "sim/world_map_atlas.h"

using namespace vorthune;

TEST(WorldMapAtlas, FloorStacksFollowStairsWithinTheLand) {
  // The stair from 100 to 200 leads into another land, so 200 stays out of the stack. -3 is a
  // stair target of -2 but has no entry of its own, so it joins the stack just when it is the
  // floor asked for.
  const FloorLinks links{{100, {101, -1, 200}}, {101, {}}, {-1, {-2}}, {-2, {-3}}, {-5, {}}, {200, {}}};
  const std::vector<int64_t> mainland{101, 100, -1, -2};
  for (int64_t f : {100, 101, -1, -2}) EXPECT_EQ(worldMapFloorStack(f, links), mainland) << f;
  // -5 has no stairs at all, yet asking for it still gives the mainland stack with -5 added at its
  // depth.
  EXPECT_EQ(worldMapFloorStack(-5, links), (std::vector<int64_t>{101, 100, -1, -2, -5}));
  EXPECT_EQ(worldMapFloorStack(-3, links), (std::vector<int64_t>{101, 100, -1, -2, -3}));
  EXPECT_EQ(worldMapFloorStack(-1003, links), (std::vector<int64_t>{-1003}));
  EXPECT_EQ(worldMapFloorStack(200, links), (std::vector<int64_t>{200}));
  // The step moves through the list, which runs from top to bottom: +1 from 101 gives 100, and -1
  // would leave the list.
  EXPECT_EQ(worldMapNeighborFloor(mainland, 101, -1), std::nullopt);
  EXPECT_EQ(worldMapNeighborFloor(mainland, 101, 1), 100);
  EXPECT_EQ(worldMapNeighborFloor(mainland, 7, 1), std::nullopt);
  EXPECT_EQ(WorldMapStairMarker::forStair(1, 2, "teleport", "up").kind, WorldMapStairKind::teleport);
  EXPECT_EQ(WorldMapStairMarker::forStair(1, 2, "stair", "up").kind, WorldMapStairKind::up);
}

TEST(HuntingGroundCatalog, ReadsGroundsAndFindsTheNearest) {
  // The fraction in 100.9 is dropped, so the first two grounds share floor 100.
  auto c = HuntingGroundCatalog::fromJson(boost::json::parse(R"({"huntingGrounds":[
      {"floor":100.9,"name":"  Wolf Den ","level":40,"x":10,"y":10},
      {"floor":100,"name":"Bear Cave","level":60,"x":14,"y":10},
      {"floor":-1,"name":"Cellar","level":5,"x":0,"y":0}]})"));
  ASSERT_EQ(c.all().size(), 3u);
  EXPECT_EQ(c.all()[0].name, "Wolf Den");
  EXPECT_EQ(c.all()[0].levelLabel(), "Lv 40+");
  EXPECT_EQ(c.onFloor(100).size(), 2u);
  EXPECT_EQ(c.nearest(100, 12, 10)->name, "Wolf Den");  // a tie keeps the first
  EXPECT_EQ(c.nearest(100, 13, 10)->name, "Bear Cave");
  EXPECT_EQ(c.nearest(7, 0, 0), std::nullopt);
  EXPECT_EQ(c.all()[0], (HuntingGround{.floor = 100, .name = "Wolf Den", .level = 40, .x = 10, .y = 10}));
  // A missing list is an empty catalog, but a malformed entry inside a list throws.
  EXPECT_TRUE(HuntingGroundCatalog::fromJson(boost::json::parse("{}")).all().empty());
  EXPECT_THROW(HuntingGroundCatalog::fromJson(boost::json::parse(R"({"huntingGrounds":[5]})")), std::invalid_argument);
  EXPECT_THROW(HuntingGroundCatalog::fromJson(boost::json::parse(R"({"huntingGrounds":[{"floor":1,"name":"a"}]})")),
               std::invalid_argument);
}

TEST(LowerFloors, StacksAltitudesAndSeeThroughRects) {
  const std::vector<int64_t> stack{110, 109, 108, 107, 106, 105, 104, 103, 102};
  // Six floors show at most: from 110 down to 104, with 103 and 102 left out.
  EXPECT_EQ(LowerFloors::seeThroughLowerFloorIds(110, stack, {}), (std::vector<int64_t>{109, 108, 107, 106, 105, 104}));
  EXPECT_TRUE(LowerFloors::seeThroughLowerFloorIds(102, stack, {}).empty());
  EXPECT_EQ(LowerFloors::seeThroughLowerFloorIds(-1, {}, {200, 100, -1, -2}), (std::vector<int64_t>{-2}));
  EXPECT_EQ(LowerFloors::persistentFloorAltitude(-1001, 100), -1001);
  EXPECT_EQ(LowerFloors::persistentFloorAltitude(42, 100), 142);
  EXPECT_EQ(LowerFloors::persistentStackIdsFromRegistry({-1, -1003, 100, 101, 200}),
            (std::vector<int64_t>{200, 101, 100, -1}));
  // Tile column 2 starts at pixel 32, so a right edge of 40 reaches it.
  EXPECT_TRUE(LowerFloors::seeThroughTilesOverlapRect({{2, 0}}, 16, 20, 40, 0));
  EXPECT_FALSE(LowerFloors::seeThroughTilesOverlapRect({{2, 0}}, 16, 20, 32, 0));  // right edge is exclusive
  EXPECT_TRUE(LowerFloors::seeThroughTilesOverlapRect({{5, 5}}, 1e300, -1e300, 1e300, -1e300));
}

TEST(WorldYSort, OverlaysDrawBehindActorsByTableThenByKind) {
  TileCollision table;
  table.setDraw(500, TileDrawOrder::behind);
  table.setDraw(4131, TileDrawOrder::front);
  EXPECT_TRUE(WorldYSort::overlayDrawsBehindActors(500, table));
  EXPECT_FALSE(WorldYSort::overlayDrawsBehindActors(4131, table));
  // 4132 and 6930 have no table entry, so the gid itself decides.
  EXPECT_TRUE(WorldYSort::overlayDrawsBehindActors(4132, table));
  EXPECT_TRUE(WorldYSort::overlayDrawsBehindActors(6930, table));
  EXPECT_FALSE(WorldYSort::overlayDrawsBehindActors(0, table));
}
