#pragma once
// The static layers of a floor recorded once per 16 x 16-tile chunk (ground,
// water, depth shading, extra layers) and the obstacle layer recorded per
// chunk-wide strip of one row and side, replayed every frame. A chunk with
// animated water is recorded in runs of cells, in drawing order: the runs
// over animated water once per water frame, the rest once, so a frame
// switch changes only the pictures (and the pixels) over that water.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "components/game/map/map_layer.h"
#include "dungeon/water_depth.h"
#include "platform/gfx/canvas.h"
#include "platform/engine2d/sprite.h"
#include "platform/gfx/picture.h"

namespace vorthune {

class TileSet;

// The depth shading of one chunk with a water layer.
class WaterDepthChunk {
 public:
  static constexpr uint8_t kBandAlpha[3] = {0, 33, 66};

  WaterDepthChunk(const LayerMatrix& water, int64_t cx, int64_t cy);
  // Shades tile (x, y): rectangles until the baked image arrives, then a
  // copy from it. Full tiles are always one 16 x 16 block at alpha 0.26.
  void paintTile(engine::gfx::Canvas& canvas, int64_t x, int64_t y,
                 const std::optional<engine::gfx::ColorFilter>& filter);
  bool hasPartialTiles() const { return _hasPartial; }
  const engine::gfx::Image& image() const { return _image; }
  // The 256 x 256 RGBA alpha bytes of the partial tiles (null without one).
  std::vector<uint8_t> bakeBuffer() const;
  void setImage(engine::gfx::Image img) { _image = std::move(img); _filteredImage = {}; }
  bool disposed = false;

 private:
  int64_t _cx, _cy;
  std::array<std::shared_ptr<const WaterBandMap>, 256> _bands;
  std::array<std::vector<uint8_t>, 256> _runs;  // 4-byte runs: column, row, length, band
  bool _hasPartial = false;
  engine::gfx::Image _image;
  engine::gfx::Image _filteredImage;
  std::optional<engine::gfx::ColorFilter> _filteredFor;
};

class StaticMapChunkCache {
 public:
  using Filter = std::function<bool(int64_t gid)>;
  static constexpr int64_t kChunkTiles = 16;

  StaticMapChunkCache(std::shared_ptr<const TileSet> tileSet, LayerRows ground, LayerRows water, int64_t width,
                      int64_t height, std::vector<LayerRows> extraLayers = {},
                      std::vector<Filter> extraLayerFilters = {});
  ~StaticMapChunkCache();

  int64_t warmVisible(int64_t count, const TileBounds& b, double zoom, const TileMaskPtr& tileMask = nullptr,
                      int64_t waterFrame = 0);
  int64_t renderVisible(engine::gfx::Canvas& canvas, const TileBounds& b, double zoom,
                        const TileMaskPtr& tileMask = nullptr, int64_t waterFrame = 0);
  void clear();
  void dispose();

  const std::optional<engine::gfx::ColorFilter>& colorFilter() const { return _colorFilter; }
  // A different filter (by value) clears the cache.
  void setColorFilter(std::optional<engine::gfx::ColorFilter> f);

  // Chunk and water-frame pairs recorded (unmasked).
  size_t framePictureCount() const;
  size_t maskedPictureCount() const { return _maskedPictures.size(); }
  // Pictures recorded since construction (a steady frame records none).
  int64_t recordings() const { return _recordings; }
  bool chunkHasAnimatedWater(int64_t cx, int64_t cy);
  WaterDepthChunk* depthChunk(int64_t cx, int64_t cy);

 private:
  static uint64_t key(int64_t cx, int64_t cy) { return (uint64_t(cx) << 32) | uint64_t(uint32_t(cy)); }
  struct Span { int64_t cx0, cx1, cy0, cy1; };
  // Some of a chunk's cells (local index y * 16 + x), drawn in this order.
  // A run over animated water is a rectangle of it, so its picture covers
  // only that water.
  struct Run {
    std::vector<uint8_t> cells;
    bool animated = false;
    std::array<engine::gfx::Picture, 4> pictures;  // by water frame; a still run only at 0
  };
  struct Chunk {
    std::vector<Run> runs;
    uint8_t frames = 0;  // bit f: the runs are recorded for water frame f
  };
  Span visibleChunkSpan(const TileBounds& b) const;
  void syncMask(const TileMaskPtr& mask);
  int64_t keyFrame(int64_t cx, int64_t cy, int64_t waterFrame);
  engine::gfx::Picture recordMasked(int64_t cx, int64_t cy, double zoom, const TileMask& mask);
  // The chunk's runs with their pictures for `frame`, recorded if missing
  // (`recorded` tells whether they were).
  Chunk& chunkAt(int64_t cx, int64_t cy, double zoom, int64_t frame, bool* recorded = nullptr);
  std::vector<Run> cutRuns(int64_t cx, int64_t cy, double zoom);
  bool cellAnimated(int64_t x, int64_t y);
  // One cell as the chunk draws it: ground, water and its depth shading,
  // the extra layers, leaving out what an opaque tile above covers.
  void drawCell(engine::gfx::Canvas& c, int64_t x, int64_t y, double zoom, int64_t frame, WaterDepthChunk* depth);
  void drawTile(engine::gfx::Canvas& c, const LayerRows& rows, int64_t x, int64_t y, double zoom, int64_t frame,
                const Filter* filter);
  // Whether the tile `drawTile` would draw replaces every pixel of its cell.
  bool coversCell(const LayerRows& rows, int64_t x, int64_t y, int64_t frame, const Filter* filter);
  void dropChunk(int64_t cx, int64_t cy);

  std::shared_ptr<const TileSet> _tileSet;
  LayerRows _ground, _water;
  std::vector<LayerRows> _extraLayers;
  std::vector<Filter> _extraLayerFilters;
  int64_t _width, _height;
  std::optional<engine::gfx::ColorFilter> _colorFilter;
  std::unordered_map<uint64_t, Chunk> _chunks;
  std::unordered_map<uint64_t, bool> _animatedWaterChunks;
  std::unordered_map<uint64_t, std::unique_ptr<WaterDepthChunk>> _depthChunks;
  std::unordered_map<uint64_t, engine::gfx::Picture> _maskedPictures;
  TileMaskPtr _currentMask;
  std::unordered_set<uint64_t> _maskChunks;
  std::unordered_map<int64_t, engine::e2d::Sprite> _filteredSprites;
  std::unordered_map<int64_t, bool> _opaqueTiles;  // gid * 4 + water frame
  int64_t _recordings = 0;
  // Outlives pending image decodes: a decode that lands after disposal is dropped.
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

class StaticObstacleRowCache {
 public:
  static constexpr int64_t kChunkTiles = 16;

  StaticObstacleRowCache(std::shared_ptr<const TileCollision> collision, std::shared_ptr<MapLayer> obstacles,
                         std::shared_ptr<const TileSet> tileSet);

  // Rows visited (at most count), whether or not they needed recording.
  int64_t warmVisible(int64_t count, const TileBounds& b, double zoom);
  int64_t renderRow(engine::gfx::Canvas& canvas, bool behindActors, int64_t minX, int64_t maxX, int64_t row,
                    double zoom);
  void invalidateAt(int64_t x, int64_t y);
  void clear() { _rowPictures.clear(); }
  static bool isCacheable(int64_t gid);
  // Behind its row's actors or in front of them.
  static bool drawsBehind(int64_t gid, const TileCollision* table);
  bool hasStrip(int64_t cx, int64_t row, bool behind) const { return _spriteRows.count(key(cx, row, behind)) != 0; }
  size_t pictureCount() const { return _rowPictures.size(); }
  int64_t recordings() const { return _recordings; }

 private:
  static uint64_t key(int64_t cx, int64_t row, bool behind) {
    return (uint64_t(cx) << 33) | (uint64_t(uint32_t(row)) << 1) | (behind ? 1u : 0u);
  }
  bool rowHasSprites(int64_t cx, int64_t row, bool behind) const;
  engine::gfx::Picture recordRow(int64_t cx, int64_t row, bool behind, double zoom);
  const engine::gfx::Picture& pictureFor(int64_t cx, int64_t row, bool behind, double zoom);

  std::shared_ptr<const TileCollision> _collision;
  std::shared_ptr<MapLayer> _obstacles;
  std::shared_ptr<const TileSet> _tileSet;
  std::unordered_map<uint64_t, engine::gfx::Picture> _rowPictures;
  std::unordered_set<uint64_t> _spriteRows;
  int64_t _recordings = 0;
};

}  // namespace vorthune
