#pragma once
// Shared machinery of the event codec sources.
#include <array>
#include <memory>

#include "core/codec/described_codec.h"
#include "sim/protocol/events.h"
#include "sim/protocol/sim_event_registry.h"

namespace vorthune {
// Enumerations that travel by name.
BOOST_DESCRIBE_ENUM(TradeResultCode, ok, notAvailable, invalidRequest, unknownTarget, cannotTradeSelf,
                    targetUnavailable, tooFar, wrongFloor, actorDead, notInTrade, noPendingRequest, duplicateItem,
                    foreignItem, equippedItem, stashItem, invalidQuantity, insufficientGold, goldOverflow,
                    inventoryFull, staleRevision, notReady, notConfirmed, mergeFailed, partnerDisconnected)
BOOST_DESCRIBE_ENUM(StashResultCode, ok, notNearStash, noStashTile, wrongFloor, invalidTab, invalidSlot,
                    invalidInventoryIndex, inventoryFull, stashFull, emptySource, invalidItem, mergeFailed,
                    insufficientGold, maxTabsReached)
BOOST_DESCRIBE_ENUM(PlayerInspectResult, ok, unknownTarget, cannotInspectSelf, wrongFloor, notInProtectionZone,
                    targetNotInProtectionZone, viewerInCombat, targetInCombat, viewerMoving, targetMoving)
BOOST_DESCRIBE_ENUM(HiddenPocketPhase, entered, warning, expired, left)
}  // namespace vorthune

namespace vorthune::event_wire {

using boost::json::object;
using boost::json::value;
using codec::FieldRule;
using codec::Read;
using codec::Write;

// An event class may refuse an object it cannot stand for.
template <class T>
struct EventRefusal {
  static bool refuses(const T&) { return false; }
};

template <class T>
SimEventPtr readEvent(const object& o) {
  // Read in place: the event is made once, not read and then moved.
  auto out = std::make_shared<T>();
  T& v = *out;
  // The writers put "type" first: the members follow it.
  codec::KeyCursor keys(o, !o.empty() && o.begin()->key() == "type" ? 1 : 0);
  codec::readDescribed(o, v, keys);
  if (EventRefusal<T>::refuses(v)) return nullptr;
  return out;
}

template <class T>
void writeEvent(const SimEvent& event, object& o) {
  codec::writeDescribed(static_cast<const T&>(event), o);
}

// Puts `key` right after the key `after` (an object keeps insertion order, so
// a value written by a hook can still sit where its event's key order wants it).
inline void placeAfter(object& o, std::string_view after, std::string_view key, value v) {
  object out;
  out.reserve(o.size() + 1);
  for (auto& kv : o) {
    out.emplace(kv.key(), std::move(kv.value()));
    if (kv.key() == after) out.emplace(key, std::move(v));
  }
  if (!out.contains(key)) out.emplace(key, std::move(v));
  o = std::move(out);
}

// Lists the wire leaves unbounded are capped at their natural size.
inline constexpr int32_t kBagRowsMax = 105;      // the largest backpack tier
inline constexpr int32_t kHotbarSlotsMax = 10;
inline constexpr int32_t kPartyMembersMax = 5;
inline constexpr int32_t kShortListMax = 1000;    // ids, tiles, flags and records sent in one event
inline constexpr int32_t kMapEntriesMax = 1000;

template <class T>
void writeEventText(const SimEvent& event, codec::ObjectText& w) {
  codec::writeDescribedText(static_cast<const T&>(event), w);
}

template <class T>
constexpr auto textWriterOf() -> void (*)(const SimEvent&, codec::ObjectText&) {
  if constexpr (codec::writesText<T>("type")) return &writeEventText<T>;
  else return nullptr;
}

template <class... T>
constexpr std::array<EventCodec, sizeof...(T)> codecsOf() {
  return {EventCodec{T::kKind, &readEvent<T>, &writeEvent<T>, textWriterOf<T>()}...};
}

}  // namespace vorthune::event_wire
