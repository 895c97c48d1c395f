#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "core/codec/wire_error.h"
#include "core/game_ids.h"
#include "imports/dungeon_floors.h"
#include "sim/floor_dynamic_delta.h"
#include "sim/world/floor_authority_map.h"
#include "sim/world/floor_collision_store.h"
#include "sim/world/headless_dungeon_state.h"
#include "sim/world/world_test_support.h"
#include "support/collision_cells.h"

using namespace vorthune;
using vorthune::test::matrix;

namespace floor_authority_map_test {

constexpr int64_t kFloor = 7;

// 5 x 3: a closed door at (1, 1), an open door left in "items" at (3, 1),
// markers -1 at (0, 0) and -2 at (4, 0), a stash, non-PvP ground, a stair and
// both altar kinds.
CachedFloorMap sampleMap() {
  LayerMap layers{
      {"ground", matrix({{1, 1, 1, 1, 1}, {6110, 1, 1, 1, 1}, {1, 6109, 1, 1, 1}})},
      {"obstacles", matrix({{-1, 1, 1, 1, -2}, {0, 6101, 0, 0, 0}, {0, 0, 0, 0, 0}})},
      {"items", matrix({{0, 0, 0, 0, 0}, {0, 0, 6109, 6102, 6110}, {6114, 13062, 0, 0, 0}})},
  };
  return CachedFloorMap(5, 3, std::move(layers));
}

const TileCollision kNoOverrides;

TEST(FloorAuthorityMapTest, RegistrationReadsEveryLayerAsTheRulesSay) {
  FloorAuthorityMap map;
  map.registerFloor(kFloor, sampleMap(), {LevelGate{2, 2, 9, std::string("gate.flag")}}, &kNoOverrides);
  ASSERT_TRUE(map.hasFloor(kFloor));
  EXPECT_EQ(map.floorRevision(kFloor), 1);
  EXPECT_EQ(map.doorGidAt(kFloor, 1, 1), 6101);
  EXPECT_EQ(map.doorGidAt(kFloor, 3, 1), 6102);  // the door in "items" moved to "overlay" first
  EXPECT_TRUE(*test::walkableCell(map, kFloor, 3, 1));
  EXPECT_FALSE(*test::walkableCell(map, kFloor, 1, 1));
  EXPECT_EQ(map.stashGidAt(kFloor, 2, 1), 6109);
  EXPECT_EQ(map.stashGidAt(kFloor, 1, 2), 0);  // a stash in "ground" is not one
  EXPECT_TRUE(map.isNonPvpTile(kFloor, 0, 1));
  EXPECT_TRUE(map.isNonPvpTile(kFloor, 4, 1));  // non-PvP in "items" counts
  EXPECT_TRUE(map.mayHoldNonPvp(kFloor));
  EXPECT_FALSE(map.mayHoldNonPvp(kFloor + 1));  // an unknown floor holds none
  EXPECT_EQ(map.offerAltairGidAt(kFloor, 0, 2), 6114);
  EXPECT_EQ(map.summonAltairGidAt(kFloor, 1, 2), 13062);
  EXPECT_EQ(map.offerAltairGidAt(kFloor, 1, 2), 0);
  EXPECT_EQ(map.requiredLevelAt(kFloor, 2, 2), 9);
  EXPECT_EQ(map.requiredFlagAt(kFloor, 2, 2), "gate.flag");
  EXPECT_EQ(map.requiredLevelAt(kFloor, 1, 2), std::nullopt);
  EXPECT_EQ(map.doorsOnFloor(kFloor), (std::vector<FloorDoorState>{{1, 1, 6101}, {3, 1, 6102}}));
  map.markStair(kFloor, 4, 2);
  EXPECT_TRUE(map.isStairTile(kFloor, 4, 2));
  map.markStair(kFloor, 40, 2);  // outside: nothing
  EXPECT_FALSE(map.isStairTile(kFloor, 40, 2));
}

TEST(FloorAuthorityMapTest, UnknownFloorsAndTilesAnswerEmpty) {
  FloorAuthorityMap map;
  map.registerFloor(kFloor, sampleMap(), {}, &kNoOverrides);
  struct Probe {
    int64_t floor, x, y;
  };
  for (Probe p : {Probe{99, 1, 1}, Probe{kFloor, -1, 0}, Probe{kFloor, 5, 0}, Probe{kFloor, 0, 3},
                  Probe{kFloor, INT64_MIN, INT64_MAX}}) {
    SCOPED_TRACE(std::to_string(p.floor) + ":" + std::to_string(p.x) + ":" + std::to_string(p.y));
    EXPECT_EQ(test::walkableCell(map, p.floor, p.x, p.y), std::nullopt);
    EXPECT_EQ(map.doorGidAt(p.floor, p.x, p.y), 0);
    EXPECT_EQ(map.stashGidAt(p.floor, p.x, p.y), 0);
    EXPECT_EQ(map.offerAltairGidAt(p.floor, p.x, p.y), 0);
    EXPECT_FALSE(map.isStairTile(p.floor, p.x, p.y));
    EXPECT_FALSE(map.isNonPvpTile(p.floor, p.x, p.y));
    EXPECT_EQ(map.toggleDoor(p.floor, p.x, p.y), std::nullopt);
  }
  EXPECT_EQ(map.floorRevision(99), 0);
  EXPECT_TRUE(map.doorsOnFloor(99).empty());
  EXPECT_EQ(map.obstacleLayerFor(99), nullptr);
  EXPECT_EQ(map.dynamicWire(99), nullptr);
}

TEST(FloorAuthorityMapTest, TogglesFlipWalkabilityUnderARevisionAndReachTheLinkedStore) {
  auto store = std::make_shared<FloorCollisionStore>();
  store->registerFloor(kFloor, sampleMap(), {}, &kNoOverrides);
  FloorAuthorityMap map;
  map.bindCollisionStore(store);
  map.registerFloor(kFloor, sampleMap(), {}, &kNoOverrides);

  EXPECT_EQ(map.toggleDoor(kFloor, 1, 1), 6102);
  EXPECT_EQ(map.floorRevision(kFloor), 2);
  EXPECT_TRUE(*test::walkableCell(map, kFloor, 1, 1));
  EXPECT_TRUE(map.obstacleLayerFor(kFloor)->isWalkable(1, 1));
  EXPECT_EQ(test::doorGidAt(*store, kFloor, 1, 1), 6102);
  EXPECT_TRUE(store->obstacleLayer(kFloor)->isWalkable(1, 1));
  EXPECT_EQ(store->floorRevision(kFloor), 2);

  EXPECT_EQ(map.toggleDoor(kFloor, 1, 1), 6101);
  EXPECT_FALSE(*test::walkableCell(map, kFloor, 1, 1));
  EXPECT_EQ(test::doorGidAt(*store, kFloor, 1, 1), 6101);
  EXPECT_EQ(map.floorRevision(kFloor), 3);

  // No door: nothing changes, on either side.
  EXPECT_EQ(map.toggleDoor(kFloor, 2, 2), std::nullopt);
  EXPECT_EQ(map.floorRevision(kFloor), 3);
  EXPECT_EQ(store->floorRevision(kFloor), 3);
}

// Registered through the map, the linked store holds the very layer the map
// walks (one copy of each floor), another store a copy of its own: a toggle
// through the map moves the linked store's doors and layer with it, and only
// them; a map without obstacles leaves both sides as they were.
TEST(FloorAuthorityMapTest, TheLinkedStoreSharesTheLayerAnotherKeepsItsOwn) {
  auto linked = std::make_shared<FloorCollisionStore>();
  FloorCollisionStore other;
  FloorAuthorityMap map;
  map.bindCollisionStore(linked);
  map.registerFloorWith(*linked, kFloor, sampleMap(), {}, &kNoOverrides);
  FloorAuthorityMap unlinked;
  unlinked.registerFloorWith(other, kFloor, sampleMap(), {}, &kNoOverrides);
  EXPECT_EQ(linked->obstacleLayer(kFloor), map.obstacleLayerFor(kFloor));
  EXPECT_NE(other.obstacleLayer(kFloor), unlinked.obstacleLayerFor(kFloor));
  EXPECT_EQ(other.obstacleLayer(kFloor)->matrix(), unlinked.obstacleLayerFor(kFloor)->matrix());
  EXPECT_EQ(test::stashGidAt(*linked, kFloor, 2, 1), 6109);
  EXPECT_TRUE(test::isNonPvpTile(*linked, kFloor, 4, 1));

  for (int64_t gid : {6102, 6101, 6102}) {
    ASSERT_EQ(map.toggleDoor(kFloor, 1, 1), gid);
    ASSERT_EQ(unlinked.toggleDoor(kFloor, 1, 1), gid);
    const bool open = gid == 6102;
    EXPECT_EQ(*test::walkableCell(map, kFloor, 1, 1), open);
    EXPECT_EQ(linked->obstacleLayer(kFloor)->isWalkable(1, 1), open);
    EXPECT_EQ(test::doorGidAt(*linked, kFloor, 1, 1), gid);
    EXPECT_FALSE(other.obstacleLayer(kFloor)->isWalkable(1, 1)) << "no toggle reaches an unlinked store";
    EXPECT_EQ(test::doorGidAt(other, kFloor, 1, 1), 6101);
  }
  EXPECT_EQ(linked->floorRevision(kFloor), 4);
  EXPECT_EQ(map.obstacleLayerFor(kFloor)->valueAt(0, 0), -1) << "markers stay";

  for (auto* side : {&map, &unlinked}) {
    FloorCollisionStore& store = side == &map ? *linked : other;
    const CachedFloorMap bare(2, 2, {{"ground", matrix({{0, 0}, {0, 0}})}});
    EXPECT_THROW(side->registerFloorWith(store, kFloor, bare, {}, &kNoOverrides), std::invalid_argument);
    EXPECT_EQ(side->doorGidAt(kFloor, 1, 1), 6102);
    EXPECT_EQ(store.obstacleLayer(kFloor)->width(), 5);
  }

  // A floor let go and registered again starts from the map, on both sides.
  map.unregisterFloor(kFloor);
  linked->unregisterFloor(kFloor);
  map.registerFloorWith(*linked, kFloor, sampleMap(), {}, &kNoOverrides);
  EXPECT_FALSE(*test::walkableCell(map, kFloor, 1, 1));
  EXPECT_FALSE(linked->obstacleLayer(kFloor)->isWalkable(1, 1));
  EXPECT_EQ(linked->floorRevision(kFloor), 1);
}

TEST(FloorAuthorityMapTest, DoorsOnMarkersKeepTheMarkers) {
  LayerMap layers{{"obstacles", matrix({{-1, -2, 0}})}, {"items", matrix({{6101, 6102, 0}})}};
  FloorAuthorityMap map;
  map.registerFloor(kFloor, CachedFloorMap(3, 1, layers), {}, &kNoOverrides);
  // A closed door replaces the obstacle cell; the open door keeps its marker.
  EXPECT_EQ(map.doorGidAt(kFloor, 1, 0), 6102);
  EXPECT_EQ(map.obstacleLayerFor(kFloor)->valueAt(1, 0), -2);
  EXPECT_EQ(map.toggleDoor(kFloor, 1, 0), 6101);
  EXPECT_EQ(map.obstacleLayerFor(kFloor)->valueAt(1, 0), -2);
  EXPECT_FALSE(*test::walkableCell(map, kFloor, 1, 0));
}

TEST(FloorAuthorityMapTest, MapWithoutObstaclesFailsAndChangesNothing) {
  FloorAuthorityMap map;
  map.registerFloor(kFloor, sampleMap(), {}, &kNoOverrides);
  try {
    map.registerFloor(kFloor, CachedFloorMap(2, 2, {{"ground", matrix({{0, 0}, {0, 0}})}}), {}, &kNoOverrides);
    FAIL() << "expected an argument error";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "Map for floor 7 has no obstacles layer");
  }
  EXPECT_EQ(map.doorGidAt(kFloor, 1, 1), 6101);
}

TEST(FloorAuthorityMapTest, ReRegistrationClearsAltarsAndMirroringFollowsTheStore) {
  FloorAuthorityMap map;
  map.registerFloor(kFloor, sampleMap(), {}, &kNoOverrides);
  map.toggleDoor(kFloor, 1, 1);
  map.registerFloor(kFloor, CachedFloorMap(2, 1, {{"obstacles", matrix({{0, 0}})}}), {}, &kNoOverrides);
  EXPECT_EQ(map.offerAltairGidAt(kFloor, 0, 2), 0);
  EXPECT_EQ(map.floorRevision(kFloor), 1);
  EXPECT_TRUE(map.doorsOnFloor(kFloor).empty());
  EXPECT_FALSE(map.mayHoldNonPvp(kFloor)) << "the new map has no non-PvP ground";

  FloorCollisionStore store;
  store.registerFloor(3, sampleMap(), {LevelGate{1, 1, 4, std::nullopt}}, &kNoOverrides);
  store.registerFloor(5, sampleMap(), {}, &kNoOverrides);
  store.applyDoorGid(3, 1, 1, 6102);
  map.mirrorAllFrom(store);
  EXPECT_EQ(map.doorGidAt(3, 1, 1), 6102);
  EXPECT_TRUE(*test::walkableCell(map, 3, 1, 1));
  EXPECT_EQ(map.floorRevision(3), 2);
  EXPECT_EQ(map.stashGidAt(3, 2, 1), 6109);
  EXPECT_TRUE(map.isNonPvpTile(3, 0, 1));
  EXPECT_TRUE(map.mayHoldNonPvp(3)) << "the store's non-PvP ground, mirrored";
  EXPECT_EQ(map.requiredLevelAt(3, 1, 1), 4);
  map.markStair(5, 2, 2);  // the world marks its registry's stair links after the maps
  EXPECT_TRUE(map.isStairTile(5, 2, 2));
  EXPECT_EQ(map.doorsOnFloor(3).size(), 2u);

  store.unregisterFloor(3);
  map.mirrorCollisionFloor(store, 3);  // gone from the store: gone here
  EXPECT_FALSE(map.hasFloor(3));
}

TEST(FloorAuthorityMapTest, WireFormIsCachedPerRevision) {
  FloorAuthorityMap map;
  map.registerFloor(kFloor, sampleMap(), {}, &kNoOverrides);
  auto first = map.dynamicWire(kFloor);
  ASSERT_TRUE(first);
  EXPECT_EQ(boost::json::serialize(*first),
            R"({"floorId":7,"revision":1,"doors":[{"x":1,"y":1,"gid":6101},{"x":3,"y":1,"gid":6102}]})");
  EXPECT_EQ(map.dynamicWire(kFloor), first);  // unchanged revision: the same object
  map.toggleDoor(kFloor, 1, 1);
  auto second = map.dynamicWire(kFloor);
  EXPECT_NE(second, first);
  EXPECT_EQ(second->at("revision").as_int64(), 2);
  EXPECT_EQ(first->at("revision").as_int64(), 1);  // handed-out copies stay as they were
}

// The line tests read a door, and whether a projectile passes, from the
// packed walk cells: on every tile and outside, that byte must say what the
// door gids and the obstacle layer say (markers pass, gids and a closed door
// stop), after registration, toggles, a stair mark and a mirror, and the walk
// bits must not move.
TEST(FloorAuthorityMapTest, PackedDoorTilesAgreeWithTheDoorGids) {
  auto agree = [](const FloorAuthorityMap& map, int64_t floorId) {
    const ObstacleLayer* layer = map.obstacleLayerFor(floorId);
    ASSERT_NE(layer, nullptr);
    for (int64_t y = -1; y <= 3; ++y)
      for (int64_t x = -1; x <= 5; ++x) {
        SCOPED_TRACE(std::to_string(floorId) + ":" + std::to_string(x) + ":" + std::to_string(y));
        EXPECT_EQ(map.isDoorTile(floorId, x, y), isDoorGid(map.doorGidAt(floorId, x, y)));
        if (!layer->inBounds(x, y)) continue;
        const bool packed = map.walkCells(floorId)->at(x, y) & FloorWalkCells::kStopsProjectile;
        EXPECT_EQ(packed, layer->blocksProjectile(x, y));
      }
  };
  FloorAuthorityMap map;
  map.registerFloor(kFloor, sampleMap(), {}, &kNoOverrides);
  EXPECT_TRUE(map.isDoorTile(kFloor, 1, 1));
  EXPECT_TRUE(map.isDoorTile(kFloor, 3, 1));
  EXPECT_FALSE(map.isDoorTile(kFloor, 2, 1));
  EXPECT_FALSE(map.isDoorTile(99, 1, 1));
  agree(map, kFloor);
  EXPECT_NE(map.walkCells(kFloor)->at(1, 1) & FloorWalkCells::kStopsProjectile, 0);  // the closed door
  EXPECT_EQ(map.walkCells(kFloor)->at(0, 0) & FloorWalkCells::kStopsProjectile, 0);  // a marker
  ASSERT_EQ(map.toggleDoor(kFloor, 1, 1), 6102);
  map.markStair(kFloor, 1, 1);
  agree(map, kFloor);
  EXPECT_EQ(map.walkCells(kFloor)->at(1, 1) & FloorWalkCells::kStopsProjectile, 0);  // opened
  const FloorWalkCells* walk = map.walkCells(kFloor);
  ASSERT_NE(walk, nullptr);
  EXPECT_EQ(walk->at(1, 1) & FloorWalkCells::kBlocked, 0);  // open now
  EXPECT_NE(walk->at(1, 1) & FloorWalkCells::kStair, 0);
  ASSERT_EQ(map.toggleDoor(kFloor, 1, 1), 6101);
  EXPECT_NE(map.walkCells(kFloor)->at(1, 1) & FloorWalkCells::kBlocked, 0);
  agree(map, kFloor);

  FloorCollisionStore store;
  store.registerFloor(3, sampleMap(), {}, &kNoOverrides);
  store.applyDoorGid(3, 1, 1, 6102);
  map.mirrorAllFrom(store);
  EXPECT_TRUE(map.isDoorTile(3, 1, 1));
  agree(map, 3);
  agree(map, kFloor);
}

}  // namespace floor_authority_map_test
