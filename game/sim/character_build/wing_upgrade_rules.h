#pragma once
// Forging wings of a tier from the tier below: the wings' least level, the
// chance at that level and at +20, and the least group of the gear that
// raises it. Tier 1 wings come from gear, not from wings: no rule. The holy
// forge rolls by it and the item card words it.
#include <cstdint>
#include <optional>

namespace vorthune {

struct WingUpgradeRule {
  int64_t minWingLevel;
  double baseChance, maxChance;
  int64_t minGearGroup;
  static std::optional<WingUpgradeRule> forTier(int64_t resultTier);
};

}  // namespace vorthune
