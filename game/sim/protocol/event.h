#pragma once
// The event family: each outcome and state change of the simulation. Events
// are small immutable values shared as std::shared_ptr<const T>.
#include <cstdint>
#include <iterator>
#include <memory>
#include <vector>
#include <string_view>

#include "sim/protocol/event_kinds.h"

namespace vorthune {

enum class SimEventKind : uint16_t {
#define VORTHUNE_EVENT_KIND(Class, kind, wire, audience) kind,
  VORTHUNE_SIM_EVENTS(VORTHUNE_EVENT_KIND)
#undef VORTHUNE_EVENT_KIND
};

inline constexpr size_t kSimEventKindCount = 0
#define VORTHUNE_EVENT_COUNT(Class, kind, wire, audience) +1
    VORTHUNE_SIM_EVENTS(VORTHUNE_EVENT_COUNT)
#undef VORTHUNE_EVENT_COUNT
    ;

// Who receives an event that an intent produced.
enum class SimEventAudience : uint8_t { origin, all, others, actor };

std::string_view simEventWireType(SimEventKind kind);
SimEventAudience simEventAudience(SimEventKind kind);

class SimEvent {
 public:
  SimEventKind kind() const { return _kind; }
  std::string_view type() const { return simEventWireType(_kind); }
  bool operator==(const SimEvent&) const = default;

 protected:
  constexpr explicit SimEvent(SimEventKind kind) : _kind(kind) {}

 private:
  SimEventKind _kind;
};

using SimEventPtr = std::shared_ptr<const SimEvent>;

// Moves a batch of events onto the end of another.
inline void append(std::vector<SimEventPtr>& out, std::vector<SimEventPtr> more) {
  out.insert(out.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
}

// Field-wise equality of a concrete event.
#define VORTHUNE_EVENT_EQ(T) bool operator==(const T&) const = default

template <SimEventKind K>
struct SimEventOf : SimEvent {
  static constexpr SimEventKind kKind = K;
  constexpr SimEventOf() : SimEvent(K) {}
  bool operator==(const SimEventOf&) const = default;
};

template <class T>
const T* eventAs(const SimEvent& e) {
  return e.kind() == T::kKind ? static_cast<const T*>(&e) : nullptr;
}
template <class T>
std::shared_ptr<const T> eventAs(const SimEventPtr& e) {
  return e && e->kind() == T::kKind ? std::static_pointer_cast<const T>(e) : nullptr;
}
template <class T>
std::shared_ptr<const T> makeEvent(T value) {
  return std::make_shared<const T>(std::move(value));
}

}  // namespace vorthune
