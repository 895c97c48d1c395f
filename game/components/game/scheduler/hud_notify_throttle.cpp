/*
 * Sums frame times until they reach the interval; time past it is dropped, not carried over.
 */
#include "components/game/scheduler/hud_notify_throttle.h"

namespace vorthune {

bool HudNotifyThrottle::allow(double dt, bool finished) {
  if (finished) {
    _accumulated = 0;
    return true;
  }
  _accumulated += dt;
  if (_accumulated < kIntervalSeconds) return false;
  _accumulated = 0;
  return true;
}

}  // namespace vorthune
