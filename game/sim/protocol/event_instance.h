/*
 * Announces the stages of an instance: opening, changes in its player count, the boss kill,
 * completion and closing, plus a countdown per actor. The opened and closed events carry an
 * instanceId, while the capacity and completion events name only a classId, so they cannot tell
 * apart two instances of one class.
 */
#pragma once
// Instance and dungeon events.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sim/protocol/event.h"

namespace vorthune {

struct InstanceOpenedEvent : SimEventOf<SimEventKind::instanceOpened> {
  std::string instanceId;
  std::vector<int64_t> floorIds;  // one per level, in level order
  std::string classId;
  int64_t seed = 0;
  int64_t cityFloorId = 100;
  int64_t cityX = 12;
  int64_t cityY = 14;
  // Independent of floorIds, which starts empty, so a default-built event claims 3 levels and
  // lists no floors. Set both together.
  int64_t levelCount = 3;
  std::optional<std::string> actorId;
  int64_t goldSpent = 0;
  int64_t playersInside = 0;
  int64_t maxCapacity = 5;
  VORTHUNE_EVENT_EQ(InstanceOpenedEvent);
};
struct InstanceClosedEvent : SimEventOf<SimEventKind::instanceClosed> {
  std::string instanceId;
  std::vector<int64_t> floorIds;
  VORTHUNE_EVENT_EQ(InstanceClosedEvent);
};
struct InstanceCapacityChangedEvent : SimEventOf<SimEventKind::instanceCapacityChanged> {
  std::string classId;
  int64_t playersInside = 0;
  int64_t maxCapacity = 5;
  double cooldownRemainingSeconds = 0;
  VORTHUNE_EVENT_EQ(InstanceCapacityChangedEvent);
};
struct InstanceCompletedEvent : SimEventOf<SimEventKind::instanceCompleted> {
  std::string classId;
  std::vector<std::string> actorIds;
  VORTHUNE_EVENT_EQ(InstanceCompletedEvent);
};
struct InstanceBossKilledEvent : SimEventOf<SimEventKind::instanceBossKilled> {
  std::optional<int64_t> creatureId;
  VORTHUNE_EVENT_EQ(InstanceBossKilledEvent);
};
struct DungeonTimerEvent : SimEventOf<SimEventKind::dungeonTimer> {
  std::string actorId;
  double remainingSeconds = 0;
  VORTHUNE_EVENT_EQ(DungeonTimerEvent);
};

}  // namespace vorthune
