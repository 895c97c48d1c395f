/*
 * Fixes a phase for each mote at construction and derives the rest from the time and progress
 * passed in, so equal inputs give equal motes.
 */
#include "components/game/sfx/ward_channel_plan.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "core/rng.h"

namespace vorthune {

WardChannelPlan::WardChannelPlan(std::optional<uint64_t> seed) {
  Rng rng(seed ? *seed : Rng::unseeded().nextU64());
  for (int i = 0; i < kOrbs; ++i) _phase[size_t(i)] = i / 8.0 + 0.04 * rng.nextDouble();
}

uint32_t WardChannelPlan::hue(double position) {
  static const std::vector<uint32_t> ramp{0xFFB074FF, 0xFFFF6CC8, 0xFF8C8CFF, 0xFFD890FF};
  return orbitHueAt(ramp, position);
}

void WardChannelPlan::sample(int i, int step, OrbSample& out, double t, double p) const {
  const double tp = t - 0.07 * step, ph = _phase[size_t(i)];
  // At a steady progress of 0 one spiral takes about 2.2 s, at 1 it takes 1.25 s.
  const double v = (0.45 + 0.35 * p) * tp + 3.1 * ph, u = v - std::floor(v);
  const double theta = 2 * std::numbers::pi * ph + direction(i) * (1.4 * tp + 3.2 * u);
  const double rho = 20 * (1 - u) * (1 - 0.15 * u);
  out.x = rho * std::cos(theta);
  out.y = 0.55 * rho * std::sin(theta) - 2 - 4 * u;
  out.depth = 0.5 * std::sin(theta) + 0.5;
  out.size = (1.8 + 0.7 * (1 - u)) * (1 - 0.15 * step);
  // Alpha is 0 at both ends of the spiral, so the jump from the centre back to the rim is not
  // seen.
  out.alpha = std::min(1.0, 5 * u) * (1 - std::max(0.0, (u - 0.8) / 0.2)) * (0.55 + 0.45 * out.depth) *
              (1 - 0.22 * step);
  out.color = hue(i / 8.0 + 0.15 * tp);
}

}  // namespace vorthune
