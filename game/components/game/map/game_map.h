#pragma once
// The tile map of the floor on view: the process-wide cache of parsed maps,
// the current floor's layers, the floors below that show through its
// see-through tiles, and each frame's render frame, warm-up and drawing.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "components/game/map/client_floor_runtime.h"
#include "components/game/map/map_layer.h"
#include "components/game/map/static_map_chunk_cache.h"
#include "components/game/map/water_effects.h"
#include "platform/engine2d/component.h"
#include "platform/runtime/future.h"

namespace vorthune {

class TileSet;

// How a floor below is shown: a tint laid over it with a veil strength.
struct LowerFloorVisualStyle {
  uint32_t tint = 0xFF000000;
  double veil = 0;
  bool operator==(const LowerFloorVisualStyle&) const = default;
  static LowerFloorVisualStyle neutral() { return {}; }
  // The tint laid over what is drawn (source-atop) at alpha = veil; none for
  // a veil of 0.001 or less.
  std::optional<engine::gfx::ColorFilter> veilFilter() const {
    if (!(veil > 0.001)) return std::nullopt;
    const uint32_t a = uint32_t(std::lround(std::clamp(veil, 0.0, 1.0) * 255));
    return engine::gfx::ColorFilter::mode(engine::gfx::Color((a << 24) | (tint & 0xFFFFFF)),
                                          engine::gfx::BlendMode::srcATop);
  }
};

// A layer kept between uses, each row as its runs of equal gids (a drawn
// floor's rows are long runs of one ground, or empty; a layer whose runs
// would cost more than its cells keeps the cells, so no gid is ever cut).
struct PackedLayer {
  int64_t width = 0, height = 0;
  // Row y's runs are [rowRuns[y], rowRuns[y + 1]) of the run lists.
  std::vector<uint32_t> rowRuns;
  std::vector<uint32_t> runStart;  // the x each run begins at
  std::vector<int64_t> runGid;
  std::vector<int64_t> cells;  // every cell instead, where runs do not pay
  static PackedLayer of(const LayerMatrix& rows);
  LayerMatrix unpacked() const;
  int64_t at(int64_t x, int64_t y) const;
  void set(int64_t x, int64_t y, int64_t gid);
  void appendRuns(const int64_t* row, std::vector<uint32_t>& starts, std::vector<int64_t>& gids) const;
};

// The process-wide cache of parsed maps, by path. A map read from the bundle
// is kept packed between visits and is unpacked for whoever asks, one copy
// shared while anyone holds it. A map put here by its owner (a generated
// floor, which the instance registry keeps whole) is kept as it is.
class FloorMapCache {
 public:
  // The map at `path`; null when none is cached.
  CachedFloorMapPtr find(const std::string& path);
  // Keeps a map parsed from the bundle, packed; `map` is the shared copy.
  void keepParsed(const std::string& path, const CachedFloorMapPtr& map);
  void put(const std::string& path, CachedFloorMapPtr map);
  // Writes one cell of the map's items layer (a tile outside, or no such
  // layer, writes nothing). Whoever holds the map keeps the copy it has.
  void patchItemsTile(const std::string& path, int64_t x, int64_t y, int64_t gid);
  // One cell of a layer; 0 where the map, the layer or the cell is missing.
  int64_t cellAt(const std::string& path, std::string_view layer, int64_t x, int64_t y) const;
  // Changes whenever the map at `path` does; 0 while none is cached.
  uint64_t revision(const std::string& path) const;
  size_t count(const std::string& path) const { return _entries.count(path); }
  bool empty() const { return _entries.empty(); }
  void erase(const std::string& path) { _entries.erase(path); }
  void clear() { _entries.clear(); }

 private:
  struct Entry {
    int64_t width = 0, height = 0;
    std::map<std::string, PackedLayer, std::less<>> layers;
    CachedFloorMapPtr whole;                   // a map put here
    std::weak_ptr<const CachedFloorMap> live;  // the unpacked copy, while held
    uint64_t revision = 0;
  };
  std::unordered_map<std::string, Entry> _entries;
  uint64_t _lastRevision = 0;
};

class ReflectableBody;

// What the map draws from the running world: the camera, the look of the
// floors below and the figures on them, the map items that lie as item
// objects, the bodies its water mirrors and the haze filter. The solo world
// answers in every way the game runs (`SoloWorld::MapSceneSite`,
// solo_world_managers.cpp); a map asked about its tiles alone has none.
class MapScene {
 public:
  virtual ~MapScene() = default;
  // The camera's visible world rectangle and zoom; none outside a game.
  virtual std::optional<std::pair<engine::gfx::Rect, double>> cameraView() const = 0;
  // How the floor below at `depth` shows through the viewed floor's holes.
  virtual LowerFloorVisualStyle lowerFloorStyle(int64_t floorId, int64_t depth) const = 0;
  // The figures of the floor below at `depth`, inside its clip.
  virtual void paintLowerFloorGhosts(engine::gfx::Canvas&, int64_t depth,
                                     const std::optional<engine::gfx::Rect>& view) = 0;
  // A map item that lies as an item object, which draws it (not its tile).
  virtual bool hasItemObjectAt(int64_t x, int64_t y) const = 0;
  // The bodies the water mirrors, in a list the scene keeps and refills.
  virtual const std::vector<const ReflectableBody*>& reflectedBodies() = 0;
  // The heat-haze filter for (strength, pixel scale, time); none without a
  // shader.
  virtual std::shared_ptr<const engine::gfx::ImageFilter> heatHazeFilter(double strength, double pixelScale,
                                                                         double time) const = 0;
};

class GameMap : public engine::e2d::Component {
 public:
  static constexpr int kWarmCount = 6;
  static constexpr int kArrivalWarmCount = 48;

  // ---- the process-wide cache
  static FloorMapCache& assetCache();
  static engine::Future<CachedFloorMapPtr> loadCacheEntry(const std::string& path);
  // Parses each map not yet cached, one after another; stops once
  // `keepGoing` answers false (the world that asked is gone).
  static engine::Future<void> preloadAssets(std::vector<std::string> paths, std::function<bool()> keepGoing = {});
  static void patchCachedItemsTile(const std::string& path, int64_t x, int64_t y, int64_t gid);
  static bool cachedMapTileIsNonPvp(const std::string& path, int64_t x, int64_t y);
  // Where map text comes from and how it is parsed (the worker by default);
  // tests count parses through them.
  static std::function<engine::Future<std::string>(const std::string& path)>& assetReader();
  static std::function<engine::Future<CachedFloorMapPtr>(std::string text)>& mapParser();
  static bool isProceduralKey(const std::string& path) { return path.rfind("proc://", 0) == 0; }

  explicit GameMap(std::shared_ptr<const TileSet> tileSet);
  ~GameMap() override;

  void bindRuntime(ClientFloorRuntime& runtime);
  std::shared_ptr<MapLayer> getMapLayer(std::string_view name) const;
  const LayerMatrix* rowsOf(std::string_view name) const;
  int64_t width() const { return _width; }
  int64_t height() const { return _height; }
  const std::shared_ptr<const TileSet>& tileSet() const { return _tileSet; }
  ClientFloorRuntime* runtime() const { return _runtime; }
  std::optional<int64_t> seaGid() const { return _seaGid; }

  // The floors below, nearest first (set the maps first, then the ids).
  void setLowerFloorIds(std::vector<int64_t> ids);
  void setLowerFloorMaps(std::vector<CachedFloorMapPtr> maps);
  const std::vector<int64_t>& lowerFloorIds() const { return _lowerFloorIds; }
  const std::vector<CachedFloorMapPtr>& lowerFloorMaps() const { return _lowerFloorMaps; }
  StaticMapChunkCache* lowerFloorCache(size_t index) const;
  StaticMapChunkCache* roofCache(size_t index) const;

  TileBounds visibleTileBounds(const std::optional<engine::gfx::Rect>& view) const;
  std::shared_ptr<const MapRenderFrame> prepareRenderFrame(const std::optional<engine::gfx::Rect>& view, double zoom);
  void prepareForRender(const std::optional<engine::gfx::Rect>& view, double zoom);
  int64_t prewarmAroundTile(int64_t x, int64_t y, double zoom);
  int64_t warmCaches(int64_t count, const std::optional<engine::gfx::Rect>& view, double zoom);
  const std::shared_ptr<const MapRenderFrame>& currentFrame() const { return _frame; }
  // The scene's camera (the map's own layers and stage draw by it).
  MapViewAndZoom camera() const;

  bool revealsLowerFloorIndexAt(int64_t x, int64_t y, int64_t depth) const;
  LowerFloorVisualStyle lowerFloorStyleAt(int64_t depth) const;
  void invalidateSeeThroughClipCache();
  MapLayer::ChangeHook obstacleTileChangedHandler();
  int64_t stackRevision() const { return _revision; }
  bool warmDirty() const { return _dirty; }
  std::optional<double> chunkZoom() const { return _chunkZoom; }
  void syncChunkZoom(double zoom);
  // The water tiles' frame at the map's clock; a clock that is no number
  // shows the first.
  int64_t waterFrame() const;
  double clock() const { return _clock; }
  void setClock(double t) { _clock = t; }

  // Draws the map layers this component owns: floors below, sea, ground and
  // water with their effects, live item tiles. `view` in world pixels.
  void renderMap(engine::gfx::Canvas& canvas, const std::optional<engine::gfx::Rect>& view, double zoom);

  void update(double dt) override;
  void render(engine::gfx::Canvas& canvas) override;
  void onRemove() override;

  // ---- inputs set by the world
  // The running world's answers; none for a map of tiles alone (no camera,
  // neutral floors below, no ghosts, no item objects, no mirror, no haze).
  MapScene* scene = nullptr;
  double surfaceDaylight = 0;
  double heatHazeStrength = 0;
  bool waterEffects = false;
  double devicePixelRatio = 1;

 private:
  void syncLowerFloorVeils();
  void disposeLowerCaches();
  void clearLowerCaches();
  void buildMasks(MapRenderFrame& frame) const;
  int64_t compositeReach(int64_t x, int64_t y) const;
  void renderWobble(engine::gfx::Canvas& canvas, const TileBounds& b, double zoom,
                    const std::vector<const ReflectableBody*>& bodies);
  void renderItemTiles(engine::gfx::Canvas& canvas, const TileBounds& b, double zoom);

  std::shared_ptr<const TileSet> _tileSet;
  std::map<std::string, std::shared_ptr<MapLayer>, std::less<>> _worldMap;
  int64_t _width = 0, _height = 0;
  ClientFloorRuntime* _runtime = nullptr;
  std::shared_ptr<StaticMapChunkCache> _groundCache, _overlayCache;
  std::shared_ptr<StaticObstacleRowCache> _rowCache;
  std::optional<int64_t> _seaGid;
  std::optional<double> _chunkZoom;
  std::vector<int64_t> _lowerFloorIds;
  std::vector<CachedFloorMapPtr> _lowerFloorMaps;
  std::vector<std::shared_ptr<StaticMapChunkCache>> _lowerCaches, _roofCaches;
  int64_t _revision = 0;
  std::shared_ptr<const MapRenderFrame> _frame;
  std::optional<int64_t> _memoRevision;
  std::optional<TileBounds> _memoBounds;
  std::optional<double> _memoZoom;
  bool _dirty = true;
  double _clock = 0;
  engine::gfx::Image _wobbleImage;

 public:
  // Read by the overlay layer and the y-sorted stage.
  StaticMapChunkCache* overlayChunkCache() const { return _overlayCache.get(); }
  StaticObstacleRowCache* obstacleRowCache() const { return _rowCache.get(); }
};

}  // namespace vorthune
