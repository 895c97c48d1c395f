#pragma once
// Brings a world model up to date from events: "after" values replace the
// actor's field, "gained" values are added (a sale's gold, a pickup's item,
// a quest reward, a salvage), ground loot and monsters follow their events.
//
// It trusts what it is given. Only the events this world's own step produced
// (and, in solo play, the bridge's coordinator events) may reach it, each
// exactly once, and never an event decoded from a client: a "gained" event
// applied twice pays twice.
#include "sim/world/world_state_fwd.h"

namespace vorthune {

class HeadlessEventApplier {
 public:
  explicit HeadlessEventApplier(HeadlessDungeonState& state) : _state(state) {}

  void apply(const SimEvents& events);
  void apply(const SimEvent& event);

  HeadlessDungeonState& state() const { return _state; }

 private:
  HeadlessDungeonState& _state;
};

}  // namespace vorthune
