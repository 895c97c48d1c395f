/*
 * Sums elapsed time and answers true once the sum reaches the interval, then restarts from zero.
 */
#include "components/game/creatures/combat_state_throttle.h"

#include <cmath>

namespace vorthune {

bool CombatStateRequestThrottle::due(double elapsedSeconds) {
  accumulated += elapsedSeconds;
  // A NaN sum would fail the comparison for good, so it counts as due and is reset.
  if (accumulated >= interval || std::isnan(accumulated)) {
    accumulated = 0;
    return true;
  }
  return false;
}

}  // namespace vorthune
