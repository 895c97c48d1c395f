#pragma once
// A materialised client floor (its own copy of the layers, baked collision,
// picture caches, parked ground items) and the small pool that keeps the
// floor on view, its stair neighbours and a few recent floors.
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "components/game/map/map_layer.h"
#include "components/game/map/static_map_chunk_cache.h"
#include "core/ordered_map.h"
#include "components/catalogs/dungeon_floors.h"
#include "platform/runtime/future.h"
#include "sim/floor_dynamic_delta.h"

namespace vorthune {

class TileSet;

// A floor's layers as the client walks them: copied from the shared map,
// doors normalised, cells that their other layers block baked as markers.
LayerMap bakedFloorLayers(const CachedFloorMap& map, const TileCollision& table);

// What the pool and the world manager park on a floor that is left.
class GroundItemHandle {
 public:
  virtual ~GroundItemHandle() = default;
  virtual void removeFromParent() {}
};

class ClientFloorRuntime {
 public:
  explicit ClientFloorRuntime(FloorRuntimeKey key) : key(std::move(key)) {}

  void materializeFromCached(const CachedFloorMap& map, MapLayer::ChangeHook obstacleChangeHandler,
                             std::shared_ptr<const TileSet> tileSet,
                             std::shared_ptr<const TileCollision> collision = nullptr);
  void disposeRenderCaches();
  std::shared_ptr<MapLayer> obstaclesLayer() const;
  std::shared_ptr<MapLayer> layer(std::string_view name) const;
  FloorDynamicApplyDecision applyDynamicDelta(const FloorDynamicDelta& delta, bool isViewedFloor,
                                              const MapLayer::ChangeHook& obstacleChangeHandler,
                                              bool actorOnViewedFloor);

  FloorRuntimeKey key;
  int64_t width = 0, height = 0;
  std::map<std::string, std::shared_ptr<MapLayer>, std::less<>> layers;
  std::shared_ptr<StaticMapChunkCache> baseChunkCache, overlayChunkCache;
  std::shared_ptr<StaticObstacleRowCache> obstacleRowCache;
  std::optional<double> chunkZoom;
  bool materialized = false;
  int64_t revision = 0;
  std::vector<std::shared_ptr<GroundItemHandle>> detachedItems;
  bool mapItemsHydrated = false;

 private:
  void buildLayers(MapLayer::ChangeHook handler);
  std::shared_ptr<LayerMap> _rows = std::make_shared<LayerMap>();
  std::shared_ptr<const TileSet> _tileSet;
  std::shared_ptr<const TileCollision> _collision;
};

// The pool's ways into the map, the world manager and floor navigation.
// The solo world answers in every way the game runs (`SoloWorld::PoolSite`,
// solo_world_managers.cpp); tests give their own.
class FloorRuntimeHost {
 public:
  virtual ~FloorRuntimeHost() = default;
  // The parsed map of a floor (the shared map cache's).
  virtual engine::Future<CachedFloorMapPtr> loadMap(const std::string& path) = 0;
  // What a materialised floor's obstacle changes are told to, and its tiles.
  virtual MapLayer::ChangeHook obstacleChangeHandler() const = 0;
  virtual std::shared_ptr<const TileSet> tileSet() const = 0;
  // The runtime becomes the map's floor on view.
  virtual void bindMap(ClientFloorRuntime&) = 0;
  // The ground items of the floor left are parked on its runtime, those
  // parked come back on arrival, and a first visit lays out the map's own.
  virtual void detachItemsTo(ClientFloorRuntime&) = 0;
  virtual void restoreItemsFrom(ClientFloorRuntime&) = 0;
  virtual void reloadItemsFromMap() = 0;
  // Floor navigation follows the pool: a floor's walls are the live ones of
  // its runtime while it is pooled, and go with it.
  virtual engine::Future<void> ensureNav(const DungeonFloor&, ClientFloorRuntime&) = 0;
  virtual void bindNav(ClientFloorRuntime&) = 0;
  virtual void evictNav(int64_t floorId, const std::string& mapPath) = 0;
};

class FloorRuntimePool {
 public:
  static constexpr size_t kKeep = 4;
  using RuntimePtr = std::shared_ptr<ClientFloorRuntime>;

  // `host` outlives the pool.
  explicit FloorRuntimePool(FloorRuntimeHost& host) : _host(host) {}
  // A load still waiting on its map ends without touching the pool.
  ~FloorRuntimePool() { *_alive = false; }
  FloorRuntimePool(const FloorRuntimePool&) = delete;
  FloorRuntimePool& operator=(const FloorRuntimePool&) = delete;

  engine::Future<RuntimePtr> activateFloor(const DungeonFloor& floor, bool detachCurrentItems,
                                           std::set<std::pair<int64_t, std::string>> extraRetain = {},
                                           bool hydrateItems = true);
  engine::Future<RuntimePtr> prefetch(const DungeonFloor& floor);
  bool isMaterialized(const DungeonFloor& floor) const;
  std::vector<const DungeonFloor*> neighborFloors(const DungeonFloor& floor) const;
  std::vector<FloorRuntimeKey> neighborKeys(const DungeonFloor& floor) const;
  static FloorRuntimeKey keyForFloor(const DungeonFloor& floor) { return {floor.id, floor.map}; }
  void evict(const FloorRuntimeKey& key);
  void evictFloors(const std::set<int64_t>& floorIds);
  // Chooses what to evict, least recently touched first, never a retained key.
  std::vector<FloorRuntimeKey> keysToEvict(const std::vector<FloorRuntimeKey>& retained) const;
  void evictExcept(const std::vector<FloorRuntimeKey>& retained);

  RuntimePtr active() const { return _active; }
  RuntimePtr runtimeFor(const FloorRuntimeKey& key) const;
  size_t size() const { return _runtimes.size(); }
  const std::vector<FloorRuntimeKey>& touchOrder() const { return _touch; }
  // Registers a runtime directly (tests and the world's own bookkeeping).
  void adopt(RuntimePtr runtime);
  void touch(const FloorRuntimeKey& key);

 private:
  engine::Future<void> activate(RuntimePtr runtime, bool hydrateItems);
  engine::Future<RuntimePtr> load(const DungeonFloor& floor, FloorRuntimeKey key);

  FloorRuntimeHost& _host;
  std::vector<std::pair<FloorRuntimeKey, RuntimePtr>> _runtimes;  // insertion order
  std::unordered_map<FloorRuntimeKey, engine::Future<RuntimePtr>> _pending;
  std::vector<FloorRuntimeKey> _touch;
  RuntimePtr _active;
  // Evicted while active: dropped as soon as another floor is.
  std::vector<FloorRuntimeKey> _evictOnLeave;
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace vorthune
