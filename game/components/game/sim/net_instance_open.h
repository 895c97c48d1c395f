#pragma once
// The opened dungeon instance as the wire and the save carry it; the bridge
// builds it from events and the world's instance entry applies it.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vorthune {

struct NetInstanceOpen {
  std::string classId;
  int64_t seed = 0;
  std::optional<std::string> instanceId;
  std::vector<int64_t> floorIds;
  int64_t cityFloorId = 100;
  int64_t cityX = 100, cityY = 102;
  int64_t levelCount = 3;
  bool bossKilled = false;
  bool bossFightStarted = false;
  int64_t playersInside = 0;
  int64_t maxCapacity = 0;
  // None: the instance has no running time limit.
  std::optional<double> timeoutRemainingSeconds;
};

}  // namespace vorthune
