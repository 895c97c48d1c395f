/*
 * Records the tiles of a map into pictures on first need and replays them on later frames. For
 * floors, the visible chunks are drawn either through a tile mask or as runs that part still cells
 * from animated water. Depth shading comes from a helper per chunk that paints rectangles until
 * its baked image is ready; the bake then drops the chunk's pictures so that they are recorded
 * again. Obstacles are kept apart, as one strip per row, chunk and side, and must be invalidated
 * after a tile changes.
 */
#include "components/game/map/static_map_chunk_cache.h"

#include <algorithm>
#include <bit>

#include "assets/tile_set.h"
#include "components/game/map/map_tile_painter.h"
#include "core/game_ids.h"
#include "platform/runtime/executor.h"

namespace vorthune {

using engine::gfx::Canvas;
using engine::gfx::Color;
using engine::gfx::Picture;
using engine::gfx::PictureRecorder;
using engine::gfx::Rect;

// ---- depth shading ---------------------------------------------------------

WaterDepthChunk::WaterDepthChunk(const LayerMatrix& water, int64_t cx, int64_t cy) : _cx(cx), _cy(cy) {
  // Full tiles are told by pointer, not by content: tileBands has to hand back this same shared
  // map for a tile to count as full and stay out of the bake.
  const auto full = WaterDepth::fullTile();
  for (int64_t ty = 0; ty < 16; ++ty)
    for (int64_t tx = 0; tx < 16; ++tx) {
      const size_t i = size_t(ty * 16 + tx);
      _bands[i] = WaterDepth::tileBands(water, cx * 16 + tx, cy * 16 + ty);
      if (!_bands[i] || _bands[i] == full) continue;
      _hasPartial = true;
      const WaterBandMap& m = *_bands[i];
      auto& runs = _runs[i];
      for (int py = 0; py < 16; ++py) {
        int px = 0;
        while (px < 16) {
          const uint8_t b = m[size_t(py * 16 + px)];
          int end = px + 1;
          while (end < 16 && m[size_t(py * 16 + end)] == b) ++end;
          // Equal neighbours in a pixel row become one entry: bands 0 0 1 1 1 2 at the start of
          // row 4 give {2, 4, 3, 1}, then a band 2 entry from column 5. Band 0 is not shaded.
          if (b != 0) runs.insert(runs.end(), {uint8_t(px), uint8_t(py), uint8_t(end - px), b});
          px = end;
        }
      }
    }
}

std::vector<uint8_t> WaterDepthChunk::bakeBuffer() const {
  if (!_hasPartial) return {};
  std::vector<uint8_t> buf(256 * 256 * 4, 0);
  const auto full = WaterDepth::fullTile();
  for (size_t i = 0; i < 256; ++i) {
    if (!_bands[i] || _bands[i] == full) continue;
    const int tx = int(i % 16), ty = int(i / 16);
    const WaterBandMap& m = *_bands[i];
    for (int p = 0; p < 256; ++p) {
      const uint8_t b = m[size_t(p)];
      if (b == 0) continue;
      // The low four bits of p are the column, the rest the row. Tile 17 with p = 18 gives x = 18,
      // y = 17 and alpha byte 17483; the colour bytes stay 0, so the shade is black.
      const int x = tx * 16 + (p & 15), y = ty * 16 + (p >> 4);
      buf[size_t(y * 256 + x) * 4 + 3] = kBandAlpha[std::min<int>(b, 2)];
    }
  }
  return buf;
}

void WaterDepthChunk::paintTile(Canvas& canvas, int64_t x, int64_t y,
                                const std::optional<engine::gfx::ColorFilter>& filter) {
  const int64_t lx = x - _cx * 16, ly = y - _cy * 16;
  if (lx < 0 || ly < 0 || lx >= 16 || ly >= 16) return;
  const size_t i = size_t(ly * 16 + lx);
  const auto& bands = _bands[i];
  if (!bands) return;
  const bool fullTile = bands == WaterDepth::fullTile();
  if (fullTile || !_image) {
    if (fullTile) {
      // One 16 x 16 block at band 2 (alpha 0.26), drawn as a blit.
      const Color c = MapTilePainter::filteredColor(Color(uint32_t(kBandAlpha[2]) << 24), filter);
      const auto& s = MapTilePainter::solidTile(c);
      canvas.drawImageRect(s.image(), s.src(), Rect::fromLTWH(double(x) * 16, double(y) * 16, 16, 16),
                           MapTileDraw::mapTilePaint());
      return;
    }
    const auto& runs = _runs[i];
    for (size_t k = 0; k + 3 < runs.size(); k += 4) {
      engine::gfx::Paint p;
      p.antiAlias = false;
      p.color = MapTilePainter::filteredColor(Color(uint32_t(kBandAlpha[std::min<int>(runs[k + 3], 2)]) << 24),
                                              filter);
      canvas.drawRect(Rect::fromLTWH(double(x) * 16 + runs[k], double(y) * 16 + runs[k + 1], runs[k + 2], 1), p);
    }
    return;
  }
  const engine::gfx::Image* img = &_image;
  if (filter) {
    // The filter is applied to the baked image once, not per tile.
    if (!_filteredImage || _filteredFor != filter) {
      _filteredImage = MapTilePainter::filteredSprite(engine::e2d::Sprite(_image), *filter).image();
      _filteredFor = filter;
    }
    img = &_filteredImage;
  }
  canvas.drawImageRect(*img, Rect::fromLTWH(double(lx) * 16, double(ly) * 16, 16, 16),
                       Rect::fromLTWH(double(x) * 16, double(y) * 16, 16, 16), MapTileDraw::mapTilePaint());
}

// ---- chunk cache -----------------------------------------------------------

StaticMapChunkCache::StaticMapChunkCache(std::shared_ptr<const TileSet> tileSet, LayerRows ground, LayerRows water,
                                         int64_t width, int64_t height, std::vector<LayerRows> extraLayers,
                                         std::vector<Filter> extraLayerFilters)
    : _tileSet(std::move(tileSet)),
      _ground(std::move(ground)),
      _water(std::move(water)),
      _extraLayers(std::move(extraLayers)),
      _extraLayerFilters(std::move(extraLayerFilters)),
      _width(width),
      _height(height) {}

// Posted bakes share this flag, so it stays readable after the cache is gone and tells them to
// stop.
StaticMapChunkCache::~StaticMapChunkCache() { *_alive = false; }

void StaticMapChunkCache::setColorFilter(std::optional<engine::gfx::ColorFilter> f) {
  if (f == _colorFilter) return;
  _colorFilter = std::move(f);
  // Opacity is judged on the filtered sprite, so both maps go out of date together. The depth
  // chunks stay, as paintTile compares the filter itself.
  _filteredSprites.clear();
  _opaqueTiles.clear();
  clear();
}

// Half-open chunk ranges, clipped to the map, from exclusive upper tile bounds. On a map 40 wide,
// minX = 17 and maxX = 33 give cx0 = 1 and cx1 = 48 / 16 = 3; maxX = 32 gives 2 and leaves chunk 2
// out.
StaticMapChunkCache::Span StaticMapChunkCache::visibleChunkSpan(const TileBounds& b) const {
  return {std::max<int64_t>(b.minX, 0) / 16, (std::min(_width, b.maxX) + 15) / 16, std::max<int64_t>(b.minY, 0) / 16,
          (std::min(_height, b.maxY) + 15) / 16};
}

// Masks are compared by pointer, so a different set of tiles has to come as a new object.
// _maskChunks lets the callers pass over chunks without a masked tile.
void StaticMapChunkCache::syncMask(const TileMaskPtr& mask) {
  if (mask == _currentMask) return;
  _maskedPictures.clear();
  _currentMask = mask;
  _maskChunks.clear();
  if (mask)
    for (const auto& [x, y] : *mask) _maskChunks.insert(key(x / 16, y / 16));
}

// The answer is found once per chunk and survives clear(), so it relies on the water rows not
// changing.
bool StaticMapChunkCache::chunkHasAnimatedWater(int64_t cx, int64_t cy) {
  auto [it, fresh] = _animatedWaterChunks.try_emplace(key(cx, cy), false);
  if (fresh && _water) {
    const int64_t x1 = std::min(_water->width(), cx * 16 + 16), y1 = std::min(_water->height(), cy * 16 + 16);
    for (int64_t y = cy * 16; y < y1 && !it->second; ++y)
      for (int64_t x = cx * 16; x < x1; ++x)
        if (WaterAnimation::isAnimated(_water->cell(x, y))) {
          it->second = true;
          break;
        }
  }
  return it->second;
}

// Water frames repeat after four, so frame 6 becomes 2. Chunks without animated water get 0 for
// every frame, and a frame switch finds them already recorded.
int64_t StaticMapChunkCache::keyFrame(int64_t cx, int64_t cy, int64_t waterFrame) {
  if (waterFrame != 0 && _water && chunkHasAnimatedWater(cx, cy)) return waterFrame & 3;
  return 0;
}

// With a current executor the image is made in a posted task. Without one the bake runs here and
// calls dropChunk, so a caller must not hold a reference to this chunk's pictures across the call.
WaterDepthChunk* StaticMapChunkCache::depthChunk(int64_t cx, int64_t cy) {
  if (!_water) return nullptr;
  auto [it, fresh] = _depthChunks.try_emplace(key(cx, cy));
  if (!fresh) return it->second.get();
  it->second = std::make_unique<WaterDepthChunk>(*_water, cx, cy);
  WaterDepthChunk* chunk = it->second.get();
  if (chunk->hasPartialTiles()) {
    // Baked off the recording; the image lands on a later turn of the loop.
    auto bake = [this, alive = _alive, chunk, cx, cy, buf = chunk->bakeBuffer()]() {
      if (!*alive || chunk->disposed) return;
      chunk->setImage(engine::gfx::Image::fromRgba(buf, 256, 256));
      dropChunk(cx, cy);
    };
    if (auto* ex = engine::Executor::currentOrNull()) ex->post(std::move(bake));
    else bake();
  }
  return chunk;
}

// Both kinds of picture may hold the rectangles drawn before the bake. Once erased, they are
// recorded again with copies from the image.
void StaticMapChunkCache::dropChunk(int64_t cx, int64_t cy) {
  const uint64_t k = key(cx, cy);
  _chunks.erase(k);
  _maskedPictures.erase(k);
}

size_t StaticMapChunkCache::framePictureCount() const {
  size_t n = 0;
  for (const auto& [k, chunk] : _chunks) n += size_t(std::popcount(chunk.frames));
  return n;
}

bool StaticMapChunkCache::coversCell(const LayerRows& rows, int64_t x, int64_t y, int64_t frame, const Filter* filter) {
  if (!rows || !rows->contains(x, y)) return false;
  const int64_t gid = rows->cell(x, y);
  if (gid <= 0) return false;
  // The filter is asked before the lookup because the stored answer is shared by all layers, while
  // filters differ between them. The key joins tile and frame: gid 5 in frame 2 gives 22.
  if (filter && *filter && !(*filter)(gid)) return false;
  auto [it, fresh] = _opaqueTiles.try_emplace(gid * 4 + (frame & 3), false);
  if (fresh) {
    const auto sprite = MapTilePainter::drawnSprite(*_tileSet, gid, frame, _colorFilter, &_filteredSprites);
    it->second = sprite && MapTilePainter::opaque(*sprite);
  }
  return it->second;
}

void StaticMapChunkCache::drawTile(Canvas& c, const LayerRows& rows, int64_t x, int64_t y, double zoom, int64_t frame,
                                   const Filter* filter) {
  // These tests have to match those in coversCell: a tile judged covering but not drawn would
  // leave a hole, since what lies below it is skipped.
  if (!rows || !rows->contains(x, y)) return;
  const int64_t gid = rows->cell(x, y);
  if (gid <= 0) return;
  if (filter && *filter && !(*filter)(gid)) return;
  MapTilePainter::draw(c, *_tileSet, gid, x, y, zoom, frame, _colorFilter, &_filteredSprites);
}

namespace static_map_chunk_cache_detail {
const StaticMapChunkCache::Filter* extraFilter(const std::vector<StaticMapChunkCache::Filter>& filters, size_t k) {
  return k < filters.size() ? &filters[k] : nullptr;
}
}  // namespace static_map_chunk_cache_detail

void StaticMapChunkCache::drawCell(Canvas& c, int64_t x, int64_t y, double zoom, int64_t frame,
                                   WaterDepthChunk* depth) {
  using static_map_chunk_cache_detail::extraFilter;
  // The search runs from the top layer down. With three extra layers and only the middle one
  // opaque it stops at from = 2, the step back makes that 1, and layers 1 and 2 are drawn. If from
  // reaches 0, no extra layer covers the cell and drawing starts at the ground, or at the water
  // where that is opaque.
  const size_t extras = _extraLayers.size();
  // What lies under an opaque tile of the same cell is drawn over in every
  // pixel it wrote (the same destination, or inside it): left out.
  size_t from = extras;
  while (from > 0 && !coversCell(_extraLayers[from - 1], x, y, 0, extraFilter(_extraLayerFilters, from - 1))) --from;
  if (from == 0) {
    if (!coversCell(_water, x, y, frame, nullptr)) drawTile(c, _ground, x, y, zoom, 0, nullptr);
    drawTile(c, _water, x, y, zoom, frame, nullptr);
    if (depth) depth->paintTile(c, x, y, _colorFilter);
  } else {
    --from;
  }
  for (size_t k = from; k < extras; ++k)
    drawTile(c, _extraLayers[k], x, y, zoom, 0, extraFilter(_extraLayerFilters, k));
}

// A cell that gives false joins a still run, so false must mean that it looks the same in all
// water frames. The layers above are tested at frame 0, as drawCell draws them.
bool StaticMapChunkCache::cellAnimated(int64_t x, int64_t y) {
  using static_map_chunk_cache_detail::extraFilter;
  if (!_water || !_water->contains(x, y) || !WaterAnimation::isAnimated(_water->cell(x, y))) return false;
  // Water under an opaque tile of a layer above is not drawn at all.
  for (size_t k = 0; k < _extraLayers.size(); ++k)
    if (coversCell(_extraLayers[k], x, y, 0, extraFilter(_extraLayerFilters, k))) return false;
  return true;
}

std::vector<StaticMapChunkCache::Run> StaticMapChunkCache::cutRuns(int64_t cx, int64_t cy, double zoom) {
  const int64_t x0 = cx * 16, y0 = cy * 16;
  const int w = int(std::min(_width, x0 + 16) - x0), h = int(std::min(_height, y0 + 16) - y0);
  std::array<bool, 256> animated{};
  if (chunkHasAnimatedWater(cx, cy))
    for (int ly = 0; ly < h; ++ly)
      for (int lx = 0; lx < w; ++lx) animated[size_t(ly * 16 + lx)] = cellAnimated(x0 + lx, y0 + ly);
  std::vector<Run> runs;
  // Passes on each unbroken stretch of animated cells in a row as a half-open range: columns 3, 4,
  // 5 and 9 give (3, 6) and (9, 10).
  auto stretches = [&](int ly, auto&& each) {
    for (int lx = 0; lx < w;) {
      if (!animated[size_t(ly * 16 + lx)]) {
        ++lx;
        continue;
      }
      int end = lx + 1;
      while (end < w && animated[size_t(ly * 16 + end)]) ++end;
      each(lx, end);
      lx = end;
    }
  };
  auto addCells = [](Run& run, int ly, int lx0, int lx1) {
    for (int lx = lx0; lx < lx1; ++lx) run.cells.push_back(uint8_t(ly * 16 + lx));
  };
  if (MapTileDraw::mapTileDest(0, 0, zoom).left == 0) {
    // Edge to edge, a cell writes only its own pixels and the order between
    // cells shows nowhere: the still cells are one run, the water stretches
    // of equal columns in consecutive rows one each.
    Run still;
    for (int ly = 0; ly < h; ++ly)
      for (int lx = 0; lx < w; ++lx)
        if (!animated[size_t(ly * 16 + lx)]) addCells(still, ly, lx, lx + 1);
    if (!still.cells.empty()) runs.push_back(std::move(still));
    struct Block { int lx0, lx1, lastRow; size_t run; };
    std::vector<Block> blocks;
    for (int ly = 0; ly < h; ++ly)
      stretches(ly, [&](int lx0, int lx1) {
        // A stretch joins a block only if its columns are equal and the block reached the row just
        // above, which keeps each run a rectangle. Columns 3 to 5 in rows 2 to 4 make one run of
        // nine cells.
        auto open = std::find_if(blocks.begin(), blocks.end(), [&](const Block& b) {
          return b.lx0 == lx0 && b.lx1 == lx1 && b.lastRow == ly - 1;
        });
        if (open == blocks.end()) {
          // The block keeps the index of the run pushed next, because a pointer would go stale
          // when runs grows.
          blocks.push_back({lx0, lx1, ly, runs.size()});
          runs.push_back(Run{{}, true, {}});
          open = blocks.end() - 1;
        }
        open->lastRow = ly;
        addCells(runs[open->run], ly, lx0, lx1);
      });
    return runs;
  }
  // Tiles bleed over their neighbours: every cell keeps its place in the
  // row-major order, so still runs lie between the water's stretches.
  Run* still = nullptr;
  for (int ly = 0; ly < h; ++ly) {
    int lx = 0;
    auto stillUpTo = [&](int end) {
      for (; lx < end; ++lx) {
        if (!still) still = &runs.emplace_back();
        addCells(*still, ly, lx, lx + 1);
      }
    };
    stretches(ly, [&](int lx0, int lx1) {
      stillUpTo(lx0);
      runs.push_back(Run{{}, true, {}});
      addCells(runs.back(), ly, lx0, lx1);
      // The push may have moved the runs, so the old pointer is dropped and the next still cell
      // opens a new run. Without a stretch in between, a still run goes on into the next row.
      still = nullptr;
      lx = lx1;
    });
    stillUpTo(w);
  }
  return runs;
}

// Zoom is not part of the key, so a change of zoom needs clear() before the chunk is drawn again.
// The returned reference holds until the chunk is erased, as inserting into an unordered_map does
// not move its elements.
StaticMapChunkCache::Chunk& StaticMapChunkCache::chunkAt(int64_t cx, int64_t cy, double zoom, int64_t frame,
                                                         bool* recorded) {
  const uint64_t k = key(cx, cy);
  const uint8_t bit = uint8_t(1u << (frame & 3));
  if (recorded) *recorded = false;
  if (auto it = _chunks.find(k); it != _chunks.end() && (it->second.frames & bit)) return it->second;
  // First: a depth bake that runs at once drops the chunk's pictures.
  WaterDepthChunk* depth = depthChunk(cx, cy);
  auto [it, fresh] = _chunks.try_emplace(k);
  Chunk& chunk = it->second;
  if (fresh) chunk.runs = cutRuns(cx, cy, zoom);
  const int64_t x0 = cx * 16, y0 = cy * 16;
  // One recorded frame means the still runs have their picture too. With frame 0 done (frames =
  // 1), asking for frame 2 records only the animated runs into pictures[2] and makes frames 5.
  const bool stillDone = chunk.frames != 0;
  for (Run& run : chunk.runs) {
    if (!run.animated && stillDone) continue;
    PictureRecorder rec;
    Canvas& c = rec.beginRecording();
    const int64_t f = run.animated ? (frame & 3) : 0;
    for (uint8_t i : run.cells) drawCell(c, x0 + (i & 15), y0 + (i >> 4), zoom, f, depth);
    run.pictures[size_t(f)] = rec.endRecording();
    ++_recordings;
  }
  chunk.frames |= bit;
  if (recorded) *recorded = true;
  return chunk;
}

// Masked pictures are stored per chunk without a water frame, so their water is drawn at frame 0
// and one picture holds all the chunk's masked cells.
Picture StaticMapChunkCache::recordMasked(int64_t cx, int64_t cy, double zoom, const TileMask& mask) {
  const int64_t x0 = cx * 16, y0 = cy * 16;
  const int64_t x1 = std::min(_width, x0 + 16), y1 = std::min(_height, y0 + 16);
  PictureRecorder rec;
  Canvas& c = rec.beginRecording();
  WaterDepthChunk* depth = depthChunk(cx, cy);
  for (int64_t y = y0; y < y1; ++y)
    for (int64_t x = x0; x < x1; ++x)
      if (mask.count({x, y})) drawCell(c, x, y, zoom, 0, depth);
  ++_recordings;
  return rec.endRecording();
}

// The limit is on chunks newly recorded, not on chunks looked at, so repeated calls work through
// the visible span. A result below count means nothing visible was left to record.
int64_t StaticMapChunkCache::warmVisible(int64_t count, const TileBounds& b, double zoom, const TileMaskPtr& tileMask,
                                         int64_t waterFrame) {
  if (count < 1) return 0;
  syncMask(tileMask);
  const Span s = visibleChunkSpan(b);
  int64_t recorded = 0;
  for (int64_t cy = s.cy0; cy < s.cy1; ++cy)
    for (int64_t cx = s.cx0; cx < s.cx1; ++cx) {
      const uint64_t k = key(cx, cy);
      if (tileMask) {
        if (!_maskChunks.count(k) || _maskedPictures.count(k)) continue;
        // The right side is evaluated before the map slot is made. That order matters because
        // recordMasked can run a bake at once, and dropChunk then erases this same key.
        _maskedPictures[k] = recordMasked(cx, cy, zoom, *tileMask);
      } else {
        bool did = false;
        chunkAt(cx, cy, zoom, keyFrame(cx, cy, waterFrame), &did);
        if (!did) continue;
      }
      if (++recorded >= count) return recorded;
    }
  return recorded;
}

int64_t StaticMapChunkCache::renderVisible(Canvas& canvas, const TileBounds& b, double zoom,
                                           const TileMaskPtr& tileMask, int64_t waterFrame) {
  syncMask(tileMask);
  const Span s = visibleChunkSpan(b);
  int64_t drawn = 0;
  for (int64_t cy = s.cy0; cy < s.cy1; ++cy)
    for (int64_t cx = s.cx0; cx < s.cx1; ++cx) {
      const uint64_t k = key(cx, cy);
      if (tileMask) {
        if (!_maskChunks.count(k)) continue;
        auto it = _maskedPictures.find(k);
        // Chunks that warming has not reached are recorded here, during the draw.
        if (it == _maskedPictures.end()) it = _maskedPictures.emplace(k, recordMasked(cx, cy, zoom, *tileMask)).first;
        canvas.drawPicture(it->second);
      } else {
        const int64_t f = keyFrame(cx, cy, waterFrame);
        for (const Run& run : chunkAt(cx, cy, zoom, f).runs) {
          const Picture& pic = run.pictures[run.animated ? size_t(f) : 0];
          if (pic.opCount() > 0) canvas.drawPicture(pic);
        }
      }
      ++drawn;
    }
  return drawn;
}

// Drops the pictures but keeps depth chunks, animated-water answers and filtered sprites, which do
// not depend on zoom. Resetting _currentMask makes syncMask fill _maskChunks again even when the
// same mask comes back.
void StaticMapChunkCache::clear() {
  _chunks.clear();
  _maskedPictures.clear();
  _currentMask = nullptr;
  _maskChunks.clear();
}

void StaticMapChunkCache::dispose() {
  clear();
  for (auto& [k, d] : _depthChunks) {
    d->disposed = true;
    d->setImage({});
  }
  _depthChunks.clear();
}

// ---- obstacle strips -------------------------------------------------------

StaticObstacleRowCache::StaticObstacleRowCache(std::shared_ptr<const TileCollision> collision,
                                               std::shared_ptr<MapLayer> obstacles,
                                               std::shared_ptr<const TileSet> tileSet)
    : _collision(std::move(collision)), _obstacles(std::move(obstacles)), _tileSet(std::move(tileSet)) {
  // Notes up front which strips have something to draw, so that warming and drawing skip blank
  // ones with a set lookup.
  const int64_t w = _obstacles->width(), h = _obstacles->height();
  for (int64_t row = 0; row < h; ++row)
    for (int64_t cx = 0; cx * 16 < w; ++cx)
      for (bool behind : {true, false})
        if (rowHasSprites(cx, row, behind)) _spriteRows.insert(key(cx, row, behind));
}

bool StaticObstacleRowCache::isCacheable(int64_t gid) { return gid > 0 && !isDoorGid(gid); }

// An explicit draw order in the table wins. Without one, tiles of kind walk go in front and other
// kinds behind; with no table everything goes behind.
bool StaticObstacleRowCache::drawsBehind(int64_t gid, const TileCollision* table) {
  if (!table) return true;
  const auto draw = table->drawForGid(gid);
  if (draw) return *draw == TileDrawOrder::behind;
  return table->kindForGid(gid) != TileCollisionKind::walk;
}

bool StaticObstacleRowCache::rowHasSprites(int64_t cx, int64_t row, bool behind) const {
  if (row < 0 || row >= _obstacles->height()) return false;
  const int64_t x1 = std::min(_obstacles->width(), cx * 16 + 16);
  for (int64_t x = cx * 16; x < x1; ++x) {
    const int64_t gid = _obstacles->valueAt(x, row);
    if (isCacheable(gid) && drawsBehind(gid, _collision.get()) == behind) return true;
  }
  return false;
}

Picture StaticObstacleRowCache::recordRow(int64_t cx, int64_t row, bool behind, double zoom) {
  PictureRecorder rec;
  Canvas& c = rec.beginRecording();
  const int64_t x1 = std::min(_obstacles->width(), cx * 16 + 16);
  for (int64_t x = cx * 16; x < x1; ++x) {
    const int64_t gid = _obstacles->valueAt(x, row);
    // The same test as in rowHasSprites; if the two differed, strips would be recorded blank or
    // tiles left undrawn.
    if (!isCacheable(gid) || drawsBehind(gid, _collision.get()) != behind) continue;
    MapTilePainter::draw(c, *_tileSet, gid, x, row, zoom);
  }
  ++_recordings;
  return rec.endRecording();
}

// Zoom is not in the key here either, so clear() has to come before drawing at another zoom.
const Picture& StaticObstacleRowCache::pictureFor(int64_t cx, int64_t row, bool behind, double zoom) {
  const uint64_t k = key(cx, row, behind);
  auto it = _rowPictures.find(k);
  if (it == _rowPictures.end()) it = _rowPictures.emplace(k, recordRow(cx, row, behind, zoom)).first;
  return it->second;
}

// Nothing remembers where the last call stopped: each one begins at b.minY, and going further down
// takes moved bounds or a larger count.
int64_t StaticObstacleRowCache::warmVisible(int64_t count, const TileBounds& b, double zoom) {
  if (count < 1) return 0;
  const int64_t w = _obstacles->width();
  const int64_t cx0 = std::max<int64_t>(b.minX, 0) / 16, cx1 = (std::min(b.maxX, w) + 15) / 16;
  const int64_t y1 = std::min(b.maxY, _obstacles->height());
  int64_t rows = 0;
  for (int64_t row = std::max<int64_t>(b.minY, 0); row < y1; ++row) {
    for (int64_t cx = cx0; cx < cx1; ++cx)
      for (bool behind : {true, false})
        if (_spriteRows.count(key(cx, row, behind))) pictureFor(cx, row, behind, zoom);
    if (++rows >= count) break;
  }
  return rows;
}

// The upper bound is exclusive: minX = 10 and maxX = 20 give chunks 0 and 1. The row needs no
// range check, as _spriteRows has no entry outside the layer.
int64_t StaticObstacleRowCache::renderRow(Canvas& canvas, bool behindActors, int64_t minX, int64_t maxX, int64_t row,
                                          double zoom) {
  const int64_t w = _obstacles->width();
  const int64_t cx0 = std::max<int64_t>(minX, 0) / 16, cx1 = (std::min(maxX, w) + 15) / 16;
  int64_t drawn = 0;
  for (int64_t cx = cx0; cx < cx1; ++cx) {
    if (!_spriteRows.count(key(cx, row, behindActors))) continue;
    canvas.drawPicture(pictureFor(cx, row, behindActors, zoom));
    ++drawn;
  }
  return drawn;
}

// Call this after the layer has changed, because rowHasSprites reads the new tile. Both sides are
// redone, as the new tile may draw on the other side than the old one.
void StaticObstacleRowCache::invalidateAt(int64_t x, int64_t y) {
  const int64_t cx = x / 16;
  for (bool behind : {true, false}) {
    const uint64_t k = key(cx, y, behind);
    _rowPictures.erase(k);
    if (rowHasSprites(cx, y, behind)) _spriteRows.insert(k);
    else _spriteRows.erase(k);
  }
}

}  // namespace vorthune
