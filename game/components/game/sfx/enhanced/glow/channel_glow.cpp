/*
 * Lights a fading ripple at a footstep and a channel between two moving anchors. The ripple is
 * worked out from its age and a phase taken from its position, so the same spot looks the same
 * each time. The channel asks both anchors anew in update and in collectAdditive; update emits
 * motes at a rate carried over between frames, while the glows at both ends need no stored state
 * but the age.
 */
#include "components/game/sfx/enhanced/glow/channel_glow.h"

#include <cmath>

#include "components/game/sfx/glow_palette.h"
#include "components/game/sfx/enhanced/glow/glow_batch.h"
#include "components/game/sfx/enhanced/glow/glow_particles.h"

namespace vorthune {

FootstepRippleGlowFx::FootstepRippleGlowFx(double x, double y) : _x(x), _y(y) {
  // A remainder in [0, 6.28), also for negative sums.
  double p = std::fmod(7.1 * x + 3.3 * y, 6.28);
  // fmod keeps the sign: x -1 and y 0 leave -0.82, which becomes 5.46.
  if (p < 0) p += 6.28;
  _phase = std::isfinite(p) ? p : 0;
}

void FootstepRippleGlowFx::collectAdditive(GlowBatch& b, double) {
  const GlowPalette& pal = GlowPalette::azure();
  const double u = clamp01(_age / kDuration), d = 1 - u;
  b.pushRing(_x, _y, 3 + 9 * (1 - d * d), pal.colorAt(0.3, 0.25 * d));
  if (const double v = clamp01((u - 0.15) / 0.85); v > 0)
    b.pushRing(_x, _y, 2 + 6 * (1 - (1 - v) * (1 - v)), pal.colorAt(0.7, 0.175 * (1 - v)));
  // The two dots circle outward on a flattened path and rise 7 by the end.
  for (int i = 0; i < 2; ++i) {
    const double a = _phase + 2.094 * i + 2 * u, r = 3 + 4 * u;
    b.push(_x + std::cos(a) * r, _y + std::sin(a) * r * 0.5 - 7 * u, 1.3,
           engine::gfx::Color(pal.at(0.1 + 0.2 * i)).withOpacity(clamp01(0.425 * d)), GlowAtlas::kCore);
  }
}

ChannelGlowFx::ChannelGlowFx(GlowAlive alive, GlowAnchor source, GlowAnchor target, const GlowPalette& palette,
                             std::optional<uint64_t> seed)
    : _alive(std::move(alive)),
      _source(std::move(source)),
      _target(std::move(target)),
      _palette(palette),
      _random(seed ? *seed : Rng::unseeded().nextU64()) {}

void ChannelGlowFx::update(const GlowFxContext& ctx, double dt) {
  _age += dt;
  const auto p = _source(), q = _target();
  if (!p || !q) return;
  const double dist = std::hypot(p->x - q->x, p->y - q->y);
  // Ends closer than 6, or a NaN distance, emit nothing and add nothing to _carry, so no burst
  // follows when they part.
  if (!(dist >= 6)) return;
  _carry += ctx.emitScale() * kRate * dt;
  // The angle points from target to source, because motes are placed by distance and angle around
  // the target. Pull grows with the gap: 220 at distance 100.
  const double theta = std::atan2(p->y - q->y, p->x - q->x), pull = 1.4 * dist + 80;
  while (_carry >= 1) {
    _carry -= 1;
    const double distance = dist * (0.95 + 0.1 * _random.nextDouble());
    const double swirl = 14 + 16 * _random.nextDouble();
    const double angle = theta + (_random.nextDouble() - 0.5) * 0.2;
    // Random values are drawn even without particles, so a seeded sequence does not depend on
    // them.
    const double spin = _random.nextBool() ? 1 : -1;
    if (ctx.particles) ctx.particles->mote(_palette, q->x, q->y, 2.5, distance, pull, 1.1, swirl, &angle, spin);
  }
}

void ChannelGlowFx::collectAdditive(GlowBatch& b, double t) {
  const auto p = _source(), q = _target();
  if (!p || !q) return;
  // Pulses between 0.6 and 1.
  const double s = 0.8 + 0.2 * std::sin(6 * t + _age);
  b.push(p->x, p->y, 8, _palette.colorAt(0.7, 0.22 * s));
  b.push(p->x, p->y, 3.5, _palette.coreAt(0.35, 0.35 * s), GlowAtlas::kCore);
  b.push(q->x, q->y, 7, _palette.colorAt(0.6, 0.16 * s));
}

}  // namespace vorthune
