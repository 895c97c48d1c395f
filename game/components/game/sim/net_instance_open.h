#pragma once
// The opened dungeon instance as the wire and the save carry it; the bridge
// builds it from events and the world's instance entry applies it.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vorthune {

struct InstanceOpenedEvent;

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

// The record of an event that names an opened instance (an opening, an
// accepted summon): no instance id when the event has none, the boss
// neither fought nor killed yet, nobody inside, no time limit known.
template <class Opening>
NetInstanceOpen netInstanceOpenFrom(const Opening& e) {
  NetInstanceOpen r;
  r.classId = e.classId;
  r.seed = e.seed;
  if (!e.instanceId.empty()) r.instanceId = e.instanceId;
  r.floorIds = e.floorIds;
  r.cityFloorId = e.cityFloorId;
  r.cityX = e.cityX;
  r.cityY = e.cityY;
  r.levelCount = e.levelCount;
  r.maxCapacity = e.maxCapacity;
  return r;
}
// A world server's opening, with who is inside already.
NetInstanceOpen netInstanceOpenOf(const InstanceOpenedEvent& e);

}  // namespace vorthune
