/*
 * Follows the walk rules from the JSON table to the obstacle matrix that movement reads. The table
 * is first checked alone, then combined with the default rules for a single cell given by its five
 * layers, then baked over whole rows in a simulation form and a client form. The last tests cover
 * the shared table, which is swapped as a whole, and ObstacleLayer, which answers for walkers and
 * projectiles and takes door changes.
 */
#include <gtest/gtest.h>

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <fstream>
#include <sstream>

#include "sim/obstacle_layer.h"
#include "imports/tile_collision.h"
#include "world_test_support.h"

using namespace vorthune;
using vorthune::test::matrix;
using vorthune::test::Rows;
using vorthune::test::rowsOf;

namespace {

// Reads the fixture anew on each call, so no test sees another's changes. If the file cannot be
// opened the text stays empty and the parser throws.
TileCollision fixtureTable() {
  std::ifstream in(std::string(VORTHUNE_TEST_FIXTURES) + "/world/tile_collision.json");
  std::stringstream text;
  text << in.rdbuf();
  return TileCollision::fromJson(boost::json::parse(text.str()));
}

}  // namespace

TEST(TileCollisionTable, ReadsKnownWordsAndSkipsTheRest) {
  TileCollision t = fixtureTable();
  EXPECT_EQ(t.kindForGid(4110), TileCollisionKind::walk);
  EXPECT_EQ(t.kindForGid(12), TileCollisionKind::collide);
  // An empty answer means the table has no say on this gid, which leaves it to the default rule.
  EXPECT_EQ(t.kindForGid(13), std::nullopt);
  EXPECT_EQ(t.kindForGid(14), std::nullopt);
  EXPECT_EQ(t.drawForGid(3000), TileDrawOrder::behind);
  EXPECT_EQ(t.drawForGid(3001), TileDrawOrder::front);
  EXPECT_EQ(t.drawForGid(3002), std::nullopt);

  // The root, "gids" and "draw" must each be an object when present. Leaving both out is allowed
  // and gives a table with no entries.
  EXPECT_THROW(TileCollision::fromJson(boost::json::parse("[]")), std::invalid_argument);
  EXPECT_THROW(TileCollision::fromJson(boost::json::parse(R"({"gids": []})")), std::invalid_argument);
  EXPECT_THROW(TileCollision::fromJson(boost::json::parse(R"({"draw": "x"})")), std::invalid_argument);
  EXPECT_EQ(TileCollision::fromJson(boost::json::parse("{}")).kindForGid(4110), std::nullopt);
}

TEST(TileCollisionTable, CellWalkability) {
  const TileCollision t = fixtureTable();
  // The table can free what blocks by default (4110) and block what is otherwise free (12), but it
  // does not free a stash. A stair in items makes a cell walkable even without ground. The overlay
  // is judged more mildly: it blocks through the table's collide kind or a stash, while 4111,
  // which blocks as an obstacle, is ignored there.
  struct Case {
    const char* what;
    int64_t ground, items, obstacle, overlay, water;
    bool walkable;
  } cases[] = {
      {"empty cell", 0, 0, 0, 0, 0, false},
      {"plain ground", 1, 0, 0, 0, 0, true},
      {"ground the table blocks", 12, 0, 0, 0, 0, false},
      {"fence the table frees", 1, 0, 4110, 0, 0, true},
      {"fence by default", 1, 0, 4111, 0, 0, false},
      {"fence lying in items", 1, 4111, 0, 0, 0, false},
      {"coins never block", 1, 2150, 0, 0, 0, true},
      {"stash in items beats the table", 1, 6109, 0, 0, 0, false},
      {"stash in overlay", 1, 0, 0, 6109, 0, false},
      {"stair over no ground", 0, 2001, 0, 0, 0, true},
      {"no ground, no stair", 0, 5, 0, 0, 0, false},
      {"overlay of kind collide", 1, 0, 0, 77, 0, false},
      {"overlay blocking only by default", 1, 0, 0, 4111, 0, true},
      {"marker -1", 1, 0, -1, 0, 0, false},
      {"marker -2", 1, 0, -2, 0, 0, false},
      {"procedural walk obstacle", 0, 0, 130, 0, 0, true},
      {"blocking coral", 1, 0, 3220, 0, 0, false},
      {"blocking decor as ground", 3220, 0, 0, 0, 0, false},
      {"water layer", 1, 0, 0, 0, 5800, false},
      {"lava wall", 1, 0, 6860, 0, 0, false},
      {"any other obstacle gid", 1, 0, 999, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(t.cellWalkable(c.ground, c.items, c.obstacle, c.overlay, c.water), c.walkable);
  }
}

TEST(TileCollisionTable, SimulationAndClientBakes) {
  const TileCollision t = fixtureTable();
  const LayerMatrix ground = matrix({{0, 1, 1, 1, 1, 1, 1, 0, 0}});
  const LayerMatrix items = matrix({{0, 0, 0, 0, 6109, 0, 0, 2001, 2002}});
  const LayerMatrix obstacles = matrix({{0, 4110, -1, -2, 0, 3220, 999, 0, 0}});
  const LayerMatrix overlay = matrix({{0, 0, 0, 0, 0, 0, 0, 0, 77}});

  LayerMatrix sim = t.applyOverridesToObstacleMatrix(&ground, &items, obstacles, &overlay, nullptr);
  // Column 0 has no ground and gets 1, and the table frees the fence in column 1 to 0. The stash
  // and 3220 become -3, while -1, -2 and 999 stay as they are. The stair in column 7 stays open
  // without ground, but in column 8 the colliding overlay 77 outweighs the stair.
  EXPECT_EQ(rowsOf(sim), (Rows{{1, 0, -1, -2, -3, -3, 999, 0, -3}}));
  EXPECT_EQ(rowsOf(obstacles), (Rows{{0, 4110, -1, -2, 0, 3220, 999, 0, 0}}));  // input untouched

  // The client bake writes into the matrix it is given, so it works on a copy.
  LayerMatrix client = obstacles;
  t.bakeClientObstacles(&ground, &items, client, &overlay, nullptr);
  // Here cells that already hold a gid or marker keep it, even the freed 4110. Only zeros are
  // filled: -4 where ground is missing, -3 where something in another layer blocks.
  EXPECT_EQ(rowsOf(client), (Rows{{-4, 4110, -1, -2, -3, 3220, 999, 0, -3}}));

  LayerMatrix none;
  EXPECT_TRUE(t.applyOverridesToObstacleMatrix(nullptr, nullptr, none, nullptr, nullptr).empty());
  t.bakeClientObstacles(nullptr, nullptr, none, nullptr, nullptr);
  EXPECT_TRUE(none.empty());
}

TEST(TileCollisionTable, SharedInstanceStartsEmptyAndIsReplacedWhole) {
  auto before = TileCollision::instance();
  // Holds only while nothing earlier in the process has installed a table, which is why the test
  // ends by installing null.
  EXPECT_EQ(before->kindForGid(4110), std::nullopt);
  auto table = std::make_shared<TileCollision>();
  table->setKind(4110, TileCollisionKind::walk);
  TileCollision::install(table);
  EXPECT_EQ(TileCollision::instance()->kindForGid(4110), TileCollisionKind::walk);
  TileCollision::install(nullptr);  // a failed load goes on with the default rule alone
  EXPECT_EQ(TileCollision::instance()->kindForGid(4110), std::nullopt);
}

TEST(ObstacleLayerRules, WalkingProjectilesAndDoorWrites) {
  ObstacleLayer empty;
  EXPECT_EQ(empty.width(), 0);
  EXPECT_FALSE(empty.inBounds(0, 0));
  EXPECT_FALSE(empty.isWalkable(0, 0));
  // Outside the layer nobody can walk and projectiles stop; an empty layer is all outside.
  EXPECT_TRUE(empty.blocksProjectile(0, 0));

  ObstacleLayer layer(matrix({{0, -1, -2, -3, -5, 1, 6101}}));
  EXPECT_TRUE(layer.isWalkable(0, 0));
  EXPECT_FALSE(layer.isWalkable(3, 0));
  EXPECT_FALSE(layer.isWalkable(-1, 0));
  // Only 0 can be walked on, yet projectiles also pass over -1, -2 and -3. They stop at -5, at
  // positive values and past the edge.
  const bool stops[] = {false, false, false, false, true, true, true};
  for (int x = 0; x < 7; ++x) EXPECT_EQ(layer.blocksProjectile(x, 0), stops[x]) << x;
  EXPECT_TRUE(layer.blocksProjectile(7, 0));

  for (int x = 1; x <= 2; ++x) {
    layer.setWalkable(x, 0, true);
    layer.setWalkable(x, 0, false);
  }
  layer.setWalkable(4, 0, true);
  EXPECT_EQ(rowsOf(layer.matrix()), (Rows{{0, -1, -2, -3, -5, 1, 6101}}));  // markers never change
  layer.setWalkable(3, 0, false);
  EXPECT_EQ(layer.valueAt(3, 0), -3);  // closing keeps other blockers
  // Opening loses the old blocker: -3 becomes 0, and closing again writes a plain 1, not the -3
  // that was there.
  layer.setWalkable(3, 0, true);
  EXPECT_EQ(layer.valueAt(3, 0), 0);
  layer.setWalkable(3, 0, false);
  EXPECT_EQ(layer.valueAt(3, 0), 1);
  layer.setWalkable(99, 0, true);  // outside: nothing
}
