#pragma once
// Which rooms of a floor are joined by corridors, and the order in which the
// rooms are visited from the start room to the end room.
#include <cstdint>
#include <utility>
#include <vector>

#include "dungeon/dungeon_random.h"
#include "core/tile_geometry.h"

namespace vorthune {

struct RoomGraph {
  std::vector<int64_t> order;                      // start room first, end room last
  std::vector<std::pair<int64_t, int64_t>> edges;  // (a, b), a < b, in the order linked

  static RoomGraph build(const std::vector<TileXY>& centres, DungeonRandom& random);
};

}  // namespace vorthune
