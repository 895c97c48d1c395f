/*
 * Lights a wave of rays that its owner moves. The ray views are fetched through a callback on each
 * update and each collect pass, so the glow keeps no copy and picks up whatever the owner last
 * wrote. update spends time on sparks and records the quality, from which both passes derive how
 * many rays to skip. The flash and ring at the centre depend on age alone and need no rays.
 */
#include "components/game/sfx/enhanced/glow/radial_wave_glow.h"

#include <cmath>
#include <numbers>

#include "components/game/sfx/glow_palette.h"
#include "components/game/sfx/enhanced/glow/glow_batch.h"
#include "components/game/sfx/enhanced/glow/glow_particles.h"

namespace vorthune {

using engine::e2d::Vector2;

// The palette is held by reference and must outlive the glow. Without a seed the sparks start from
// a random one.
RadialWaveGlowFx::RadialWaveGlowFx(GlowAlive alive, Vector2 centre, const GlowPalette& palette, Views views,
                                   std::optional<uint64_t> seed)
    : _alive(std::move(alive)),
      _centre(centre),
      _palette(palette),
      _views(std::move(views)),
      _random(seed ? *seed : Rng::unseeded().nextU64()) {}

Vector2 RadialWaveGlowFx::at(const WaveRayView& v, double distance) const {
  return {_centre.x + distance * std::cos(v.angle), _centre.y + distance * std::sin(v.angle)};
}

void RadialWaveGlowFx::update(const GlowFxContext& ctx, double dt) {
  _age += dt;
  _quality = ctx.level;
  const std::vector<WaveRayView>& views = _views();
  if (views.empty()) return;
  // The fraction left over is carried between frames, so the rate holds at any frame rate. At
  // scale 1 and 60 frames a second each frame adds about 0.23, and the first spark comes on the
  // fifth.
  _sparkCarry += ctx.emitScale() * kSparksPerSecond * dt;
  while (_sparkCarry >= 1) {
    // The credit is paid before the ray is tested. A ray too short or too faint loses its spark,
    // and the loop still ends when no ray qualifies.
    _sparkCarry -= 1;
    const WaveRayView& v = views[size_t(_random.nextInt(int64_t(views.size())))];
    if (v.front < 4 || v.fade < 0.3 || !ctx.particles) continue;
    const Vector2 p = at(v, v.front);
    ctx.particles->spark(0, _palette, 28, p.x, p.y, 0.45, 1);
  }
}

void RadialWaveGlowFx::collectDark(GlowBatch& b, double) {
  const std::vector<WaveRayView>& views = _views();
  // Blots are half as dense as heads: every second ray from quality 2 up, every fourth at 1, every
  // eighth at 0.
  const size_t step = 2 * strideFor(_quality);
  for (size_t i = 0; i < views.size(); i += step) {
    const WaveRayView& v = views[i];
    if (v.front <= 2 || v.fade <= 0.02) continue;
    const Vector2 p = at(v, v.front);
    b.push(p.x, p.y, 7, _palette.smokeColor(0.28 * v.fade));
  }
}

void RadialWaveGlowFx::collectAdditive(GlowBatch& b, double) {
  if (const double v = clamp01(1 - _age / 0.18); v > 0) {
    b.push(_centre.x, _centre.y, 18, _palette.colorAt(0.4, 0.35 * v));
    b.push(_centre.x, _centre.y, 5, _palette.coreColor(0.9 * v), GlowAtlas::kCore);
  }
  // The radius eases out while the alpha falls evenly: at age 0.2, w is 0.5, the radius 28.5 and
  // the alpha 0.35.
  if (const double w = clamp01(_age / 0.4); w < 1)
    b.pushRing(_centre.x, _centre.y, 30 * (1 - (1 - w) * (1 - w)) + 6, _palette.colorAt(0.3, 0.7 * (1 - w)));
  const std::vector<WaveRayView>& views = _views();
  const size_t step = strideFor(_quality);
  for (size_t i = 0; i < views.size(); i += step) {
    const WaveRayView& v = views[i];
    if (v.front <= 2 || v.fade <= 0.02) continue;
    const double m = 0.4 * double(i % 3) / 3, L = std::min(v.front - v.tail, kMaxStreak);
    const Vector2 head = at(v, v.front);
    // Adding pi turns the streak back towards the centre, behind the head.
    if (L > 1) b.pushStreak(head.x, head.y, _palette.colorAt(m + 0.3, 0.5 * v.fade), L, v.angle + std::numbers::pi);
    b.push(head.x, head.y, 4.5, _palette.colorAt(m + 0.25, 0.25 * v.fade));
    b.push(head.x, head.y, 1.8, _palette.coreColor(0.95 * v.fade), GlowAtlas::kCore);
    if (_quality >= 2 && v.tail > 2) {
      const Vector2 tail = at(v, v.tail);
      b.push(tail.x, tail.y, 1.6, engine::gfx::Color(_palette.at(0.7)).withOpacity(clamp01(0.35 * v.fade)),
             GlowAtlas::kCore);
    }
  }
}

}  // namespace vorthune
