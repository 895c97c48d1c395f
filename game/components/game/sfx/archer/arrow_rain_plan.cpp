/*
 * Turns one cast into a list of arrows with fixed landing points, times and slants. Targets and
 * fillers pass through the same landing step and draw from one generator in a set order, so a
 * given seed repeats the whole plan for the same inputs. The list is sorted last, because
 * lastLanding, and the end times built on it, read its final entry.
 */
#include "components/game/sfx/archer/arrow_rain_plan.h"

#include <algorithm>
#include <cmath>

#include "core/rng.h"

namespace vorthune {

int ArrowRainPlan::fillersFor(int level) {
  if (level >= 3) return 14;
  if (level == 2) return 10;
  if (level == 1) return 7;
  return 4;
}

ArrowRainPlan ArrowRainPlan::build(int level, const std::vector<std::pair<double, double>>& targets, double aimX,
                                   double aimY, double originX, double originY, double radius,
                                   std::optional<uint64_t> seed) {
  Rng rng(seed ? *seed : Rng::unseeded().nextU64());
  ArrowRainPlan plan;
  plan.originX = originX;
  plan.originY = originY;
  plan.aimX = aimX;
  plan.aimY = aimY;
  const double dx = aimX - originX, dy = aimY - originY;
  const double theta = dx == 0 && dy == 0 ? 0 : std::atan2(dy, dx);
  // NaN fails the comparison and falls back to the floor too.
  const double r = radius >= 16 ? radius : 16;
  auto land = [&](double x, double y, double d, bool onTarget) {
    ArrowRainDrop a;
    a.x = x;
    a.y = y;
    a.onTarget = onTarget;
    // Distance delays the landing: 0.34 to 0.41 s at the caster, 0.84 to 0.91 s at full reach.
    a.landAt = d * 0.5 + 0.34 + rng.nextDouble() * 0.07;
    a.lean = (rng.nextDouble() - 0.5) * 0.24;
    plan._arrows.push_back(a);
  };
  for (size_t i = 0; i < targets.size() && i < kMaxTargets; ++i) {
    const auto [x, y] = targets[i];
    const double d = std::clamp(std::hypot(x - originX, y - originY) / r, 0.0, 1.0);
    land(x, y, std::isfinite(d) ? d : 1, true);
  }
  // Eight targets leave 22 - 8 = 14 places, just what level 3 asks for.
  const int n = std::min<int>(fillersFor(level), int(kMaxArrows - plan._arrows.size()));
  for (int i = 0; i < n; ++i) {
    const double u1 = rng.nextDouble(), u2 = rng.nextDouble();
    double f = std::fmod(i * 0.6180339887 + u2 * 0.25, 1.0);
    if (f < 0) f += 1;
    const double a = theta + (f * 2 - 1) * kHalfFan;
    // The square root pushes arrows outward, where the fan is wider. Each i has its own band, and
    // t runs from 0.28 r to r.
    const double t = (std::sqrt((u1 + i) / n) * 0.72 + 0.28) * r;
    land(originX + std::cos(a) * t, originY + std::sin(a) * t, std::clamp(t / r, 0.0, 1.0), false);
  }
  std::stable_sort(plan._arrows.begin(), plan._arrows.end(),
                   [](const ArrowRainDrop& a, const ArrowRainDrop& b) { return a.landAt < b.landAt; });
  return plan;
}

}  // namespace vorthune
