#pragma once
// The bonus that grows as hit points drop: 0 at full health, the whole
// maximum at or below a small share of it.
#include <algorithm>
#include <cstdint>

namespace vorthune::missing_hp_curve {

inline double missingHpBonusPercent(int64_t hp, int64_t maxHp, double maximum, double fullBonusAtHpRatio = 0.01) {
  if (!(maximum > 0) || maxHp <= 0 || hp >= maxHp) return 0;
  const double ratio = static_cast<double>(hp) / static_cast<double>(maxHp);
  if (ratio <= fullBonusAtHpRatio) return maximum;
  return maximum * std::clamp((1 - ratio) / (1 - fullBonusAtHpRatio), 0.0, 1.0);
}

}  // namespace vorthune::missing_hp_curve
