#pragma once
// One named tile layer of the client's current floor, the drawing rules every
// map painter shares, and the render frame the game map prepares per frame.
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <utility>

#include "components/game/map/grid_position.h"
#include "platform/gfx/geometry.h"
#include "platform/gfx/paint.h"
#include "platform/gfx/path.h"
#include "core/cached_floor_map.h"
#include "imports/tile_collision.h"

namespace vorthune {

using LayerRows = std::shared_ptr<LayerMatrix>;

// The camera's world rectangle and zoom, asked each frame; no view draws
// the whole map at zoom 1.
struct MapViewAndZoom {
  std::optional<engine::gfx::Rect> view;
  double zoom = 1;
};

class MapLayer {
 public:
  using ChangeHook = std::function<void(int64_t x, int64_t y, int64_t oldGid, int64_t newGid)>;

  // The rows are shared with whoever built the layer: writes are seen by all.
  explicit MapLayer(LayerRows rows = nullptr, std::shared_ptr<const TileCollision> collision = nullptr)
      : _rows(rows ? std::move(rows) : std::make_shared<LayerMatrix>()), _collision(std::move(collision)) {}

  // The "obstacles" layer of a materialised floor also reads its other layers.
  void setSiblings(LayerRows ground, LayerRows items, LayerRows overlay, LayerRows water) {
    _ground = std::move(ground);
    _items = std::move(items);
    _overlay = std::move(overlay);
    _water = std::move(water);
  }

  int64_t width() const { return _rows->width(); }
  int64_t height() const { return _rows->height(); }
  bool inBounds(int64_t x, int64_t y) const { return _rows->contains(x, y); }
  int64_t valueAt(int64_t x, int64_t y) const { return _rows->cell(x, y); }
  int64_t value(const GridPosition& p) const { return valueAt(p.x(), p.y()); }
  std::optional<int64_t> tryValueAt(int64_t x, int64_t y) const {
    if (!inBounds(x, y)) return std::nullopt;
    return valueAt(x, y);
  }
  void writeAt(int64_t x, int64_t y, int64_t gid);
  void write(const GridPosition& p) { writeAt(p.x(), p.y(), 0); }

  bool isWalkable(int64_t x, int64_t y) const;
  bool isClosedDoorAt(int64_t x, int64_t y) const;
  bool isOpenDoorAt(int64_t x, int64_t y) const;
  bool blocksProjectileRay(int64_t x, int64_t y) const;
  static bool isHiddenObstacleMarker(int64_t gid) { return gid == -1 || gid == -3 || gid == -4 || gid == -5; }

  void setChangeHook(ChangeHook hook) { _hook = std::move(hook); }
  const LayerRows& rows() const { return _rows; }
  const std::shared_ptr<const TileCollision>& collision() const { return _collision; }
  const LayerRows& groundRows() const { return _ground; }
  const LayerRows& itemsRows() const { return _items; }
  const LayerRows& overlayRows() const { return _overlay; }
  const LayerRows& waterRows() const { return _water; }

 private:
  static int64_t read(const LayerRows& r, int64_t x, int64_t y) { return r ? r->at(x, y) : 0; }
  LayerRows _rows;
  std::shared_ptr<const TileCollision> _collision;
  LayerRows _ground, _items, _overlay, _water;
  ChangeHook _hook;
};

// Drawing rules of every map painter.
struct MapTileDraw {
  // The tile's destination in world pixels: one screen pixel of bleed on
  // every side hides seams at a fractional zoom (raised to at least 0.01).
  // At a whole zoom neighbours share one edge, on a whole world pixel, which
  // the camera maps to the same device position for both: no seam can open,
  // and without the bleed a tile writes only the pixels it shows.
  static engine::gfx::Rect mapTileDest(int64_t x, int64_t y, double zoom) {
    const double z = zoom < 0.01 || !(zoom == zoom) ? 0.01 : zoom;
    const double b = z == std::round(z) ? 0 : 0.51 / z;
    return engine::gfx::Rect::fromLTWH(double(x) * 16 - b, double(y) * 16 - b, 16 + 2 * b, 16 + 2 * b);
  }
  static const engine::gfx::Paint& mapTilePaint();
  static bool sameMapChunkZoom(std::optional<double> recorded, double zoom) {
    return recorded && std::abs(*recorded - zoom) < 0.0005;
  }
};

// Tile bounds, ends exclusive.
struct TileBounds {
  int64_t minX = 0, minY = 0, maxX = 0, maxY = 0;
  bool operator==(const TileBounds&) const = default;
};

using TileMask = std::set<std::pair<int64_t, int64_t>>;
using TileMaskPtr = std::shared_ptr<const TileMask>;

class MapRenderFrame {
 public:
  std::optional<engine::gfx::Rect> view;
  TileBounds bounds;
  double zoom = 1;
  int64_t revision = 0;
  std::shared_ptr<const std::map<int64_t, TileMaskPtr>> masks;
  std::shared_ptr<const std::map<int64_t, engine::gfx::Path>> clips;

  const TileMask& holesAt(int64_t depth) const;
  const TileMaskPtr& maskPtrAt(int64_t depth) const;
  const engine::gfx::Path* clipAt(int64_t depth) const;
};

}  // namespace vorthune
