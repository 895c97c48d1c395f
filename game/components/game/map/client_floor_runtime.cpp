/*
 * Turns a shared parsed map into a floor's own editable layers with the caches that draw them, and
 * decides how long such floors stay in memory. activateFloor parks the ground items of the floor
 * being left, gets the runtime through prefetch and load, and activate then binds it to the host
 * and evicts what is over the limit. Runtimes are found by key in _runtimes, while _touch holds
 * the order of use that eviction goes by. Door deltas are written straight into the rows that a
 * floor's layers and caches share.
 */
#include "components/game/map/client_floor_runtime.h"

#include <algorithm>
#include <iostream>
#include <stdexcept>

#include "assets/tile_set.h"
#include "core/game_ids.h"
#include "dungeon/tile_ids.h"
#include "sim/lower_floors.h"
#include "sim/tile_map_loader.h"

namespace vorthune {

namespace client_floor_runtime_detail {
// The pointer handed out shares ownership of the whole map while pointing at one matrix in it, so
// a layer or cache that holds it keeps the map alive. An unknown name gives null.
LayerRows aliasRows(const std::shared_ptr<LayerMap>& all, std::string_view name) {
  LayerMatrix* m = findLayer(*all, name);
  return m ? LayerRows(all, m) : nullptr;
}
}  // namespace client_floor_runtime_detail

// ---- runtime ---------------------------------------------------------------

void ClientFloorRuntime::buildLayers(MapLayer::ChangeHook handler) {
  layers.clear();
  auto ground = client_floor_runtime_detail::aliasRows(_rows, layer_names::ground),
       items = client_floor_runtime_detail::aliasRows(_rows, layer_names::items),
       overlay = client_floor_runtime_detail::aliasRows(_rows, layer_names::overlay),
       water = client_floor_runtime_detail::aliasRows(_rows, layer_names::water);
  for (auto& [name, m] : *_rows) {
    auto rows = LayerRows(_rows, &m);
    if (name == layer_names::obstacles) {
      auto layer = std::make_shared<MapLayer>(rows, _collision);
      layer->setSiblings(ground, items, overlay, water);
      layer->setChangeHook(handler);
      layers[name] = layer;
    } else {
      layers[name] = std::make_shared<MapLayer>(rows);
    }
  }
}

// Doors are normalised first because that can add the overlay rows, and the bake must look the
// rows up after that. A map without an obstacle layer comes back with its doors normalised and
// nothing baked.
LayerMap bakedFloorLayers(const CachedFloorMap& map, const TileCollision& table) {
  LayerMap rows = map.layers();
  normalizeDoorLayers(rows);
  if (LayerMatrix* obstacles = findLayer(rows, layer_names::obstacles))
    table.bakeClientObstacles(findLayer(rows, layer_names::ground), findLayer(rows, layer_names::items), *obstacles,
                              findLayer(rows, layer_names::overlay), findLayer(rows, layer_names::water));
  return rows;
}

// A second call returns at once, so door writes already made on this floor stay. The collision
// table has to be settled before the bake, and the rows before buildLayers and the caches, since
// each step uses the one before. The flag is set last, so a throw on the way lets a later call
// start again.
void ClientFloorRuntime::materializeFromCached(const CachedFloorMap& map, MapLayer::ChangeHook handler,
                                               std::shared_ptr<const TileSet> tileSet,
                                               std::shared_ptr<const TileCollision> collision) {
  if (materialized) return;
  width = map.width();
  height = map.height();
  _tileSet = std::move(tileSet);
  _collision = collision ? std::move(collision) : TileCollision::instance();
  if (!_collision) _collision = std::make_shared<const TileCollision>();
  // Our own copy: door writes stay on this floor, the shared map is untouched.
  _rows = std::make_shared<LayerMap>(bakedFloorLayers(map, *_collision));
  buildLayers(handler);
  obstacleRowCache.reset();
  if (auto obstacles = obstaclesLayer())
    obstacleRowCache = std::make_shared<StaticObstacleRowCache>(_collision, obstacles, _tileSet);
  if (baseChunkCache) baseChunkCache->dispose();
  if (overlayChunkCache) overlayChunkCache->dispose();
  chunkZoom.reset();
  baseChunkCache = std::make_shared<StaticMapChunkCache>(
      _tileSet, client_floor_runtime_detail::aliasRows(_rows, layer_names::ground),
      client_floor_runtime_detail::aliasRows(_rows, layer_names::water), width, height);
  auto table = _collision;
  // The filter holds the table by shared pointer and not through this object, so it stays valid
  // for as long as the cache keeps it. Overlay tiles it turns down, doors among them, stay out of
  // the chunks.
  StaticMapChunkCache::Filter keepStatic = [table](int64_t gid) {
    return !WorldTiles::isOverlayDecor(gid) && !isDoorGid(gid) && !WorldYSort::overlayDrawsBehindActors(gid, *table);
  };
  overlayChunkCache = std::make_shared<StaticMapChunkCache>(
      _tileSet, nullptr, nullptr, width, height,
      std::vector<LayerRows>{client_floor_runtime_detail::aliasRows(_rows, layer_names::overlay)},
      std::vector<StaticMapChunkCache::Filter>{keepStatic});
  materialized = true;
}

// Disposed first and then let go, since GameMap::bindRuntime takes its own pointers to the same
// caches. The floor stays marked as materialised, so materializeFromCached will not build them
// again on this runtime.
void ClientFloorRuntime::disposeRenderCaches() {
  if (baseChunkCache) baseChunkCache->dispose();
  if (overlayChunkCache) overlayChunkCache->dispose();
  if (obstacleRowCache) obstacleRowCache->clear();
  baseChunkCache.reset();
  overlayChunkCache.reset();
  obstacleRowCache.reset();
  chunkZoom.reset();
}

std::shared_ptr<MapLayer> ClientFloorRuntime::layer(std::string_view name) const {
  auto it = layers.find(name);
  return it == layers.end() ? nullptr : it->second;
}

std::shared_ptr<MapLayer> ClientFloorRuntime::obstaclesLayer() const { return layer(layer_names::obstacles); }

// The revision check comes first, and any answer other than applied leaves the rows and the
// revision as they were. Doors are written past the layers' change hooks, so the handler is told
// afterwards by comparing the obstacles with a copy taken before. Just the net change counts: a
// cell that goes from 5 to 7 and back to 5 is not reported.
FloorDynamicApplyDecision ClientFloorRuntime::applyDynamicDelta(const FloorDynamicDelta& delta, bool isViewedFloor,
                                                                const MapLayer::ChangeHook& handler,
                                                                bool actorOnViewedFloor) {
  const auto decision = decideDynamicApply(revision, delta.revision, actorOnViewedFloor, isViewedFloor);
  if (decision != FloorDynamicApplyDecision::applied) return decision;
  if (!materialized) return FloorDynamicApplyDecision::needsRecovery;
  LayerMatrix* obstacles = findLayer(*_rows, layer_names::obstacles);
  const LayerMatrix before = obstacles ? *obstacles : LayerMatrix();
  const bool hadOverlay = findLayer(*_rows, layer_names::overlay) != nullptr;
  int64_t applied = 0;
  for (const auto& door : delta.doors) {
    // Door states come from a peer in co-op: a cell outside the floor or a
    // gid that is not a door is skipped.
    if (!applyDoorGidToLayers(*_rows, door.gid, door.x, door.y)) {
      std::cerr << "Floor " << delta.floorId << ": skipped door state (" << door.x << ", " << door.y << ") gid "
                << door.gid << "\n";
      continue;
    }
    ++applied;
  }
  normalizeDoorLayers(*_rows);
  if (!hadOverlay && findLayer(*_rows, layer_names::overlay)) {
    // The overlay rows were created: let the layers see them.
    auto keepHook = obstaclesLayer();
    layers[std::string(layer_names::overlay)] =
        std::make_shared<MapLayer>(client_floor_runtime_detail::aliasRows(_rows, layer_names::overlay));
    if (keepHook)
      keepHook->setSiblings(client_floor_runtime_detail::aliasRows(_rows, layer_names::ground),
                            client_floor_runtime_detail::aliasRows(_rows, layer_names::items),
                            client_floor_runtime_detail::aliasRows(_rows, layer_names::overlay),
                            client_floor_runtime_detail::aliasRows(_rows, layer_names::water));
  }
  if (obstacles && handler) {
    for (int64_t y = 0; y < obstacles->height(); ++y)
      for (int64_t x = 0; x < obstacles->width(); ++x) {
        const int64_t o = before.cell(x, y), n = obstacles->cell(x, y);
        if (o != n) handler(x, y, o, n);
      }
  }
  if (!isViewedFloor && applied > 0) {
    if (baseChunkCache) baseChunkCache->clear();
    if (overlayChunkCache) overlayChunkCache->clear();
    if (obstacleRowCache) obstacleRowCache->clear();
    chunkZoom.reset();
  }
  revision = delta.revision;
  return FloorDynamicApplyDecision::applied;
}

// ---- pool ------------------------------------------------------------------

FloorRuntimePool::RuntimePtr FloorRuntimePool::runtimeFor(const FloorRuntimeKey& key) const {
  for (const auto& [k, r] : _runtimes)
    if (k == key) return r;
  return nullptr;
}

// Takes the key out before adding it at the end, so a key stands in the list once and the front is
// the one unused for longest.
void FloorRuntimePool::touch(const FloorRuntimeKey& key) {
  _touch.erase(std::remove(_touch.begin(), _touch.end(), key), _touch.end());
  _touch.push_back(key);
}

void FloorRuntimePool::adopt(RuntimePtr runtime) {
  if (!runtimeFor(runtime->key)) _runtimes.emplace_back(runtime->key, runtime);
  touch(runtime->key);
}

bool FloorRuntimePool::isMaterialized(const DungeonFloor& floor) const {
  auto r = runtimeFor(keyForFloor(floor));
  return r && r->materialized;
}

std::vector<const DungeonFloor*> FloorRuntimePool::neighborFloors(const DungeonFloor& floor) const {
  std::vector<const DungeonFloor*> out;
  for (const auto& s : floor.stairs) {
    if (s.toHome) continue;
    if (const DungeonFloor* f = DungeonFloors::byId(s.toFloor)) out.push_back(f);
  }
  return out;
}

std::vector<FloorRuntimeKey> FloorRuntimePool::neighborKeys(const DungeonFloor& floor) const {
  std::vector<FloorRuntimeKey> out;
  for (const DungeonFloor* f : neighborFloors(floor)) {
    auto k = keyForFloor(*f);
    if (std::find(out.begin(), out.end(), k) == out.end()) out.push_back(k);
  }
  return out;
}

// Chooses without removing anything. With 6 runtimes and kKeep at 4 it walks from the oldest touch
// and stops after 2 choices; it returns fewer when retained keys stand in the way. A key can be
// touched without having a runtime, so such keys are passed over.
std::vector<FloorRuntimeKey> FloorRuntimePool::keysToEvict(const std::vector<FloorRuntimeKey>& retained) const {
  std::vector<FloorRuntimeKey> chosen;
  if (_runtimes.size() <= kKeep) return chosen;
  for (const auto& k : _touch) {
    if (_runtimes.size() - chosen.size() <= kKeep) break;
    if (!runtimeFor(k)) continue;
    if (std::find(retained.begin(), retained.end(), k) != retained.end()) continue;
    chosen.push_back(k);
  }
  return chosen;
}

void FloorRuntimePool::evictExcept(const std::vector<FloorRuntimeKey>& retained) {
  for (const auto& k : keysToEvict(retained)) evict(k);
}

// Evicting the active floor just notes the key, once, and activate carries it out when another
// floor takes over. Otherwise the runtime leaves both lists, its caches and navigation go, and its
// parked items are taken from their parents.
void FloorRuntimePool::evict(const FloorRuntimeKey& key) {
  // The floor the hero stands on stays until the hero has left it.
  if (_active && _active->key == key) {
    if (std::find(_evictOnLeave.begin(), _evictOnLeave.end(), key) == _evictOnLeave.end()) _evictOnLeave.push_back(key);
    return;
  }
  auto it = std::find_if(_runtimes.begin(), _runtimes.end(), [&](const auto& e) { return e.first == key; });
  if (it == _runtimes.end()) return;
  RuntimePtr r = it->second;
  _runtimes.erase(it);
  _touch.erase(std::remove(_touch.begin(), _touch.end(), key), _touch.end());
  r->disposeRenderCaches();
  _host.evictNav(key.floorId, key.mapPath);
  for (auto& item : r->detachedItems)
    if (item) item->removeFromParent();
  r->detachedItems.clear();
}

// The keys are gathered before the first eviction, because evict erases from the list being
// walked. One floor id can match several keys, as a key also holds the map path.
void FloorRuntimePool::evictFloors(const std::set<int64_t>& floorIds) {
  std::vector<FloorRuntimeKey> keys;
  for (const auto& [k, r] : _runtimes)
    if (floorIds.count(k.floorId)) keys.push_back(k);
  for (const auto& k : keys) evict(k);
}

engine::Future<FloorRuntimePool::RuntimePtr> FloorRuntimePool::load(const DungeonFloor& floor, FloorRuntimeKey key) {
  DungeonFloor f = floor;  // the coroutine outlives the caller's reference
  auto alive = _alive;
  CachedFloorMapPtr map = co_await _host.loadMap(f.map);
  // The flag is shared with the pool's destructor, so it can be read after the pool is gone; no
  // member may be used before this check.
  if (!*alive) throw std::runtime_error("the floor pool is gone");
  RuntimePtr runtime = runtimeFor(key);
  if (!runtime) runtime = std::make_shared<ClientFloorRuntime>(key);
  runtime->materializeFromCached(*map, _host.obstacleChangeHandler(), _host.tileSet());
  adopt(runtime);
  co_await _host.ensureNav(f, *runtime);
  co_return runtime;
}

// Gives a materialised floor at once, else the future of a load already running, else starts a
// load. Callers waiting on the same key thus share one load. The pending entry is made before the
// load starts, so the erase on completion finds it even if the load ends at once.
engine::Future<FloorRuntimePool::RuntimePtr> FloorRuntimePool::prefetch(const DungeonFloor& floor) {
  const FloorRuntimeKey key = keyForFloor(floor);
  if (auto r = runtimeFor(key); r && r->materialized) {
    touch(key);
    return engine::Future<RuntimePtr>::value(r);
  }
  if (auto it = _pending.find(key); it != _pending.end()) return it->second;
  engine::Completer<RuntimePtr> done;
  _pending.emplace(key, done.future());
  auto loading = load(floor, key);
  loading.onComplete([this, alive = _alive, key, loading, done] {
    // Forgotten either way: a failure reaches every waiter, a later call retries.
    if (*alive) _pending.erase(key);
    if (loading.hasError()) done.completeError(loading.exception());
    else done.complete(loading.get());
  });
  return done.future();
}

engine::Future<void> FloorRuntimePool::activate(RuntimePtr runtime, bool hydrateItems) {
  _active = runtime;
  touch(runtime->key);
  std::vector<FloorRuntimeKey> left;
  // Swapped out first because the loop can add to the member list. A key for the floor now being
  // entered goes back on it and waits until that floor is left.
  left.swap(_evictOnLeave);
  for (const auto& k : left)
    if (k == runtime->key) _evictOnLeave.push_back(k);
    else evict(k);
  _host.bindMap(*runtime);
  // Items parked on an earlier visit come back; otherwise the map's own are laid out when asked
  // for. With hydrateItems false the flag stays unset, so a later visit can still lay them out.
  if (runtime->mapItemsHydrated) {
    _host.restoreItemsFrom(*runtime);
    runtime->detachedItems.clear();
  } else if (hydrateItems) {
    _host.reloadItemsFromMap();
    runtime->mapItemsHydrated = true;
  }
  _host.bindNav(*runtime);
  evictExcept({runtime->key});
  return engine::Future<void>::value();
}

engine::Future<FloorRuntimePool::RuntimePtr> FloorRuntimePool::activateFloor(
    const DungeonFloor& floor, bool detachCurrentItems, std::set<std::pair<int64_t, std::string>> extraRetain,
    bool hydrateItems) {
  DungeonFloor f = floor;
  const FloorRuntimeKey key = keyForFloor(f);
  // Parking has to happen while _active still names the floor being left. It is null during the
  // load that follows, so an eviction of that floor then takes effect at once.
  if (_active && detachCurrentItems) {
    _active->detachedItems.clear();
    _host.detachItemsTo(*_active);
  }
  _active = nullptr;
  RuntimePtr runtime = co_await prefetch(f);
  std::vector<FloorRuntimeKey> retained{key};
  for (const auto& [id, path] : extraRetain) retained.push_back({id, path});
  for (const auto& k : neighborKeys(f)) retained.push_back(k);
  co_await activate(runtime, hydrateItems);
  evictExcept(retained);
  for (const DungeonFloor* n : neighborFloors(f)) {
    // Background: a failure here only means no prefetch.
    auto pf = prefetch(*n);
    pf.onComplete([pf] { (void)pf.hasError(); });
  }
  co_return runtime;
}

}  // namespace vorthune
