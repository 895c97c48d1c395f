/*
 * Checks what the collision store derives from a floor's layers and how door changes alter it
 * afterwards. Registering a floor normalises its layers, collects doors, stashes, stairs and
 * marks, and starts its revision at 1. Door toggles then edit the stored state and raise the
 * revision, which is how a change can be noticed. Most tests pass a local collision table; the
 * last one installs a shared table and must remove it again.
 */
#include <gtest/gtest.h>

#include "sim/world/floor_collision_store.h"
#include "sim/tile_map_loader.h"
#include "support/collision_cells.h"
#include "world_test_support.h"

using namespace vorthune;
using vorthune::test::matrix;

namespace {

// The layers must contain "obstacles", because at() throws without it and the map takes its size
// from that layer. A map lacking the layer has to be built directly.
CachedFloorMap floorMap(LayerMap layers) {
  const LayerMatrix& o = layers.at("obstacles");
  return CachedFloorMap(o.width(), o.height(), std::move(layers));
}

// Row 0: closed door painted in items, a stash, a non-PvP mark, a stair;
// row 1: an open door of the second pair painted in obstacles.
CachedFloorMap sampleFloor() {
  return floorMap({
      {"ground", matrix({{1, 1, 6110, 1, 1}, {1, 1, 1, 1, 1}})},
      {"obstacles", matrix({{0, 0, 0, 0, 0}, {0, 6113, 0, 0, 0}})},
      {"items", matrix({{6101, 6109, 0, 2007, 0}, {0, 0, 0, 0, 0}})},
  });
}

}  // namespace

TEST(FloorCollisionStore, RegistersEveryFact) {
  FloorCollisionStore store;
  TileCollision table;
  // The floor comes from sampleFloor(), so the expected tiles below are the columns and rows of
  // its matrices: 6109 at column 1 of row 0 is the stash at (1, 0).
  store.registerFloor(-1, sampleFloor(), {LevelGate{4, 1, 20, std::nullopt}}, &table);

  EXPECT_EQ(store.floorRevision(-1), 1);
  EXPECT_EQ(test::doorGidAt(store, -1, 0, 0), 6101);
  EXPECT_EQ(test::doorGidAt(store, -1, 1, 1), 6113);
  EXPECT_EQ(test::stashGidAt(store, -1, 1, 0), 6109);
  EXPECT_TRUE(test::isNonPvpTile(store, -1, 2, 0));
  EXPECT_TRUE(test::isStairTile(store, -1, 3, 0));
  EXPECT_FALSE(test::isStairTile(store, -1, 4, 0));
  ASSERT_NE(store.doorsOf(-1), nullptr);
  // After normalising, the closed door stands in obstacles (ingested first), the open one in overlay.
  EXPECT_EQ(store.doorsOf(-1)->keys(), (std::vector<std::string>{"0:0", "1:1"}));
  EXPECT_EQ(store.levelGatesFor(-1), (std::vector<LevelGate>{{4, 1, 20, std::nullopt}}));

  const ObstacleLayer* layer = store.obstacleLayer(-1);
  ASSERT_NE(layer, nullptr);
  // Registration keeps the door's own gid as the blocking value, while closing a door later writes
  // 1 instead.
  EXPECT_EQ(layer->valueAt(0, 0), 6101);  // closed door blocks
  EXPECT_TRUE(layer->blocksProjectile(0, 0));
  EXPECT_TRUE(layer->isWalkable(1, 1));  // open door walks
  EXPECT_FALSE(layer->isWalkable(1, 0));  // stash
  EXPECT_TRUE(layer->isWalkable(3, 0));   // stair
}

TEST(FloorCollisionStore, DoorToggleChangesWalkabilityAndRevision) {
  FloorCollisionStore store;
  TileCollision table;
  store.registerFloor(7, sampleFloor(), {}, &table);

  // 6102 is the open form of 6101. The applied change raises the revision from 1 to 2.
  store.applyDoorGid(7, 0, 0, 6102);
  EXPECT_TRUE(store.obstacleLayer(7)->isWalkable(0, 0));
  EXPECT_EQ(store.floorRevision(7), 2);
  EXPECT_EQ(test::doorGidAt(store, 7, 0, 0), 6102);

  store.applyDoorGid(7, 0, 0, 6101);
  EXPECT_EQ(store.obstacleLayer(7)->valueAt(0, 0), 1);  // closed again: blocks walking and projectiles
  EXPECT_TRUE(store.obstacleLayer(7)->blocksProjectile(0, 0));
  EXPECT_EQ(store.floorRevision(7), 3);

  // No door there, a non-door gid, an unknown floor: nothing changes.
  store.applyDoorGid(7, 2, 0, 6102);
  store.applyDoorGid(7, 0, 0, 5);
  store.applyDoorGid(99, 0, 0, 6102);
  // A refused change must leave the revision alone, or a reader comparing revisions would see a
  // change that never happened.
  EXPECT_EQ(store.floorRevision(7), 3);
  EXPECT_EQ(test::doorGidAt(store, 7, 0, 0), 6101);
}

TEST(FloorCollisionStore, GeneratedMapsAreNormalisedWithoutTouchingTheSharedMap) {
  // A generated floor whose open door still sits in items.
  const CachedFloorMap generated = floorMap({
      {"ground", matrix({{130, 130}})},
      {"obstacles", matrix({{0, 0}})},
      {"items", matrix({{6102, 0}})},
  });
  FloorCollisionStore store;
  TileCollision table;
  store.registerFloor(-1000, generated, {}, &table);
  // The door is found although the input holds it in items, the layer where open doors don't
  // belong.
  EXPECT_EQ(test::doorGidAt(store, -1000, 0, 0), 6102);
  EXPECT_TRUE(store.obstacleLayer(-1000)->isWalkable(0, 0));
  // The input map still has its door in items, so the normalising worked on the store's own data.
  // Other users of the same map are not affected.
  EXPECT_EQ(generated.layer("items")->at(0, 0), 6102);
}

TEST(FloorCollisionStore, LifecycleAndErrors) {
  FloorCollisionStore store;
  TileCollision table;
  // An unknown floor reads as revision 0 with no gates, which keeps it apart from a registered
  // one, whose revision starts at 1.
  EXPECT_EQ(store.floorRevision(5), 0);
  EXPECT_TRUE(store.levelGatesFor(5).empty());

  try {
    store.registerFloor(5, floorMap({{"obstacles", LayerMatrix()}, {"ground", matrix({{1}})}}), {}, &table);
  } catch (...) {
    FAIL() << "an empty obstacles layer registers";
  }
  EXPECT_EQ(store.obstacleLayer(5)->width(), 0);

  // Built directly, since floorMap() would throw out_of_range on the missing layer before the
  // store is reached.
  CachedFloorMap noObstacles(1, 1, {{"ground", matrix({{1}})}});
  try {
    store.registerFloor(6, noObstacles, {}, &table);
    // FAIL() returns from the test and does not throw, so the catch below sees just the store's
    // own exception.
    FAIL();
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "Map for floor 6 has no obstacles layer");
  }
  // The failed registration leaves nothing behind for floor 6.
  EXPECT_EQ(store.obstacleLayer(6), nullptr);

  store.registerFloor(1, sampleFloor(), {}, &table);
  store.applyDoorGid(1, 0, 0, 6102);
  // The toggle above brought floor 1 to revision 2. The new map has no doors, so both the revision
  // and the door list must start afresh.
  store.registerFloor(1, floorMap({{"obstacles", matrix({{0}})}, {"ground", matrix({{1}})}}), {}, &table);
  EXPECT_EQ(store.floorRevision(1), 1);  // registering again replaces everything
  EXPECT_EQ(store.doorsOf(1), nullptr);
  // Floor 6 is absent because it failed, and 5 stands before 1, so the list is not sorted by id.
  EXPECT_EQ(store.registeredFloorIds(), (std::vector<int64_t>{5, 1}));

  store.unregisterFloor(1);
  EXPECT_EQ(store.obstacleLayer(1), nullptr);
  EXPECT_EQ(store.floorRevision(1), 0);
  EXPECT_EQ(store.registeredFloorIds(), (std::vector<int64_t>{5}));
}

TEST(FloorCollisionStore, UsesTheSharedTableByDefault) {
  auto table = std::make_shared<TileCollision>();
  table->setKind(6101, TileCollisionKind::walk);
  TileCollision::install(table);
  FloorCollisionStore store;
  store.registerFloor(2, sampleFloor());
  // Removing the shared table here keeps it from reaching later tests. The floor still answers by
  // the table in force when it was registered.
  TileCollision::install(nullptr);
  EXPECT_TRUE(store.obstacleLayer(2)->isWalkable(0, 0));  // the table made this closed door walkable
  EXPECT_EQ(FloorCollisionStore::cellKey(12, 7), "12:7");
}
