// Wire form of the character build and appearance events.
#include "sim/protocol/sim_event_wire_detail.h"

namespace vorthune {
// These descriptions stand in the namespace of the structs because Boost.Describe finds them
// through argument-dependent lookup. A member left out of a list is invisible to code that walks
// the described members.
BOOST_DESCRIBE_STRUCT(SkillTreeEvent, (), (actorId, points, learnedNodeId, reset, notice, goldAfter, rebirths))
BOOST_DESCRIBE_STRUCT(ReincarnationEvent, (),
                      (actorId, rebirths, floorId, tileX, tileY, fromFloorId, fromTileX, fromTileY, name))
BOOST_DESCRIBE_STRUCT(OutfitProgressEvent, (), (actorId, progress, newlyEarned))
BOOST_DESCRIBE_STRUCT(AppearanceUpdatedEvent, (), (actorId, appearance))
BOOST_DESCRIBE_STRUCT(HotbarUpdatedEvent, (), (actorId, slots, healthPotionItemId, manaPotionItemId))
BOOST_DESCRIBE_STRUCT(BackpackUpgradedEvent, (), (actorId, inventorySize, goldSpent, goldAfter))
}  // namespace vorthune

namespace vorthune::codec {
using namespace vorthune::event_wire;

// The rules and hooks are template specializations, so they must come before codecsOf uses them at
// the end. "points" is never written by the field writer because the hook below writes it in
// filtered form; reading still goes by the rule here.
template <>
inline constexpr auto kWireRules<SkillTreeEvent> = std::array{
    FieldRule{.member = "points", .write = Write::never, .read = Read::lenientMap, .bound = kMapEntriesMax},
    FieldRule{.member = "learnedNodeId", .write = Write::nonEmpty},
    FieldRule{.member = "reset", .write = Write::whenTrue},
    FieldRule{.member = "notice", .write = Write::nonEmpty},
    FieldRule{.member = "rebirths", .write = Write::positive},
};
template <>
inline constexpr auto kWireRules<ReincarnationEvent> = std::array{
    FieldRule{.member = "name", .write = Write::nonEmpty},
};
template <>
inline constexpr auto kWireRules<OutfitProgressEvent> = std::array{
    FieldRule{.member = "newlyEarned", .write = Write::nonEmpty, .read = Read::textList, .bound = kShortListMax},
};
template <>
inline constexpr auto kWireRules<HotbarUpdatedEvent> = std::array{
    FieldRule{.member = "slots", .bound = kHotbarSlotsMax},
    FieldRule{.member = "healthPotionItemId", .write = Write::always, .read = Read::positive},
    FieldRule{.member = "manaPotionItemId", .write = Write::always, .read = Read::positive},
};

// Only spent points travel, in ascending node order.
template <>
struct WireHooks<SkillTreeEvent> {
  static void afterRead(const object&, SkillTreeEvent&) {}
  // With points {a: 2, b: 0, c: 1} the object becomes {a: 2, c: 1}. It is placed even when nothing
  // was spent, right after "actorId", since appending it would put it behind the keys already
  // written.
  static void afterWrite(const SkillTreeEvent& e, object& o) {
    object points;
    for (const auto& [node, n] : e.points) {
      if (n > 0) points[node] = n;
    }
    placeAfter(o, "actorId", "points", std::move(points));
  }
};
}  // namespace vorthune::codec

namespace vorthune::event_wire {

std::span<const EventCodec> buildEventCodecs() {
  // Static, because the span returned and the pointers that the registry keeps refer to this
  // array. An event class missing from the list makes the registry throw when it is first built.
  static constexpr auto kCodecs = codecsOf<SkillTreeEvent, ReincarnationEvent, OutfitProgressEvent,
                                           AppearanceUpdatedEvent, HotbarUpdatedEvent, BackpackUpgradedEvent>();
  return kCodecs;
}

}  // namespace vorthune::event_wire
