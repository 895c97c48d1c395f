#pragma once
// The clocks of worn timed gear, run by the world step for every living
// player: timed rings wear down and are used up, the worn pet gets hungry.
// The client counts the same clocks between equipment events, so both start
// a ring without a clock at its full duration.
#include <cstdint>

#include "sim/protocol/inventory_entry.h"

namespace vorthune::items {

struct EquippedWearOutcome {
  bool ringUsedUp = false;   // a ring left its slot
  bool petStarved = false;   // the pet's fed time reached 0 in this step
  bool changed() const { return ringUsedUp || petStarved; }
};

struct EquippedWear {
  // Wears the rings in slots 4 and 5 whose class has a wear duration and
  // feeds down the known pet in slot 7 by `dt` seconds. Nothing happens for
  // a player at 0 HP or below (time spent dead wears nothing out) or for a
  // step that is not a positive finite time.
  static EquippedWearOutcome tick(EquipmentMap& equipment, int64_t hitPoints, double dt);
};

}  // namespace vorthune::items
