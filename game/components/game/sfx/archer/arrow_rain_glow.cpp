/*
 * Draws the lit arrow rain from a shared plan, with one age that `update` advances and
 * `collectAdditive` reads. `update` fires the one-time particle bursts, at each landing and at the
 * finale, and remembers which have fired. `collectAdditive` works out the shapes anew on each call
 * from the age and the time `t`, and changes no member. The ray angles and lengths are set once in
 * the constructor, so the rays do not flicker between frames.
 */
#include "components/game/sfx/archer/arrow_rain_glow.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "components/game/sfx/glow_palette.h"
#include "components/game/sfx/enhanced/glow/glow_batch.h"
#include "components/game/sfx/enhanced/glow/glow_particles.h"

namespace vorthune {

using engine::gfx::Color;

namespace {
constexpr double kRainPi = std::numbers::pi;
Color rainWhite(double a) { return Color::white().withOpacity(clamp01(a)); }
}  // namespace

ArrowRainGlowFx::ArrowRainGlowFx(std::shared_ptr<const ArrowRainPlan> plan)
    : _plan(std::move(plan)), _palette(GlowPalette::lavender()), _random(Rng::unseeded().nextU64()) {
  _landed.assign(_plan->arrows().size(), false);
  for (size_t k = 0; k < _finaleAngles.size(); ++k) {
    // Steps of 30 degrees with a jitter of up to half a step, so neighbouring rays stay apart: ray
    // 0 lies within 0 to 15 degrees, ray 1 within 30 to 45.
    _finaleAngles[k] = (double(k) + _random.nextDouble() * 0.5) * 2 * kRainPi / 12;
    _finaleLengths[k] = _random.nextDouble() * 34 + 46;
  }
  for (size_t k = 0; k < _impactAngles.size(); ++k) {
    _impactAngles[k] = (double(k) + 0.5) * 2 * kRainPi / 6;
    _impactLengths[k] = k % 2 == 0 ? 16 : 10;
  }
}

void ArrowRainGlowFx::update(const GlowFxContext& context, double dt) {
  _age += dt;
  const double scale = context.emitScale();
  GlowParticleField* pool = context.particles;
  const auto& arrows = _plan->arrows();
  for (size_t i = 0; i < arrows.size(); ++i) {
    if (_landed[i]) continue;
    const ArrowRainDrop& a = arrows[i];
    // Stopping here relies on the plan listing its drops in landing order; a drop listed after a
    // later one would have to wait for it.
    if (a.landAt > _age) break;
    // Marked before the pool is checked, so a landing that passes without a pool is spent and does
    // not burst late when one appears.
    _landed[i] = true;
    if (!pool) continue;
    const int64_t sparks = glow_ease::burstCount(a.onTarget ? 9 : 5, scale, 2, 9);
    for (int64_t s = 0; s < sparks; ++s) pool->spark(220, _palette, a.onTarget ? 130 : 95, a.x, a.y, 0.45, 1.1, nullptr, 55);
    const int64_t cinders = glow_ease::burstCount(a.onTarget ? 4 : 2, scale, 1, 4);
    for (int64_t s = 0; s < cinders; ++s) {
      const double ox = (_random.nextDouble() - 0.5) * 6, oy = _random.nextDouble() * 10;
      pool->vyre(_palette, a.x + ox, a.y - oy, 0.9, 1.1);
    }
  }
  const double e = _age - _plan->finaleAt();
  if (!_finaleFired && e >= 0) {
    _finaleFired = true;
    const int64_t sparks = glow_ease::burstCount(20, scale, 6, 20);
    if (pool)
      for (int64_t s = 0; s < sparks; ++s) pool->spark(60, _palette, 170, _plan->aimX, _plan->aimY, 0.6, 1.2, nullptr, 40);
  }
  if (e >= 0 && e < 0.56) {
    // The fraction of a wisp is carried between frames so that the rate does not depend on frame
    // length. At scale 1 and dt 0.02 each frame adds 0.8: the first emits none, the second reaches
    // 1.6, emits one and keeps 0.6.
    _wispCarry += 40 * scale * dt;
    while (_wispCarry >= 1) {
      _wispCarry -= 1;
      const double ox = (_random.nextDouble() - 0.5) * 14, oy = _random.nextDouble() * 10;
      const double vy = -70 - _random.nextDouble() * 50;
      if (pool) pool->wisp(_palette, _plan->aimX + ox, _plan->aimY - oy, 0.8, 1.3, 6, 0, vy);
    }
  }
}

void ArrowRainGlowFx::pushBolt(GlowBatch& b, double x, double y, double angle, double alpha) const {
  // Written as a negated test so that a NaN is turned away too.
  if (!(alpha > 0)) return;
  const double c = std::cos(angle), s = std::sin(angle);
  // Five streaks trail back from the tip, 10 px apart along the flight angle, their opacity factor
  // falling from 0.75 to 0.23.
  for (int k = 0; k < 5; ++k)
    b.pushStreak(x - c * 10 * k, y - s * 10 * k, _palette.colorAt(0.25 + 0.15 * k, (0.75 - 0.13 * k) * alpha), 15,
                 angle);
  b.pushStreak(x, y, _palette.coreColor(0.8 * alpha), 16, angle);
  b.push(x, y, 9, _palette.colorAt(0.5, 0.35 * alpha));
  b.push(x, y, 3.2, _palette.coreColor(0.95 * alpha), GlowAtlas::kCore);
}

void ArrowRainGlowFx::pushPillar(GlowBatch& b, double x, double y, double height, double fade, double strength) const {
  if (!(fade > 0) || !(height > 0)) return;
  // One streak for every 8 px begun: a height of 34 gives 5, at 0 to 32 px above the base, with
  // the factor `1 - f` falling from 1 to 0.2.
  const int n = int(std::ceil(height / 8));
  for (int s = 0; s < n; ++s) {
    const double f = double(s) / n;
    b.pushStreak(x, y - 8 * s, _palette.colorAt(0.2 + 0.4 * f, 0.5 * fade * (1 - f) * strength), 12.8, kRainPi / 2);
  }
  b.push(x, y - 0.3 * height, 0.35 * height, _palette.colorAt(0.6, 0.12 * fade * strength));
}

void ArrowRainGlowFx::collectAdditive(GlowBatch& b, double t) {
  using glow_ease::easeOut;
  const ArrowRainPlan& p = *_plan;
  const double a = _age, intensity = _palette.intensity;
  // The marker round the aimed point.
  const double s = glow_ease::smooth(a / 0.25);
  // The marker grows in with `s` and fades over the 0.4 s after the last landing; 0.1 s after it,
  // a fully grown marker is at 0.75.
  const double f = clamp01(1 - (a - p.lastLanding()) / 0.4) * s;
  if (f > 0) {
    b.push(p.aimX, p.aimY, 34, _palette.colorAt(0.8, 0.16 * f));
    b.pushRing(p.aimX, p.aimY, 26 * s, _palette.colorAt(0.45, 0.4 * f));
    b.pushRing(p.aimX, p.aimY, 17 * s, _palette.colorAt(0.6, 0.3 * f * (0.85 + 0.15 * std::sin(9 * t))));
    for (int k = 0; k < 6; ++k) {
      // The outer and inner dots turn in opposite directions, and the inner ones start 30 degrees
      // off, midway between the outer ones.
      const double phi = k * kRainPi / 3, o = phi + 1.6 * t, i = phi + kRainPi / 6 - 2.2 * t;
      b.push(p.aimX + std::cos(o) * 26 * s, p.aimY + std::sin(o) * 26 * s, 2.4, rainWhite(0.8 * f * intensity),
             GlowAtlas::kCore);
      b.push(p.aimX + std::cos(i) * 17 * s, p.aimY + std::sin(i) * 17 * s, 1.8, _palette.colorAt(0.2, 0.7 * f),
             GlowAtlas::kCore);
    }
  }
  // The volley loosed upward.
  if (a >= 0 && a < 0.22)
    for (int i = 0; i < 3; ++i) {
      // Three bolts at -14, 0 and 14 degrees from straight up, which is -90 degrees because y
      // grows downward. At age 0.1 each is 62 px from the origin.
      const double g = (i - 1) * 14 * kRainPi / 180 - kRainPi / 2, d = 560 * a + 6;
      pushBolt(b, p.originX + std::cos(g) * d, p.originY + std::sin(g) * d, g, 1 - a / 0.22);
    }
  if (a < 0.2) {
    const double q = 1 - a / 0.2;
    b.push(p.originX, p.originY, 22, _palette.colorAt(0.4, 0.45 * q));
    b.push(p.originX, p.originY, 7, _palette.coreColor(0.8 * q), GlowAtlas::kCore);
  }
  for (const ArrowRainDrop& r : p.arrows()) {
    const double L = r.landAt;
    if (a > L - 0.38 && a < L) {
      // Runs from 0 to 1 over the 0.38 s before the landing, while the warning ring closes from 8
      // px to 4 px.
      const double m = (a - L + 0.38) / 0.38;
      b.pushRing(r.x, r.y, 8 - 4 * m, _palette.colorAt(0.5, 0.55 * m));
      b.push(r.x, r.y, 5 * m, _palette.colorAt(0.3, 0.35 * m));
    }
    if (a >= L - 0.26 && a < L) {
      // The bolt falls 132 px in the last 0.26 s and meets the drop's point exactly at its landing
      // time. Halfway, with a lean of 0, it is 66 px above the point and about 21 px to its left.
      const double e = a - (L - 0.26), rise = (1 - e / 0.26) * 132;
      const double px = r.x - (r.lean + 0.32) * rise, py = r.y - rise;
      if (e < 0.08) b.push(px, py, 10, _palette.colorAt(0.3, 0.5 * (1 - e / 0.08)));
      // The angle is built from the same slope as the x offset above, so the bolt points along its
      // path; change both together.
      pushBolt(b, px, py, std::atan2(1, r.lean + 0.32), 1);
    }
    const double v = a - L;
    if (v >= 0 && v < 0.45) {
      const double k = r.onTarget ? 1.5 : 1, n = v / 0.45, c = 1 - n;
      if (v < 0.1) b.push(r.x, r.y, 14 * k, _palette.colorAt(0.45, 0.25 * (1 - v / 0.1)));
      b.push(r.x, r.y, 9 * k, _palette.colorAt(0.65, 0.18 * c));
      b.push(r.x, r.y, 3.5 * k, rainWhite(0.8 * c * c * intensity), GlowAtlas::kCore);
      pushPillar(b, r.x, r.y, 34 * k * easeOut(n / 0.25), c * c, k);
      b.pushRays(_impactAngles.data(), _impactLengths.data(), _impactAngles.size(), _palette.colorAt(0.3, 0.6 * c * c),
                 rainWhite(0.5 * c * c * intensity), r.x, r.y, easeOut(n / 0.2) * k, 0);
      b.pushRing(r.x, r.y, (easeOut(n) * 13 + 4) * k, _palette.colorAt(0.4, 0.45 * c));
    }
  }
  const double e = a - p.finaleAt();
  if (e >= 0 && e < 0.8) {
    const double q = clamp01(1 - e / 0.15);
    if (q > 0) {
      b.push(p.aimX, p.aimY, 40, _palette.colorAt(0.55, 0.3 * q));
      b.push(p.aimX, p.aimY, 12, _palette.coreColor(0.85 * q), GlowAtlas::kCore);
    }
    // `f2` holds at 1 until 0.3 s and then falls to 0 at 0.8 s, just as this block stops drawing,
    // so the pillars do not vanish abruptly. `g` below reaches 0 at the same moment.
    const double h = easeOut(e / 0.18), f2 = clamp01(1 - (e - 0.3) / 0.5);
    b.push(p.aimX, p.aimY - 43.2 * h, 30, _palette.colorAt(0.7, 0.18 * f2));
    for (int dx : {-5, 0, 5})
      pushPillar(b, p.aimX + dx, p.aimY, dx == 0 ? 96 * h : 96 * h * 0.7, f2, dx == 0 ? 1.6 : 1);
    const double g = 1 - e / 0.8;
    b.pushRays(_finaleAngles.data(), _finaleLengths.data(), _finaleAngles.size(), _palette.colorAt(0.4, 0.7 * g * g),
               _palette.coreColor(0.6 * g * g), p.aimX, p.aimY, easeOut(e / 0.14), 0.4 * e);
    b.pushRing(p.aimX, p.aimY, 40 * easeOut(e / 0.45) + 10, _palette.colorAt(0.45, 0.55 * g));
    if (e > 0.1) {
      // The second ring starts 0.1 s late and runs on its own progress: at 0.35 s it is halfway,
      // and from 0.6 s on its opacity is 0.
      const double w = clamp01((e - 0.1) / 0.5);
      b.pushRing(p.aimX, p.aimY, 56 * easeOut(w) + 8, _palette.colorAt(0.7, 0.35 * (1 - w)));
    }
    b.push(p.aimX, p.aimY, 24, _palette.colorAt(0.65, 0.1 * g));
  }
}

}  // namespace vorthune
