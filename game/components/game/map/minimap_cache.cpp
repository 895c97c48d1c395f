/*
 * Turns floor maps into small pictures of one pixel per tile and keeps them by floor id.
 * Registering a floor classifies its tiles at once and leaves the picture for a timer when an
 * executor is running; listeners are told when it is ready, and a future per floor lets callers
 * wait for it. Preloading sends the catalogue's floors down the same path, one after another.
 * Snapshots are shared, so a replaced or removed one is marked disposed, which stops a rasterise
 * still queued for it.
 */
#include "components/game/map/minimap_cache.h"

#include <boost/json.hpp>
#include <iostream>

#include "components/game/map/client_floor_runtime.h"
#include "components/game/map/game_map.h"
#include "components/game/map/map_layer.h"
#include "components/catalogs/dungeon_floors.h"
#include "platform/runtime/asset_bundle.h"
#include "platform/runtime/executor.h"
#include "sim/world_map_atlas.h"

namespace vorthune {

using engine::Future;

// Bakes a copy of the map's layers and gives each tile one colour. Nothing in the snapshot points
// back into the map, so the map may go once this returns.
std::shared_ptr<MinimapSnapshot> MinimapSnapshot::fromCachedFloorMap(const CachedFloorMap& map,
                                                                     std::optional<std::string> name) {
  auto table = TileCollision::instance();
  if (!table) table = std::make_shared<const TileCollision>();
  auto rows = std::make_shared<LayerMap>(bakedFloorLayers(map, *table));
  auto alias = [&](std::string_view n) -> LayerRows {
    LayerMatrix* m = findLayer(*rows, n);
    // Shares ownership of the whole LayerMap while pointing at one layer in it, so the rows live
    // as long as any layer is held.
    return m ? LayerRows(rows, m) : nullptr;
  };
  LayerRows obstacles = alias(layer_names::obstacles);
  if (!obstacles) obstacles = std::make_shared<LayerMatrix>();  // every cell reads as outside
  MapLayer layer(obstacles, table);
  LayerRows ground = alias(layer_names::ground), items = alias(layer_names::items),
            overlay = alias(layer_names::overlay), water = alias(layer_names::water);
  layer.setSiblings(ground, items, overlay, water);
  // A missing layer reads as 0 everywhere.
  auto read = [](const LayerRows& r, int64_t x, int64_t y) { return r ? r->at(x, y) : 0; };

  auto s = std::make_shared<MinimapSnapshot>();
  s->width = map.width();
  s->height = map.height();
  s->name = std::move(name);
  // Negative sizes are clamped before the cast, which would otherwise turn them into a huge count.
  s->cells.resize(size_t(std::max<int64_t>(0, s->width) * std::max<int64_t>(0, s->height)));
  for (int64_t y = 0; y < s->height; ++y)
    for (int64_t x = 0; x < s->width; ++x) {
      uint32_t c;
      // The first test that matches decides, so water hides a door on the same tile. A tile with
      // ground 0 and obstacle 0 is void, while ground 0 with obstacle 7 goes on to the walk test.
      const int64_t obstacle = layer.inBounds(x, y) ? layer.valueAt(x, y) : 0;
      if (!layer.inBounds(x, y)) c = kOutside;
      else if (read(water, x, y) != 0) c = kWater;
      else if (layer.isClosedDoorAt(x, y) || layer.isOpenDoorAt(x, y)) c = kDoor;
      else if (read(ground, x, y) < 1 && obstacle == 0) c = kVoid;
      else if (table->cellWalkable(read(ground, x, y), read(items, x, y), obstacle, read(overlay, x, y), 0))
        c = kWalkable;
      else c = kBlocked;
      s->cells[size_t(y * s->width + x)] = c;
    }
  return s;
}

// Does nothing for a disposed, finished or empty snapshot, so a repeated call is harmless and does
// not read the released cells.
Future<void> MinimapSnapshot::rasterize() {
  if (disposed || image || width < 1 || height < 1) co_return;
  std::vector<uint8_t> rgba(cells.size() * 4);
  for (size_t i = 0; i < cells.size(); ++i) {
    const uint32_t c = cells[i];
    // Reorders packed ARGB into RGBA bytes: kWater, 0xFF2A4A6B, becomes 2A 4A 6B FF.
    rgba[i * 4 + 0] = uint8_t(c >> 16);
    rgba[i * 4 + 1] = uint8_t(c >> 8);
    rgba[i * 4 + 2] = uint8_t(c);
    rgba[i * 4 + 3] = uint8_t(c >> 24);
  }
  auto img = engine::gfx::Image::fromRgba(rgba, int(width), int(height), int(width * 4));
  if (disposed) co_return;  // released with `img`
  image = std::move(img);
  // Only the picture is drawn from now on: every floor's is kept for the
  // whole run, its colours need not be.
  std::vector<uint32_t>().swap(cells);
}

// Holders of the shared pointer keep the object but lose its picture; the flag stops a later
// rasterise from making a new one.
void MinimapSnapshot::dispose() {
  disposed = true;
  image.reset();
}

MinimapCache& MinimapCache::instance() {
  static MinimapCache* cache = new MinimapCache();  // lives for the run
  return *cache;
}

void MinimapCache::reset() {
  // Queued timers hold their own pointers to these snapshots, so clearing the map alone would not
  // stop their work. Listeners are not told of a reset.
  for (auto& [id, s] : _snapshots) s->dispose();
  _snapshots.clear();
  _pending.clear();
  _current.reset();
}

void MinimapCache::registerFloor(int64_t floorId, const CachedFloorMap& map, std::optional<std::string> name) {
  auto snap = MinimapSnapshot::fromCachedFloorMap(map, std::move(name));
  // The old snapshot may still be held elsewhere or waiting for its timer, so it is disposed
  // before its slot is overwritten.
  if (auto it = _snapshots.find(floorId); it != _snapshots.end()) it->second->dispose();
  _snapshots[floorId] = snap;
  engine::Completer<void> done;
  _pending[floorId] = done.future();
  // Never rasterise in the caller's frame.
  if (auto* ex = engine::Executor::currentOrNull())
    ex->addTimer(engine::Duration(0), [this, floorId, snap, done] { rasterizeAndNotify(floorId, snap, done); });
  else
    rasterizeAndNotify(floorId, snap, done);
}

// A failure goes to those waiting on the future and listeners hear nothing. The finished future
// stays in _pending, so a later wait returns at once or sees the same error.
Future<void> MinimapCache::rasterizeAndNotify(int64_t floorId, std::shared_ptr<MinimapSnapshot> snap,
                                             engine::Completer<void> done) {
  try {
    co_await snap->rasterize();
  } catch (...) {
    done.completeError(std::current_exception());
    co_return;
  }
  // Compared by pointer: a snapshot replaced or removed meanwhile stays quiet, yet its future
  // still completes so that nobody waits forever.
  if (snapshotFor(floorId) == snap) notifyListeners();  // a newer registration speaks for itself
  done.complete();
}

std::shared_ptr<MinimapSnapshot> MinimapCache::snapshotFor(int64_t floorId) const {
  auto it = _snapshots.find(floorId);
  return it == _snapshots.end() ? nullptr : it->second;
}

void MinimapCache::setCurrentFloor(std::optional<int64_t> floorId) {
  if (floorId == _current) return;
  _current = floorId;
  notifyListeners();
}

// A floor with no registration gives a future already complete, so a finished wait does not prove
// that a picture exists.
Future<void> MinimapCache::waitForFloor(int64_t floorId) const {
  auto it = _pending.find(floorId);
  if (it == _pending.end()) return Future<void>::value();
  return it->second;
}

void MinimapCache::removeFloors(const std::vector<int64_t>& floorIds) {
  bool wasCurrent = false;
  for (int64_t id : floorIds) {
    if (auto it = _snapshots.find(id); it != _snapshots.end()) {
      it->second->dispose();
      _snapshots.erase(it);
    }
    _pending.erase(id);
    if (_current == id) wasCurrent = true;
  }
  // Left until the loop is done, so listeners are called once and find all the listed floors gone.
  // Removing only floors that are not current notifies nobody.
  if (wasCurrent) setCurrentFloor(std::nullopt);
}

// Loads only while the catalogue is empty. A read or parse error is logged and leaves it empty, so
// a later call tries again.
Future<void> MinimapCache::loadHuntingGrounds() {
  if (!HuntingGroundCatalog::instance().all().empty()) co_return;
  try {
    std::string text = co_await engine::AssetBundle::root().loadString("assets/import/hunting_grounds.json");
    boost::json::value doc = boost::json::parse(text);
    if (!doc.is_object()) throw std::runtime_error("hunting grounds: not a JSON object");
    HuntingGroundCatalog::instance() = HuntingGroundCatalog::fromJson(doc);
    notifyListeners();
  } catch (const std::exception& e) {
    std::cerr << "MinimapCache: hunting grounds not loaded: " << e.what() << "\n";
  }
}

Future<void> MinimapCache::preloadStaticFloors(std::function<bool()> keepGoing) {
  co_await loadHuntingGrounds();
  // A copy: an instance opened meanwhile changes the catalogue.
  const std::vector<DungeonFloor> floors = DungeonFloors::floors();
  for (const DungeonFloor& floor : floors) {
    if (keepGoing && !keepGoing()) co_return;
    // A generated floor registers its own picture when its instance opens.
    if (GameMap::isProceduralKey(floor.map)) continue;
    try {
      // A floor already registered is not built again, but its picture is still waited for. A
      // failure is logged and the loop goes on to the next floor.
      if (!snapshotFor(floor.id)) {
        CachedFloorMapPtr map = co_await GameMap::loadCacheEntry(floor.map);
        // Asked again because the answer may have changed while the map was loading.
        if (keepGoing && !keepGoing()) co_return;
        registerFloor(floor.id, *map, floor.name);
      }
      co_await waitForFloor(floor.id);  // one floor rasterises at a time
    } catch (const std::exception& e) {
      std::cerr << "MinimapCache: floor " << floor.id << " not preloaded: " << e.what() << "\n";
    }
  }
}

}  // namespace vorthune
