/*
 * Drives the dungeon generator's separate steps, the tile palettes, the flood fill and the room
 * graph directly, then checks the layers, chamber lists or edges they leave behind. A decoration
 * test opens a floor for one palette, runs a single step on it and reads the ground, obstacle,
 * item or overlay layer back. The generator works on the random source it is handed, so a scripted
 * source decides each choice and its counters show how many draws a step used. Draws are consumed
 * in order, which is why several tests pin the number of draws as well as the tiles.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>

#include "dungeon/dungeon_generator.h"
#include "dungeon/room_graph.h"
#include "dungeon/tile_ids.h"
#include "dungeon_test_support.h"

using namespace vorthune;
using namespace vorthune::testing_dungeon;

TEST(TilePalettes, ByThemeAndStyle) {
  // The sea theme overrides the requested style: "labyrinth" goes in and "caverns" comes out. Its
  // theme pointer stays null, so code that reads the biome theme through the palette must allow
  // for that.
  const TilePalette sea = TilePalette::forClass(classFrom(R"({"tileTheme":"north_sea","layoutStyle":"labyrinth"})"));
  EXPECT_EQ(sea.layoutStyle, "caverns");
  EXPECT_TRUE(sea.omitStairMarkers && sea.northSeaDecor && sea.wideCorridors);
  EXPECT_EQ(sea.floorGid, 3200);
  EXPECT_EQ(sea.theme, nullptr);

  // An unknown theme name is not an error; it yields a plain palette with rooms of 5 to 10 tiles
  // and no decoration flags. A missing accent floor would show up in the tuple as 0.
  const TilePalette plain = TilePalette::forClass(classFrom(R"({"tileTheme":"nowhere"})"));
  EXPECT_EQ(std::make_tuple(plain.floorGid, plain.accentFloorGid.value_or(0), plain.wallGid, plain.roomMinSize,
                            plain.roomMaxSize),
            std::make_tuple(130, 131, 35, 5, 10));
  EXPECT_FALSE(plain.biomeDecor || plain.northSeaDecor || plain.wideCorridors || plain.omitStairMarkers);
  EXPECT_EQ(plain.layoutStyle, "rooms");

  // The same theme with two styles shows that room size and corridor width follow the style:
  // forest gives 6 to 12 with wide corridors, circular pins both sizes to 1 and keeps corridors
  // narrow.
  const TilePalette forest = TilePalette::forClass(classFrom(R"({"tileTheme":"cave","layoutStyle":"forest"})"));
  EXPECT_EQ(std::make_pair(forest.roomMinSize, forest.roomMaxSize), std::make_pair(int64_t{6}, int64_t{12}));
  EXPECT_TRUE(forest.wideCorridors && forest.biomeDecor);
  const TilePalette circ = TilePalette::forClass(classFrom(R"({"tileTheme":"cave","layoutStyle":"circular"})"));
  EXPECT_EQ(std::make_pair(circ.roomMinSize, circ.roomMaxSize), std::make_pair(int64_t{1}, int64_t{1}));
  EXPECT_FALSE(circ.wideCorridors);
  // The theme lookup returns a pointer that is dereferenced at once, so the names used here must
  // exist in the table.
  EXPECT_EQ(forestTreeTiles(*BiomeTiles::theme("elvish_forest")), (std::vector<int64_t>{3392}));
  EXPECT_TRUE(hasBaseGroundAdditions(*BiomeTiles::theme("hadal_trench")));
  EXPECT_FALSE(hasBaseGroundAdditions(*BiomeTiles::theme("cave")));
}

namespace dungeon_layout_test {
// A 40x40 floor of open sea or theme floor, ready for the decoration steps.
void openFloor(DungeonGenerator& g, const TilePalette& p, int64_t s = 40) {
  // The floor has to be begun before any cell is set. The loops then open columns and rows 8 to s
  // - 9, so the default 40 gives a 24x24 square from 8 to 31 and leaves a closed margin of 8
  // around it. Tests that walk the open part use the same 8 and 32 as bounds.
  g._beginFloor(s, p);
  for (int64_t y = 8; y < s - 8; ++y)
    for (int64_t x = 8; x < s - 8; ++x) {
      g._ground.set(x, y, p.floorGid);
      g._obstacles.set(x, y, 0);
    }
}

TEST(FloorDecoration, DrawCountsOfTheSeaAndBiomeSteps) {
  ScriptedRandom random;
  DungeonGenerator g(random);
  TilePalette sea = TilePalette::forClass(classFrom(R"({"tileTheme":"north_sea"})"));
  openFloor(g, sea);
  // Only (8,8) and its neighbour (9,8) qualify; (9,8) sits next to a coral.
  for (int64_t y = 8; y < 32; ++y)
    for (int64_t x = 8; x < 32; ++x)
      if (!(y == 8 && (x == 8 || x == 9))) g._ground.set(x, y, 130);
  // The coral lies diagonally from (9,8), one column left and one row down, so the touching check
  // has to include corners for the refusal expected below.
  g._items.set(8, 9, 3220);
  g._ground.set(8, 9, 130);
  // The answers are queued after the floor is opened. The draw count of 3 covers the whole life of
  // the source, so opening the floor must not draw either. A coral that is refused still costs its
  // two draws.
  random.realAnswers = {0.5, 0.01};  // (8,8) left alone; (9,8) decorated
  random.intAnswers = {1};           // tails: a coral, but one touches
  g._scatterNorthSeaDecor(BoolGrid(40));
  EXPECT_EQ(random.draws(), 3);  // 1 for (8,8), exactly 2 for (9,8)
  EXPECT_EQ(g._items.at(9, 8), 0);

  // Decor-less theme with blocking not allowed: no draw at all.
  BiomeTileTheme bare = *BiomeTiles::theme("cave");
  bare.decorGids.clear();
  ScriptedRandom none;
  DungeonGenerator g2(none);
  openFloor(g2, TilePalette::forClass(classFrom(R"({"tileTheme":"cave"})")));
  g2._scatterBiomeDecor(bare, BoolGrid(40), false);
  EXPECT_EQ(none.draws(), 0);
}

TEST(FloorDecoration, AdditionsGoToItemsAndOverlay) {
  ScriptedRandom random;
  // A real draw of 0.0 passes any chance test of the form "draw below a positive chance", so
  // decoration is tried wherever a cell qualifies.
  random.realFallback = 0.0;
  random.intFallback = 0;
  DungeonGenerator g(random);
  const TilePalette p = TilePalette::forClass(classFrom(R"({"tileTheme":"hadal_trench"})"));
  openFloor(g, p);
  // The answers are used in pairs, first the coin and then the index into the chosen list. Cell
  // (8,8) takes 0, 0 and gets the first item gid; (9,8) takes 1, 1 and gets the second overlay
  // gid. This also fixes the walk order: x advances before y.
  random.intAnswers = {0, 0, 1, 1};  // heads: items 3830; tails: overlay 3834
  g._scatterBiomeAdditions(*p.theme, BoolGrid(40));
  EXPECT_EQ(g._items.at(8, 8), 3830);
  EXPECT_EQ(g._overlay.at(9, 8), 3834);
  // Once the script is empty the fallback keeps choosing heads and index 0. The two sweeps make
  // sure that item gids and overlay gids never end up in each other's layer.
  for (int64_t gid : g._items.cells()) EXPECT_TRUE(gid == 0 || gid == 3830 || gid == 3831);
  for (int64_t gid : g._overlay.cells()) EXPECT_TRUE(gid == 0 || gid == 3833 || gid == 3834);
}

TEST(FloorDecoration, WalkablePathRepairDigsTowardTheGoal) {
  ScriptedRandom random;
  DungeonGenerator g(random);
  const TilePalette p = TilePalette::forClass(classFrom(R"({"tileTheme":"cave"})"));
  openFloor(g, p);
  // The wall fills column 20 over the full open height, so start (10,15) and goal (30,15) lie in
  // two separate regions. Among the wall cells, (20,15) is 10 tiles from the goal in a straight
  // line and the others are farther, so it is the one to open.
  for (int64_t y = 8; y < 32; ++y) g._obstacles.set(20, y, p.wallGid);  // a wall across the floor
  g._items.set(15, 15, 3590);
  g._ensureWalkablePath({p.wallGid}, {10, 15}, {30, 15}, true);
  EXPECT_TRUE(walkableReachable(g._obstacles, 10, 15, 30, 15));
  int64_t opened = 0;
  for (int64_t y = 8; y < 32; ++y) opened += g._obstacles.at(20, y) == 0;
  EXPECT_EQ(opened, 1);  // one blocker per pass, the nearest to the goal
  EXPECT_EQ(g._obstacles.at(20, 15), 0);
  EXPECT_EQ(random.draws(), 0);
  // A closed start finds an empty region and changes nothing.
  g._obstacles.set(10, 10, 7);
  g._ensureWalkablePath({7}, {10, 10}, {30, 10}, false);
  EXPECT_EQ(g._obstacles.at(10, 10), 7);
}

TEST(FloodFill, FourNeighboursAndPredicate) {
  LayerMatrix grid(3, 3);
  // Everything starts blocked and just two cells are cleared to 0, the value the default check
  // treats as walkable.
  std::fill(grid.cells().begin(), grid.cells().end(), 1);
  grid.set(0, 0, 0);
  grid.set(1, 1, 0);  // touches (0,0) only at a corner
  // A start that equals the goal counts as reached when it is open. The next lines cover a
  // diagonal contact, a start outside the 3x3 grid and a blocked start, which all give false.
  EXPECT_TRUE(walkableReachable(grid, 0, 0, 0, 0));
  EXPECT_FALSE(walkableReachable(grid, 0, 0, 1, 1));
  EXPECT_FALSE(walkableReachable(grid, 5, 0, 0, 0));
  EXPECT_FALSE(walkableReachable(grid, 2, 2, 0, 0));
  // A predicate replaces the default zero test. This one accepts every cell, so the blocked start
  // at (2,2) now reaches (0,0).
  EXPECT_TRUE(walkableReachable(grid, 2, 2, 0, 0, [](int64_t, int64_t) { return true; }));
}

TEST(Layouts, RoomsFallBackToGridPacking) {
  CountingRandom random;
  DungeonGenerator g(random);
  TilePalette p;
  EXPECT_EQ(g._buildRoomChambers(48, 2, p).size(), 3u);  // a target below 3 always ends packed
  EXPECT_EQ(g._buildRoomChambers(48, 0, p).size(), 3u);
  // Random rooms keep the gap and the band.
  const auto rooms = g._buildRoomChambers(60, 8, p, 3);
  for (size_t i = 0; i < rooms.size(); ++i) {
    const Room& a = rooms[i].room;
    EXPECT_TRUE(a.x >= 8 && a.y >= 8 && a.x + a.width <= 52 && a.y + a.height <= 52);
    for (size_t j = 0; j < i; ++j) {
      const Room& b = rooms[j].room;
      // Room b is grown by 3 on each side and must not overlap room a. With b at x 10 and width 5,
      // the grown span is 7 to 18, so a may start at 18 or end at 7, which leaves exactly three
      // tiles between them.
      EXPECT_FALSE(b.x - 3 < a.x + a.width && a.x < b.x + b.width + 3 && b.y - 3 < a.y + a.height &&
                   a.y < b.y + b.height + 3);
    }
  }
  struct Shape {
    int64_t count, cols, rows;
  };
  // Each shape gives the room count and the grid expected for it. Five rooms need 3x2 cells and
  // three rooms need 2x2, so both leave one cell empty.
  for (const Shape& sh : {Shape{5, 3, 2}, Shape{4, 2, 2}, Shape{3, 2, 2}}) {
    const auto packed = g._gridPackRooms(56, sh.count, p, 2);
    ASSERT_EQ(static_cast<int64_t>(packed.size()), sh.count);
    // The usable side is 56 - 16 = 40, so three columns are 13 wide. A room at x 21 falls in
    // column (21 - 8) / 13 = 1.
    const int64_t cellW = 40 / sh.cols, cellH = 40 / sh.rows;
    std::set<std::pair<int64_t, int64_t>> cells;
    // The set merges rooms that share a cell, so a size equal to the count proves one room per
    // cell.
    for (const Room& r : packed) cells.insert({(r.x - 8) / cellW, (r.y - 8) / cellH});
    EXPECT_EQ(static_cast<int64_t>(cells.size()), sh.count);
    for (const auto& [cx, cy] : cells) EXPECT_TRUE(cx < sh.cols && cy < sh.rows) << sh.count;
  }
}

TEST(Layouts, FallbacksOfLabyrinthCircularAndForest) {
  CountingRandom random;
  DungeonGenerator g(random);
  // A labyrinth floor of 19 ends with one 5x5 room around the middle: 7 + 2 = 9 = 19 / 2. The mask
  // is still set in this case, so later steps can rely on it.
  const auto maze = g._buildLabyrinthChambers(19, 8);
  ASSERT_EQ(maze.size(), 1u);
  EXPECT_EQ(maze[0].room, (Room{7, 7, 5, 5}));
  EXPECT_TRUE(g._labyrinthMask.has_value());
  EXPECT_EQ(g._buildLabyrinthChambers(41, 1).size(), 3u);  // targets below 3 still get three

  // Pinned to 0 before the two circular builds, which share this generator and its state.
  g._radiusBonus = 0;
  const auto disc = g._buildCircularChambers(26, 5);  // the first radius (>= 4) needs 9 cells of 10: fits
  EXPECT_GE(disc.size(), 1u);
  const auto none = g._buildCircularChambers(20, 5);  // s-16 = 4 < 2r+1 for every r
  ASSERT_EQ(none.size(), 1u);
  EXPECT_EQ(none[0], Chamber::at(10, 10, 5));

  for (int64_t n : {1, 4, 9}) {
    const auto trees = g._buildForestChambers(40, n);
    EXPECT_EQ(static_cast<int64_t>(trees.size()), n);
    // Trees come back ordered by x + y, from the top left corner towards the bottom right. Equal
    // sums may stand in either order, since the comparison is strict.
    EXPECT_TRUE(std::is_sorted(trees.begin(), trees.end(),
                               [](const Chamber& a, const Chamber& b) { return a.x + a.y < b.x + b.y; }));
  }
  EXPECT_TRUE(g._buildForestChambers(40, 0).empty());
}

TEST(Layouts, LabyrinthCorridorsAreOneCellWide) {
  CountingRandom random;
  DungeonGenerator g(random);
  TilePalette p;
  p.layoutStyle = "labyrinth";
  g._beginFloor(41, p);
  // Set after the floor is begun, and the draw count is read later still, so only draws made by
  // the carving itself are compared. A half width of 0 means 2 * 0 + 1 = 1 cell.
  g._corridorHalfWidth = 0;
  const int64_t before = random.draws();
  g._carveCorridor(Chamber::at(10, 10), Chamber::at(20, 10));
  EXPECT_EQ(random.draws(), before);
  // Both ends lie on row 10, so the corridor is a straight run of 11 cells, ends included. Rows 9
  // and 11 must stay closed along its whole length.
  for (int64_t x = 10; x <= 20; ++x) {
    EXPECT_EQ(g._obstacles.at(x, 10), 0);
    EXPECT_NE(g._obstacles.at(x, 9), 0);
    EXPECT_NE(g._obstacles.at(x, 11), 0);
  }
}

TEST(RoomGraphBuild, ConnectedAndEveryRoomLinkedTwice) {
  CountingRandom random;
  // Two rooms can have only one edge, so the rule of two links per room starts at three rooms. One
  // room and no rooms are valid input too.
  const RoomGraph two = RoomGraph::build({{10, 10}, {30, 30}}, random);
  EXPECT_EQ(two.edges, (std::vector<std::pair<int64_t, int64_t>>{{0, 1}}));
  EXPECT_EQ(two.order, (std::vector<int64_t>{0, 1}));
  EXPECT_EQ(RoomGraph::build({{4, 4}}, random).order, (std::vector<int64_t>{0}));
  EXPECT_TRUE(RoomGraph::build({}, random).order.empty());
  for (uint64_t seed = 1; seed <= 20; ++seed) {
    CountingRandom r(seed);
    std::vector<TileXY> centres;
    // The seeds 1 to 20 give 3 to 12 rooms: seed 10 gives 3 and seed 9 gives 12.
    const int64_t n = 3 + static_cast<int64_t>(seed % 10);
    for (int64_t i = 0; i < n; ++i) centres.push_back({r.intBelow(60), r.intBelow(60)});
    const RoomGraph g = RoomGraph::build(centres, r);
    std::vector<int64_t> links(static_cast<size_t>(n), 0);
    std::vector<std::vector<int64_t>> adj(static_cast<size_t>(n));
    for (const auto& [a, b] : g.edges) {
      // Edges are stored with the smaller index first, which also rules out a room linked to
      // itself.
      EXPECT_LT(a, b);
      ++links[static_cast<size_t>(a)];
      ++links[static_cast<size_t>(b)];
      adj[static_cast<size_t>(a)].push_back(b);
      adj[static_cast<size_t>(b)].push_back(a);
    }
    for (int64_t l : links) EXPECT_GE(l, 2) << seed;
    std::vector<bool> seen(static_cast<size_t>(n), false);
    // A breadth-first walk from room 0 over the edges in both directions; a room it never reaches
    // means the graph is split.
    std::deque<int64_t> q{0};
    seen[0] = true;
    while (!q.empty()) {
      const int64_t u = q.front();
      q.pop_front();
      for (int64_t v : adj[static_cast<size_t>(u)])
        if (!seen[static_cast<size_t>(v)]) {
          seen[static_cast<size_t>(v)] = true;
          q.push_back(v);
        }
    }
    EXPECT_TRUE(std::all_of(seen.begin(), seen.end(), [](bool b) { return b; })) << seed;
    // The order is sorted in a copy and compared with 0 to n - 1, so each room must appear in it.
    std::vector<int64_t> sorted = g.order;
    std::sort(sorted.begin(), sorted.end());
    for (int64_t i = 0; i < n; ++i) EXPECT_EQ(sorted[static_cast<size_t>(i)], i);
  }
}
}  // namespace dungeon_layout_test
