// Wire form of the instance and dungeon events.
#include "sim/protocol/sim_event_wire_detail.h"

namespace vorthune {
// Gives the codec the member lists of these events, adds rules for members that are sent
// conditionally or read in a special way, and collects the readers and writers in one compile-time
// table. There are no hooks here, so a new member needs only its place in a describe list and, if
// it can be left out, a rule.
BOOST_DESCRIBE_STRUCT(InstanceOpenedEvent, (),
                      (classId, seed, cityFloorId, cityX, cityY, levelCount, playersInside, maxCapacity, instanceId,
                       floorIds, actorId, goldSpent))
BOOST_DESCRIBE_STRUCT(InstanceClosedEvent, (), (instanceId, floorIds))
BOOST_DESCRIBE_STRUCT(InstanceCapacityChangedEvent, (), (classId, playersInside, maxCapacity, cooldownRemainingSeconds))
BOOST_DESCRIBE_STRUCT(InstanceCompletedEvent, (), (classId, actorIds))
BOOST_DESCRIBE_STRUCT(InstanceBossKilledEvent, (), (creatureId))
BOOST_DESCRIBE_STRUCT(DungeonTimerEvent, (), (actorId, remainingSeconds))
}  // namespace vorthune

namespace vorthune::codec {
using namespace vorthune::event_wire;

// An opening without a charge sends no goldSpent key, and an empty instanceId or floorIds is left
// out too, so a receiver must accept their absence.
template <>
inline constexpr auto kWireRules<InstanceOpenedEvent> = std::array{
    FieldRule{.member = "instanceId", .write = Write::nonEmpty},
    FieldRule{.member = "floorIds", .write = Write::nonEmpty},
    FieldRule{.member = "goldSpent", .write = Write::positive},
};
template <>
inline constexpr auto kWireRules<InstanceClosedEvent> = std::array{
    FieldRule{.member = "instanceId", .write = Write::nonEmpty},
    FieldRule{.member = "floorIds", .write = Write::nonEmpty},
};
template <>
inline constexpr auto kWireRules<InstanceCapacityChangedEvent> = std::array{
    FieldRule{.member = "cooldownRemainingSeconds", .write = Write::positive},
};
template <>
inline constexpr auto kWireRules<InstanceCompletedEvent> = std::array{
    FieldRule{.member = "actorIds", .read = Read::textList},
};
}  // namespace vorthune::codec

namespace vorthune::event_wire {

// The span points at static storage and can be kept.
std::span<const EventCodec> instanceEventCodecs() {
  static constexpr auto kCodecs =
      codecsOf<InstanceOpenedEvent, InstanceClosedEvent, InstanceCapacityChangedEvent, InstanceCompletedEvent,
               InstanceBossKilledEvent, DungeonTimerEvent>();
  return kCodecs;
}

}  // namespace vorthune::event_wire
