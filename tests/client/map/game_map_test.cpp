/*
 * Drives the map code from single tiles up to pooled floors and checks what comes out at the edges
 * of its rules. The cache tests swap GameMap's static reader and parser for fakes, and a load
 * settles once the virtual executor has run until idle. The frame tests share one path: layers go
 * into a CachedFloorMap, a ClientFloorRuntime materializes it, the map binds that runtime, and its
 * reach, bounds or pictures are then asked for. GameMap's cache and hooks, FloorNav and
 * DungeonFloors are static state, so the tests that change them put them back for whoever runs
 * next.
 */
#include <gtest/gtest.h>

#include <set>

#include "assets/tile_set.h"
#include "client/map/floor_runtime_host_fake.h"
#include "components/game/map/client_floor_runtime.h"
#include "components/game/map/game_map.h"
#include "components/game/map/grid_position.h"
#include "components/catalogs/dungeon_floors.h"
#include "components/game/map/map_layer.h"
#include "components/game/map/path_finder.h"
#include "components/game/map/water_effects.h"
#include "platform/runtime/executor.h"
#include "core/game_ids.h"
#include "imports/tile_collision.h"
#include "dungeon/tile_ids.h"
#include "map_render_scene.h"

using namespace vorthune;

namespace game_map_test_detail {

// The matrix comes back shared, so a test can go on setting cells through it before it lays a
// MapLayer over the same rows.
LayerRows rows(int64_t w, int64_t h, int64_t fill = 0) {
  auto m = std::make_shared<LayerMatrix>(w, h);
  for (auto& c : m->cells()) c = fill;
  return m;
}

// Conversion drops the fraction toward zero instead of flooring: -0.5 / 16 is about -0.03 and
// becomes column 0, where a floor would give -1. An exact -16 is still row -1, and 31.9 / 16 =
// 1.99 stays in column 1. ax() goes the other way, -1 * 16 = -16.
TEST(GridPosition, ConvertsTruncatingAndHashesByValue) {
  EXPECT_EQ(GridPosition::fromAbs(-0.5, -16), GridPosition::fromXY(0, -1));
  EXPECT_EQ(GridPosition::fromAbs(31.9, 16.0), GridPosition::fromXY(1, 1));
  EXPECT_EQ(GridPosition::fromXY(3, 4).hashCode(), GridPosition::fromXY(3, 4).hashCode());
  EXPECT_EQ(GridPosition::fromXY(5, 2) - GridPosition::fromXY(7, 2), GridPosition::fromXY(-2, 0));
  EXPECT_EQ(GridPosition::fromXY(-1, 0).ax(), -16);
  EXPECT_EQ(GridPosition::fromXY(12, 7).toString(), "GridPosition(12, 7)");
}

// Walking and projectile rays are separate questions about the same cell. The marker -3 stops a
// walker but lets a ray pass, while -4 and -5 stop the ray. A tile off the layer stops rays too,
// so a projectile cannot leave the map.
TEST(MapLayer, MarkersWalkRaysAndHooks) {
  auto r = rows(6, 1);
  r->cell(0, 0) = -1;
  r->cell(1, 0) = -3;
  r->cell(2, 0) = -4;
  r->cell(3, 0) = -5;
  r->cell(4, 0) = -2;
  MapLayer layer(r, std::make_shared<const TileCollision>());
  EXPECT_TRUE(layer.isWalkable(0, 0));
  EXPECT_FALSE(layer.isWalkable(1, 0));
  EXPECT_FALSE(layer.blocksProjectileRay(0, 0));
  EXPECT_FALSE(layer.blocksProjectileRay(1, 0));
  EXPECT_FALSE(layer.blocksProjectileRay(4, 0));
  EXPECT_TRUE(layer.blocksProjectileRay(2, 0));
  EXPECT_TRUE(layer.blocksProjectileRay(3, 0));
  EXPECT_TRUE(layer.blocksProjectileRay(-1, 0));
  int calls = 0;
  int64_t seenOld = -9, seenNew = -9;
  layer.setChangeHook([&](int64_t, int64_t, int64_t o, int64_t n) { ++calls; seenOld = o; seenNew = n; });
  // The cell already holds 0, so this write changes nothing and the hook stays silent. The next
  // one goes from 0 to 6101 and reports both values once.
  layer.writeAt(5, 0, 0);
  EXPECT_EQ(calls, 0);
  layer.writeAt(5, 0, 6101);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(seenOld, 0);
  EXPECT_EQ(seenNew, 6101);
  // A layer without rows answers as solid: nobody walks on it and rays stop.
  MapLayer empty;
  EXPECT_FALSE(empty.isWalkable(0, 0));
  EXPECT_TRUE(empty.blocksProjectileRay(0, 0));
}

TEST(MapTileDraw, DestinationBleedAndZoomSameness) {
  // A fractional zoom bleeds half a screen pixel and a bit on every side; a
  // whole zoom, where neighbours meet on one device edge, does not.
  struct Case {
    // `left` also gives the expected top, since tile (2, 3) starts at 32 across and 48 down, and
    // both edges move out by the same bleed.
    double zoom, left, width;
  };
  // The bleed is 0.51 screen pixels divided by the zoom. At 1.5 that is 0.34, so the left edge is
  // 32 - 0.34 and the width 16 + 2 * 0.34 = 16.68; at 2.5 it is 0.204 and the width 16.408.
  for (const Case& c : {Case{1.5, 32 - 0.34, 16.68}, Case{2.5, 32 - 0.204, 16.408}, Case{1, 32, 16}, Case{3, 32, 16}}) {
    SCOPED_TRACE(c.zoom);
    const auto r = MapTileDraw::mapTileDest(2, 3, c.zoom);
    EXPECT_NEAR(r.left, c.left, 1e-9);
    EXPECT_NEAR(r.top, c.left + 16, 1e-9);
    EXPECT_NEAR(r.width(), c.width, 1e-9);
    EXPECT_NEAR(r.height(), c.width, 1e-9);
  }
  // A zoom of zero or less must not divide by zero or turn the bleed inward. Both give -51, which
  // is 0.51 / 0.01, the bleed of a zoom of 0.01.
  for (double z : {0.0, -2.0}) EXPECT_NEAR(MapTileDraw::mapTileDest(0, 0, z).left, -51, 1e-9);
  // The tolerance lies between 0.0004 and 0.0006, so tiny zoom drift counts as the same zoom. No
  // zoom at all matches nothing, which makes a first recording count as a change.
  EXPECT_TRUE(MapTileDraw::sameMapChunkZoom(2.0, 2.0004));
  EXPECT_FALSE(MapTileDraw::sameMapChunkZoom(2.0, 2.0006));
  EXPECT_FALSE(MapTileDraw::sameMapChunkZoom(std::nullopt, 2.0));
}

// Gives each test an empty asset cache and a parser that counts its calls, so a test can tell a
// cached answer from a fresh parse.
class MapCacheTest : public ::testing::Test {
 protected:
  // The hooks are static and reached by reference, so the real ones are saved before they are
  // replaced.
  void SetUp() override {
    GameMap::assetCache().clear();
    savedReader = GameMap::assetReader();
    savedParser = GameMap::mapParser();
    GameMap::assetReader() = [](const std::string&) { return engine::Future<std::string>::value(std::string("{}")); };
    // Reads `parsed` at the time of the call, not when the hook is set, so a test can change the
    // answer between two loads. The text from the reader is ignored.
    GameMap::mapParser() = [this](std::string) {
      ++parses;
      if (parsed) return engine::Future<CachedFloorMapPtr>::value(parsed);
      LayerMap l;
      l.emplace("ground", LayerMatrix(4, 4));
      return engine::Future<CachedFloorMapPtr>::value(std::make_shared<const CachedFloorMap>(4, 4, std::move(l)));
    };
  }
  // The fake parser captures this fixture, so it has to be taken out before the fixture is
  // destroyed. Clearing the cache keeps its maps from reaching the next test.
  void TearDown() override {
    GameMap::assetReader() = savedReader;
    GameMap::mapParser() = savedParser;
    GameMap::assetCache().clear();
  }
  // Loads `path` through the cache and hands back its map.
  CachedFloorMapPtr load(const std::string& path) {
    auto f = GameMap::loadCacheEntry(path);
    ex.runUntilIdle();
    // A load that failed or is still pending after the executor went idle comes back as null, so
    // callers assert on the pointer before they use it.
    return f.isReady() && !f.hasError() ? f.get() : nullptr;
  }
  // Queued work runs when a test calls runUntilIdle, which makes the moment a load completes part
  // of the test.
  engine::VirtualExecutor ex;
  int parses = 0;
  CachedFloorMapPtr parsed;  // what the parser answers; a blank 4 x 4 map without
  std::function<engine::Future<std::string>(const std::string&)> savedReader;
  std::function<engine::Future<CachedFloorMapPtr>(std::string)> savedParser;
};

TEST_F(MapCacheTest, ProceduralKeysNeedRegistrationAndLoadsParseOnce) {
  auto f = GameMap::loadCacheEntry("proc://x");
  ex.runUntilIdle();
  ASSERT_TRUE(f.hasError());
  try {
    f.get();
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "Procedural map missing from cache: proc://x");
  }
  EXPECT_EQ(GameMap::assetCache().count("proc://x"), 0u);
  auto a = GameMap::loadCacheEntry("maps/a.json");
  ex.runUntilIdle();
  auto b = GameMap::loadCacheEntry("maps/a.json");
  ex.runUntilIdle();
  ASSERT_TRUE(a.isReady() && b.isReady());
  EXPECT_EQ(parses, 1);
  EXPECT_EQ(a.get(), b.get());
}

// The error reaches the caller and the cache stays empty, so a bad map leaves neither a blank map
// nor a half-made entry behind.
TEST_F(MapCacheTest, FailedParseStoresNothing) {
  GameMap::mapParser() = [](std::string) {
    return engine::Future<CachedFloorMapPtr>::error(std::make_exception_ptr(TileMapError("bad")));
  };
  auto f = GameMap::loadCacheEntry("maps/bad.json");
  ex.runUntilIdle();
  EXPECT_TRUE(f.hasError());
  EXPECT_TRUE(GameMap::assetCache().empty());
}

// Rows of each kind the cache meets: long runs of one ground, a patch of
// floor, gids past two bytes and the door markers, and a noisy row.
CachedFloorMapPtr mixedMap() {
  // The 28 cells are chosen to strain a packed form. Ground row 1 reads 3900 twice, 4001 three
  // times, then 3900 twice; noise has no two equal neighbours and climbs to 27 * 70001 = 1890027;
  // water is all zero.
  constexpr int64_t w = 7, h = 4;
  LayerMap l;
  LayerMatrix ground(w, h), items(w, h), noise(w, h);
  for (auto& c : ground.cells()) c = 3900;
  for (int64_t x = 2; x < 5; ++x) ground.cell(x, 1) = 4001;
  items.cell(0, 0) = int64_t(1) << 40;
  // The hex literal is unsigned, so it widens to 2147483653, a positive value past the signed
  // 32-bit range. Packing it as a signed 32-bit number would bring it back negative.
  items.cell(6, 0) = 0x80000005;
  items.cell(3, 2) = -1;
  items.cell(4, 2) = -2;
  for (size_t i = 0; i < noise.cells().size(); ++i) noise.cells()[i] = int64_t(i) * 70001;
  l.emplace("ground", ground);
  l.emplace("items", items);
  l.emplace("noise", noise);
  l.emplace("water", LayerMatrix(w, h));
  return std::make_shared<const CachedFloorMap>(w, h, std::move(l));
}

TEST_F(MapCacheTest, AMapLetGoComesBackCellForCellWithoutAParse) {
  parsed = mixedMap();
  // A copy by value, because the shared map is let go below and the comparison needs something
  // that outlives it.
  const CachedFloorMap original = *parsed;
  CachedFloorMapPtr first = load("maps/m.json");
  ASSERT_TRUE(first);
  EXPECT_EQ(load("maps/m.json"), first) << "one copy while it is held";
  // Drops the fixture's reference and also sets a trap: if the parser ran again it would now
  // answer a blank 4 x 4 map, so the 7 x 4 size below would fail as well as the parse count.
  parsed.reset();
  // Once the last holder is gone, the next load has to rebuild the map from what the cache kept.
  first.reset();
  const CachedFloorMapPtr again = load("maps/m.json");
  ASSERT_TRUE(again);
  EXPECT_EQ(parses, 1);
  EXPECT_EQ(again->width(), 7);
  EXPECT_EQ(again->height(), 4);
  EXPECT_EQ(again->layers(), original.layers());
}

TEST_F(MapCacheTest, PatchedCellsReadBackAndHoldersKeepTheirCopy) {
  parsed = mixedMap();
  const std::string path = "maps/m.json";
  const CachedFloorMapPtr held = load(path);
  parsed.reset();
  const uint64_t before = GameMap::assetCache().revision(path);
  // A plain matrix takes the same writes as the cached map, so one comparison at the end covers
  // the changed cells and the untouched ones.
  LayerMatrix expected = *held->layer("items");
  // A run split in the middle, the row's first and last cells, a gid past
  // two bytes, the non-PvP mark; a tile outside and a map not cached write nothing.
  const struct {
    int64_t x, y, gid;
  } writes[] = {{3, 1, 77}, {0, 3, 5},  {6, 3, 6}, {2, 1, int64_t(1) << 50}, {5, 2, WorldTiles::kNonPvp}, {0, 0, 0},
                {7, 0, 9},  {-1, 2, 9}, {0, 4, 9}};
  // The last three writes check the bounds on each axis. In a row-major layout 7 wide, an
  // unchecked (7, 0) would land on index 7, cell (0, 1); (-1, 2) on index 13, cell (6, 1); and (0,
  // 4) on index 28, one past the end.
  for (const auto& w : writes) {
    GameMap::patchCachedItemsTile(path, w.x, w.y, w.gid);
    expected.set(w.x, w.y, w.gid);
  }
  GameMap::patchCachedItemsTile("maps/none.json", 0, 0, 9);
  EXPECT_NE(GameMap::assetCache().revision(path), before);
  // The patch cleared this cell in the cache, but a map already handed out is constant to its
  // holder. Code that needs the new cells has to load again, and the changed revision tells it so.
  EXPECT_EQ(held->layer("items")->at(0, 0), int64_t(1) << 40) << "the copy held is not written";
  const CachedFloorMapPtr now = load(path);
  ASSERT_TRUE(now);
  EXPECT_EQ(*now->layer("items"), expected);
  EXPECT_EQ(*now->layer("ground"), *held->layer("ground"));
  EXPECT_FALSE(GameMap::assetCache().count("maps/none.json"));
  // The mark is read from the packed map, nothing unpacked.
  EXPECT_TRUE(GameMap::cachedMapTileIsNonPvp(path, 5, 2));
  // A neighbour holding a door marker and tiles off either side of the row all answer no, so
  // callers need no bounds check of their own.
  for (auto [x, y] : {std::pair{4, 2}, std::pair{-1, 0}, std::pair{7, 2}})
    EXPECT_FALSE(GameMap::cachedMapTileIsNonPvp(path, x, y)) << x << "," << y;
}

// A map put directly is handed out as the same object without a parse. The first patch parts the
// two: the cache goes on with its own copy and the owner's stays as it was. After the erase the
// revision reads 0, the answer for a path the cache does not hold.
TEST_F(MapCacheTest, AMapPutByItsOwnerIsSharedAsItIsUntilPatched) {
  const CachedFloorMapPtr own = mixedMap();
  GameMap::assetCache().put("proc://d/0", own);
  EXPECT_EQ(load("proc://d/0"), own);
  EXPECT_EQ(parses, 0);
  GameMap::patchCachedItemsTile("proc://d/0", 1, 1, 42);
  const CachedFloorMapPtr patched = load("proc://d/0");
  ASSERT_TRUE(patched);
  EXPECT_NE(patched, own);
  EXPECT_EQ(patched->layer("items")->at(1, 1), 42);
  EXPECT_EQ(own->layer("items")->at(1, 1), 0) << "the owner's copy is not written";
  GameMap::assetCache().erase("proc://d/0");
  EXPECT_EQ(GameMap::assetCache().revision("proc://d/0"), 0u);
}

// Every floor the catalogue draws, packed and unpacked, is the map parsed.
TEST_F(MapCacheTest, EveryCatalogueMapComesBackAsParsed) {
  const auto root = map_scene::bundleRoot();
  if (!root) GTEST_SKIP() << "no drawn bundle";
  std::set<std::string> seen;
  for (const DungeonFloor& f : map_scene::catalogueFloors(*root)) {
    // Floors can share a map, so each path is tested once. Procedural maps have no file to parse.
    if (GameMap::isProceduralKey(f.map) || !seen.insert(f.map).second) continue;
    parsed = map_scene::loadMap(*root, f.map);
    const CachedFloorMap original = *parsed;
    ASSERT_TRUE(load(f.map)) << f.map;
    // The map from the load above was a temporary and is already gone, so this drops the last
    // known holder and the next load has to unpack.
    parsed.reset();
    const CachedFloorMapPtr again = load(f.map);
    ASSERT_TRUE(again) << f.map;
    EXPECT_EQ(again->layers(), original.layers()) << f.map;
  }
  // Keeps the test from passing on an empty catalogue, where the loop would have compared nothing.
  EXPECT_GT(seen.size(), 10u);
}

// A floor warmed ahead keeps its walls packed until first asked for; then
// they are the bake's, one layer shared with its path finder.
TEST_F(MapCacheTest, AWarmedFloorsWallsAreTheBakesOnceAskedFor) {
  constexpr int64_t w = 40, h = 6;
  LayerMap l;
  LayerMatrix ground(w, h), obstacles(w, h), items(w, h);
  for (auto& c : ground.cells()) c = 3900;
  for (int64_t x = 0; x < w; ++x) obstacles.cell(x, 0) = obstacles.cell(x, h - 1) = 999;  // walls in long runs
  for (int64_t x = 5; x < 9; ++x) ground.cell(x, 2) = 0;  // no ground: the bake blocks it
  obstacles.cell(12, 3) = -1;
  obstacles.cell(13, 3) = -2;
  items.cell(20, 2) = door_ids::kClosed;  // the bake moves doors onto the walls
  l.emplace("ground", ground);
  l.emplace("obstacles", obstacles);
  l.emplace("items", items);
  parsed = std::make_shared<const CachedFloorMap>(w, h, std::move(l));
  const CachedFloorMap original = *parsed;
  // The expected walls are baked with the shared collision table, the one the navigation is later
  // checked to use. Another table could bake different walls.
  const std::shared_ptr<const TileCollision> table = TileCollision::instance();
  ASSERT_TRUE(table);
  LayerMap baked = bakedFloorLayers(original, *table);
  ASSERT_TRUE(findLayer(baked, layer_names::obstacles));
  const LayerMatrix expected = *findLayer(baked, layer_names::obstacles);

  constexpr int64_t id = 987651;
  // Runs on every way out, a failed ASSERT included, so the registered floor and its navigation do
  // not reach later tests.
  struct Restore {
    ~Restore() {
      DungeonFloors::unregisterFloor(id);
      FloorNav::reset();
    }
  } restore;
  DungeonFloors::registerFloor(DungeonFloor{.id = id, .map = "maps/warmed.json"});
  // Loads the floor without a live runtime, which is what warming ahead means here.
  auto warm = [&] {
    auto f = FloorNav::ensureLoaded(id);
    ex.runUntilIdle();
    ASSERT_TRUE(f.isReady() && !f.hasError());
  };

  FloorNav::reset();
  warm();
  EXPECT_EQ(FloorNav::size(), 1u) << "a warmed floor counts before it is asked for";
  FloorNav::evict(id);
  EXPECT_EQ(FloorNav::size(), 0u);
  EXPECT_EQ(FloorNav::obstacles(id), nullptr) << "an evicted floor leaves nothing to lay out";

  warm();
  // The finder is asked for first and the walls second. Both must lead to one layer, or a door
  // changed in the walls would stay shut or open for the path finder.
  const std::shared_ptr<PathFinder> finder = FloorNav::pathfinder(id);
  const std::shared_ptr<MapLayer> walls = FloorNav::obstacles(id);
  ASSERT_TRUE(finder && walls);
  EXPECT_EQ(finder->layer(), walls);
  EXPECT_EQ(*walls->rows(), expected);
  EXPECT_EQ(walls->collision(), table);
  EXPECT_EQ(FloorNav::obstacles(id), walls) << "laid out once";
  EXPECT_EQ(FloorNav::size(), 1u);
  EXPECT_TRUE(finder->canMoveTo(20, 2, nullptr, true)) << "the door opens to one who opens doors";
  EXPECT_FALSE(finder->canMoveTo(20, 2)) << "a closed door stops one who does not";
  // Around the tiles the bake took the ground from.
  const std::vector<GridPosition> route = finder->findPath(1, 2, 11, 2, nullptr, 1, 1);
  // The straight way along row 2 is cut at columns 5 to 8, and rows 0 and 5 are walls, so the
  // route has to step into row 1, 3 or 4. Asserting that it is not empty comes first because
  // back() on an empty vector is undefined.
  ASSERT_FALSE(route.empty());
  EXPECT_EQ(route.back(), GridPosition::fromXY(11, 2));
  for (const GridPosition& p : route) EXPECT_TRUE(walls->isWalkable(p.x(), p.y())) << p.toString();

  // Before it is asked for, the floor's live walls take its place.
  FloorNav::reset();
  // Warms again without asking for the walls, so the live runtime meets a floor still packed.
  // Binding it must replace that entry, not add a second: the size stays 1 and both lookups lead
  // to the live layer.
  warm();
  ClientFloorRuntime live({id, "maps/warmed.json"});
  live.materializeFromCached(original, nullptr, nullptr, table);
  auto bound = FloorNav::ensureLoaded(id, &live);
  ex.runUntilIdle();
  EXPECT_EQ(FloorNav::size(), 1u);
  EXPECT_EQ(FloorNav::obstacles(id), live.obstaclesLayer());
  EXPECT_EQ(FloorNav::pathfinder(id)->layer(), live.obstaclesLayer());
}

// A tile set without pictures is enough for tests that look at geometry, counts and reach but not
// at pixels.
std::shared_ptr<TileSet> emptyTiles() { return std::make_shared<TileSet>(SpriteSheet{}); }

// Solid ground with an obstacle layer that is present but empty, so no cell starts out blocked by
// an obstacle.
CachedFloorMap squareMap(int64_t n) {
  LayerMap l;
  l.emplace("ground", LayerMatrix(n, n));
  l.emplace("obstacles", LayerMatrix(n, n));
  for (auto& c : l["ground"].cells()) c = 3900;
  return CachedFloorMap(n, n, std::move(l));
}

TEST(GameMapFrame, TileBoundsAndZoomClearsPictures) {
  engine::VirtualExecutor ex;
  GameMap map(emptyTiles());
  ClientFloorRuntime rt({100, "city"});
  rt.materializeFromCached(squareMap(100), nullptr, map.tileSet(), std::make_shared<const TileCollision>());
  map.bindRuntime(rt);
  auto b = map.visibleTileBounds(engine::gfx::Rect::fromLTRB(0, 0, 320, 240));
  // 320 / 16 = 20 columns and 240 / 16 = 15 rows fill the view; the far bounds go one further, to
  // 21 and 16.
  EXPECT_EQ(b, (TileBounds{0, 0, 21, 16}));
  EXPECT_GT(map.warmCaches(6, engine::gfx::Rect::fromLTRB(0, 0, 320, 240), 2.0), 0);
  const size_t pictures = rt.baseChunkCache->framePictureCount();
  EXPECT_GT(pictures, 0u);
  map.syncChunkZoom(2.0004);
  EXPECT_EQ(rt.baseChunkCache->framePictureCount(), pictures);
  // This is 0.0002 from the last zoom synced but 0.0006 from the 2.0 the pictures were recorded
  // at, and they are cleared. The comparison stays with the recorded zoom, so many small steps
  // cannot drift past the tolerance unnoticed.
  map.syncChunkZoom(2.0006);
  EXPECT_EQ(rt.baseChunkCache->framePictureCount(), 0u);
  // The cache was just emptied, so there is work to do, yet a budget of 0 records nothing.
  EXPECT_EQ(map.warmCaches(0, engine::gfx::Rect::fromLTRB(0, 0, 320, 240), 2.0), 0);
}

// The water steps a frame each 0.6 s of the map's clock and wraps after four;
// a clock past any frame count, or no number at all, still names a frame.
TEST(GameMapFrame, WaterFramesFollowTheClock) {
  GameMap map(emptyTiles());
  // 1.9 / 0.6 = 3.17 gives frame 3, and 2.4 / 0.6 = 4 wraps to 0. The quotient of 1e300 fits no
  // 64-bit integer and NaN has no integer value, so converting either one directly would be
  // undefined.
  const std::pair<double, int64_t> cases[] = {{0, 0}, {0.6, 1}, {1.9, 3}, {2.4, 0}, {1e300, 0}, {NAN, 0}};
  for (const auto& [clock, frame] : cases) {
    map.setClock(clock);
    EXPECT_EQ(map.waterFrame(), frame) << clock;
  }
}

TEST(GameMapFrame, SolidObstacleRevealsNothingAndDepthTwoNeedsDepthOne) {
  engine::VirtualExecutor ex;
  GameMap map(emptyTiles());
  LayerMap l;
  l.emplace("ground", LayerMatrix(3, 1));
  l.emplace("obstacles", LayerMatrix(3, 1));
  l["obstacles"].cell(0, 0) = 999;  // solid
  l["obstacles"].cell(1, 0) = 2;    // see-through over no ground
  l["obstacles"].cell(2, 0) = 2;
  ClientFloorRuntime rt({1, "a"});
  rt.materializeFromCached(CachedFloorMap(3, 1, l), nullptr, map.tileSet(), std::make_shared<const TileCollision>());
  map.bindRuntime(rt);
  LayerMap below1;
  below1.emplace("ground", LayerMatrix(3, 1));
  below1["ground"].cell(1, 0) = 3900;  // floor 1 is solid ground at column 1, open at column 2
  LayerMap below2;
  below2.emplace("ground", LayerMatrix(3, 1));
  // Maps and ids are parallel lists, the nearest floor first, so depth 1 is index 0 in both. These
  // maps have no obstacle layer, which counts as no obstacle.
  map.setLowerFloorMaps({std::make_shared<const CachedFloorMap>(3, 1, below1),
                         std::make_shared<const CachedFloorMap>(3, 1, below2)});
  map.setLowerFloorIds({2, 3});
  EXPECT_FALSE(map.revealsLowerFloorIndexAt(0, 0, 1));
  EXPECT_TRUE(map.revealsLowerFloorIndexAt(1, 0, 1));
  EXPECT_FALSE(map.revealsLowerFloorIndexAt(1, 0, 2));
  EXPECT_TRUE(map.revealsLowerFloorIndexAt(2, 0, 2));
  auto frame = map.prepareRenderFrame(std::nullopt, 1);
  // Column 1 stops at floor 1's ground and column 2 goes on down, so depth 1 has holes at columns
  // 1 and 2, and depth 2 at column 2 alone.
  EXPECT_EQ(frame->holesAt(1).size(), 2u);
  EXPECT_EQ(frame->holesAt(2).size(), 1u);
}

// How deep the view reaches through one cell: open ground (none, or a
// bridge) or a see-through obstacle lets it down a floor; the viewed floor's
// own map marker opens it too; the floors below bound it.
TEST(GameMapFrame, TheViewReachesDownThroughOpenGroundAndSeeThroughObstacles) {
  struct Case {
    const char* what;
    std::vector<int64_t> ground;  // the viewed floor first, then the floors below
    std::vector<int64_t> obstacles;
    // The deepest floor below that shows, 0 for none. In the bridge case 6921 opens the viewed
    // floor, then floor 1 has no ground and a see-through 228, so the view reaches 2. In the
    // bounded case both floors are open, but one floor below caps it at 1.
    int64_t reach;
  } cases[] = {
      {"solid obstacle", {0, 0, 0}, {5, 0, 0}, 0},
      {"no obstacle, normal ground", {12, 0}, {0, 0}, 0},
      {"no ground, floor below solid", {0, 12}, {0, 0}, 1},
      {"bridge over see-through, solid third", {6921, 0, 12}, {0, 228, 0}, 2},
      {"bounded by the floors below", {0, 0}, {0, 0}, 1},
      {"marker on the viewed floor", {12, 12}, {obstacle_value::kMarkerA, 0}, 1},
  };
  engine::VirtualExecutor ex;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto layersOf = [&](size_t i) {
      LayerMap l;
      l.emplace("ground", LayerMatrix(1, 1));
      l.emplace("obstacles", LayerMatrix(1, 1));
      l["ground"].cell(0, 0) = c.ground[i];
      l["obstacles"].cell(0, 0) = c.obstacles[i];
      return l;
    };
    // A new map and runtime for each case, so no reach worked out for one stack can answer for the
    // next.
    GameMap map(emptyTiles());
    ClientFloorRuntime rt({1, "a"});
    rt.materializeFromCached(CachedFloorMap(1, 1, layersOf(0)), nullptr, map.tileSet(),
                             std::make_shared<const TileCollision>());
    map.bindRuntime(rt);
    std::vector<std::shared_ptr<const CachedFloorMap>> below;
    std::vector<int64_t> ids;
    // Index 0 is the viewed floor with id 1, so the floors below start at index 1 and take ids 2
    // and up.
    for (size_t i = 1; i < c.ground.size(); ++i) {
      below.push_back(std::make_shared<const CachedFloorMap>(1, 1, layersOf(i)));
      ids.push_back(int64_t(i) + 1);
    }
    map.setLowerFloorMaps(below);
    map.setLowerFloorIds(ids);
    EXPECT_FALSE(map.revealsLowerFloorIndexAt(0, 0, 0)) << "the viewed floor is no floor below";
    // Asks at each depth, not just the deepest: a floor shows exactly when its depth is within the
    // reach, so there is no gap on the way down.
    for (int64_t depth = 1; depth <= int64_t(below.size()); ++depth)
      EXPECT_EQ(map.revealsLowerFloorIndexAt(0, 0, depth), depth <= c.reach) << "depth " << depth;
  }
}

// The bake marks a cell that its ground makes unwalkable (water here) with a
// blocking marker; that cell has ground and shows nothing below, while a
// marker of the map itself still opens the floor.
TEST(GameMapFrame, BakedBlockingMarkerRevealsNothing) {
  engine::VirtualExecutor ex;
  GameMap map(emptyTiles());
  LayerMap l;
  l.emplace("ground", LayerMatrix(3, 1));
  l.emplace("water", LayerMatrix(3, 1));
  l.emplace("obstacles", LayerMatrix(3, 1));
  for (auto& g : l["ground"].cells()) g = 3900;
  l["water"].cell(0, 0) = 5812;
  l["obstacles"].cell(1, 0) = obstacle_value::kMarkerA;
  ClientFloorRuntime rt({1, "a"});
  rt.materializeFromCached(CachedFloorMap(3, 1, l), nullptr, map.tileSet(), std::make_shared<const TileCollision>());
  map.bindRuntime(rt);
  // Makes sure the bake did write its marker at column 0. Without it the first check below would
  // pass on plain ground and prove nothing about the marker.
  ASSERT_EQ(map.rowsOf("obstacles")->at(0, 0), obstacle_value::kRuleBlocked);
  LayerMap below;
  below.emplace("ground", LayerMatrix(3, 1));
  map.setLowerFloorMaps({std::make_shared<const CachedFloorMap>(3, 1, below)});
  map.setLowerFloorIds({2});
  EXPECT_FALSE(map.revealsLowerFloorIndexAt(0, 0, 1));
  EXPECT_TRUE(map.revealsLowerFloorIndexAt(1, 0, 1));
  EXPECT_FALSE(map.revealsLowerFloorIndexAt(2, 0, 1));
  EXPECT_EQ(map.prepareRenderFrame(std::nullopt, 1)->holesAt(1).size(), 1u);
}

namespace {
// The glints and sparkles of one tile, collected as the painter walks them.
std::vector<WaterShimmer::Glint> glintsFor(int64_t gid, int64_t x, int64_t y, double t) {
  // The walk hands out glints through a callback; collecting them lets two walks be compared as
  // lists.
  std::vector<WaterShimmer::Glint> out;
  WaterShimmer::forEachGlint(gid, x, y, t, [&](const WaterShimmer::Glint& g) { out.push_back(g); });
  return out;
}
std::vector<WaterShimmer::Sparkle> sparklesFor(int64_t gid, int64_t x, int64_t y, double intensity, double t) {
  std::vector<WaterShimmer::Sparkle> out;
  WaterShimmer::forEachSparkle(gid, x, y, intensity, t, [&](const WaterShimmer::Sparkle& s) { out.push_back(s); });
  return out;
}
}  // namespace

TEST(WaterEffects, SeaGidShimmerAndReflections) {
  // 40 x 30: 136 border cells, half 5813 and half 5801; the tie goes to 5801.
  LayerMatrix w(40, 30);
  int n = 0;
  auto put = [&](int64_t x, int64_t y) { w.cell(x, y) = (n++ % 2) ? 5813 : 5801; };
  for (int64_t x = 0; x < 40; ++x) { put(x, 0); put(x, 29); }
  for (int64_t y = 1; y < 29; ++y) { put(0, y); put(39, y); }
  // The border's winner is not the answer itself: 5801 leads to 5812 and 6961 to 6972, 11 more
  // each time. Without a water layer there is no sea.
  EXPECT_EQ(OffMapWater::seaGid(&w, 40, 30), 5812);
  LayerMatrix red(3, 3);
  for (auto& c : red.cells()) c = 6961;
  EXPECT_EQ(OffMapWater::seaGid(&red, 3, 3), 6972);
  EXPECT_EQ(OffMapWater::seaGid(nullptr, 3, 3), std::nullopt);
  // Equal arguments must give equal glints, so a tile drawn twice at one moment looks the same.
  // The sparkles stay away at all three times, for two gids even at full intensity and for 5812
  // because 0.02 is too faint.
  for (double t : {0.0, 1.3, 77.7}) {
    EXPECT_EQ(glintsFor(5812, 4, 9, t), glintsFor(5812, 4, 9, t));
    EXPECT_TRUE(sparklesFor(6972, 4, 9, 1, t).empty());
    EXPECT_TRUE(sparklesFor(13197, 4, 9, 1, t).empty());
    EXPECT_TRUE(sparklesFor(5812, 4, 9, 0.02, t).empty());
  }
  for (int64_t b = 0; b < 8; ++b) EXPECT_EQ(WaterWobble::shiftAt(0, 0, b, 0), 0);
  struct Body : ReflectableBody {
    engine::gfx::Offset bodyPosition() const override { return {0, 0}; }
    engine::gfx::Size bodySize() const override { return {16, 16}; }
    double bodyWidth() const override { return 16; }
    double bodyHeight() const override { return 16; }
    void renderBody(engine::gfx::Canvas&) const override {}
  } body;
  LayerMatrix land(8, 8);
  engine::gfx::Path clip;
  engine::gfx::Rect r;
  EXPECT_FALSE(WaterReflections::waterCellsFor(body, land, clip, r));
  // With no water in reach there is nothing to reflect in. One water cell in the row below the
  // origin is enough for the 16 x 16 body.
  land.cell(0, 1) = 5812;
  EXPECT_TRUE(WaterReflections::waterCellsFor(body, land, clip, r));
}

// A delta applies when its revision is the next one. At revision 0, a delta numbered 2 has skipped
// 1 and asks for recovery without changing the floor; number 1 applies, and the same one sent
// again is a duplicate.
TEST(FloorRuntime, DeltaDecisionsByRevision) {
  ClientFloorRuntime rt({5, "m"});
  rt.materializeFromCached(squareMap(4), nullptr, nullptr, std::make_shared<const TileCollision>());
  FloorDynamicDelta d{5, 2, {{1, 1, 6101}}};
  EXPECT_EQ(rt.applyDynamicDelta(d, false, nullptr, true), FloorDynamicApplyDecision::needsRecovery);
  EXPECT_EQ(rt.revision, 0);
  d.revision = 1;
  int changes = 0;
  EXPECT_EQ(rt.applyDynamicDelta(d, false, [&](int64_t, int64_t, int64_t o, int64_t n) {
    ++changes;
    EXPECT_EQ(o, 0);
    EXPECT_EQ(n, 6101);
  }, true), FloorDynamicApplyDecision::applied);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(rt.applyDynamicDelta(d, false, nullptr, true), FloorDynamicApplyDecision::duplicate);
  // Revision 2 would be next in line, but the runtime is refused first. The refusal does not use
  // the number up: the delta after it is also 2 and applies.
  EXPECT_EQ(rt.applyDynamicDelta({5, 2, {}}, true, nullptr, false), FloorDynamicApplyDecision::wrongRuntime);
  // Peer input: a cell outside the floor and a non-door gid are skipped.
  EXPECT_EQ(rt.applyDynamicDelta({5, 2, {{99, 99, 6101}, {0, 0, 42}}}, false, nullptr, true),
            FloorDynamicApplyDecision::applied);
  // The delta as a whole was applied, but its gid 42 was left out, so the cell still holds 0.
  EXPECT_EQ(rt.obstaclesLayer()->valueAt(0, 0), 0);
}

// Adopting counts as a touch, so floor 1 is the oldest and 6 the newest. Six held against four
// allowed means two must go, and with 1 and 6 kept the oldest left are 2 and 3. keysToEvict names
// them and evictExcept removes them.
TEST(FloorRuntimePool, EvictsLeastRecentlyTouchedDownToFour) {
  FloorRuntimeHostFake host;
  FloorRuntimePool pool(host);
  for (int64_t id = 1; id <= 6; ++id) pool.adopt(std::make_shared<ClientFloorRuntime>(FloorRuntimeKey{id, "m"}));
  auto chosen = pool.keysToEvict({{1, "m"}, {6, "m"}});
  ASSERT_EQ(chosen.size(), 2u);
  EXPECT_EQ(chosen[0].floorId, 2);
  EXPECT_EQ(chosen[1].floorId, 3);
  pool.evictExcept({{1, "m"}, {6, "m"}});
  EXPECT_EQ(pool.size(), 4u);
  // At four floors nothing is over the limit, so even an empty keep list evicts none.
  EXPECT_TRUE(pool.keysToEvict({}).empty());
}

}  // namespace game_map_test_detail
