/*
 * Maps wall time to a place in a repeating day: milliseconds since the origin are wrapped to one
 * day, scaled to hours and turned into a darkness from 0 to 1. The clock and origin are shared by
 * the whole process, so aligning the hour shifts it for every caller.
 */
#include "sim/day_night_cycle.h"

#include <chrono>
#include <cmath>

namespace vorthune {

namespace {
double smooth(double t) {
  const double c = t < 0 ? 0 : (t > 1 ? 1 : t);
  return c * c * (3 - 2 * c);
}
}  // namespace

void DayNightCycle::setClock(std::function<int64_t()> nowMs) { _clock = std::move(nowMs); }

int64_t DayNightCycle::nowMs() {
  if (_clock) return _clock();
  const auto us = std::chrono::duration_cast<std::chrono::microseconds>(
                      std::chrono::system_clock::now().time_since_epoch())
                      .count();
  // Rounds down before the epoch too: -1 microsecond gives -1 ms, where plain division would give
  // 0.
  return static_cast<int64_t>(us >= 0 ? us / 1000 : -((-us + 999) / 1000));
}

double DayNightCycle::dayProgressAt(int64_t now, int64_t origin) {
  // Wrapping subtraction, then a non-negative modulo: no overflow for any pair.
  const int64_t diff = static_cast<int64_t>(static_cast<uint64_t>(now) - static_cast<uint64_t>(origin));
  // The remainder takes the sign of diff, so -1 becomes 1439999, the last millisecond of the day.
  int64_t m = diff % kDayMs;
  if (m < 0) m += kDayMs;
  return static_cast<double>(m) / static_cast<double>(kDayMs);
}

double DayNightCycle::dayProgress() { return dayProgressAt(nowMs(), _origin); }

double DayNightCycle::inWorldHour() { return dayProgress() * 24.0; }

double DayNightCycle::nightFactorAtHour(double h) {
  if (std::isnan(h)) return 1;
  if (h >= 20 || h < 5) return 1;
  // Dawn fades from 1 to 0; hour 6 gives 0.5.
  if (h < 7) return 1 - smooth((h - 5) / 2);
  if (h < 18) return 0;
  return smooth((h - 18) / 2);
}

void DayNightCycle::alignNowToHour(double hour) {
  if (!std::isfinite(hour)) return;
  const double offset = std::round(hour / 24.0 * static_cast<double>(kDayMs));
  // Keep the offset within a few days so the conversion stays defined.
  const double bounded = std::fmod(offset, static_cast<double>(kDayMs) * 1000.0);
  _origin = static_cast<int64_t>(static_cast<uint64_t>(nowMs()) - static_cast<uint64_t>(static_cast<int64_t>(bounded)));
}

}  // namespace vorthune
