#pragma once
// The authority cells of every floor a world model knows: walkability as the
// grid was built, doors, stashes, stairs, non-PvP ground, the floor's own
// obstacle copy, level gates, altar gids and a revision that grows with every
// door toggle. Walk tests, door rules, altars and the floor dynamics sent to
// clients all ask it by floor and tile.
//
// Inside, a floor is one flat cell array and altar gids are keyed by packed
// integers: the walk test of every placement and path query builds no text.
#include <boost/json/fwd.hpp>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/cached_floor_map.h"
#include "sim/door_authority.h"
#include "sim/floor_dynamic_delta.h"
#include "sim/obstacle_layer.h"
#include "imports/stairs.h"
#include "imports/tile_collision.h"
#include "sim/world/terrain_epoch.h"

namespace vorthune {

class FloorCollisionStore;
struct PreparedFloorLayers;

// What the walk test reads of one floor: its bounds and one byte per cell,
// so that the eight neighbours of a tile come from three short row reads.
struct FloorWalkCells {
  static constexpr uint8_t kBlocked = 1;  // the obstacle layer does not walk here
  static constexpr uint8_t kStair = 2;
  static constexpr uint8_t kDoor = 4;  // a door stands here, open or closed
  // The obstacle layer stops projectiles here: the line tests read this byte
  // instead of the layer's eight-byte cell (an eighth of the memory per line).
  static constexpr uint8_t kStopsProjectile = 8;
  int64_t width = 0;
  int64_t height = 0;
  std::vector<uint8_t> cells;
  bool inBounds(int64_t x, int64_t y) const { return x >= 0 && y >= 0 && x < width && y < height; }
  // In bounds only.
  uint8_t at(int64_t x, int64_t y) const { return cells[static_cast<size_t>(y * width + x)]; }
  uint8_t& at(int64_t x, int64_t y) { return cells[static_cast<size_t>(y * width + x)]; }
};

class FloorAuthorityMap final : public DoorAuthorityMap {
 public:
  FloorAuthorityMap();
  ~FloorAuthorityMap() override;
  FloorAuthorityMap(const FloorAuthorityMap&) = delete;
  FloorAuthorityMap& operator=(const FloorAuthorityMap&) = delete;

  // The linked store receives every door toggle made through this map.
  void bindCollisionStore(std::shared_ptr<FloorCollisionStore> store) { _collisionStore = std::move(store); }
  FloorCollisionStore* collisionStore() const { return _collisionStore.get(); }

  // Throws std::invalid_argument "Map for floor <id> has no obstacles layer"
  // and then changes nothing. `table` defaults to the shared tile collision table.
  void registerFloor(int64_t floorId, const CachedFloorMap& map, const std::vector<LevelGate>& levelGates = {},
                     const TileCollision* table = nullptr);
  // The floor registered in `store` and here. The linked store and this map
  // share one obstacle layer, prepared once (a large floor's is megabytes);
  // another store gets its own. Throws as registerFloor, changing neither.
  void registerFloorWith(FloorCollisionStore& store, int64_t floorId, const CachedFloorMap& map,
                         const std::vector<LevelGate>& levelGates = {}, const TileCollision* table = nullptr);
  void unregisterFloor(int64_t floorId);
  bool hasFloor(int64_t floorId) const { return floor(floorId) != nullptr; }
  void mirrorAllFrom(const FloorCollisionStore& store);
  void mirrorCollisionFloor(const FloorCollisionStore& store, int64_t floorId);
  void markStair(int64_t floorId, int64_t x, int64_t y);

  int64_t doorGidAt(int64_t floorId, int64_t x, int64_t y) const override;
  int64_t stashGidAt(int64_t floorId, int64_t x, int64_t y) const;
  bool isStairTile(int64_t floorId, int64_t x, int64_t y) const;
  // The same facts packed for the walk test (null for a floor not registered).
  const FloorWalkCells* walkCells(int64_t floorId) const {
    if (floorId == _lastId) [[likely]] return _lastWalk;  // no call for the floor asked last
    return walkCellsOf(floorId);
  }
  // Whether a door, open or closed, stands on the tile: a byte of the packed
  // cells instead of a call, for the line tests that ask it of every tile.
  bool isDoorTile(int64_t floorId, int64_t x, int64_t y) const {
    const FloorWalkCells* w = walkCells(floorId);
    return w && w->inBounds(x, y) && (w->at(x, y) & FloorWalkCells::kDoor);
  }
  bool isNonPvpTile(int64_t floorId, int64_t x, int64_t y) const;
  // False when no tile of the floor is non-PvP ground (isNonPvpTile is
  // false everywhere there): a search of a tile's surroundings is skipped.
  bool mayHoldNonPvp(int64_t floorId) const;
  int64_t offerAltairGidAt(int64_t floorId, int64_t x, int64_t y) const;
  int64_t summonAltairGidAt(int64_t floorId, int64_t x, int64_t y) const;
  std::optional<int64_t> requiredLevelAt(int64_t floorId, int64_t x, int64_t y) const;
  std::optional<std::string> requiredFlagAt(int64_t floorId, int64_t x, int64_t y) const;
  const std::vector<LevelGate>* levelGatesOf(int64_t floorId) const;
  const ObstacleLayer* obstacleLayerFor(int64_t floorId) const;
  int64_t floorRevision(int64_t floorId) const;
  // The terrain epoch of every floor's cells, new with each floor
  // registered or dropped, door toggled and stair marked: one number for
  // all floors, so a line test asks it without finding its floor.
  uint64_t terrainEpoch() const { return _epoch; }
  // Every door of the floor, open or closed, in row-major order.
  std::vector<FloorDoorState> doorsOnFloor(int64_t floorId) const;
  FloorDynamicDelta dynamicProjection(int64_t floorId) const;
  // The projection's JSON, built once per revision and shared (null for a
  // floor that is not registered).
  std::shared_ptr<const boost::json::object> dynamicWire(int64_t floorId) const;
  // The new gid, or none when there is no door there (nothing changes then).
  std::optional<int64_t> toggleDoor(int64_t floorId, int64_t x, int64_t y) override;
  const ObstacleLayer* obstacleLayer(int64_t floorId) const override { return obstacleLayerFor(floorId); }

 private:
  // Six bytes a tile: walkability is the obstacle layer's and the packed
  // cells', not kept a third time here.
  struct Cell {
    int16_t doorGid = 0;   // door gids fit: 6101, 6102
    int16_t stashGid = 0;  // 6109
    bool isStair = false;
    bool nonPvp = false;
  };
  struct Floor;

  void adoptFloor(int64_t floorId, const PreparedFloorLayers& prepared, std::shared_ptr<ObstacleLayer> obstacles,
                  const std::vector<LevelGate>& levelGates);
  const Floor* floor(int64_t floorId) const;
  Floor* floor(int64_t floorId);
  const FloorWalkCells* walkCellsOf(int64_t floorId) const;
  void forget() const {
    _lastId = kNoFloor;
    _last = nullptr;
    _lastWalk = nullptr;
  }
  static constexpr int64_t kNoFloor = INT64_MIN;

  std::unordered_map<int64_t, std::unique_ptr<Floor>> _floors;
  uint64_t _epoch = nextTerrainEpoch();
  std::shared_ptr<FloorCollisionStore> _collisionStore;
  // Most walk tests of one step ask about the same floor.
  mutable int64_t _lastId = kNoFloor;
  mutable Floor* _last = nullptr;
  mutable const FloorWalkCells* _lastWalk = nullptr;  // &_last->walk
};

}  // namespace vorthune
