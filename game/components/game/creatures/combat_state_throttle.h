#pragma once
// The pace of the presence layer's combat-state requests.

namespace vorthune {

// Combat-state requests ride on pose updates at most once a second.
struct CombatStateRequestThrottle {
  double interval = 1.0;
  double accumulated = 1.0;  // the first check is due at once
  bool due(double elapsedSeconds);
};

}  // namespace vorthune
