#pragma once
// One floor's walkable matrix in the simulation (values as the tile
// collision bake writes them): 0 walks, everything else blocks walking.
#include <cstdint>

#include "core/cached_floor_map.h"

namespace vorthune {

class ObstacleLayer {
 public:
  ObstacleLayer() = default;
  explicit ObstacleLayer(LayerMatrix matrix) : _m(std::move(matrix)) {}

  int64_t width() const { return _m.width(); }
  int64_t height() const { return _m.height(); }
  bool inBounds(int64_t x, int64_t y) const { return _m.contains(x, y); }
  bool isWalkable(int64_t x, int64_t y) const { return _m.contains(x, y) && _m.cell(x, y) == 0; }
  int64_t valueAt(int64_t x, int64_t y) const { return _m.at(x, y); }
  // Markers (-1, -2, -5) never change; opening writes 0, closing an open
  // cell writes 1 and leaves other blockers as they are.
  void setWalkable(int64_t x, int64_t y, bool walkable);
  // Markers and rule blocks (-3) let projectiles through; gids and 1 stop them.
  // Inline: a clear-line test asks it once a tile.
  bool blocksProjectile(int64_t x, int64_t y) const {
    if (!_m.contains(x, y)) return true;
    const int64_t v = _m.cell(x, y);
    return !(v == 0 || v == -1 || v == -2 || v == -3);
  }
  const LayerMatrix& matrix() const { return _m; }

 private:
  LayerMatrix _m;
};

}  // namespace vorthune
