#pragma once
// Every change to what a line over a floor crosses (its cells, a door
// toggled, a walk block or magic wall set or gone) takes a fresh number from
// one count kept by the process. A part of the terrain carries the number of
// its last change, so an answer remembered with those numbers still holds
// while they are the same: two different states of a part never share one,
// even across worlds and copies.
#include <atomic>
#include <cstdint>

namespace vorthune {

inline uint64_t nextTerrainEpoch() {
  static std::atomic<uint64_t> count{0};
  return count.fetch_add(1, std::memory_order_relaxed) + 1;
}

// The numbers of the parts a chase line reads on one floor.
struct LineTerrainStamp {
  uint64_t cells = 0;       // the authority cells of the floors
  uint64_t walkBlocks = 0;  // the walk-block overlays
  uint64_t walls = 0;       // the magic walls
  friend bool operator==(const LineTerrainStamp&, const LineTerrainStamp&) = default;
};

}  // namespace vorthune
