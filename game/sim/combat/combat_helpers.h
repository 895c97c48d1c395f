#pragma once
// Small helpers the combat rule files share.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>

#include "core/numbers.h"
#include "sim/combat/combat_state.h"
#include "sim/protocol/event.h"

namespace vorthune::combat_detail {

// A unique rule's number for an actor; none (or not a number) is 0.
inline double hookOr(const CombatUniqueRules::Percent& f, const HeadlessActor& a, double fallback = 0) {
  if (!f) return fallback;
  const double v = f(a);
  return std::isnan(v) ? fallback : v;
}

// amount x percent / 100, nearest, at least 1; 0 when there is nothing to scale.
inline int64_t scaleToPercent(int64_t amount, double percent) {
  if (amount < 1 || !(percent > 0)) return 0;
  return std::max<int64_t>(1, roundHalfAway(double(amount) * percent / 100));
}

}  // namespace vorthune::combat_detail
