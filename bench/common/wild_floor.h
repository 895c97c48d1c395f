// A square floor that is one wild zone from edge to edge, for the benchmarks
// that step wild spawns: the same field in the shard's and the world's.
#pragma once

#include <cstdint>
#include <vector>

#include "sim/monsters/wild_spawns.h"

namespace vorthune::bench {

inline WildSpawnFloor openWildField(int64_t floorId, int64_t side, std::vector<int64_t> roster, int64_t perZone) {
  WildSpawnFloor floor;
  floor.floorId = floorId;
  floor.zones.width = floor.zones.height = side;
  floor.zones.zones.assign(size_t(side * side), 0);
  floor.roster = std::move(roster);
  floor.monstersPerZone = perZone;
  return floor;
}

}  // namespace vorthune::bench
