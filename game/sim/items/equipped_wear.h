#pragma once
// The clocks of worn timed gear, run by the world step for every living
// player: timed rings wear down and are used up, the worn pet gets hungry.
// Only a client without a simulation counts them itself; beside a world it
// shows the world's clocks, read back after every step.
#include <array>
#include <cstdint>
#include <optional>

#include "sim/protocol/inventory_entry.h"

namespace vorthune::items {

struct EquippedWearOutcome {
  bool ringUsedUp = false;   // a ring left its slot
  bool petStarved = false;   // the pet's fed time reached 0 in this step
  bool changed() const { return ringUsedUp || petStarved; }
};

// One worn timed item's clock as the world holds it (none: never worn yet).
struct WornClock {
  int64_t slot = 0;
  int64_t itemClassId = 0;
  std::optional<double> remainingSeconds;
};
// The two ring slots and the pet slot, in that order; empty where nothing is worn.
using WornClocks = std::array<std::optional<WornClock>, 3>;

struct EquippedWear {
  static WornClocks clocksOf(const EquipmentMap& equipment);

  // Wears the rings in slots 4 and 5 whose class has a wear duration and
  // feeds down the known pet in slot 7 by `dt` seconds. Nothing happens for
  // a player at 0 HP or below (time spent dead wears nothing out) or for a
  // step that is not a positive finite time.
  static EquippedWearOutcome tick(EquipmentMap& equipment, int64_t hitPoints, double dt);
};

}  // namespace vorthune::items
