#pragma once
// What a worn ring regenerates per tick: a flat amount and a percent of the
// maximum, for hit points and mana. A forged ring's stat roll scales both,
// a positive flat amount never below 1. The world's combat sheet and the
// hero without a simulation read the same numbers.
#include <cstdint>

namespace vorthune {

struct ItemBalanceEntry;

struct RingRegenValues {
  int64_t hpPerTick = 0, manaPerTick = 0;
  double hpPercentPerTick = 0, manaPercentPerTick = 0;

  // One ring of catalogue row `row`; `statPercent` 100 for an unforged one.
  static RingRegenValues of(const ItemBalanceEntry& row, int64_t statPercent);
  RingRegenValues& operator+=(const RingRegenValues& o) {
    hpPerTick += o.hpPerTick;
    manaPerTick += o.manaPerTick;
    hpPercentPerTick += o.hpPercentPerTick;
    manaPercentPerTick += o.manaPercentPerTick;
    return *this;
  }
};

}  // namespace vorthune
