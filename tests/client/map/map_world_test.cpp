// What lies on the floor (items, doors, replicated loot), the client's paths,
// the floor pool's loading and the minimap.
#include <algorithm>

#include <gtest/gtest.h>

#include "support/minimap_colours.h"
#include "assets/tile_set.h"
#include "client/map/floor_runtime_host_fake.h"
#include "client/map/floor_world_fake.h"
#include "components/game/client_dynamic_collision_index.h"
#include "components/game/map/client_floor_runtime.h"
#include "components/game/map/game_map.h"
#include "components/game/map/minimap_cache.h"
#include "components/game/map/path_finder.h"
#include "components/game/map/world_manager.h"
#include "platform/runtime/executor.h"

using namespace vorthune;
using engine::e2d::Vector2;

namespace map_world_test_detail {

// Layer matrices built in memory stand in for map files. FloorFixture turns them into a floor
// runtime, binds that to a GameMap and puts a WorldManager on top, so a test can put items and ask
// about tiles with real layer data. The pool and minimap tests use a virtual executor instead:
// work is started, nothing completes until the test runs the executor, and then the host's
// recorded calls or the finished picture are compared. FloorNav and MinimapCache keep state for
// the whole process, so their tests reset them before counting anything.
struct FloorFixture {
  explicit FloorFixture(int64_t w = 10, int64_t h = 10, std::function<void(LayerMap&)> edit = {}) {
    LayerMap l;
    // An edit reaches its layer by name through these four matrices, which already have the
    // floor's size. A name outside this list would not give it a matrix of w by h.
    for (const char* n : {"ground", "obstacles", "items", "overlay"}) l.emplace(n, LayerMatrix(w, h));
    for (auto& c : l["ground"].cells()) c = 3900;
    // The edit runs before the runtime is materialised, so its tiles go through the same
    // normalising as a loaded map's. The ground is already filled with 3900 by then, and an edit
    // can overwrite single cells. An empty function is skipped.
    if (edit) edit(l);
    map = std::make_unique<GameMap>(std::make_shared<TileSet>(SpriteSheet{}));
    // The runtime takes its tile set from the map, so the map has to exist first; the map is then
    // bound to the filled runtime before the world manager is built on it.
    runtime.materializeFromCached(CachedFloorMap(w, h, l), nullptr, map->tileSet(),
                                  std::make_shared<const TileCollision>());
    map->bindRuntime(runtime);
    world = std::make_unique<WorldManager>(*map, &sfx, nullptr);
  }
  // Members are destroyed in reverse order: the world goes first, then the map and the light
  // sources it was built from, then the runtime the map is bound to, and the executor last. Keep
  // that order when adding members.
  engine::VirtualExecutor ex;
  ClientFloorRuntime runtime{{1, "m"}};
  LightSources sfx;
  std::unique_ptr<GameMap> map;
  std::unique_ptr<WorldManager> world;
};

TEST(WorldManager, ItemObjectsEvictAndReplicatedLootPromotes) {
  FloorFixture f;
  auto a = std::make_shared<ClientItem>(6109);  // a stash fixture writes its gid
  auto b = std::make_shared<ClientItem>(300);
  // Positions are in pixels and tiles are 16 px wide: 32 / 16 gives tile (2, 2). The point (33,
  // 40) used below falls on the same tile, since 33 / 16 and 40 / 16 both truncate to 2.
  f.world->putItemOnGround(a, {32, 32});
  EXPECT_EQ(f.world->getItemsMapLayer()->valueAt(2, 2), 6109);
  f.world->putItemOnGround(b, {33, 40});
  EXPECT_EQ(f.world->getItem(GridPosition::fromXY(2, 2)), b);
  EXPECT_FALSE(a->onGround);
  EXPECT_EQ(f.world->getItemsMapLayer()->valueAt(2, 2), 0);  // the evicted item's gid left with it
  EXPECT_EQ(f.world->groundLootLayer->attachedCount(), 1u);

  auto n1 = std::make_shared<ClientItem>(301), n2 = std::make_shared<ClientItem>(302);
  // Loot put down under a network id shares a tile instead of evicting: both points fall on tile
  // (5, 5). The earlier one answers getItem until it is removed, and then the next takes its
  // place.
  f.world->putNetworkItemOnGround("L1", n1, {80, 80});
  f.world->putNetworkItemOnGround("L2", n2, {81, 81});
  EXPECT_EQ(f.world->getItem(GridPosition::fromXY(5, 5)), n1);
  EXPECT_TRUE(f.world->removeNetworkItemFromGround("L1"));
  EXPECT_EQ(f.world->getItem(GridPosition::fromXY(5, 5)), n2);
  // An id that has already been removed answers false and leaves L2 where it lies.
  EXPECT_FALSE(f.world->removeNetworkItemFromGround("L1"));
  EXPECT_TRUE(f.world->removeNetworkItemFromGround("L2"));
  EXPECT_EQ(f.world->getItem(GridPosition::fromXY(5, 5)), nullptr);

  // The index keeps one tile per id, so putting "x" again takes it off (1, 1) and replaces its
  // value 7 with 8.
  GroundLootTileIndex<int> idx;
  idx.put("x", 1, 1, 7);
  idx.put("x", 2, 2, 8);  // moves
  EXPECT_FALSE(idx.hasTile(1, 1));
  EXPECT_EQ(idx.at(2, 2), std::vector<int>{8});
}

TEST(WorldManager, TileQuestionsPreferTheirLayers) {
  FloorFixture f(10, 10, [](LayerMap& l) {
    // Tile (1, 1) carries a value on both items and overlay, so the answer 13062 below shows that
    // the items layer is asked first.
    l["items"].cell(1, 1) = 13062;
    l["overlay"].cell(1, 1) = 6115;
    l["overlay"].cell(2, 2) = 6109;
    l["ground"].cell(3, 3) = 6110;
  });
  // The runtime normalises doors: a closed door goes to the obstacles layer.
  f.map->getMapLayer("obstacles")->writeAt(4, 4, 6101);
  // Both layers now hold a value at (4, 4). The expected 6101 is the one on obstacles, so that
  // layer is preferred over the overlay.
  f.map->getMapLayer("overlay")->writeAt(4, 4, 6102);
  EXPECT_EQ(f.world->doorGidAt(4, 4), 6101);
  // Tiles off the map are legal questions: column -1 gives gid 0, and column 30 of this 10 wide
  // floor is simply not a non-PvP tile.
  EXPECT_EQ(f.world->doorGidAt(-1, 4), 0);
  EXPECT_EQ(f.world->summonAltairGidAt(1, 1), 13062);
  EXPECT_EQ(f.world->stashGidAt(2, 2), 6109);
  EXPECT_TRUE(f.world->isNonPvpTile(3, 3));
  EXPECT_FALSE(f.world->isNonPvpTile(30, 3));
  EXPECT_FALSE(f.world->isDynamicTileBlocked(1, 1, 1, 1));  // no index: never blocked
}

TEST(WorldManager, PutNearbySkipsBlockedTilesAndGivesUp) {
  FloorFixture f(5, 5, [](LayerMap& l) {
    for (auto& c : l["obstacles"].cells()) c = 999;  // solid everywhere
    l["obstacles"].cell(4, 2) = 0;                   // but (+2, 0) of the centre
  });
  auto item = std::make_shared<ClientItem>(300);
  // The search starts at tile (2, 2), which is solid like its neighbours, and has to reach two
  // tiles out to find (4, 2).
  EXPECT_TRUE(f.world->putItemNearby(item, {32, 32}));
  EXPECT_EQ(f.world->getItem(GridPosition::fromXY(4, 2)), item);
  auto other = std::make_shared<ClientItem>(301);
  EXPECT_FALSE(f.world->putItemNearby(other, {32, 32}));  // the one free tile holds an item
  // A failed placement leaves the item untouched, so the caller still holds something that is not
  // marked as lying on the ground.
  EXPECT_FALSE(other->onGround);
}

// Other actors block a tile of the floor the creatures navigate, else of the
// floor on view; this program's own actors never do, and without a world
// nothing is asked.
TEST(WorldManager, DynamicBlocksReadTheNavigatedFloorAndSkipLocalActors) {
  FloorFixture f;
  ClientDynamicCollisionIndex index;
  // The arguments are actor id, floor, x and y: two actors stand on floor 2 and one on floor 3.
  index.reconcileActor("peer", 2, 1, 1);
  index.reconcileActor("bot", 2, 2, 2);
  index.reconcileActor("deep", 3, 3, 3);
  f.world->dynamicCollisionIndex = &index;
  f.world->localActorId = "local";
  EXPECT_FALSE(f.world->isDynamicTileBlocked(1, 1, 0, 0));  // no world: no floor to ask about
  FloorWorldFake w;
  w.local = {"bot"};
  f.world->world = &w;
  EXPECT_FALSE(f.world->isDynamicTileBlocked(1, 1, 0, 0));  // no floor on view yet
  w.view = 2;
  struct Case {
    std::optional<int64_t> nav;
    int64_t x, y;
    bool blocked;
  };
  // Without a navigated floor the view's floor 2 is asked: peer blocks (1, 1), bot is skipped as a
  // local actor, and deep does not count because it stands on floor 3. With nav 3 the answers turn
  // round: deep blocks (3, 3), and peer's tile on floor 2 is free.
  for (const Case& c : {Case{std::nullopt, 1, 1, true}, Case{std::nullopt, 2, 2, false},
                        Case{std::nullopt, 3, 3, false}, Case{3, 3, 3, true}, Case{3, 1, 1, false}}) {
    w.nav = c.nav;
    EXPECT_EQ(f.world->isDynamicTileBlocked(c.x, c.y, 0, 0), c.blocked)
        << "nav " << c.nav.value_or(-1) << " at " << c.x << "," << c.y;
  }
}

// A dropped item keeps off the world's stairs; a floor off view is never read
// from the map on view.
TEST(WorldManager, AsksItsWorldForStairsAndTheFloorOnView) {
  FloorFixture f(5, 5, [](LayerMap& l) { l["ground"].cell(2, 2) = 6110; });
  FloorWorldFake w;
  w.stairs = {{2, 2}};
  w.view = 1;
  f.world->world = &w;
  auto item = std::make_shared<ClientItem>(300);
  EXPECT_TRUE(f.world->putItemNearby(item, {32, 32}));
  // The drop aims at tile (2, 2), which is a stair, so the item lands one tile to the right
  // although nothing solid is in the way.
  EXPECT_EQ(f.world->getItem(GridPosition::fromXY(3, 2)), item);
  // Floor 1 is the floor on view, so its tile can be read from the bound map, where the edit put
  // 6110 at (2, 2).
  EXPECT_TRUE(f.world->isNonPvpTileOnFloor(1, 2, 2));
  EXPECT_FALSE(f.world->isNonPvpTileOnFloor(999, 2, 2));  // no map is known for that floor
  EXPECT_FALSE(f.world->inputBlocked());
  w.blocked = true;
  EXPECT_TRUE(f.world->inputBlocked());
}

TEST(WorldManager, LeavingAndComingBackRestoresItemsWhereTheyLay) {
  FloorFixture f;
  auto a = std::make_shared<ClientItem>(300);
  f.world->putItemOnGround(a, {48, 16});
  f.world->detachGroundItemsTo(f.runtime);
  EXPECT_TRUE(f.world->groundItems.empty());
  // Detaching moves the item objects: the world's own list is empty and the runtime holds the
  // single entry until it is restored.
  EXPECT_EQ(f.runtime.detachedItems.size(), 1u);
  f.world->restoreDetachedGroundItems(f.runtime);
  EXPECT_EQ(f.world->getItem(GridPosition::fromXY(3, 1)), a);
  // Restoring also empties the parked list, so the same items are not left behind to be laid out a
  // second time.
  EXPECT_TRUE(f.runtime.detachedItems.empty());
}

// ---- paths -----------------------------------------------------------------------------

TEST(PathFinder, DoorsLimitsAndDegenerateGoals) {
  // The grid is 140 wide so that the 120 step goal further down is still on the map and only the
  // step limit can refuse it.
  auto rows = std::make_shared<LayerMatrix>(140, 5);
  auto layer = std::make_shared<MapLayer>(rows, std::make_shared<const TileCollision>());
  rows->cell(3, 0) = 6101;  // a closed door
  PathFinder pf(layer);
  EXPECT_EQ(pf.findPathResult(0, 0, 3, 0, nullptr, 1, 1).status, PathStatus::unreachable);
  PathFinder::Options doors;
  doors.opensDoors = true;
  auto r = pf.findPathResult(0, 0, 3, 0, nullptr, 1, 1, doors);
  ASSERT_EQ(r.status, PathStatus::found);
  EXPECT_EQ(r.path.back(), GridPosition::fromXY(3, 0));
  // A goal equal to the start is not a found path of zero steps: callers get unreachable and an
  // empty path, so they must not read path.back() without checking the status.
  EXPECT_EQ(pf.findPathResult(1, 1, 1, 1, nullptr, 1, 1).status, PathStatus::unreachable);
  EXPECT_TRUE(pf.findPathResult(1, 1, 1, 1, nullptr, 1, 1).path.empty());
  // 119 steps are found, 120 are not (the limit is exclusive).
  PathFinder::Options far;
  // The expansion budget is raised well above the 140 x 5 = 700 tiles, so it cannot be what ends
  // the search. Row 4 also keeps clear of the door in row 0.
  far.maxExpansions = 100000;
  EXPECT_EQ(pf.findPathResult(0, 4, 119, 4, nullptr, 1, 1, far).status, PathStatus::found);
  EXPECT_NE(pf.findPathResult(0, 4, 120, 4, nullptr, 1, 1, far).status, PathStatus::found);
  // Doors open only to straight steps.
  EXPECT_TRUE(pf.canStep(2, 0, 3, 0, nullptr, true));
  // The step from (2, 1) to (3, 0) is diagonal, so it is refused even with doors allowed, while
  // the straight step from (2, 0) passes.
  EXPECT_FALSE(pf.canStep(2, 1, 3, 0, nullptr, true));
  EXPECT_FALSE(pf.canStep(2, 0, 3, 0, nullptr, false));
  EXPECT_FALSE(pf.canStep(2, 0, 4, 0, [](int64_t x, int64_t) { return x == 4; }, true));
  EXPECT_TRUE(pf.canMoveTo(3, 0, nullptr, true));
  // Opening doors has to be asked for: with the default arguments the door tile counts as blocked.
  EXPECT_FALSE(pf.canMoveTo(3, 0));
}

TEST(PathFinder, MoveNearbyTakesTheNearestOfTheFirstOpenRing) {
  auto rows = std::make_shared<LayerMatrix>(9, 9);
  for (int64_t y = 3; y <= 5; ++y)
    for (int64_t x = 3; x <= 5; ++x) rows->cell(x, y) = 999;  // ring 1 around (4, 4) blocked
  PathFinder pf(std::make_shared<MapLayer>(rows, std::make_shared<const TileCollision>()));
  // The mover stands at (8, 4) and wants (4, 4). The last argument limits how many rings around
  // the goal are tried: with 1 only blocked tiles are seen and there is no answer.
  EXPECT_EQ(pf.moveNearby(8, 4, 4, 4, nullptr, 1), std::nullopt);
  // Ring 2 is open all round, so the distance to the mover decides: (6, 4) is two tiles from (8,
  // 4), nearer than the other tiles of that ring.
  EXPECT_EQ(pf.moveNearby(8, 4, 4, 4, nullptr, 2), GridPosition::fromXY(6, 4));
}

TEST(FloorNav, EvictByFloorDropsEveryMapPath) {
  FloorNav::reset();
  // The same floor id with two map paths makes two entries, which is why the size is 2 after
  // binding both.
  ClientFloorRuntime a({7, "a.json"}), b({7, "b.json"});
  LayerMap l;
  l.emplace("obstacles", LayerMatrix(2, 2));
  a.materializeFromCached(CachedFloorMap(2, 2, l), nullptr, nullptr, std::make_shared<const TileCollision>());
  b.materializeFromCached(CachedFloorMap(2, 2, l), nullptr, nullptr, std::make_shared<const TileCollision>());
  FloorNav::bindFromRuntime(a);
  FloorNav::bindFromRuntime(b);
  EXPECT_EQ(FloorNav::size(), 2u);
  // Asked by floor id alone, the registry answers with the runtime bound last, here b.
  EXPECT_EQ(FloorNav::obstacles(7), b.obstaclesLayer());
  FloorNav::evict(7);
  EXPECT_EQ(FloorNav::size(), 0u);
  EXPECT_EQ(FloorNav::pathfinder(7), nullptr);
}

// ---- the floor pool ------------------------------------------------------------------------

TEST(FloorRuntimePool, ConcurrentPrefetchesLoadOnce) {
  engine::VirtualExecutor ex;
  engine::Completer<CachedFloorMapPtr> parsed;
  FloorRuntimeHostFake host;
  // The completer holds the load open, so the second prefetch certainly arrives while the first is
  // still waiting.
  host.load = [&](const std::string&) { return parsed.future(); };
  FloorRuntimePool pool(host);
  DungeonFloor floor;
  floor.id = 3;
  floor.map = "assets/maps/x.json";
  auto first = pool.prefetch(floor), second = pool.prefetch(floor);
  LayerMap l;
  l.emplace("ground", LayerMatrix(2, 2));
  parsed.complete(std::make_shared<const CachedFloorMap>(2, 2, l));
  // Completing the load only makes the result available; the pool's continuations run here, on the
  // executor.
  ex.runUntilIdle();
  ASSERT_TRUE(first.isReady() && second.isReady());
  EXPECT_EQ(std::count(host.calls.begin(), host.calls.end(), "load assets/maps/x.json"), 1);
  // Both callers receive the same runtime, not two copies of the floor.
  EXPECT_EQ(first.get(), second.get());
  EXPECT_TRUE(pool.isMaterialized(floor));
}

// Leaving a floor parks its ground items on its runtime; coming back brings
// those back instead of laying the map's own out again (which would double
// what was picked up or dropped), and the map and navigation follow the
// floor on view. An evicted floor takes its navigation with it.
TEST(FloorRuntimePool, ItemsParkOnLeavingAndComeBackOnReturn) {
  engine::VirtualExecutor ex;
  FloorRuntimeHostFake host;
  FloorRuntimePool pool(host);
  DungeonFloor a, b;
  a.id = 1;
  a.map = "a";
  b.id = 2;
  b.map = "b";
  // The calls are cleared before each activation, so every list below holds one floor change only.
  // A failed assertion in here leaves the lambda, not the test.
  auto step = [&](const DungeonFloor& f) {
    host.calls.clear();
    auto done = pool.activateFloor(f, true);
    ex.runUntilIdle();
    ASSERT_TRUE(done.isReady() && !done.hasError());
  };
  step(a);
  // A first visit loads the map, prepares navigation, binds the map, lays out its items with
  // "reload" and binds navigation last. No floor was on view before, so there is no detach.
  EXPECT_EQ(host.calls, (std::vector<std::string>{"load a", "ensureNav 1", "bindMap 1", "reload", "bindNav 1"}));
  step(b);
  // The old floor's items are detached before the new map is loaded and bound, while the map on
  // view is still the one they lie on.
  EXPECT_EQ(host.calls,
            (std::vector<std::string>{"detach 1", "load b", "ensureNav 2", "bindMap 2", "reload", "bindNav 2"}));
  step(a);
  // The runtime of floor 1 is still in the pool, so there is no load and no ensureNav, and
  // "restore" takes the place of "reload".
  EXPECT_EQ(host.calls, (std::vector<std::string>{"detach 2", "bindMap 1", "restore 1", "bindNav 1"}));
  host.calls.clear();
  // The pool is asked by floor id and map path together. Floor 1 is on view here, so floor 2 can
  // go without touching the map.
  pool.evict({2, "b"});
  EXPECT_EQ(host.calls, (std::vector<std::string>{"evictNav 2"}));
  EXPECT_EQ(pool.runtimeFor({2, "b"}), nullptr);
}

// ---- the minimap -----------------------------------------------------------------------------

TEST(Minimap, ColoursByFirstRuleThatApplies) {
  // One row of five tiles, one case per column. Column 4 stays untouched.
  LayerMap l;
  for (const char* n : {"ground", "obstacles", "water", "items", "overlay"}) l.emplace(n, LayerMatrix(5, 1));
  l["ground"].cell(0, 0) = 3900;                                 // walkable ground
  l["water"].cell(1, 0) = 5812;
  l["obstacles"].cell(1, 0) = 999;                               // water beats the obstacle
  l["ground"].cell(2, 0) = 3900;
  l["obstacles"].cell(2, 0) = 6101;                              // a door
  l["ground"].cell(3, 0) = 3900;
  l["obstacles"].cell(3, 0) = 999;                               // blocked
  auto s = MinimapSnapshot::fromCachedFloorMap(CachedFloorMap(5, 1, l), "Floor");
  EXPECT_EQ(minimapColorAt(*s, 0, 0), MinimapSnapshot::kWalkable);
  EXPECT_EQ(minimapColorAt(*s, 1, 0), MinimapSnapshot::kWater);
  EXPECT_EQ(minimapColorAt(*s, 2, 0), MinimapSnapshot::kDoor);
  EXPECT_EQ(minimapColorAt(*s, 3, 0), MinimapSnapshot::kBlocked);
  // No ground: baked as blocked, not void.
  EXPECT_EQ(minimapColorAt(*s, 4, 0), MinimapSnapshot::kBlocked);
  // The picture shows those colours; the snapshot lets them go once it is made.
  const std::vector<uint32_t> colours = s->cells;
  engine::VirtualExecutor ex;
  auto made = s->rasterize();
  ex.runUntilIdle();
  // The colours were copied above because making the picture empties cells; the lookups after this
  // point have to answer from the image instead.
  ASSERT_TRUE(made.isReady() && s->image);
  EXPECT_TRUE(s->cells.empty());
  for (int x = 0; x < 5; ++x) EXPECT_EQ(minimapColorAt(*s, x, 0), colours[size_t(x)]) << x;
  LayerMap bare;
  bare.emplace("ground", LayerMatrix(2, 1));
  // With a ground layer alone, an empty tile counts as outside the map. Column 4 above, on a floor
  // that has the other layers too, came out as blocked.
  EXPECT_EQ(minimapColorAt(*MinimapSnapshot::fromCachedFloorMap(CachedFloorMap(2, 1, bare), std::nullopt), 1, 0),
            MinimapSnapshot::kOutside);
}

TEST(Minimap, RegistrationsNotifyForTheStoredSnapshotOnly) {
  engine::VirtualExecutor ex;
  MinimapCache& cache = MinimapCache::instance();
  // The cache is one instance for the whole process, so floors left by another test would disturb
  // the counts below.
  cache.reset();
  int notes = 0;
  auto id = cache.addListener([&] { ++notes; });
  LayerMap l;
  l.emplace("ground", LayerMatrix(3, 2));
  cache.registerFloor(100, CachedFloorMap(3, 2, l), "City");
  // Holding the first snapshot keeps it readable after the second registration has replaced it in
  // the cache.
  auto first = cache.snapshotFor(100);
  cache.registerFloor(100, CachedFloorMap(3, 2, l), "City");
  EXPECT_EQ(notes, 0);  // never in the caller's turn
  EXPECT_TRUE(first->disposed);
  auto wait = cache.waitForFloor(100);
  ex.runUntilIdle();
  EXPECT_TRUE(wait.isReady());
  // Two registrations give one note: the replaced snapshot is disposed before its picture is made,
  // so it gets no image and tells nobody.
  EXPECT_EQ(notes, 1);
  EXPECT_FALSE(first->image.has_value());
  ASSERT_TRUE(cache.snapshotFor(100)->image.has_value());
  EXPECT_EQ(cache.snapshotFor(100)->image->width(), 3);
  cache.setCurrentFloor(100);
  cache.setCurrentFloor(100);
  // Setting the current floor notifies on a change only; the second call with 100 again adds
  // nothing.
  EXPECT_EQ(notes, 2);
  // Waiting for a floor that was not registered is ready at once, so a caller cannot hang on an
  // unknown id.
  EXPECT_TRUE(cache.waitForFloor(555).isReady());
  cache.removeFloors({100});
  // Removing the current floor also clears the current id, and listeners hear of it once.
  EXPECT_EQ(cache.currentFloorId(), std::nullopt);
  EXPECT_EQ(notes, 3);
  // The listener refers to this test's local counter while the cache lives on, so it must be
  // removed before the test returns.
  cache.removeListener(id);
  cache.reset();
}

}  // namespace map_world_test_detail
