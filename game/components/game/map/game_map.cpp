/*
 * Loads floor maps, keeps them in a compact store and paints the floor on view with the floors
 * that show through it. loadCacheEntry reads, parses and stores a map; bindRuntime points GameMap
 * at the layers and picture caches of one ClientFloorRuntime. Before a frame, prepareForRender
 * works out the visible tiles and the cells open to each lower floor and warms the caches, and
 * renderMap then paints from that frame, deepest floor first. _revision ties these together: a
 * change to the lower floors or to the open cells raises it, and a frame with an older value is
 * built again.
 */
#include "components/game/map/game_map.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <limits>
#include <string_view>

#include "dungeon/water_depth.h"
#include "assets/tile_set.h"
#include "components/game/map/map_tile_painter.h"
#include "dungeon/tile_ids.h"
#include "platform/runtime/asset_bundle.h"
#include "platform/runtime/worker.h"
#include "sim/lower_floors.h"
#include "imports/tile_collision.h"
#include "sim/tile_map_loader.h"

namespace vorthune {

using engine::Future;
using engine::gfx::Canvas;
using engine::gfx::Rect;

// ---- cache -----------------------------------------------------------------

int64_t GameMap::waterFrame() const { return WaterAnimation::frameAt(_clock); }

// A run is a stretch of equal gids in a row: 5 5 5 0 0 7 gives starts 0, 3, 5 and gids 5, 0, 7. It
// adds to the lists without clearing them, so PackedLayer::of can collect all rows in one pair.
void PackedLayer::appendRuns(const int64_t* row, std::vector<uint32_t>& starts, std::vector<int64_t>& gids) const {
  for (int64_t x = 0; x < width; ++x)
    if (x == 0 || row[x] != row[x - 1]) {
      starts.push_back(uint32_t(x));
      gids.push_back(row[x]);
    }
}

PackedLayer PackedLayer::of(const LayerMatrix& rows) {
  PackedLayer p;
  p.width = rows.width();
  p.height = rows.height();
  const std::vector<int64_t>& cells = rows.cells();
  size_t runs = 0;
  for (size_t i = 0; i < cells.size(); ++i)
    if (i % size_t(p.width) == 0 || cells[i] != cells[i - 1]) ++runs;
  // A run costs a start and a gid; the offsets count up to the runs.
  const size_t runBytes = runs * (sizeof(uint32_t) + sizeof(int64_t)) + size_t(p.height) * sizeof(uint32_t);
  // A run takes 12 bytes and a row 4, against 8 for a plain cell: 100 by 100 cells are 80000 bytes
  // plain and 6400 with 500 runs. Where runs save nothing, or there are more cells than a 32-bit
  // offset can count, the plain cells are kept and rowRuns stays empty, which is how the other
  // methods tell the two forms apart.
  if (cells.empty() || runBytes >= cells.size() * sizeof(int64_t) ||
      cells.size() > std::numeric_limits<uint32_t>::max()) {
    p.cells = cells;
    return p;
  }
  p.rowRuns.reserve(size_t(p.height) + 1);
  p.runStart.reserve(runs);
  p.runGid.reserve(runs);
  for (int64_t y = 0; y < p.height; ++y) {
    p.rowRuns.push_back(uint32_t(p.runGid.size()));
    p.appendRuns(&cells[size_t(y) * size_t(p.width)], p.runStart, p.runGid);
  }
  // One closing offset, so row y ends at rowRuns[y + 1] for the last row too. Rows of 3 and 1 runs
  // give 0, 3, 4.
  p.rowRuns.push_back(uint32_t(p.runGid.size()));
  return p;
}

LayerMatrix PackedLayer::unpacked() const {
  LayerMatrix rows(width, height);
  std::vector<int64_t>& out = rows.cells();
  if (rowRuns.empty()) {
    out = cells;
    return rows;
  }
  for (int64_t y = 0; y < height; ++y) {
    const uint32_t end = rowRuns[size_t(y) + 1];
    auto row = out.begin() + int64_t(size_t(y) * size_t(width));
    for (uint32_t r = rowRuns[size_t(y)]; r < end; ++r)
      std::fill(row + runStart[r], row + (r + 1 < end ? int64_t(runStart[r + 1]) : width), runGid[r]);
  }
  return rows;
}

int64_t PackedLayer::at(int64_t x, int64_t y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) return 0;
  if (rowRuns.empty()) return cells[size_t(y) * size_t(width) + size_t(x)];
  const auto first = runStart.begin() + rowRuns[size_t(y)], last = runStart.begin() + rowRuns[size_t(y) + 1];
  // Finds the first start beyond x and steps back one. With starts 0, 3, 5, column 4 meets 5 first
  // and lands on the run from 3. A row's first run starts at column 0, so the step back stays
  // inside the row.
  return runGid[size_t(std::upper_bound(first, last, uint32_t(x)) - runStart.begin()) - 1];
}

// A cell outside the layer is ignored. In the packed form the row's runs can grow or shrink:
// writing 9 at column 1 of 5 5 5 0 0 7 turns 3 runs into 5, so the offsets after this row all move
// up by 2.
void PackedLayer::set(int64_t x, int64_t y, int64_t gid) {
  if (x < 0 || y < 0 || x >= width || y >= height) return;
  if (rowRuns.empty()) {
    cells[size_t(y) * size_t(width) + size_t(x)] = gid;
    return;
  }
  // The row is laid out, written and its runs made again in place.
  std::vector<int64_t> row(static_cast<size_t>(width));
  for (int64_t i = 0; i < width; ++i) row[size_t(i)] = at(i, y);
  row[size_t(x)] = gid;
  std::vector<uint32_t> starts;
  std::vector<int64_t> gids;
  appendRuns(row.data(), starts, gids);
  const auto from = int64_t(rowRuns[size_t(y)]), to = int64_t(rowRuns[size_t(y) + 1]);
  runStart.erase(runStart.begin() + from, runStart.begin() + to);
  runStart.insert(runStart.begin() + from, starts.begin(), starts.end());
  runGid.erase(runGid.begin() + from, runGid.begin() + to);
  runGid.insert(runGid.begin() + from, gids.begin(), gids.end());
  const int64_t grown = int64_t(gids.size()) - (to - from);
  for (size_t r = size_t(y) + 1; r < rowRuns.size(); ++r) rowRuns[r] = uint32_t(int64_t(rowRuns[r]) + grown);
}

// Gives the map kept whole, else the unpacked copy someone still holds, else unpacks a new one.
// The entry remembers that copy by a weak pointer, so callers share it while one of them keeps it,
// and its memory goes with the last of them.
CachedFloorMapPtr FloorMapCache::find(const std::string& path) {
  auto it = _entries.find(path);
  if (it == _entries.end()) return nullptr;
  Entry& e = it->second;
  if (e.whole) return e.whole;
  if (CachedFloorMapPtr live = e.live.lock()) return live;
  LayerMap layers;
  for (const auto& [name, packed] : e.layers) layers.emplace(name, packed.unpacked());
  auto map = std::make_shared<const CachedFloorMap>(e.width, e.height, std::move(layers));
  e.live = map;
  return map;
}

// Stores the packed layers and just a weak link to the map itself, unlike put, which keeps the map
// whole.
void FloorMapCache::keepParsed(const std::string& path, const CachedFloorMapPtr& map) {
  Entry e{map->width(), map->height(), {}, nullptr, map, ++_lastRevision};
  for (const auto& [name, rows] : map->layers()) e.layers.emplace(name, PackedLayer::of(rows));
  _entries.insert_or_assign(path, std::move(e));
}

void FloorMapCache::put(const std::string& path, CachedFloorMapPtr map) {
  Entry e;
  e.whole = std::move(map);
  e.revision = ++_lastRevision;
  _entries.insert_or_assign(path, std::move(e));
}

// Bounds are checked before the copy, so a write that misses costs little and leaves the revision
// alone. Those who hold the earlier map go on seeing the old tile.
void FloorMapCache::patchItemsTile(const std::string& path, int64_t x, int64_t y, int64_t gid) {
  auto it = _entries.find(path);
  if (it == _entries.end()) return;
  Entry& e = it->second;
  if (e.whole) {
    const LayerMatrix* items = e.whole->layer(layer_names::items);
    if (!items || !items->contains(x, y)) return;
    // The map is shared read-only; patching swaps in an edited copy.
    LayerMap layers = e.whole->layers();
    findLayer(layers, layer_names::items)->cell(x, y) = gid;
    e.whole = std::make_shared<const CachedFloorMap>(e.whole->width(), e.whole->height(), std::move(layers));
  } else {
    auto items = e.layers.find(layer_names::items);
    if (items == e.layers.end() || x < 0 || y < 0 || x >= items->second.width || y >= items->second.height) return;
    items->second.set(x, y, gid);
    // Without this, find could hand out the unpacked copy from before the write.
    e.live.reset();
  }
  e.revision = ++_lastRevision;
}

// Reads one cell straight from the packed runs, without unpacking the map. An unknown path or
// layer reads as 0.
int64_t FloorMapCache::cellAt(const std::string& path, std::string_view layer, int64_t x, int64_t y) const {
  auto it = _entries.find(path);
  if (it == _entries.end()) return 0;
  const Entry& e = it->second;
  if (e.whole) {
    const LayerMatrix* rows = e.whole->layer(layer);
    return rows ? rows->at(x, y) : 0;
  }
  auto packed = e.layers.find(layer);
  return packed == e.layers.end() ? 0 : packed->second.at(x, y);
}

uint64_t FloorMapCache::revision(const std::string& path) const {
  auto it = _entries.find(path);
  return it == _entries.end() ? 0 : it->second.revision;
}

FloorMapCache& GameMap::assetCache() {
  static FloorMapCache cache;
  return cache;
}

std::function<Future<std::string>(const std::string&)>& GameMap::assetReader() {
  // Not kept in the bundle's cache: the parsed map is what stays.
  static std::function<Future<std::string>(const std::string&)> reader = [](const std::string& path) {
    return engine::AssetBundle::root().loadText(path);
  };
  return reader;
}

std::function<Future<CachedFloorMapPtr>(std::string)>& GameMap::mapParser() {
  static std::function<Future<CachedFloorMapPtr>(std::string)> parser = [](std::string text) {
    return engine::BackgroundWorker::instance().run<CachedFloorMapPtr>(
        [text = std::move(text)]() -> CachedFloorMapPtr {
          return std::make_shared<const CachedFloorMap>(parseTiledMapJson(text));
        });
  };
  return parser;
}

Future<CachedFloorMapPtr> GameMap::loadCacheEntry(const std::string& pathIn) {
  // Copied because the coroutine can go on after the caller's string is gone.
  const std::string path = pathIn;
  if (CachedFloorMapPtr cached = assetCache().find(path)) co_return cached;
  // A generated floor's key names no file: only the instance service puts it here.
  if (isProceduralKey(path))
    throw std::logic_error("Procedural map missing from cache: " + path);
  std::string text = co_await assetReader()(path);
  CachedFloorMapPtr map = co_await mapParser()(std::move(text));
  // Parsed meanwhile by another load: theirs is the copy shared.
  if (CachedFloorMapPtr cached = assetCache().find(path)) co_return cached;
  assetCache().keepParsed(path, map);  // only a parsed map is stored
  co_return map;
}

// Loads one map at a time and asks keepGoing before each; an empty function means no stop. Maps in
// the cache and generated keys are passed over, the latter because loadCacheEntry throws when one
// is missing.
Future<void> GameMap::preloadAssets(std::vector<std::string> paths, std::function<bool()> keepGoing) {
  for (const auto& p : paths) {
    if (keepGoing && !keepGoing()) co_return;
    if (assetCache().count(p) || isProceduralKey(p)) continue;
    try {
      co_await loadCacheEntry(p);
    } catch (const std::exception& e) {
      // One broken map leaves it to the floor change to report.
      std::cerr << "map preload " << p << ": " << e.what() << "\n";
    }
  }
}

void GameMap::patchCachedItemsTile(const std::string& path, int64_t x, int64_t y, int64_t gid) {
  assetCache().patchItemsTile(path, x, y, gid);
}

bool GameMap::cachedMapTileIsNonPvp(const std::string& path, int64_t x, int64_t y) {
  const FloorMapCache& cache = assetCache();
  return WorldTiles::marksNonPvp([&](std::string_view layer) { return cache.cellAt(path, layer, x, y); });
}

// ---- one map ---------------------------------------------------------------

GameMap::GameMap(std::shared_ptr<const TileSet> tileSet) : Component(-10), _tileSet(std::move(tileSet)) {}

GameMap::~GameMap() = default;

// An unknown name gives a new empty layer, not null, and what is written to it reaches no map.
std::shared_ptr<MapLayer> GameMap::getMapLayer(std::string_view name) const {
  auto it = _worldMap.find(name);
  if (it != _worldMap.end()) return it->second;
  return std::make_shared<MapLayer>();
}

const LayerMatrix* GameMap::rowsOf(std::string_view name) const {
  auto it = _worldMap.find(name);
  return it == _worldMap.end() ? nullptr : it->second->rows().get();
}

// The old tile counts as well as the new one, since a cached tile that goes must leave the picture
// too. The masks of the lower floors are rebuilt when the cell opens or closes, not for every
// obstacle change.
MapLayer::ChangeHook GameMap::obstacleTileChangedHandler() {
  return [this](int64_t x, int64_t y, int64_t oldGid, int64_t newGid) {
    if (StaticObstacleRowCache::isCacheable(oldGid) || StaticObstacleRowCache::isCacheable(newGid)) {
      if (_rowCache) _rowCache->invalidateAt(x, y);
      _dirty = true;
    }
    if (LowerFloors::isSeeThroughObstacle(oldGid) != LowerFloors::isSeeThroughObstacle(newGid))
      invalidateSeeThroughClipCache();
  };
}

// Takes over the runtime's layers and caches by pointer, so both work on the same rows. _worldMap
// must be filled before the sea gid is looked up, as rowsOf reads from it. The obstacle hook is
// set again here so that changes reach this map.
void GameMap::bindRuntime(ClientFloorRuntime& runtime) {
  _runtime = &runtime;
  _width = runtime.width;
  _height = runtime.height;
  _worldMap.clear();
  for (const auto& [name, layer] : runtime.layers) _worldMap[name] = layer;
  _groundCache = runtime.baseChunkCache;
  _overlayCache = runtime.overlayChunkCache;
  _rowCache = runtime.obstacleRowCache;
  _seaGid = OffMapWater::seaGid(rowsOf(layer_names::water), _width, _height);
  if (auto obstacles = runtime.obstaclesLayer()) obstacles->setChangeHook(obstacleTileChangedHandler());
  if (!MapTileDraw::sameMapChunkZoom(_chunkZoom, runtime.chunkZoom.value_or(-1))) clearLowerCaches();
  _chunkZoom = runtime.chunkZoom;
  invalidateSeeThroughClipCache();
}

// Chunks are good for one zoom, so a change empties the caches of all floors shown. The zoom is
// also noted on the runtime, which tells bindRuntime later what its chunks were made for.
void GameMap::syncChunkZoom(double zoom) {
  if (MapTileDraw::sameMapChunkZoom(_chunkZoom, zoom)) return;
  if (_groundCache) _groundCache->clear();
  if (_overlayCache) _overlayCache->clear();
  if (_rowCache) _rowCache->clear();
  clearLowerCaches();
  _chunkZoom = zoom;
  if (_runtime) _runtime->chunkZoom = zoom;
}

void GameMap::clearLowerCaches() {
  for (auto& c : _lowerCaches)
    if (c) c->clear();
  for (auto& c : _roofCaches)
    if (c) c->clear();
}

void GameMap::disposeLowerCaches() {
  for (auto& c : _lowerCaches)
    if (c) c->dispose();
  for (auto& c : _roofCaches)
    if (c) c->dispose();
  _lowerCaches.clear();
  _roofCaches.clear();
}

void GameMap::setLowerFloorIds(std::vector<int64_t> ids) {
  _lowerFloorIds = std::move(ids);
  ++_revision;
  invalidateSeeThroughClipCache();
}

// Each map gets an entry in both cache lists, even a null map or one without a roof, so index i
// stands for depth i + 1 and syncLowerFloorVeils can walk the two together. The roof has a cache
// of its own because renderMap paints ghosts between it and the floor.
void GameMap::setLowerFloorMaps(std::vector<CachedFloorMapPtr> maps) {
  disposeLowerCaches();
  _lowerFloorMaps = std::move(maps);
  for (const auto& m : _lowerFloorMaps) {
    // Read-only views of the shared map: these caches never write.
    auto rowsOf = [&](std::string_view name) -> LayerRows {
      const LayerMatrix* r = m ? m->layer(name) : nullptr;
      return r ? LayerRows(std::const_pointer_cast<CachedFloorMap>(m), const_cast<LayerMatrix*>(r)) : nullptr;
    };
    const int64_t w = m ? m->width() : 0, h = m ? m->height() : 0;
    _lowerCaches.push_back(std::make_shared<StaticMapChunkCache>(
        _tileSet, rowsOf(layer_names::ground), rowsOf(layer_names::water), w, h,
        std::vector<LayerRows>{rowsOf(layer_names::obstacles), rowsOf(layer_names::items),
                               rowsOf(layer_names::overlay)}));
    auto roof = rowsOf("roof");
    _roofCaches.push_back(roof ? std::make_shared<StaticMapChunkCache>(_tileSet, nullptr, nullptr, w, h,
                                                                       std::vector<LayerRows>{roof})
                               : nullptr);
  }
  ++_revision;
  invalidateSeeThroughClipCache();
}

StaticMapChunkCache* GameMap::lowerFloorCache(size_t i) const {
  return i < _lowerCaches.size() ? _lowerCaches[i].get() : nullptr;
}
StaticMapChunkCache* GameMap::roofCache(size_t i) const { return i < _roofCaches.size() ? _roofCaches[i].get() : nullptr; }

// Depth counts from 1, so depth 2 reads _lowerFloorIds[1]. Without a scene or an id for that depth
// the style is neutral.
LowerFloorVisualStyle GameMap::lowerFloorStyleAt(int64_t depth) const {
  if (depth < 1 || depth > int64_t(_lowerFloorIds.size()) || !scene) return LowerFloorVisualStyle::neutral();
  return scene->lowerFloorStyle(_lowerFloorIds[size_t(depth - 1)], depth);
}

void GameMap::syncLowerFloorVeils() {
  for (size_t i = 0; i < _lowerCaches.size(); ++i) {
    const auto veil = lowerFloorStyleAt(int64_t(i) + 1).veilFilter();
    if (_lowerCaches[i]) _lowerCaches[i]->setColorFilter(veil);
    if (_roofCaches[i]) _roofCaches[i]->setColorFilter(veil);
  }
}

// The far bounds are exclusive and a tile is added on each side: a view from 100 to 420 on a wide
// map gives floor(6.25) - 1 = 5 and ceil(26.25) + 1 = 28, so columns 5 to 27. The clamp to 1e15
// keeps a huge view within what int64_t can hold. No view means the whole map.
TileBounds GameMap::visibleTileBounds(const std::optional<Rect>& view) const {
  if (!view || _width < 1 || _height < 1) return {0, 0, _width, _height};
  const auto fl = [](double v) { return int64_t(std::clamp(std::floor(v / 16), -1e15, 1e15)); };
  const auto ce = [](double v) { return int64_t(std::clamp(std::ceil(v / 16), -1e15, 1e15)); };
  return {std::max<int64_t>(0, fl(view->left) - 1), std::max<int64_t>(0, fl(view->top) - 1),
          std::min(_width, ce(view->right) + 1), std::min(_height, ce(view->bottom) + 1)};
}

// Counts how many floors down the view gets at a cell. Each turn asks whether floor i is open, 0
// being the one on view: if that is open and the floor under it closed, the answer is 1 and just
// depth 1 shows. A missing map has ground 0 and so counts as open.
int64_t GameMap::compositeReach(int64_t x, int64_t y) const {
  // The composite order without its lists: how deep the view reaches here.
  const LayerMatrix* obstacles = rowsOf(layer_names::obstacles);
  const LayerMatrix* ground = rowsOf(layer_names::ground);
  const int64_t obstacle = obstacles ? obstacles->at(x, y) : 0;
  if (!LowerFloors::isSeeThroughObstacle(obstacle)) return 0;
  const int64_t count = std::min<int64_t>(int64_t(_lowerFloorMaps.size()), LowerFloors::kMaxLowerFloors);
  int64_t i = 0;
  while (i < count) {
    int64_t g, o;
    if (i == 0) {
      g = ground ? ground->at(x, y) : 0;
      o = obstacle;
    } else {
      const auto& m = _lowerFloorMaps[size_t(i - 1)];
      const LayerMatrix* lg = m ? m->layer(layer_names::ground) : nullptr;
      const LayerMatrix* lo = m ? m->layer(layer_names::obstacles) : nullptr;
      g = lg ? lg->at(x, y) : 0;
      o = lo ? lo->at(x, y) : 0;
    }
    const bool groundOpen = g < 1 || LowerFloors::isBridgeGround(g);
    // A marker of the map opens this floor; the one the client bake lays on
    // a cell its ground makes unwalkable (water, for one) does not: the cell
    // has ground, and seeing through it would draw the floor below and its
    // lights under every such cell.
    const bool marker = o < 0 && o != obstacle_value::kRuleBlocked;
    // Below the floor on view a negative obstacle does not open the cell; it takes missing or
    // bridge ground there, or a see-through gid.
    const bool obstacleOpen = (i == 0 && marker) || (o >= 1 && LowerFloors::isSeeThroughObstacle(o));
    if (!groundOpen && !obstacleOpen) break;
    ++i;
  }
  return i;
}

bool GameMap::revealsLowerFloorIndexAt(int64_t x, int64_t y, int64_t depth) const {
  return depth >= 1 && compositeReach(x, y) >= depth;
}

void GameMap::buildMasks(MapRenderFrame& frame) const {
  auto masks = std::make_shared<std::map<int64_t, TileMaskPtr>>();
  auto clips = std::make_shared<std::map<int64_t, engine::gfx::Path>>();
  if (!_lowerFloorMaps.empty()) {
    std::map<int64_t, std::shared_ptr<TileMask>> built;
    const auto& b = frame.bounds;
    for (int64_t y = b.minY; y < b.maxY; ++y)
      for (int64_t x = b.minX; x < b.maxX; ++x) {
        const int64_t reach = compositeReach(x, y);
        // A cell with reach 2 goes into masks 1 and 2, so a deeper mask lies inside the nearer
        // ones. A depth that shows nowhere gets neither mask nor clip.
        for (int64_t d = 1; d <= reach; ++d) {
          auto& m = built[d];
          if (!m) m = std::make_shared<TileMask>();
          m->insert({x, y});
        }
      }
    for (auto& [d, m] : built) {
      // One rectangle per run of consecutive cells of a row (the set is
      // ordered by column, then row: regroup by row).
      std::map<int64_t, std::vector<int64_t>> rows;
      for (const auto& [x, y] : *m) rows[y].push_back(x);
      engine::gfx::Path path;
      for (auto& [y, xs] : rows) {
        std::sort(xs.begin(), xs.end());
        size_t i = 0;
        // Columns 3, 4, 5 and 9 give two rectangles, 3 to 5 and 9 alone, which keeps the clip path
        // short.
        while (i < xs.size()) {
          size_t j = i;
          while (j + 1 < xs.size() && xs[j + 1] == xs[j] + 1) ++j;
          const Rect a = MapTileDraw::mapTileDest(xs[i], y, frame.zoom), z = MapTileDraw::mapTileDest(xs[j], y, frame.zoom);
          path.addRect(Rect::fromLTRB(a.left, a.top, z.right, z.bottom));
          i = j + 1;
        }
      }
      (*clips)[d] = std::move(path);
      (*masks)[d] = m;
    }
  }
  frame.masks = masks;
  frame.clips = clips;
}

// Masks depend on the bounds, zoom and revision, not on the exact view. A camera that moves within
// the same tiles gets a copy with the new view; a copy, because callers may still hold the earlier
// frame.
std::shared_ptr<const MapRenderFrame> GameMap::prepareRenderFrame(const std::optional<Rect>& view, double zoom) {
  const TileBounds b = visibleTileBounds(view);
  if (_frame && _frame->revision == _revision && _frame->zoom == zoom && _frame->bounds == b) {
    if (_frame->view == view) return _frame;
    auto f = std::make_shared<MapRenderFrame>(*_frame);  // shares masks and clips
    f->view = view;
    _frame = f;
    return _frame;
  }
  auto f = std::make_shared<MapRenderFrame>();
  f->view = view;
  f->bounds = b;
  f->zoom = zoom;
  f->revision = _revision;
  buildMasks(*f);
  _frame = f;
  return _frame;
}

// The count is one allowance that ground, obstacle rows and overlay draw on in that order: of 9,
// if ground reports 4 and the rows 3, 2 are left for the overlay. The lower floors stand outside
// it with 1 per cache, where their mask has a cell.
int64_t GameMap::warmCaches(int64_t count, const std::optional<Rect>& view, double zoom) {
  if (count < 1) return 0;
  syncChunkZoom(zoom);
  auto frame = prepareRenderFrame(view, zoom);
  const int64_t a = _groundCache ? _groundCache->warmVisible(count, frame->bounds, zoom, nullptr, waterFrame()) : 0;
  const int64_t b = _rowCache ? _rowCache->warmVisible(count - a, frame->bounds, zoom) : 0;
  const int64_t c = _overlayCache ? _overlayCache->warmVisible(std::max<int64_t>(0, count - a - b), frame->bounds, zoom) : 0;
  syncLowerFloorVeils();
  int64_t lower = 0;
  for (size_t i = 0; i < _lowerCaches.size(); ++i) {
    const auto& mask = frame->maskPtrAt(int64_t(i) + 1);
    if (mask->empty()) continue;
    if (_lowerCaches[i]) lower += _lowerCaches[i]->warmVisible(1, frame->bounds, zoom, mask);
    if (_roofCaches[i]) lower += _roofCaches[i]->warmVisible(1, frame->bounds, zoom, mask);
  }
  return a + b + c + lower;
}

// Warms again while the last pass still found work, or when the bounds, zoom or revision differ
// from those noted. After a pass that reports 0, a resting camera costs no more warming.
void GameMap::prepareForRender(const std::optional<Rect>& view, double zoom) {
  auto frame = prepareRenderFrame(view, zoom);
  if (_memoRevision != frame->revision || _memoBounds != frame->bounds || _memoZoom != zoom || _dirty) {
    const int64_t did = warmCaches(kWarmCount, view, zoom);
    _memoRevision = _frame->revision;
    _memoBounds = _frame->bounds;
    _memoZoom = zoom;
    _dirty = did > 0;
  }
}

// 656 is 41 tiles of 16: the tile itself and 20 on each side. For x = 50 the area runs from 480 to
// 1136, columns 30 to 70 before the margin.
int64_t GameMap::prewarmAroundTile(int64_t x, int64_t y, double zoom) {
  return warmCaches(kArrivalWarmCount, Rect::fromLTWH(double(x - 20) * 16, double(y - 20) * 16, 656, 656), zoom);
}

void GameMap::invalidateSeeThroughClipCache() {
  ++_revision;
  _frame = nullptr;
  _memoRevision.reset();
  _memoBounds.reset();
  _memoZoom.reset();
  _dirty = true;
}

MapViewAndZoom GameMap::camera() const {
  if (scene)
    if (auto v = scene->cameraView()) return {v->first, v->second};
  return {};
}

// Wraps at 3600, so 3599.9 plus 0.2 gives 0.1 and the clock stays small however long the game
// runs.
void GameMap::update(double dt) { _clock = std::fmod(_clock + dt, 3600.0); }

void GameMap::render(Canvas& canvas) {
  const MapViewAndZoom c = camera();
  renderMap(canvas, c.view, c.zoom);
}

void GameMap::onRemove() {
  if (_groundCache) _groundCache->dispose();
  if (_overlayCache) _overlayCache->dispose();
  if (_rowCache) _rowCache->clear();
  disposeLowerCaches();
  _lowerFloorIds.clear();
  _lowerFloorMaps.clear();
}

void GameMap::renderItemTiles(Canvas& canvas, const TileBounds& b, double zoom) {
  const LayerMatrix* items = rowsOf(layer_names::items);
  if (!items) return;
  const double z = std::max(zoom, 0.01);
  const int64_t y1 = std::min(b.maxY, items->height()), x1 = std::min(b.maxX, items->width());
  for (int64_t y = std::max<int64_t>(b.minY, 0); y < y1; ++y)
    for (int64_t x = std::max<int64_t>(b.minX, 0); x < x1; ++x) {
      const int64_t gid = items->cell(x, y);
      if (gid <= 0) continue;
      // A cell with an item object is left to that object, or the item would be drawn twice.
      if (scene && scene->hasItemObjectAt(x, y)) continue;
      MapTilePainter::draw(canvas, *_tileSet, gid, x, y, z);
    }
}

// Draws the water area a second time, with its reflections, into an image and lays that over the
// map through WaterWobble. Nothing happens without water, without a ground cache or when no area
// is collected.
void GameMap::renderWobble(Canvas& canvas, const TileBounds& b, double zoom,
                           const std::vector<const ReflectableBody*>& bodies) {
  const LayerMatrix* water = rowsOf(layer_names::water);
  if (!water || !_groundCache) return;
  auto rect = WaterWobble::collect(b, water, _clock);
  if (!rect) return;
  // Widened to whole tiles: 100 to 130 becomes columns 6 up to 9, or 96 to 144.
  const int64_t c0 = int64_t(std::floor(rect->left / 16)), c1 = int64_t(std::ceil(rect->right / 16));
  const int64_t r0 = int64_t(std::floor(rect->top / 16)), r1 = int64_t(std::ceil(rect->bottom / 16));
  const Rect target = Rect::fromLTRB(double(c0) * 16, double(r0) * 16, double(c1) * 16, double(r1) * 16);
  const int w = int(std::ceil(target.width())), h = int(std::ceil(target.height()));
  if (w < 1 || h < 1 || w > 8192 || h > 8192) return;
  // The offscreen image is reused while its size holds; the chunks and
  // reflections are drawn straight into it (a recording would copy every op).
  if (!_wobbleImage || _wobbleImage.width() != w || _wobbleImage.height() != h)
    _wobbleImage = engine::gfx::Image::create(w, h);
  {
    Canvas ic(_wobbleImage);
    // The src mode replaces the old pixels with clear ones; blending a clear colour over them
    // would leave the last frame's picture in the reused image.
    ic.drawColor(engine::gfx::Color(0), engine::gfx::BlendMode::src);
    ic.translate(-target.left, -target.top);
    _groundCache->renderVisible(ic, TileBounds{c0, r0, c1, r1}, zoom, nullptr, waterFrame());
    if (!bodies.empty()) WaterReflections::render(ic, bodies, water);
  }
  WaterWobble::draw(canvas, _wobbleImage, target, 1);
}

void GameMap::renderMap(Canvas& canvas, const std::optional<Rect>& view, double zoom) {
  // A prepared frame is used as it stands, even if the view passed here differs, so
  // prepareForRender has to run first for the current camera.
  auto frame = _frame ? _frame : prepareRenderFrame(view, zoom);
  const TileBounds b = frame->bounds;
  syncChunkZoom(zoom);
  if (!_lowerCaches.empty()) {
    syncLowerFloorVeils();
    // Deepest first: nearer floors cover deeper ones.
    for (int64_t d = int64_t(_lowerCaches.size()); d >= 1; --d) {
      const engine::gfx::Path* clip = frame->clipAt(d);
      if (!clip) continue;
      const auto& mask = frame->maskPtrAt(d);
      canvas.save();
      canvas.clipPath(*clip, false);
      // The order matters inside a depth: floor, then ghosts, then roof, so the roof covers both.
      if (auto* c = _lowerCaches[size_t(d - 1)].get()) c->renderVisible(canvas, b, frame->zoom, mask);
      if (scene) scene->paintLowerFloorGhosts(canvas, d, frame->view);
      if (auto* r = _roofCaches[size_t(d - 1)].get()) r->renderVisible(canvas, b, frame->zoom, mask);
      canvas.restore();
    }
  }
  bool haze = false;
  if (view && scene) {
    if (auto f = scene->heatHazeFilter(heatHazeStrength, devicePixelRatio * zoom, _clock)) {
      engine::gfx::Paint p;
      p.imageFilter = f;
      // From here to the restore at the end all is painted into one layer and comes out through
      // the filter; the lower floors, painted before, stay out of it.
      canvas.saveLayer(view->inflate(32), p);
      haze = true;
    }
  }
  if (_seaGid && view) {
    OffMapWater::render(canvas, *_seaGid, _width, _height, int64_t(std::floor(view->left / 16)) - 1,
                        int64_t(std::floor(view->top / 16)) - 1, int64_t(std::ceil(view->right / 16)) + 1,
                        int64_t(std::ceil(view->bottom / 16)) + 1, zoom, *_tileSet, waterFrame());
  }
  if (_groundCache) _groundCache->renderVisible(canvas, b, zoom, nullptr, waterFrame());
  static const std::vector<const ReflectableBody*> noBodies;
  const LayerMatrix* water = rowsOf(layer_names::water);
  const std::vector<const ReflectableBody*>& bodies = scene ? scene->reflectedBodies() : noBodies;
  if (scene && water) WaterReflections::render(canvas, bodies, water);
  if (waterEffects) renderWobble(canvas, b, zoom, bodies);
  WaterShimmer::render(canvas, b, water, surfaceDaylight, _clock);
  // Comes after the water passes, so item tiles lie on top of them.
  renderItemTiles(canvas, b, zoom);
  if (haze) canvas.restore();
}

}  // namespace vorthune
