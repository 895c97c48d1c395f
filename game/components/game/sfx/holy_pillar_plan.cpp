/*
 * Works out the pillar's brightness curves and the position, size and colour of its motes. The
 * constructor draws the random phase, delay and reach of each mote once; after that everything
 * depends only on those values and the time passed in.
 */
#include "components/game/sfx/holy_pillar_plan.h"

#include <cmath>
#include <numbers>
#include <vector>

#include "components/game/sfx/light_math.h"
#include "core/rng.h"

namespace vorthune {

namespace {
const std::vector<uint32_t>& pillarRamp() {
  static const std::vector<uint32_t> ramp{0xFFFFD447, 0xFFFFE890, 0xFFE89B2C, 0xFFFFB878};
  return ramp;
}
}  // namespace

HolyPillarPlan::HolyPillarPlan(bool arrival, std::optional<uint64_t> seed) : _arrival(arrival) {
  // The three loops draw from one generator in turn, so merging or reordering them changes the
  // motes a given seed produces.
  Rng rng(seed ? *seed : Rng::unseeded().nextU64());
  for (int i = 0; i < kMotes; ++i) _phase[size_t(i)] = i / 10.0 + 0.05 * rng.nextDouble();
  // Delays stay below span(), 3.4 or 1.6 s, which keeps the divisor in sample positive.
  for (int i = 0; i < kMotes; ++i) _delay[size_t(i)] = rng.nextDouble() * (arrival ? 1.4 : 0.5);
  for (int i = 0; i < kMotes; ++i) _reach[size_t(i)] = 14 + 34 * rng.nextDouble();
}

// The double modulo also wraps negative indices: -1 gives entry 3.
uint32_t HolyPillarPlan::gold(int i) { return pillarRamp()[size_t(((i % 4) + 4) % 4)]; }

// Needs start < peak < end. It is 0 at both ends and 1 at the peak, with smoothstep easing on each
// side.
double HolyPillarPlan::pulse(double t, double start, double peak, double end) {
  if (!(t > start) || !(t < end)) return 0;
  const double u = t < peak ? (t - start) / (peak - start) : 1 - (t - peak) / (end - peak);
  return u * u * (3 - 2 * u);
}

double HolyPillarPlan::column(double t) const { return _arrival ? pulse(t, 0, 0.35, 2.6) : pulse(t, 0, 0.2, 1.4); }
double HolyPillarPlan::flash(double t) const { return _arrival ? pulse(t, 0.3, 0.42, 1.0) : pulse(t, 0, 0.1, 0.5); }
double HolyPillarPlan::rays(double t) const { return _arrival ? pulse(t, 0.15, 0.7, 3.0) : 0; }
double HolyPillarPlan::grow(double t) const { return clamp01(t / (_arrival ? 0.35 : 0.6)); }

// Each step looks 0.07 s further back, giving a smaller, fainter copy along the mote's path. The
// alpha factor is 0.12 at step 4 and negative from step 5.
void HolyPillarPlan::sample(int i, int step, OrbSample& out, double t) const {
  const double tp = t - 0.07 * step, d = _delay[size_t(i)];
  const double u = (tp - d) / (span() - d);
  if (!(u > 0) || !(u < 1)) {
    // Position, depth and colour keep their old values here, so check alpha before using them.
    out.alpha = 0;
    out.size = 1;
    return;
  }
  const double s = i % 2 ? -1 : 1, theta = 2 * std::numbers::pi * _phase[size_t(i)] + s * 9 * u;
  // The spiral narrows as the mote climbs, from radius 16 to 9 on arrival and from 9 to 5.5
  // otherwise.
  const double g = (_arrival ? 14 : 7) * (1 - 0.5 * u) + 2;
  out.x = g * std::cos(theta);
  out.y = -u * _reach[size_t(i)] + 0.35 * g * std::sin(theta);
  out.depth = 0.5 * std::sin(theta) + 0.5;
  out.size = (0.7 * out.depth + 1.9) * (1 - 0.15 * step);
  out.alpha = std::sin(std::numbers::pi * u) * (0.45 * out.depth + 0.55) * (1 - 0.22 * step);
  out.color = orbitHueAt(pillarRamp(), i / 10.0 + 0.15 * tp);
}

}  // namespace vorthune
