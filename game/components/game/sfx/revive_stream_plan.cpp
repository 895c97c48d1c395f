/*
 * Places motes on a looping arc between two points, as a pure function of time once the
 * constructor has drawn their phases and sways. sample() takes a mote's place on the arc from
 * progress() and the bend from lift(). Trail steps evaluate the same formula at earlier times, so
 * no history is kept.
 */
#include "components/game/sfx/revive_stream_plan.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "core/rng.h"

namespace vorthune {

ReviveStreamPlan::ReviveStreamPlan(std::optional<uint64_t> seed) {
  Rng rng(seed ? *seed : Rng::unseeded().nextU64());
  for (int i = 0; i < kMotes; ++i) _phase[size_t(i)] = i / 8.0 + 0.04 * rng.nextDouble();
  for (int i = 0; i < kMotes; ++i) _sway[size_t(i)] = (i % 2 ? -1 : 1) * (3 + 3 * rng.nextDouble());
}

uint32_t ReviveStreamPlan::hue(double position) {
  static const std::vector<uint32_t> ramp{0xFF4C9CF0, 0xFF8CCCFF, 0xFFE8C040, 0xFF50D890};
  return orbitHueAt(ramp, position);
}

// One trip takes 1 / 0.55, about 1.8 s. Subtracting the floor keeps negative times in range too:
// -0.2 gives 0.8.
double ReviveStreamPlan::progress(int i, double t) const {
  const double v = 0.55 * t + _phase[size_t(i)];
  return v - std::floor(v);
}

void ReviveStreamPlan::sample(int i, int step, OrbSample& out, double t, double sx, double sy, double tx,
                              double ty) const {
  constexpr double pi = std::numbers::pi;
  const double tp = t - 0.06 * step, h = progress(i, tp);
  const double L = std::hypot(tx - sx, ty - sy), k = lift(L);
  const double cx = (sx + tx) / 2, cy = (sy + ty) / 2 - k, w = 1 - h;
  const double bx = w * w * sx + 2 * w * h * cx + h * h * tx, by = w * w * sy + 2 * w * h * cy + h * h * ty;
  // sin(pi * h) is 0 at both ends, so the sway fades out there.
  const double v = 0.4 * _sway[size_t(i)] * std::sin(6 * tp + 1.7 * i) * std::sin(pi * h);
  // Ends closer than 0.01 give no usable direction; the fixed normal avoids dividing by zero.
  const double nx = L > 0.01 ? -(ty - sy) / L : 0, ny = L > 0.01 ? (tx - sx) / L : 1;
  out.x = bx + v * nx;
  out.y = by + v * ny;
  out.depth = 1;
  const double s = std::sin(pi * h);
  out.size = (0.8 * s + 1.8) * (1 - 0.15 * step);
  out.alpha = (0.65 * s + 0.35) * (1 - 0.22 * step);
  out.color = hue(i / 8.0 + 0.2 * tp + 0.3 * h);
}

}  // namespace vorthune
