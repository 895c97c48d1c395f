/*
 * Runs the dungeon generator over styles, themes, sizes and seeds and checks the finished floors.
 * The helpers build a class from JSON, generate the floors of one run in depth order from a single
 * random stream, and fold floors into a hash. Some tests pin such hashes, so a change in the draws
 * or in a hashed cell shows up; others check properties such as solid borders, clear stair pads
 * and a route from the start to the down stair. That route is tested on the raw layers and also
 * through the collision store's walk rule.
 */
#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <fstream>
#include <sstream>
#include <string>

#include "dungeon/dungeon_generator.h"
#include "dungeon/tile_ids.h"
#include "dungeon_test_support.h"
#include "sim/world/floor_collision_store.h"
#include "imports/stairs.h"

using namespace vorthune;
using namespace vorthune::testing_dungeon;

namespace dungeon_generator_test {

// Each zone is one creature id, counting up from 10, so three zones give 10, 11 and 12. An empty
// style or theme leaves its key out of the JSON and the default applies. The names are pasted in
// unescaped, so they must not contain quotes or backslashes.
DungeonClassDef makeClass(const std::string& style, const std::string& theme, int zones = 3) {
  std::string creatures;
  for (int i = 0; i < zones; ++i) creatures += (i ? "," : "") + std::to_string(10 + i);
  std::string json = R"({"id":"c","name":"Deep","levels":[{"name":"One","creatureIds":[)" + creatures + "]}]";
  if (!style.empty()) json += R"(,"layoutStyle":")" + style + "\"";
  if (!theme.empty()) json += R"(,"tileTheme":")" + theme + "\"";
  return classFrom(json + "}");
}

// One random source serves the whole run, so each floor depends on the draws of the floors before
// it. Building the floors in another order, or with a fresh source for each, would change the
// results and the pinned hashes.
std::vector<GeneratedFloorData> buildRun(const DungeonClassDef& c, uint64_t seed, int64_t count) {
  RngDungeonRandom random(seed);
  DungeonGenerator g(random);
  std::vector<GeneratedFloorData> floors;
  for (int64_t i = 0; i < count; ++i) floors.push_back(g.generateFloor(count, i, c, DungeonClassDepth::levelForDepth(c, i)));
  return floors;
}

uint64_t fnv(uint64_t h, int64_t v) {
  // Feeds the eight bytes lowest first, taken by shifting, so the result does not depend on the
  // machine's byte order. A value of -1 goes in as eight 0xff bytes.
  for (int i = 0; i < 8; ++i) {
    h ^= static_cast<uint64_t>(v >> (8 * i)) & 0xff;
    h *= 0x100000001b3ULL;
  }
  return h;
}

// The order of the layers and fields is part of the pinned hashes, so reordering or adding one
// changes them. A missing up stair is hashed as -1, which keeps it apart from a stair at
// coordinate 0.
uint64_t hashFloor(uint64_t h, const GeneratedFloorData& f) {
  for (const LayerMatrix* l : {&f.ground, &f.obstacles, &f.items, &f.overlay})
    for (int64_t v : l->cells()) h = fnv(h, v);
  for (int64_t v : f.zoneMap) h = fnv(h, v);
  for (int64_t v : {f.width, f.startX, f.startY, f.stairDownX, f.stairDownY, f.stairUpX.value_or(-1),
                    f.stairUpY.value_or(-1), f.chamberCount})
    h = fnv(h, v);
  return h;
}

bool isStairCell(const GeneratedFloorData& f, int64_t x, int64_t y) {
  // Testing stairUpX alone is enough as long as both up stair coordinates are set or left empty
  // together.
  return (x == f.startX && y == f.startY) || (x == f.stairDownX && y == f.stairDownY) ||
         (f.stairUpX && x == *f.stairUpX && y == *f.stairUpY);
}

// A pad holds no blocker and no item but the markers of the floor's stairs
// (on a small floor the other stair may lie inside the pad).
bool padClear(const GeneratedFloorData& f, int64_t cx, int64_t cy) {
  for (const TileXY& p : stairPadCells(cx, cy)) {
    if (f.obstacles.at(p.x, p.y) != 0 || f.overlay.at(p.x, p.y) != 0) return false;
    // A stair marker is accepted on a cell that really is one of the floor's stairs; a stray
    // marker elsewhere in the pad fails.
    const int64_t item = f.items.at(p.x, p.y);
    if (item != 0 && !(isStairCell(f, p.x, p.y) && isStairItemGid(item))) return false;
  }
  return true;
}

// The collision table the game ships: the world's walk rule reads it.
const TileCollision& shippedCollision() {
  // The table is loaded on the first call and kept for later ones. If the file can't be read the
  // text is empty, and the parser throws instead of returning a table that blocks nothing.
  static const TileCollision table = [] {
    std::ifstream in(std::string(VORTHUNE_TEST_FIXTURES) + "/../../assets/import/tile_collision.json");
    std::stringstream ss;
    ss << in.rdbuf();
    return TileCollision::fromJson(boost::json::parse(ss.str()));
  }();
  return table;
}

// Whether the down stair is reached from the start by the simulation's own
// walk rule: the floor baked as the world registers it, four-way steps.
bool worldReachesDown(const GeneratedFloorData& f) {
  FloorCollisionStore store;
  store.registerFloor(1, CachedFloorMap(f.width, f.height, f.layers()), {}, &shippedCollision());
  // The layer is used by reference and the store is local, so the search has to finish before this
  // function returns.
  const ObstacleLayer& walk = *store.obstacleLayer(1);
  return walkableReachable(walk.matrix(), f.startX, f.startY, f.stairDownX, f.stairDownY,
                           [&](int64_t x, int64_t y) { return walk.isWalkable(x, y); });
}

TEST(DungeonGenerator, SameSeedSameFloorsAndAGoldenHash) {
  // One hash runs through all five styles and then the themed floor, so their order matters as
  // much as their content.
  uint64_t h = 0xcbf29ce484222325ULL;
  for (const char* style : {"rooms", "caverns", "forest", "labyrinth", "circular"}) {
    const DungeonClassDef c = makeClass(style, "cave");
    const auto a = buildRun(c, 7, 3);
    EXPECT_EQ(a, buildRun(c, 7, 3)) << style;
    EXPECT_NE(a, buildRun(c, 8, 3)) << style;
    for (const auto& f : a) h = hashFloor(h, f);
  }
  // Just the second floor enters the hash, but the first must still be built because it moves the
  // random stream.
  h = hashFloor(h, buildRun(makeClass("", "north_sea"), 7, 2)[1]);
  // Pins the random source and every draw of the pipeline across builds.
  EXPECT_EQ(h, 16510109914169139208ULL) << std::hex << h;
}

TEST(DungeonGenerator, FloorOneWithoutFloorZeroDiffers) {
  const DungeonClassDef c = makeClass("rooms", "");
  const auto run = buildRun(c, 42, 3);
  RngDungeonRandom random(42);
  DungeonGenerator g(random);
  // This floor starts on the draws that floor 0 would have used, so it differs from the same depth
  // in a full run.
  const GeneratedFloorData alone = g.generateFloor(3, 1, c, DungeonClassDepth::levelForDepth(c, 1));
  EXPECT_NE(alone, run[1]);
  EXPECT_EQ(alone.width, run[1].width);  // same depth, same size: only the draws moved
}

TEST(DungeonGenerator, StairMarkersByDepthAndPalette) {
  const auto run = buildRun(makeClass("rooms", "crystal"), 3, 3);
  // The first floor has no way up, so its start cell carries no marker.
  EXPECT_FALSE(run[0].stairUpX.has_value());
  EXPECT_EQ(run[0].items.at(run[0].startX, run[0].startY), 0);
  for (int i = 0; i < 3; ++i) {
    const auto& f = run[static_cast<size_t>(i)];
    if (i > 0) {
      // An empty optional never equals a number, so this also checks that the up stair is present.
      EXPECT_EQ(f.stairUpX, f.startX);
      EXPECT_EQ(f.stairUpY, f.startY);
      EXPECT_EQ(f.items.at(f.startX, f.startY), 2002);
    }
    // The last floor still has down stair coordinates but no marker on them: with three floors,
    // 2001 is expected on floors 0 and 1 and 0 on floor 2.
    EXPECT_EQ(f.items.at(f.stairDownX, f.stairDownY), i < 2 ? 2001 : 0) << i;
    EXPECT_EQ(f.obstacles.at(f.stairDownX, f.stairDownY), 0);
  }
  // This theme leaves the markers out, so the whole item layer is searched and not just the stair
  // cells.
  for (const auto& f : buildRun(makeClass("", "north_sea"), 3, 3))
    for (int64_t gid : f.items.cells()) EXPECT_FALSE(gid == 2001 || gid == 2002);
}

TEST(DungeonGenerator, ZonesRiseAlongTheChamberOrder) {
  // Five chambers and three zones give 0, 1, 1, 2, 2: the start chamber is
  // zone 0 and the down stair's chamber the last zone.
  for (uint64_t seed : {1, 2, 3}) {
    const auto f = buildRun(makeClass("rooms", "", 3), seed, 2)[0];
    // The zone map is one flat array stored row by row, so cell (3, 2) on a 49 wide floor is index
    // 2 * 49 + 3 = 101.
    EXPECT_EQ(f.zoneMap[static_cast<size_t>(f.startY * f.width + f.startX)], 0) << seed;
    const int64_t downZone = f.zoneMap[static_cast<size_t>(f.stairDownY * f.width + f.stairDownX)];
    // A value of -1 is a cell outside any zone, which is accepted for the down stair but not for
    // the start.
    EXPECT_TRUE(downZone == 2 || downZone == -1) << seed;
    for (int64_t z : f.zoneMap) EXPECT_TRUE(z >= -1 && z <= 2);
  }
  const auto single = buildRun(makeClass("circular", "", 1), 5, 2);
  for (int64_t z : single[1].zoneMap) EXPECT_TRUE(z == -1 || z == 0);
}

TEST(DungeonGenerator, InvariantSweep) {
  // The last name is no known style, so it exercises the fallback.
  const char* styles[] = {"rooms", "caverns", "forest", "labyrinth", "circular", "unknown_style"};
  const char* themes[] = {"", "cave", "elvish_forest", "hadal_trench", "lava", "north_sea"};
  for (const char* style : styles)
    for (const char* theme : themes)
      for (uint64_t seed : {11, 12}) {
        const DungeonClassDef c = makeClass(style, theme);
        const TilePalette p = TilePalette::forClass(c);
        const auto run = buildRun(c, seed, 3);
        for (size_t d = 0; d < run.size(); ++d) {
          const GeneratedFloorData& f = run[d];
          const std::string where = std::string(style) + "/" + theme + "/" + std::to_string(seed) + "/" +
                                    std::to_string(d);
          const int64_t s = f.width;
          // An assertion that stops the test, because the loops below use the one side length for
          // both axes.
          ASSERT_EQ(f.height, s);
          // The flags gather the result of the whole floor, so a bad floor reports once and not
          // once for each cell.
          bool bandOk = true, groundOk = true;
          for (int64_t y = 0; y < s; ++y)
            for (int64_t x = 0; x < s; ++x) {
              groundOk = groundOk && f.ground.at(x, y) > 0;
              // The outer eight cells on each side must be plain wall: on a 49 wide floor those
              // are columns 0 to 7 and 41 to 48, and the same rows.
              if (x < 8 || y < 8 || x >= s - 8 || y >= s - 8)
                bandOk = bandOk && f.ground.at(x, y) == p.wallGid && f.obstacles.at(x, y) == p.wallGid &&
                         f.items.at(x, y) == 0 && f.overlay.at(x, y) == 0;
            }
          EXPECT_TRUE(bandOk) << where;
          EXPECT_TRUE(groundOk) << where;
          EXPECT_TRUE(padClear(f, f.startX, f.startY)) << where;
          EXPECT_TRUE(padClear(f, f.stairDownX, f.stairDownY)) << where;
          if (f.stairUpX) {
            // The larger of the two axis distances must be at least 2, so the stairs can't touch
            // even diagonally.
            EXPECT_GT(std::max(std::abs(f.stairDownX - *f.stairUpX), std::abs(f.stairDownY - *f.stairUpY)), 1)
                << where;
          }
          // The style is taken from the palette, not from the requested name, so the checks below
          // follow what the generator was given to work with.
          const std::string st = p.layoutStyle;
          if (st == "rooms" || st == "caverns" || st == "labyrinth") {
            EXPECT_TRUE(walkableReachable(f.obstacles, f.startX, f.startY, f.stairDownX, f.stairDownY)) << where;
            // Blocking decor does not close the route either.
            EXPECT_TRUE(walkableReachable(f.obstacles, f.startX, f.startY, f.stairDownX, f.stairDownY,
                                          [&](int64_t x, int64_t y) {
                                            return f.obstacles.at(x, y) == 0 &&
                                                   !isProceduralBlockingDecorGid(f.items.at(x, y));
                                          }))
                << where;
          }
          if (st == "labyrinth") {
            bool pillar = false;
            // The scan covers the area inside the wall band, so the neighbour lookups stay on the
            // map. A pillar is a blocked cell whose four direct neighbours are all open.
            for (int64_t y = 8; y <= s - 9; ++y)
              for (int64_t x = 8; x <= s - 9; ++x)
                pillar = pillar || (f.obstacles.at(x, y) != 0 && !f.obstacles.at(x - 1, y) &&
                                    !f.obstacles.at(x + 1, y) && !f.obstacles.at(x, y - 1) &&
                                    !f.obstacles.at(x, y + 1));
            EXPECT_FALSE(pillar) << where;
          }
        }
      }
}

// Every style, with and without a theme, over many seeds, sizes (the
// smallest floors included) and floor counts: the down stair is reachable
// by the world's walk rule, and every marker a floor should carry is there.
TEST(DungeonGenerator, EveryFloorHasItsWayDownAndItsMarkers) {
  const char* styles[] = {"rooms", "caverns", "forest", "labyrinth", "circular", "unknown_style"};
  // Added by hand ahead of the biome themes, so the list has a theme without stair markers.
  std::vector<std::string> themes{"north_sea"};
  for (const BiomeTileTheme& t : BiomeTiles::themes()) themes.push_back(t.id);
  // 19 is the smallest size accepted; 18 is refused in the test of impossible classes.
  const int64_t sizes[] = {19, 20, 21, 22, 24, 30, 40, 48, 56, 64};
  for (size_t si = 0; si < std::size(styles); ++si)
    for (size_t zi = 0; zi < std::size(sizes); ++zi)
      for (uint64_t seed = 1; seed <= 10; ++seed)
        for (bool themed : {false, true}) {
          // Spreads the themes over the cases without running every combination. Seed 1 with the
          // first style and size picks index 7, modulo the number of themes.
          const std::string theme = themed ? themes[(seed * 7 + si * 3 + zi) % themes.size()] : "";
          DungeonClassDef c = makeClass(styles[si], theme);
          // Set on the parsed class, since makeClass has no size argument.
          c.mapSize = sizes[zi];
          // Gives one to four floors: seed 1 with the first size gives 2, and seed 4 gives 1,
          // where the first floor is also the last.
          const int64_t count = 1 + static_cast<int64_t>((seed + zi) % 4);
          const bool markers = !TilePalette::forClass(c).omitStairMarkers;
          // The size index is below 1000, so each pair of seed and size gets its own stream: seed
          // 3 with index 2 uses 3002.
          const auto run = buildRun(c, seed * 1000 + zi, count);
          for (int64_t d = 0; d < count; ++d) {
            const GeneratedFloorData& f = run[static_cast<size_t>(d)];
            const std::string where = std::string(styles[si]) + "/" + (themed ? theme : "-") + " size " +
                                      std::to_string(f.width) + " seed " + std::to_string(seed) + " floor " +
                                      std::to_string(d) + " of " + std::to_string(count);
            // Checked before the marker test below, so themes without markers must also have a way
            // down.
            EXPECT_TRUE(worldReachesDown(f)) << where;
            if (f.stairUpX) {
              // Weaker than the distance in the sweep above: here the stairs may be neighbours but
              // must not share a cell.
              EXPECT_FALSE(*f.stairUpX == f.stairDownX && *f.stairUpY == f.stairDownY) << where;
            }
            if (!markers) continue;
            EXPECT_EQ(f.items.at(f.stairDownX, f.stairDownY), d < count - 1 ? 2001 : 0) << where;
            if (d > 0) {
              EXPECT_EQ(f.items.at(f.startX, f.startY), 2002) << where;
            }
            EXPECT_TRUE(padClear(f, f.startX, f.startY)) << where;
            EXPECT_TRUE(padClear(f, f.stairDownX, f.stairDownY)) << where;
          }
        }
}

TEST(DungeonGenerator, ImpossibleClassesAreErrors) {
  // The level is passed in directly, so the classes below need no level list of their own.
  auto level = DungeonClassLevel{"x", {1}};
  RngDungeonRandom random(1);
  // The same generator takes all the refused requests, which is what gives the last check its
  // meaning.
  DungeonGenerator g(random);
  EXPECT_THROW(g.generateFloor(1, 0, classFrom(R"({"mapSize":18})"), level), DungeonGenerationError);
  EXPECT_THROW(g.generateFloor(1, 0, classFrom(R"({"mapSize":-5})"), level), DungeonGenerationError);
  EXPECT_THROW(g.generateFloor(1, 0, classFrom(R"({"mapSize":100000000000})"), level), DungeonGenerationError);
  EXPECT_THROW(
      g.generateFloor(1, 0, classFrom(R"({"layoutStyle":"forest","roomCountMin":0,"roomCountMax":0})"), level),
      DungeonGenerationError);
  // Reversed room limits surface as the clamp's own argument error and not as a generation error,
  // so callers that catch one type miss the other.
  EXPECT_THROW(g.generateFloor(1, 0, classFrom(R"({"roomCountMin":9,"roomCountMax":4})"), level),
               std::invalid_argument);
  EXPECT_THROW(g.generateFloor(1, 0, classFrom(R"({"roomCountMax":4000000000000})"), level), DungeonGenerationError);
  // The generator stays usable after a refused floor.
  const GeneratedFloorData f = g.generateFloor(1, 0, classFrom(R"({"mapSize":19})"), level);
  // A run of one floor has scale 0, so the requested size is kept. The wall bands leave columns 8
  // to 10 of the 19, and the start is the middle one, 9.
  EXPECT_EQ(f.width, 19);
  EXPECT_EQ(f.startX, 9);
}

// The walkable-path and reachability repairs must leave every floor as it
// was: 84 x 84 runs of two floors (the second has an up stair, so the tree
// repair runs) in every style under themes with blocking decor, corals, trees
// made of walls and ground additions, pinned per theme.
TEST(DungeonGenerator, RepairsKeepEveryFloorBitForBit) {
  struct Case {
    const char* theme;
    uint64_t hash;
  };
  // One hash for each theme, so a mismatch tells which theme changed.
  const Case cases[] = {{"cave", 2449591987950503561ULL},      {"whispering_pines", 15970901455606157889ULL},
                        {"graveyard", 6050399562087323822ULL},  {"north_sea", 18118143579636151320ULL},
                        {"snow", 18108522913024339208ULL},      {"hadal_trench", 10233134443827280473ULL}};
  for (const Case& k : cases) {
    uint64_t h = 0xcbf29ce484222325ULL;
    for (const char* style : {"rooms", "caverns", "forest", "labyrinth", "circular"}) {
      std::string json = R"({"id":"r","name":"Repair","mapSize":84,"levels":[{"name":"One","creatureIds":[1,2,3]}])";
      json += R"(,"layoutStyle":")" + std::string(style) + R"(","tileTheme":")" + k.theme + "\"}";
      const DungeonClassDef c = classFrom(json);
      // Five styles, six seeds and two floors put 60 floors into each theme's hash.
      for (uint64_t seed = 1; seed <= 6; ++seed)
        for (const auto& f : buildRun(c, seed, 2)) h = hashFloor(h, f);
    }
    // The computed hash is printed in decimal, the form used in the table above.
    EXPECT_EQ(h, k.hash) << k.theme << " " << h;
  }
}
}  // namespace dungeon_generator_test
