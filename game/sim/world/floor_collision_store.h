#pragma once
// Static collision facts of every floor the simulation knows: walkable
// matrix, doors, stashes, stairs, non-PvP ground, level gates and a revision
// that moves whenever a door changes the floor's walkability.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/ordered_map.h"
#include "core/cached_floor_map.h"
#include "sim/obstacle_layer.h"
#include "imports/stairs.h"
#include "imports/tile_collision.h"

namespace vorthune {

// A floor map ready for registration: its layers normalised (doors in their
// canonical layers; the shared map itself is left untouched) and the baked
// obstacle matrix. Throws std::invalid_argument "Map for floor <id> has no
// obstacles layer". `table` defaults to the shared tile collision table.
struct PreparedFloorLayers {
  LayerMap layers;
  LayerMatrix obstacleMatrix;
  const LayerMatrix* layer(std::string_view name) const { return findLayer(layers, name); }
  static PreparedFloorLayers from(int64_t floorId, const CachedFloorMap& map, const TileCollision* table);

  // The tile facts a registration reads from the layers. Each kind is read
  // from its own layers in a fixed order, so a later layer's gid wins on a
  // tile two layers mark (doors, stashes and altars keep that gid).
  enum class Mark { door, stash, nonPvp, stair, offerAltar, summonAltar };
  using MarkVisit = std::function<void(Mark mark, int64_t x, int64_t y, int64_t gid)>;
  void forEachMark(const MarkVisit& visit) const;
};

class FloorCollisionStore {
 public:
  using CellMap = InsertionOrderedMap<std::string, int64_t>;
  using CellSet = InsertionOrderedSet<std::string>;

  // "12:7" for column 12, row 7.
  static std::string cellKey(int64_t x, int64_t y);

  // Throws std::invalid_argument "Map for floor <id> has no obstacles layer".
  // `table` defaults to the shared tile collision table.
  void registerFloor(int64_t floorId, const CachedFloorMap& map, const std::vector<LevelGate>& levelGates = {},
                     const TileCollision* table = nullptr);
  // The same from layers already prepared, keeping `obstacles` as the
  // floor's layer: a linked authority map shares it instead of a copy.
  void registerPrepared(int64_t floorId, const PreparedFloorLayers& prepared, std::shared_ptr<ObstacleLayer> obstacles,
                        const std::vector<LevelGate>& levelGates);
  void unregisterFloor(int64_t floorId);
  void applyDoorGid(int64_t floorId, int64_t x, int64_t y, int64_t gid);

  int64_t floorRevision(int64_t floorId) const;
  std::vector<LevelGate> levelGatesFor(int64_t floorId) const;
  std::vector<int64_t> registeredFloorIds() const { return _layers.keys(); }

  const ObstacleLayer* obstacleLayer(int64_t floorId) const {
    const auto* layer = _layers.find(floorId);
    return layer ? layer->get() : nullptr;
  }
  std::shared_ptr<ObstacleLayer> sharedObstacleLayer(int64_t floorId) const {
    const auto* layer = _layers.find(floorId);
    return layer ? *layer : nullptr;
  }
  // Inner maps exist only for floors that have such cells (null otherwise).
  const CellMap* doorsOf(int64_t floorId) const { return find(_doors, floorId); }
  const CellMap* stashesOf(int64_t floorId) const { return find(_stashes, floorId); }
  const CellSet* nonPvpOf(int64_t floorId) const { return find(_nonPvp, floorId); }
  const CellSet* stairsOf(int64_t floorId) const { return find(_stairs, floorId); }

 private:
  template <class M>
  static const typename M::mapped_type* find(const M& m, int64_t floorId) {
    auto it = m.find(floorId);
    return it == m.end() ? nullptr : &it->second;
  }

  // Shared with the linked authority map, whose door toggles reach it first
  // (the store's own write of the same door then changes nothing).
  InsertionOrderedMap<int64_t, std::shared_ptr<ObstacleLayer>> _layers;
  std::unordered_map<int64_t, CellMap> _doors;
  std::unordered_map<int64_t, CellMap> _stashes;
  std::unordered_map<int64_t, CellSet> _nonPvp;
  std::unordered_map<int64_t, CellSet> _stairs;
  std::unordered_map<int64_t, std::vector<LevelGate>> _gates;
  std::unordered_map<int64_t, int64_t> _revisions;
};

}  // namespace vorthune
