#pragma once
// The pace of the HUD's redraws for a running countdown (a spell's or an
// item's cooldown).

namespace vorthune {

// Lets the action bar refresh at once when a cooldown ends and otherwise at
// most every 0.1 s.
class HudNotifyThrottle {
 public:
  static constexpr double kIntervalSeconds = 0.1;
  bool allow(double dt, bool finished);

 private:
  double _accumulated = 0;
};

}  // namespace vorthune
