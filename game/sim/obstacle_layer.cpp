/*
 * Narrows a floor's baked cells to 32 bits and lets single cells be opened or closed.
 */
#include "sim/obstacle_layer.h"

#include <climits>

namespace vorthune {

ObstacleLayer::ObstacleLayer(const LayerMatrix& matrix) : _width(matrix.width()), _height(matrix.height()) {
  _cells.reserve(matrix.cells().size());
  for (int64_t v : matrix.cells()) _cells.push_back(v >= INT32_MIN && v <= INT32_MAX ? static_cast<int32_t>(v) : 1);
}

void ObstacleLayer::setWalkable(int64_t x, int64_t y, bool walkable) {
  if (!inBounds(x, y)) return;
  int32_t& v = _cells[index(x, y)];
  if (v == -1 || v == -2 || v == -5) return;
  // A gid opened and then closed again comes back as 1.
  if (walkable) v = 0;
  else if (v == 0) v = 1;
}

}  // namespace vorthune
