#pragma once
// One floor's walkable matrix in the simulation (values as the tile
// collision bake writes them): 0 walks, everything else blocks walking.
#include <cstdint>
#include <vector>

#include "core/cached_floor_map.h"

namespace vorthune {

class ObstacleLayer {
 public:
  ObstacleLayer() = default;
  // Four bytes a cell, half the baked matrix's: every floor of a world keeps
  // its layer. A value past them (no gid the bake writes) is held as 1,
  // which blocks as it did.
  explicit ObstacleLayer(const LayerMatrix& matrix);

  int64_t width() const { return _width; }
  int64_t height() const { return _height; }
  bool inBounds(int64_t x, int64_t y) const { return x >= 0 && y >= 0 && x < _width && y < _height; }
  bool isWalkable(int64_t x, int64_t y) const { return inBounds(x, y) && cell(x, y) == 0; }
  int64_t valueAt(int64_t x, int64_t y) const { return inBounds(x, y) ? cell(x, y) : 0; }
  // Markers (-1, -2, -5) never change; opening writes 0, closing an open
  // cell writes 1 and leaves other blockers as they are.
  void setWalkable(int64_t x, int64_t y, bool walkable);
  // Markers and rule blocks (-3) let projectiles through; gids and 1 stop them.
  // Inline: a clear-line test asks it once a tile.
  bool blocksProjectile(int64_t x, int64_t y) const {
    if (!inBounds(x, y)) return true;
    const int32_t v = cell(x, y);
    return !(v == 0 || v == -1 || v == -2 || v == -3);
  }
  LayerMatrix matrix() const {
    LayerMatrix m(_width, _height);
    for (size_t i = 0; i < _cells.size(); ++i) m.cells()[i] = _cells[i];
    return m;
  }

 private:
  size_t index(int64_t x, int64_t y) const {
    return static_cast<size_t>(y) * static_cast<size_t>(_width) + static_cast<size_t>(x);
  }
  int32_t cell(int64_t x, int64_t y) const { return _cells[index(x, y)]; }
  int64_t _width = 0;
  int64_t _height = 0;
  std::vector<int32_t> _cells;
};

}  // namespace vorthune
