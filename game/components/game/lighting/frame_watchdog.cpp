/*
 * Turns each frame's time into a running average and lowers the quality level when that stays too
 * high, with a pause after each drop.
 */
#include "components/game/lighting/frame_watchdog.h"

#include <cmath>

#include "components/game/sfx/light_math.h"

namespace vorthune {

void FrameWatchdog::reset() {
  level = 3;
  averageMs = 16;
  slowFor = 0;
  cooldown = 0;
}

bool FrameWatchdog::tick(double dt, std::optional<double> workMs, double rested) {
  dt = clampFinite(dt, 0, 10);
  const double sample = workMs ? clampFinite(*workMs, 0, 10000) : (dt - clampFinite(rested, 0, dt)) * 1000;
  averageMs += (sample - averageMs) * 0.1;
  if (cooldown > 0) {
    cooldown -= dt;
    return false;
  }
  // One tick at or below budget sets the count back to 0, so slow spells don't add up.
  slowFor = averageMs > (workMs ? kWorkBudgetMs : kIntervalBudgetMs) ? slowFor + dt : 0;
  if (slowFor < kSlowSeconds || level == 0) return false;
  --level;
  slowFor = 0;
  cooldown = kCooldownSeconds;
  if (announced) return false;
  announced = true;
  return true;
}

}  // namespace vorthune
