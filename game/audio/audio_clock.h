#pragma once
// Time and chance as the directors use them: the executor's clock in whole
// milliseconds (virtual in tests) and a random length between two bounds.
#include <chrono>
#include <cstdint>
#include <random>
#include <vector>

#include "platform/runtime/executor.h"
#include "sim/world_map_atlas.h"

namespace vorthune {

inline int64_t audioNowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(engine::Executor::current().now()).count();
}

// lo when lo is not below hi, else lo plus a uniform whole number of ms up to hi.
template <class Random>
int64_t audioBetweenMs(Random& random, int64_t lo, int64_t hi) {
  if (lo >= hi) return lo;
  return lo + std::uniform_int_distribution<int64_t>(0, hi - lo)(random);
}

inline std::vector<HuntingGround> huntingGroundsOnFloor(int64_t floorId) {
  return HuntingGroundCatalog::instance().onFloor(floorId);
}

}  // namespace vorthune
