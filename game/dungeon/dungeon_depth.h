#pragma once
// Depth scaling: a depth index d and the run's level count L give a scale t
// in [0, 1], and from it every size of a floor. Simulation and client call
// these with the same inputs, so the operations keep the written order.
#include <cstdint>
#include <string>
#include <utility>

#include "dungeon/dungeon_random.h"

namespace vorthune {

// clamp(x, lo, hi); throws std::invalid_argument when lo > hi.
int64_t checkedClamp(int64_t x, int64_t lo, int64_t hi);
double checkedClamp(double x, double lo, double hi);

struct DungeonDepth {
  static double dungeonCommitment(int64_t levelCount);
  static double scaleT(int64_t depthIndex, int64_t levelCount);
  static int64_t scaledMapSize(int64_t base, int64_t levelCount, int64_t depthIndex);
  // (scaled minimum, scaled maximum) room side.
  static std::pair<int64_t, int64_t> scaledRoomSizes(int64_t levelCount, int64_t depthIndex, int64_t mapSize,
                                                     int64_t roomMax, int64_t roomMin);
  // Draws exactly once, also when the draw is below 1.
  static int64_t scaledRoomTarget(int64_t levelCount, int64_t depthIndex, DungeonRandom& random,
                                  int64_t roomCountMax, int64_t roomCountMin);
  static int64_t corridorHalfWidth(int64_t levelCount, int64_t depthIndex, bool wide);
  static int64_t scaledCircularRadiusBonus(int64_t levelCount, int64_t depthIndex);
  static int64_t scaledMonstersPerZone(int64_t base, int64_t levelCount, int64_t depthIndex);
  static double swarmTightness(int64_t levelCount, int64_t depthIndex);
  static std::string romanNumeral(int64_t n);
  static int64_t clampRequestedLevels(int64_t n) { return checkedClamp(n, int64_t{2}, int64_t{10}); }
};

}  // namespace vorthune
