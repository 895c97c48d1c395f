/*
 * Draws a channel's ward, whose ring radius, motes and core all follow one progress value between
 * 0 and 1. update reads that value from a callback and moves the fade, and both collect passes
 * then place everything round the current anchor point. The quality level sets the trail length
 * and, through visible, how many motes and sparks are drawn.
 */
#include "components/game/sfx/enhanced/glow/ward_channel_glow.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "components/game/sfx/enhanced/glow/glow_batch.h"
#include "components/game/sfx/enhanced/glow/impact_burst_glow.h"
#include "components/game/sfx/orbit_aura_plan.h"

namespace vorthune {

using engine::gfx::Color;

void WardChannelGlowFx::update(const GlowFxContext& ctx, double dt) {
  _age += dt;
  _quality = ctx.level;
  const bool alive = _alive();
  // Read only while alive, so the ward fades out at the size it had reached instead of jumping
  // when the source ends.
  if (alive && _progressOf) _progress = clamp01(_progressOf());
  _fade = clamp01(_fade + std::clamp((alive ? 1.0 : 0.0) - _fade, -3 * dt, 4 * dt));
}

void WardChannelGlowFx::collectDark(GlowBatch& b, double) {
  const auto at = _anchor();
  if (!at || !(_fade > 0.01)) return;
  const Color dark(0xFF1C0C30);
  const double R = WardChannelPlan::wardRadius(_progress);
  b.pushRing(at->x, at->y + 10, 0.8 * R, dark.withOpacity(clamp01(0.4 * _fade)));
  for (int i = 0; i < visible(); ++i) {
    _plan.sample(i, 0, _sample, _age, _progress);
    b.push(at->x + _sample.x, at->y + _sample.y, 3 * _sample.size,
           dark.withOpacity(clamp01(0.75 * _fade * _sample.alpha)));
  }
}

void WardChannelGlowFx::collectAdditive(GlowBatch& b, double) {
  const auto at = _anchor();
  if (!at || !(_fade > 0.01)) return;
  const double x = at->x, y = at->y, f = _fade, w = std::sin(4 * _age);
  const double R = WardChannelPlan::wardRadius(_progress), p = _progress;
  b.pushRing(x, y + 10, 0.8 * R, Color(0xFFB074FF).withOpacity(clamp01((0.22 + 0.1 * (0.5 + 0.5 * w)) * f)));
  const int c = visible();
  for (int i = 0; i < c; ++i) {
    // The minus sign turns the sparks against the sense of a growing angle. They ride a flattened
    // ellipse, 0.8 * R wide and 0.35 * R high, to look as if lying on the ground.
    const double th = 2 * std::numbers::pi * i / c - 0.8 * _age;
    b.push(x + 0.8 * R * std::cos(th), y + 10 + 0.35 * R * std::sin(th), 1.4,
           Color(WardChannelPlan::hue(double(i) / c + 0.1 * _age)).withOpacity(clamp01(0.5 * f)), GlowAtlas::kCore);
  }
  const int trail = int(OrbitAuraPlan::trailFor(_quality));
  for (int i = 0; i < c; ++i)
    for (int step = trail; step >= 0; --step) {
      _plan.sample(i, step, _sample, _age, p);
      pushOrbSample(b, _sample, step, x + _sample.x, y + _sample.y, f);
    }
  // From empty to full the halo's base radius goes from 5 to 9 and its opacity from 0.1 to 0.26 at
  // full fade.
  b.push(x, y, 5 + 4 * p + 1.2 * (0.5 + 0.5 * w), Color(0xFFFF6CC8).withOpacity(clamp01((0.1 + 0.16 * p) * f)));
  b.push(x, y, 2 + 1.5 * p, Color(0xFFD890FF).withOpacity(clamp01((0.25 + 0.4 * p) * f)), GlowAtlas::kCore);
}

}  // namespace vorthune
