#pragma once
// Shared machinery of the event codec sources.
#include <array>
#include <memory>

#include "core/codec/described_codec.h"
#include "sim/events.h"
#include "sim/sim_event_registry.h"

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
  T v;
  codec::readDescribed(o, v);
  if (EventRefusal<T>::refuses(v)) return nullptr;
  return std::make_shared<const T>(std::move(v));
}

template <class T>
void writeEvent(const SimEvent& event, object& o) {
  codec::writeDescribed(static_cast<const T&>(event), o);
}

template <class... T>
constexpr std::array<EventCodec, sizeof...(T)> codecsOf() {
  return {EventCodec{T::kKind, &readEvent<T>, &writeEvent<T>}...};
}

}  // namespace vorthune::event_wire
