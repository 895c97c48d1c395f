#pragma once
// Natural regeneration of the hero in a world without a simulation, and the
// vitals hold: a fresh gain kept off the shown bars while its drain effect
// is still flying towards the hero.
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/runtime/executor.h"

namespace vorthune {

namespace regen_rules {
// The seconds between two regeneration ticks at a frequency multiplier and
// a speed percent; a non-positive product falls back to one tick per 4 s.
double tickIntervalSeconds(double frequencyMultiplier, double speedPercent);
// What one tick is worth before rounding: (max x (p + 7/3) / 100) x 0.25 x d.
double tickAmount(int64_t maximum, double percentPerTick, double difficulty);
// Takes one whole interval off `clock` when it holds one: the tick's amount
// plus the carry, rounded half up (never below 0), the rest carried.
std::optional<int64_t> takeTick(double& clock, double& carry, double interval, double amount);
}  // namespace regen_rules

class VitalsHold {
 public:
  static constexpr engine::Duration kHold = engine::milliseconds(1600);

  void hold(int64_t hp, int64_t mana, engine::Duration now);
  bool expired(engine::Duration now) const { return !_end || now >= *_end; }
  void release();
  int64_t displayHp(int64_t actual, engine::Duration now) const;
  int64_t displayMana(int64_t actual, engine::Duration now) const;
  int64_t heldHp() const { return _hp; }
  int64_t heldMana() const { return _mana; }

 private:
  int64_t _hp = 0, _mana = 0;
  std::optional<engine::Duration> _end;
};

}  // namespace vorthune
