#pragma once
// Shared machinery of the family codec sources: reading, writing and
// re-stamping one concrete intent class through its described fields.
#include <memory>
#include <string>
#include <type_traits>

#include "core/codec/described_codec.h"
#include "sim/protocol/intents.h"
#include "sim/protocol/sim_intent_registry.h"

namespace vorthune {
// The base fields, written ahead of each member's own.
BOOST_DESCRIBE_STRUCT(GuildIntent, (), (requestId))
BOOST_DESCRIBE_STRUCT(MarketplaceIntent, (), (requestId))
BOOST_DESCRIBE_STRUCT(TradeIntent, (), (requestId))
BOOST_DESCRIBE_STRUCT(StashIntent, (), (floorId, tileX, tileY, requestId))
}  // namespace vorthune

namespace vorthune::intent_wire {

using boost::json::object;
using boost::json::value;
using codec::FieldRule;
using codec::Read;
using codec::Write;

// Longest bag (the largest backpack tier) and the hotbar: client lists the
// wire leaves unbounded are capped there. Request ids are cut at 128 units.
inline constexpr int32_t kBagSlotsMax = 105;
inline constexpr int32_t kHotbarSlots = 10;
inline constexpr int32_t kRequestIdMax = 128;

// Classes whose copy with another actor is the very same value.
template <class T>
inline constexpr bool kKeepsActingActor = false;

template <class T>
std::string& actingActor(T& v) {
  if constexpr (requires { v.requestingActorId; }) return v.requestingActorId;
  else return v.actorId;
}

template <class T>
constexpr auto baseOf() {
  if constexpr (std::is_base_of_v<GuildIntent, T>) return std::type_identity<GuildIntent>{};
  else if constexpr (std::is_base_of_v<MarketplaceIntent, T>) return std::type_identity<MarketplaceIntent>{};
  else if constexpr (std::is_base_of_v<TradeIntent, T>) return std::type_identity<TradeIntent>{};
  else if constexpr (std::is_base_of_v<StashIntent, T>) return std::type_identity<StashIntent>{};
  else return std::type_identity<void>{};
}
template <class T>
using BaseOf = typename decltype(baseOf<T>())::type;

template <class T>
SimIntentPtr readIntent(const object& o, std::string_view actorId) {
  // Read in place: the intent is made once, not read and then moved.
  auto out = std::make_shared<T>();
  T& v = *out;
  // One cursor for the base record and the class's own members, which the
  // writers put after "type" in that order.
  codec::KeyCursor keys(o, !o.empty() && o.begin()->key() == "type" ? 1 : 0);
  if constexpr (!std::is_void_v<BaseOf<T>>) codec::readDescribed(o, static_cast<BaseOf<T>&>(v), keys);
  codec::readDescribed(o, v, keys);
  actingActor(v).assign(actorId.data(), actorId.size());
  return out;
}

template <class T>
void writeIntent(const SimIntent& intent, object& o) {
  const T& v = static_cast<const T&>(intent);
  if constexpr (!std::is_void_v<BaseOf<T>>) codec::writeDescribed(static_cast<const BaseOf<T>&>(v), o);
  codec::writeDescribed(v, o);
}

template <class T>
void writeIntentText(const SimIntent& intent, codec::ObjectText& w) {
  const T& v = static_cast<const T&>(intent);
  if constexpr (!std::is_void_v<BaseOf<T>>) codec::writeDescribedText(static_cast<const BaseOf<T>&>(v), w);
  codec::writeDescribedText(v, w);
}

template <class T>
constexpr auto textWriterOf() -> void (*)(const SimIntent&, codec::ObjectText&) {
  if constexpr (std::is_void_v<BaseOf<T>>) {
    if constexpr (codec::writesText<T>("type")) return &writeIntentText<T>;
    else return nullptr;
  } else {
    if constexpr (codec::writesText<BaseOf<T>, T>("type")) return &writeIntentText<T>;
    else return nullptr;
  }
}

template <class T>
SimIntentPtr withActor(const SimIntentPtr& intent, std::string_view actorId) {
  if constexpr (kKeepsActingActor<T>) {
    return intent;
  } else {
    T copy = static_cast<const T&>(*intent);
    actingActor(copy) = std::string(actorId);
    return std::make_shared<const T>(std::move(copy));
  }
}

template <class... T>
constexpr std::array<IntentCodec, sizeof...(T)> codecsOf() {
  return {IntentCodec{T::kKind, &readIntent<T>, &writeIntent<T>, &withActor<T>, textWriterOf<T>()}...};
}

}  // namespace vorthune::intent_wire
