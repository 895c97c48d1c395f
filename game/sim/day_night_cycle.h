#pragma once
// The shared world clock: one in-world day is 24 minutes of wall time, from
// one process-wide origin (milliseconds since the epoch).
#include <cstdint>
#include <functional>

namespace vorthune {

class DayNightCycle {
 public:
  static constexpr int64_t kDayMs = 1440000;

  static int64_t originMs() { return _origin; }
  static void setOriginMs(int64_t origin) { _origin = origin; }

  static double dayProgress();  // [0, 1)
  static double inWorldHour();  // [0, 24)
  static double nightFactorAtHour(double hour);
  static double nightFactor() { return nightFactorAtHour(inWorldHour()); }
  static void alignNowToHour(double hour);

  static double dayProgressAt(int64_t nowMs, int64_t originMs);
  // Tests pin the wall clock; nullptr restores the system clock.
  static void setClock(std::function<int64_t()> nowMs);
  static int64_t nowMs();

 private:
  static inline int64_t _origin = 0;
  static inline std::function<int64_t()> _clock;
};

}  // namespace vorthune
