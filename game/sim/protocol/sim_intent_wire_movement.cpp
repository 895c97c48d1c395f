// Wire form of the movement, travel and world intents.
#include "sim/protocol/sim_intent_wire_detail.h"

namespace vorthune {
// The order of names is the order on the wire, and readIntent walks the keys with a cursor in that
// same order. Intents with an empty list, such as the heartbeat, add no fields here, so the type
// carries the message.
BOOST_DESCRIBE_STRUCT(MoveStartIntent, (), (floorId, fromX, fromY, dirX, dirY, speed, moveSeq))
BOOST_DESCRIBE_STRUCT(TravelIntent, (), (floorId, toX, toY))
BOOST_DESCRIBE_STRUCT(ToggleDoorIntent, (), (floorId, tileX, tileY))
BOOST_DESCRIBE_STRUCT(ReadSignIntent, (), (floorId, tileX, tileY))
BOOST_DESCRIBE_STRUCT(OpenInstanceIntent, (),
                      (classId, seed, cityFloorId, cityX, cityY, levelCount, goldCost, scrollItemClassId))
BOOST_DESCRIBE_STRUCT(CloseInstanceIntent, (), (instanceId))
BOOST_DESCRIBE_STRUCT(RespawnIntent, (), ())
BOOST_DESCRIBE_STRUCT(TeleportToRespawnIntent, (), ())
BOOST_DESCRIBE_STRUCT(HeartbeatIntent, (), ())
BOOST_DESCRIBE_STRUCT(WaygateTravelIntent, (), (npcId, leg))
BOOST_DESCRIBE_STRUCT(SailShipIntent, (), (landId))
BOOST_DESCRIBE_STRUCT(ReadChartIntent, (), (itemClassId))
BOOST_DESCRIBE_STRUCT(WarpTeleportStoneIntent, (), (stoneId))
BOOST_DESCRIBE_STRUCT(ActivateTeleportStoneIntent, (), (stoneId))
BOOST_DESCRIBE_STRUCT(RequestTeleportStoneStateIntent, (), ())
BOOST_DESCRIBE_STRUCT(ChooseStartingResidenceIntent, (), (landId))
BOOST_DESCRIBE_STRUCT(OfferAltairIntent, (), (tileX, tileY, inventoryIndices))
BOOST_DESCRIBE_STRUCT(SummonAltairIntent, (), (tileX, tileY, inventoryIndices, isPrivate))
BOOST_DESCRIBE_STRUCT(OpenBossChestIntent, (), (chestKey))
BOOST_DESCRIBE_STRUCT(DollTutorialDoneIntent, (), ())
}  // namespace vorthune

namespace vorthune::codec {
using namespace vorthune::intent_wire;

// Zero and negative values are both left out: speed 0 with moveSeq 7 sends only moveSeq.
template <>
inline constexpr auto kWireRules<MoveStartIntent> = std::array{
    FieldRule{.member = "speed", .write = Write::positive},
    FieldRule{.member = "moveSeq", .write = Write::positive},
};
// An instance that costs nothing is sent without the key.
template <>
inline constexpr auto kWireRules<OpenInstanceIntent> = std::array{
    FieldRule{.member = "goldCost", .write = Write::positive},
};
// An empty id is left out rather than sent as an empty string.
template <>
inline constexpr auto kWireRules<CloseInstanceIntent> = std::array{
    FieldRule{.member = "instanceId", .write = Write::nonEmpty},
};
// The list has its own reader and is capped at 105 entries, the length of the longest bag.
template <>
inline constexpr auto kWireRules<OfferAltairIntent> = std::array{
    FieldRule{.member = "inventoryIndices", .read = Read::inventoryIndices, .bound = kBagSlotsMax},
};
// The indices follow the same rule as an offer. The flag travels as "private", a C++ keyword that
// no member can be named after, and is sent only when true.
template <>
inline constexpr auto kWireRules<SummonAltairIntent> = std::array{
    FieldRule{.member = "inventoryIndices", .read = Read::inventoryIndices, .bound = kBagSlotsMax},
    FieldRule{.member = "isPrivate", .key = "private", .write = Write::whenTrue},
};
}  // namespace vorthune::codec

namespace vorthune::intent_wire {

std::span<const IntentCodec> movementIntentCodecs() {
  // Being compile-time constant, the table does not depend on the order in which static objects
  // are set up. The order of classes is free, since the registry files each entry under its kind.
  static constexpr auto kCodecs =
      codecsOf<MoveStartIntent, TravelIntent, ToggleDoorIntent, ReadSignIntent, OpenInstanceIntent,
               CloseInstanceIntent, RespawnIntent, TeleportToRespawnIntent, HeartbeatIntent, WaygateTravelIntent,
               SailShipIntent, ReadChartIntent, WarpTeleportStoneIntent, ActivateTeleportStoneIntent,
               RequestTeleportStoneStateIntent, ChooseStartingResidenceIntent, OfferAltairIntent,
               SummonAltairIntent, OpenBossChestIntent, DollTutorialDoneIntent>();
  return kCodecs;
}

}  // namespace vorthune::intent_wire
