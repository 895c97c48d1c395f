#include "sim/obstacle_layer.h"

namespace vorthune {

void ObstacleLayer::setWalkable(int64_t x, int64_t y, bool walkable) {
  if (!_m.contains(x, y)) return;
  int64_t& v = _m.cell(x, y);
  if (v == -1 || v == -2 || v == -5) return;
  if (walkable) v = 0;
  else if (v == 0) v = 1;
}

}  // namespace vorthune
