/*
 * Lights the frost arrow in flight and the shatter where it lands. The trail's update measures
 * velocity from successive positions and sheds particles into the shared pool, and its additive
 * pass draws the head at the current position, adding the comet streak once a velocity is known.
 * The shatter rolls its ray and shard shapes once at construction, so they hold still from frame
 * to frame. Its update fires one burst and then drips wisps, while its additive pass draws flash,
 * rays, rings, shards and haze from the age alone, thinned by the crowd detail.
 */
#include "components/game/sfx/enhanced/glow/ice_arrow_glow.h"

#include <cmath>
#include <numbers>

#include "components/game/sfx/glow_palette.h"
#include "components/game/sfx/enhanced/glow/glow_batch.h"
#include "components/game/sfx/enhanced/glow/glow_particles.h"

namespace vorthune {

namespace {
constexpr double kIcePi = std::numbers::pi;
}  // namespace

IceArrowTrailGlowFx::IceArrowTrailGlowFx(Position position, std::function<bool()> alive)
    : _position(std::move(position)), _alive(std::move(alive)), _palette(GlowPalette::ice()) {}

void IceArrowTrailGlowFx::update(const GlowFxContext& ctx, double dt) {
  _age += dt;
  const engine::e2d::Vector2 p = _position();
  // The first call has no earlier position and a zero dt would divide by zero; in both cases the
  // former velocity stays.
  if (_lastX && _lastY && dt > 0) {
    _vx = (p.x - *_lastX) / dt;
    _vy = (p.y - *_lastY) / dt;
  }
  _lastX = p.x;
  _lastY = p.y;
  // Leaving before the carries grow means an arrow at rest saves up no particles to release when
  // it moves.
  if (_vx == 0 && _vy == 0) return;
  const double v = std::hypot(_vx, _vy);
  if (!std::isfinite(v) || v <= 0) return;
  const double bx = -_vx / v, by = -_vy / v, scale = ctx.emitScale();
  GlowParticleField* pool = ctx.particles;
  // The carry keeps fractions between frames so the rate holds at any frame rate: at scale 1 and
  // dt 1/60 it gains 1.33, which sheds one particle and keeps 0.33. It drains without a pool too,
  // so no backlog builds.
  _frostCarry += 80 * scale * dt;
  while (_frostCarry >= 1) {
    _frostCarry -= 1;
    // The random g places the particle somewhere on the stretch just flown, v * dt long, so a fast
    // arrow leaves a line and not a clump per frame. At 300 units a second and dt 1/60 that
    // stretch is 5 units.
    const double g = ctx.nextRandom(), jx = (ctx.nextRandom() - 0.5) * 4, jy = (ctx.nextRandom() - 0.5) * 4;
    if (pool) pool->frost(_palette, p.x + bx * g * v * dt + jx, p.y + by * g * v * dt + jy, 0.7, 1.1);
  }
  _wispCarry += 26 * scale * dt;
  while (_wispCarry >= 1) {
    _wispCarry -= 1;
    const double u = ctx.nextRandom();
    if (pool) pool->wisp(_palette, p.x + bx * u * v * dt, p.y + by * u * v * dt, 0.55, 2.2, 7, 12 * bx, 12 * by - 6);
  }
  _sparkCarry += 16 * scale * dt;
  while (_sparkCarry >= 1) {
    _sparkCarry -= 1;
    const double off = ctx.nextRandom() * 0.5 + 0.9, side = ctx.nextRandom() < 0.5 ? -1 : 1;
    // Sparks leave 0.9 to 1.4 radians off straight back, on either side, which opens a V behind
    // the head.
    const double angle = std::atan2(_vy, _vx) + kIcePi + side * off;
    if (pool) pool->spark(40, _palette, 46, p.x, p.y, 0.32, 0.9, &angle);
  }
}

void IceArrowTrailGlowFx::collectAdditive(GlowBatch& b, double t) {
  if (!_alive()) return;
  const engine::e2d::Vector2 p = _position();
  const double k = 0.88 + 0.12 * std::sin(27 * t);
  b.push(p.x, p.y, 18, _palette.colorAt(0.75, 0.24 * k));
  if (_vx != 0 || _vy != 0) {
    const double phi = std::atan2(_vy, _vx);
    b.pushStreak(p.x, p.y, _palette.colorAt(0.5, 0.5), 40, phi);
    b.pushStreak(p.x, p.y, _palette.colorAt(0.15, 0.6), 22, phi);
  }
  b.push(p.x, p.y, 7, _palette.colorAt(0.3, 0.55));
  b.push(p.x, p.y, 3.6, _palette.coreColor(0.95), GlowAtlas::kCore);
  // Four arms a quarter turn apart make the star, turning 4 radians a second on the pass's time.
  for (int i = 0; i < 4; ++i) b.pushStreak(p.x, p.y, _palette.coreColor(0.55 * k), 9 * k, i * kIcePi / 2 + 4 * t + kIcePi);
}

IceShatterGlowFx::IceShatterGlowFx(double x, double y, std::optional<uint64_t> seed)
    : _x(x), _y(y), _palette(GlowPalette::ice()), _random(seed ? *seed : Rng::unseeded().nextU64()) {
  for (size_t i = 0; i < _rayAngles.size(); ++i) {
    // Each ray stays in the first 0.6 of its own 36 degree slot, so neighbours are at least 14.4
    // degrees apart. The divisor 10 has to match the array's size.
    _rayAngles[i] = (double(i) + _random.nextDouble() * 0.6) * 2 * kIcePi / 10;
    _rayLengths[i] = (_random.nextDouble() * 1.8 + 2.6) * kRadius;
  }
  for (size_t j = 0; j < _shardAngles.size(); ++j) {
    // Up is negative y, so the shards lean at most 1 radian from straight up. Their lengths run
    // from 8.4 to 16.1 and their bases lie within 6.3 of the centre.
    _shardAngles[j] = (_random.nextDouble() - 0.5) * 2 - kIcePi / 2;
    _shardLengths[j] = (_random.nextDouble() * 0.55 + 0.6) * kRadius;
    _shardOffsets[j] = (_random.nextDouble() - 0.5) * kRadius * 0.9;
  }
}

void IceShatterGlowFx::update(const GlowFxContext& ctx, double dt) {
  const double scale = ctx.emitScale();
  GlowParticleField* pool = ctx.particles;
  if (!_burstFired) {
    // The flag is set whether or not there is a pool, so the burst is tried on the first update
    // and not again.
    _burstFired = true;
    const int64_t sparks = glow_ease::burstCount(18, scale, 6, 18);
    const int64_t motes = glow_ease::burstCount(14, scale, 4, 14);
    if (pool) {
      for (int64_t i = 0; i < sparks; ++i) pool->spark(260, _palette, 160, _x, _y, 0.6, 1.2, nullptr, 60);
      for (int64_t i = 0; i < motes; ++i) {
        const double a = 2 * kIcePi * _random.nextDouble(), d = (_random.nextDouble() * 1.2 + 0.3) * kRadius;
        pool->frost(_palette, _x + std::cos(a) * d, _y + std::sin(a) * d, 1.0, 1.3);
      }
    }
  }
  _age += dt;
  // New wisps end 0.3 s before the effect does; those already shed live on in the pool.
  if (_age >= 0.85) return;
  _wispCarry += 22 * scale * dt;
  while (_wispCarry >= 1) {
    _wispCarry -= 1;
    const double a = 2 * kIcePi * _random.nextDouble(), d = _random.nextDouble() * kRadius * 1.3;
    if (pool) pool->wisp(_palette, _x + std::cos(a) * d, _y + std::sin(a) * d * 0.6, 1.1, 2.4, 6, 0, -9);
  }
}

void IceShatterGlowFx::collectAdditive(GlowBatch& b, double) {
  using glow_ease::easeOut;
  const GlowDetail detail = this->detail();
  const bool whole = detail == GlowDetail::whole, shown = detail != GlowDetail::trace;
  const double a = _age, R = kRadius;
  if (const double f = clamp01(1 - a / 0.09); f > 0 && shown) {
    b.push(_x, _y, 2.6 * R, _palette.colorAt(0.4, 0.4 * f));
    b.push(_x, _y, 0.9 * R, _palette.coreColor(0.9 * f), GlowAtlas::kCore);
  }
  if (const double f = clamp01(1 - a / 0.7); f > 0) {
    if (whole) b.push(_x, _y, 2 * R, _palette.colorAt(0.55, 0.22 * f));
    b.push(_x, _y, 0.6 * R, _palette.coreAt(0.15 + 0.4 * (1 - f), 0.45 * f), GlowAtlas::kCore);
  }
  // The clamp must come before the power: past 0.65 s the base would be negative, and a fractional
  // power of that is not a number.
  if (const double f = std::pow(clamp01(1 - a / 0.65), 1.3); f > 0 && whole)
    b.pushRays(_rayAngles.data(), _rayLengths.data(), _rayAngles.size(), _palette.colorAt(0.3, 0.85 * f),
               _palette.coreColor(0.75 * f), _x, _y, easeOut(a / 0.12) * (1 + 0.3 * a), 0.7 * a);
  if (a < 0.42 && whole) {
    const double h = a / 0.42;
    b.pushRing(_x, _y, (easeOut(h) * 1.7 + 0.3) * R, _palette.colorAt(0.2 + 0.4 * h, 0.75 * (1 - h)));
  }
  // The lavender ring runs from 0.08 to 0.5 s, trailing the first ring, which ends at 0.42 s.
  if (const double d = a - 0.08; d > 0 && d < 0.42 && whole) {
    const double h = d / 0.42;
    b.pushRing(_x, _y, (easeOut(h) * 2.2 + 0.4) * R, GlowPalette::lavender().colorAt(0.55, 0.45 * (1 - h)));
  }
  // The shards shoot out between 0.02 and 0.12 s, hold full strength until 0.45 s and are gone at
  // 0.8 s.
  const double s = glow_ease::smooth((a - 0.02) / 0.1), g = clamp01(1 - (a - 0.45) / 0.35);
  if (s > 0 && g > 0 && shown)
    for (size_t j = 0; j < _shardAngles.size(); ++j) {
      // The same l sets both the distance from the base and the streak's length, so a shard grows
      // out of the ground point as it lengthens.
      const double l = _shardLengths[j] * s;
      b.pushStreak(_x + _shardOffsets[j] + std::cos(_shardAngles[j]) * l, _y + std::sin(_shardAngles[j]) * l,
                   _palette.colorAt(0.1, 0.75 * g), l, _shardAngles[j]);
    }
  // The fading factor reaches zero at 1.15 s, the same as kDuration, so the haze does not vanish
  // abruptly when the effect ends. A change to one needs the other.
  if (const double h = glow_ease::smooth(a / 0.2) * clamp01(1 - a / 1.15); h > 0 && shown)
    b.push(_x, _y + 0.2 * R, 1.6 * R, _palette.colorAt(0.7, 0.16 * h));
}

}  // namespace vorthune
