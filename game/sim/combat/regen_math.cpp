/*
 * Converts nominal regeneration into real rates, takes rounded shares of a maximum, and bills
 * running mana costs. The bill keeps no state, so the caller must pass the returned leftover and
 * mana into the next call.
 */
#include "sim/combat/regen_math.h"

#include <cmath>
#include <cstdio>

#include "core/numbers.h"

namespace vorthune::regen_math {

double effectiveRegenPerTick(double v, double rate) { return v * 0.25 * (rate >= 0 ? rate : 0); }

double effectiveRegenPerSecond(double v, double rate) { return effectiveRegenPerTick(v, rate) / kRegenTickSeconds; }

double ringRegenGainPerSecondExact(int64_t max, double flat, double rate, double percent) {
  const double fromMax = max > 0 ? double(max) * percent / 100 : 0;
  // Both parts are per tick: 2 percent of 200 plus 4 flat is 8, which at rate 1 gives 0.5 per
  // second.
  return effectiveRegenPerSecond(fromMax + flat, rate);
}

int64_t regenGainFromMaxPercent(int64_t max) { return max > 0 ? roundHalfAway(double(max) * 2 / 100) : 0; }

int64_t manaDrainFromMaxPercent(int64_t maxMana, double percent) {
  return maxMana > 0 ? roundHalfAway(double(maxMana) * percent / 100) : 0;
}

std::string formatRegenAmount(double v) {
  if (!std::isfinite(v)) return "0";
  if (v == std::trunc(v)) return std::to_string(truncateToInt(v));
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", v >= 1 ? 1 : 4, v);
  std::string s = buf;
  while (!s.empty() && s.back() == '0') s.pop_back();
  if (!s.empty() && s.back() == '.') s.pop_back();
  return s;
}

PeriodicManaBill billPeriodicMana(int64_t cost, int64_t mana, double acc, double dt, double interval) {
  if (!(interval > 0) || cost <= 0) return {acc, mana, 0, false};
  acc += dt;
  int64_t spent = 0;
  while (acc >= interval) {
    // At cost 5 and interval 1, 12 mana and 3.5 seconds pay twice, then run out with 2 mana left
    // and the leftover time cleared.
    if (mana < cost) return {0.0, mana, spent, true};
    spent += cost;
    mana -= cost;
    acc -= interval;
  }
  return {acc, mana, spent, false};
}

}  // namespace vorthune::regen_math
