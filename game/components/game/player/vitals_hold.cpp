/*
 * Computes regeneration ticks and keeps fresh gains off the shown vitals for a while. takeTick
 * works on a clock and a carry that the caller owns and must keep between calls. VitalsHold is
 * separate: hold adds pending amounts, and the display methods subtract them until it expires.
 */
#include "components/game/player/vitals_hold.h"

#include <algorithm>
#include <cmath>

namespace vorthune {

double regen_rules::tickIntervalSeconds(double frequencyMultiplier, double speedPercent) {
  double f = frequencyMultiplier > 0 ? frequencyMultiplier : 1;
  if (speedPercent > 0) f *= 1 + speedPercent / 100;
  if (!(f > 0) || !std::isfinite(f)) f = 1;
  return 4 / f;
}

double regen_rules::tickAmount(int64_t maximum, double percentPerTick, double difficulty) {
  const double p = std::min(percentPerTick, 100.0);
  const double base = maximum > 0 ? double(maximum) * (p + 7.0 / 3.0) / 100 : 0;
  return base * 0.25 * std::max(0.0, difficulty);
}

// With amount 1.4 and no carry, two ticks give 1 and then 2, leaving a carry of -0.2: rounding up
// borrows from later ticks.
std::optional<int64_t> regen_rules::takeTick(double& clock, double& carry, double interval, double amount) {
  if (!(interval > 0) || !(clock >= interval)) return std::nullopt;
  clock -= interval;
  const double a = amount + carry;
  const int64_t whole = std::max<int64_t>(0, int64_t(std::floor(a + 0.5)));
  carry = a - double(whole);
  return whole;
}

void VitalsHold::hold(int64_t hp, int64_t mana, engine::Duration now) {
  // Expiry leaves the old amounts in place, so they are dropped here before adding; a live hold
  // accumulates and its end moves.
  if (expired(now)) _hp = _mana = 0;
  _hp += std::max<int64_t>(0, hp);
  _mana += std::max<int64_t>(0, mana);
  _end = now + kHold;
}

void VitalsHold::release() {
  _hp = _mana = 0;
  _end.reset();
}

int64_t VitalsHold::displayHp(int64_t actual, engine::Duration now) const {
  return expired(now) ? actual : std::clamp<int64_t>(actual - _hp, 0, std::max<int64_t>(actual, 0));
}

int64_t VitalsHold::displayMana(int64_t actual, engine::Duration now) const {
  return expired(now) ? actual : std::clamp<int64_t>(actual - _mana, 0, std::max<int64_t>(actual, 0));
}

}  // namespace vorthune
