/*
 * Scales one catalogue row's regeneration by a stat percent, rounding the flat amounts but not the
 * percentages.
 */
#include "sim/items/ring_regen.h"

#include <algorithm>
#include <cmath>

#include "imports/item_balance.h"

namespace vorthune {

RingRegenValues RingRegenValues::of(const ItemBalanceEntry& row, int64_t statPercent) {
  const double f = statPercent == 100 ? 1.0 : double(statPercent) / 100;
  auto flat = [&](int64_t v) {
    // At 40 percent a flat 1 becomes 0.4, rounds to 0 and is raised to 1.
    if (v > 0 && statPercent != 100) return std::max<int64_t>(1, int64_t(std::round(double(v) * f)));
    return v;
  };
  RingRegenValues r;
  r.hpPerTick = flat(row.regenHpPerTick);
  r.manaPerTick = flat(row.regenManaPerTick);
  r.hpPercentPerTick = row.regenHpPercentPerTick * f;
  r.manaPercentPerTick = row.regenManaPercentPerTick * f;
  return r;
}

}  // namespace vorthune
