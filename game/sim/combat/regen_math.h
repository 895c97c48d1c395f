#pragma once
// Regeneration arithmetic: a regeneration tick lasts 4 s and nominal "per
// tick" values pass through 0.25 and the world's regeneration rate; the
// periodic mana bill of toggled spells charges at exact intervals.
#include <cstdint>
#include <string>

namespace vorthune::regen_math {

inline constexpr double kRegenTickSeconds = 4.0;

double effectiveRegenPerTick(double perTick, double rate);
double effectiveRegenPerSecond(double perTick, double rate);
double ringRegenGainPerSecondExact(int64_t max, double flatPerTick, double rate, double percentPerTick);
int64_t regenGainFromMaxPercent(int64_t max);
int64_t manaDrainFromMaxPercent(int64_t maxMana, double percent);
std::string formatRegenAmount(double value);

struct PeriodicManaBill {
  double leftoverSeconds = 0;
  int64_t mana = 0;
  int64_t manaSpent = 0;
  bool ranOut = false;
  friend bool operator==(const PeriodicManaBill&, const PeriodicManaBill&) = default;
};
PeriodicManaBill billPeriodicMana(int64_t cost, int64_t mana, double accumulatedSeconds, double dt,
                                  double intervalSeconds);

}  // namespace vorthune::regen_math
