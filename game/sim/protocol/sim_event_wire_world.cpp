// Wire form of the travel, teleport-stone and world-feature events.
#include "sim/protocol/sim_event_wire_detail.h"

namespace vorthune {
// Lists the members of the travel, teleport stone, sign, summon and hidden pocket events for the
// generic codecs and returns those codecs through worldEventCodecs. Most of the wire form comes
// from the member lists and the kWireRules. HiddenPocketEvent is the exception: its rules keep the
// return position out of the generic writing, and its hook adds that position afterwards for two
// of the phases.
BOOST_DESCRIBE_STRUCT(WaygateTravelEvent, (),
                      (actorId, npcId, leg, goldSpent, goldAfter, floorId, toX, toY, usedAt, markNpcId,
                       markExpiresAt))
BOOST_DESCRIBE_STRUCT(WaygateRejectedEvent, (), (actorId, npcId, leg, reason, remainingSeconds, requiredLevel))
BOOST_DESCRIBE_STRUCT(ShipVoyageEvent, (), (actorId, landId, goldSpent, goldAfter, floorId, toX, toY))
BOOST_DESCRIBE_STRUCT(ShipVoyageRejectedEvent, (), (actorId, landId, reason))
BOOST_DESCRIBE_STRUCT(ChartReadEvent, (), (actorId, itemClassId, ok, reason))
BOOST_DESCRIBE_STRUCT(TeleportStoneWarpEvent, (), (actorId, stoneId, goldSpent, goldAfter, floorId, toX, toY))
BOOST_DESCRIBE_STRUCT(TeleportStoneDiscoveredEvent, (), (actorId, stoneId, discoveredStoneIds))
BOOST_DESCRIBE_STRUCT(TeleportStoneStateEvent, (), (actorId, discoveredStoneIds))
BOOST_DESCRIBE_STRUCT(HiddenPocketEvent, (),
                      (actorId, pocketId, pocketName, phase, remainingSeconds, xpBonusPct, floorId, toX, toY))
BOOST_DESCRIBE_STRUCT(SignReadEvent, (), (actorId, message, signX, signY, loreId))
BOOST_DESCRIBE_STRUCT(LandSummonNoticeEvent, (), (actorId, creatureId, text))
BOOST_DESCRIBE_STRUCT(BossSummonedEvent, (), (creatureId, floorId, text))
BOOST_DESCRIBE_STRUCT(SummonAltairResultEvent, (), (actorId, success, reason, entityId, creatureId))
BOOST_DESCRIBE_STRUCT(OfferAltairResultEvent, (), (actorId, success, reason, floorId, toX, toY))
}  // namespace vorthune

namespace vorthune::codec {
using namespace vorthune::event_wire;

// Without a mark the markNpcId key is left out. markExpiresAt has no rule here and keeps the
// default treatment.
template <>
inline constexpr auto kWireRules<WaygateTravelEvent> = std::array{
    FieldRule{.member = "markNpcId", .write = Write::nonEmpty},
};
// Both numbers explain a refusal and are left out at 0, so a missing key means that this limit
// does not apply.
template <>
inline constexpr auto kWireRules<WaygateRejectedEvent> = std::array{
    FieldRule{.member = "remainingSeconds", .write = Write::positive},
    FieldRule{.member = "requiredLevel", .write = Write::positive},
};
template <>
inline constexpr auto kWireRules<ChartReadEvent> = std::array{
    FieldRule{.member = "reason", .write = Write::nonEmpty},
};
// The list is bounded by kShortListMax. TeleportStoneStateEvent repeats the rule, and the two
// should be changed together.
template <>
inline constexpr auto kWireRules<TeleportStoneDiscoveredEvent> = std::array{
    FieldRule{.member = "discoveredStoneIds", .read = Read::textListAny, .bound = kShortListMax},
};
template <>
inline constexpr auto kWireRules<TeleportStoneStateEvent> = std::array{
    FieldRule{.member = "discoveredStoneIds", .read = Read::textListAny, .bound = kShortListMax},
};
// The three position members are barred from writing but have no read rule, so the generic pass
// still reads them when they are present. A nonzero xpBonusPct is written even if it is negative.
template <>
inline constexpr auto kWireRules<HiddenPocketEvent> = std::array{
    FieldRule{.member = "phase", .read = Read::lenientEnum},
    FieldRule{.member = "xpBonusPct", .write = Write::nonZero},
    FieldRule{.member = "floorId", .write = Write::never},
    FieldRule{.member = "toX", .write = Write::never},
    FieldRule{.member = "toY", .write = Write::never},
};
template <>
inline constexpr auto kWireRules<SignReadEvent> = std::array{
    FieldRule{.member = "loreId", .read = Read::nonEmptyText},
};

// The way back travels only when the visit ends.
template <>
struct WireHooks<HiddenPocketEvent> {
  // Nothing is left to do, since the generic read has already taken floorId, toX and toY.
  static void afterRead(const object&, HiddenPocketEvent&) {}
  static void afterWrite(const HiddenPocketEvent& e, object& o) {
    // Any phase other than expired or left stops here, and the object keeps no position keys. A
    // new phase that ends a visit must be added to this test, or its event would carry no way
    // back.
    if (e.phase != HiddenPocketPhase::expired && e.phase != HiddenPocketPhase::left) return;
    // The values are written unchecked, so a coordinate of 0 is sent like any other.
    o["floorId"] = e.floorId;
    o["toX"] = e.toX;
    o["toY"] = e.toY;
  }
};
}  // namespace vorthune::codec

namespace vorthune::event_wire {

// The span refers to a static table and stays valid for the rest of the program. An event that is
// only described above is not found through it.
std::span<const EventCodec> worldEventCodecs() {
  static constexpr auto kCodecs =
      codecsOf<WaygateTravelEvent, WaygateRejectedEvent, ShipVoyageEvent, ShipVoyageRejectedEvent, ChartReadEvent,
               TeleportStoneWarpEvent, TeleportStoneDiscoveredEvent, TeleportStoneStateEvent, HiddenPocketEvent,
               SignReadEvent, LandSummonNoticeEvent, BossSummonedEvent, SummonAltairResultEvent,
               OfferAltairResultEvent>();
  return kCodecs;
}

}  // namespace vorthune::event_wire
