#pragma once
// The door of the world in play for the requests the hero's small panels
// make (the skill tree, the combat numbers, the doll step).
#include "sim/protocol/intent.h"

namespace vorthune {

// Hands one intent to this world's simulation; without a bound simulation
// the intent goes nowhere.
class HeroIntentDoor {
 public:
  virtual ~HeroIntentDoor() = default;
  virtual void submit(const SimIntentPtr& intent) = 0;
};

}  // namespace vorthune
