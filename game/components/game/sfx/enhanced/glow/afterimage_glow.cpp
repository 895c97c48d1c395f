/*
 * Draws a fading trail of glows at spots sampled from a plan that follows an anchor. Each update
 * moves the fade and, while there is an anchor, feeds its position to the plan. The two collectors
 * then read those spots through the shared _sample, first as dark backing, then as coloured light,
 * and draw nothing without an anchor.
 */
#include "components/game/sfx/enhanced/glow/afterimage_glow.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "components/game/sfx/orb_plan.h"
#include "components/game/sfx/enhanced/glow/glow_batch.h"

namespace vorthune {

using engine::gfx::Color;

namespace {
constexpr double kAfterPi = std::numbers::pi;
Color afterimageHue(double position, double alpha) {
  static const std::vector<uint32_t> ramp{0xFFB074FF, 0xFF6A4CE0, 0xFFFF6CC8, 0xFF8C8CFF};
  return Color(orbitHueAt(ramp, position)).withOpacity(clamp01(alpha));
}
}  // namespace

void AfterimageGlowFx::update(const GlowFxContext& ctx, double dt) {
  _age += dt;
  _quality = ctx.level;
  // The clamp limits the speed, not the target, so the fade does not overshoot: at 0.95 with dt
  // 0.02 up to 0.12 is allowed, but it moves just 0.05.
  _fade = clamp01(_fade + std::clamp((_alive() ? 1.0 : 0.0) - _fade, -3 * dt, 6 * dt));
  const auto p = _anchor();
  if (!p) return;
  _anchorX = p->x;
  _anchorY = p->y;
  _plan.update(dt, p->x, p->y);
}

void AfterimageGlowFx::collectDark(GlowBatch& b, double) {
  if (!_anchor() || !(_fade > 0.01)) return;
  const Color dark(0xFF1C0C30);
  for (int i = 0; i < spots() && _plan.sample(i, _sample); ++i) {
    const double w = _sample.weight;
    b.pushStreak(_sample.x, _sample.y - 11, dark.withOpacity(clamp01(0.3 * w * _fade)), 15, kAfterPi / 2);
    b.push(_sample.x, _sample.y - 2, 9, dark.withOpacity(clamp01(0.55 * w * _fade)));
  }
}

void AfterimageGlowFx::collectAdditive(GlowBatch& b, double) {
  if (!_anchor() || !(_fade > 0.01)) return;
  double qx = _anchorX, qy = _anchorY;
  for (int i = 0; i < spots() && _plan.sample(i, _sample); ++i) {
    const double d = _sample.weight * _fade, x = _sample.x, y = _sample.y, hue = i / 6.0 + 0.3 * _age;
    b.push(x, y - 2, 8, afterimageHue(hue, 0.2 * d));
    b.push(x, y - 3, 3.2, afterimageHue(hue, 0.6 * d), GlowAtlas::kCore);
    b.pushStreak(x, y - 11, afterimageHue(hue, 0.5 * d), 15, kAfterPi / 2);
    const double dx = qx - x, dy = qy - y, L = std::hypot(dx, dy);
    // Links each spot to the one before it, the first to the anchor; spots within a pixel get no
    // link.
    if (L > 1) b.pushStreak(qx, qy - 2, afterimageHue(hue, 0.4 * d), std::min(1.4 * L, 16.0), std::atan2(dy, dx));
    qx = x;
    qy = y;
  }
  const int n = _quality < 2 ? 2 : 4;
  for (int j = 0; j < n; ++j) {
    // Each spark repeats its climb from 10 below the anchor to 16 above, offset by j / n. The sine
    // h is zero at both ends, which hides the jump back.
    const double m = std::fmod(0.7 * _age + double(j) / n, 1.0), s = j % 2 ? -1 : 1;
    const double c = std::cos(s * 2.2 * _age + 1.7 * j), h = std::sin(kAfterPi * m);
    const double x = _anchorX + 7 * (1 - 0.5 * m) * c, y = _anchorY + 10 - 26 * m, hue = double(j) / n + 0.2 * _age;
    b.push(x, y, 2.6, afterimageHue(hue, 0.2 * h * _fade));
    b.push(x, y, 1.2, afterimageHue(hue, 0.5 * h * _fade), GlowAtlas::kCore);
  }
}

}  // namespace vorthune
