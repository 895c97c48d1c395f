#pragma once
// Static collision facts of every floor the simulation knows: walkable
// matrix, doors, stashes, stairs, non-PvP ground, level gates and a revision
// that moves whenever a door changes the floor's walkability.
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/ordered_map.h"
#include "sim/cached_floor_map.h"
#include "sim/obstacle_layer.h"
#include "sim/stairs.h"
#include "sim/tile_collision.h"
#include "sim/tile_table.h"

namespace vorthune {

// What the store needs of a static floor registry entry.
struct StaticFloorEntry {
  int64_t id = 0;
  std::string map;  // map path handed to the map loader
  std::vector<LevelGate> levelGates;
  std::vector<TileXY> stairLinks;  // tiles of the entry's stair links
};

// What the walk test reads of one floor: its bounds and one byte per cell.
struct FloorWalkCells {
  static constexpr uint8_t kBlocked = 1;  // the obstacle layer does not walk here
  static constexpr uint8_t kStair = 2;
  int64_t width = 0;
  int64_t height = 0;
  std::vector<uint8_t> cells;
  bool inBounds(int64_t x, int64_t y) const { return x >= 0 && y >= 0 && x < width && y < height; }
  // In bounds only.
  uint8_t at(int64_t x, int64_t y) const { return cells[static_cast<size_t>(y * width + x)]; }
  uint8_t& at(int64_t x, int64_t y) { return cells[static_cast<size_t>(y * width + x)]; }
};

class FloorCollisionStore {
 public:
  using CellMap = InsertionOrderedMap<std::string, int64_t>;
  using CellSet = InsertionOrderedSet<std::string>;
  using MapLoader = std::function<CachedFloorMapPtr(const std::string& path)>;

  // "12:7" for column 12, row 7.
  static std::string cellKey(int64_t x, int64_t y);

  // Throws std::invalid_argument "Map for floor <id> has no obstacles layer".
  // `table` defaults to the shared tile collision table.
  void registerFloor(int64_t floorId, const CachedFloorMap& map, const std::vector<LevelGate>& levelGates = {},
                     const TileCollision* table = nullptr);
  void registerStaticFloors(const std::vector<StaticFloorEntry>& entries, const MapLoader& mapFor,
                            const TileCollision* table = nullptr);
  void unregisterFloor(int64_t floorId);
  void applyDoorGid(int64_t floorId, int64_t x, int64_t y, int64_t gid);

  int64_t floorRevision(int64_t floorId) const;
  std::vector<LevelGate> levelGatesFor(int64_t floorId) const;
  std::vector<int64_t> registeredFloorIds() const { return _layers.keys(); }

  const ObstacleLayer* obstacleLayer(int64_t floorId) const { return _layers.find(floorId); }
  // The floor's walk cells (null for a floor without an obstacle layer). The
  // walk test asks for one floor many times in a row: the last answer is kept.
  const FloorWalkCells* walkCells(int64_t floorId) const {
    if (_lastWalk.known && _lastWalk.floorId == floorId) return _lastWalk.cells;
    auto it = _walk.find(floorId);
    _lastWalk = {true, floorId, it == _walk.end() ? nullptr : &it->second};
    return _lastWalk.cells;
  }
  // Inner maps exist only for floors that have such cells (null otherwise).
  const CellMap* doorsOf(int64_t floorId) const { return find(_doors, floorId); }
  const CellMap* stashesOf(int64_t floorId) const { return find(_stashes, floorId); }
  const CellSet* nonPvpOf(int64_t floorId) const { return find(_nonPvp, floorId); }
  const CellSet* stairsOf(int64_t floorId) const { return find(_stairs, floorId); }

  int64_t doorGidAt(int64_t floorId, int64_t x, int64_t y) const { return gidAt(_doors, floorId, x, y); }
  int64_t stashGidAt(int64_t floorId, int64_t x, int64_t y) const { return gidAt(_stashes, floorId, x, y); }
  bool isNonPvpTile(int64_t floorId, int64_t x, int64_t y) const { return inSet(_nonPvp, floorId, x, y); }
  bool isStairTile(int64_t floorId, int64_t x, int64_t y) const {
    return !_stairTiles.empty() && _stairTiles.contains(floorId, x, y);
  }

 private:
  template <class M>
  static const typename M::mapped_type* find(const M& m, int64_t floorId) {
    auto it = m.find(floorId);
    return it == m.end() ? nullptr : &it->second;
  }
  static int64_t gidAt(const std::unordered_map<int64_t, CellMap>& m, int64_t floorId, int64_t x, int64_t y);
  static bool inSet(const std::unordered_map<int64_t, CellSet>& m, int64_t floorId, int64_t x, int64_t y);
  void addStair(int64_t floorId, int64_t x, int64_t y);
  void forgetStairs(int64_t floorId);

  InsertionOrderedMap<int64_t, ObstacleLayer> _layers;
  std::unordered_map<int64_t, CellMap> _doors;
  std::unordered_map<int64_t, CellMap> _stashes;
  std::unordered_map<int64_t, CellSet> _nonPvp;
  std::unordered_map<int64_t, CellSet> _stairs;
  TileTable<char> _stairTiles;  // the same stairs, packed for the walk test
  std::unordered_map<int64_t, FloorWalkCells> _walk;  // elements stay put: the cache may point at one
  struct LastWalk {
    bool known = false;
    int64_t floorId = 0;
    const FloorWalkCells* cells = nullptr;
  };
  mutable LastWalk _lastWalk;
  std::unordered_map<int64_t, std::vector<LevelGate>> _gates;
  std::unordered_map<int64_t, int64_t> _revisions;
};

}  // namespace vorthune
