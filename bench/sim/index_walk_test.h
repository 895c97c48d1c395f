#pragma once
// One walker's test over a floor's walk indexes, found once for a whole
// search, as the game's searches ask it: its neighbour answer takes a
// tile's eight neighbours at once, and it keeps its own bounds.
#include <cstdint>

#include "sim/world/floor_walk_test.h"

namespace vorthune {

struct IndexWalkTest {
  FloorWalkIndexes indexes;
  WalkExceptions except;
  bool operator()(int64_t x, int64_t y) const { return indexes.canWalk(x, y, except); }
  bool inBounds(int64_t x, int64_t y) const { return indexes.inBounds(x, y); }
  unsigned neighbours(int64_t x, int64_t y) const { return indexes.canWalkNeighbours(x, y, except); }
};

}  // namespace vorthune
