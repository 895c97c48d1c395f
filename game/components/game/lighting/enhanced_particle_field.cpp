/*
 * Keeps the live particles packed in slots 0 to _count - 1 of parallel arrays that share one
 * index. The emitters roll a particle's values and hand them to spawn, which fills the next free
 * slot; update moves each particle on and lets removeAt close the gap a dead one leaves. Ambient
 * emission also carries a fraction per kind from call to call.
 */
#include "components/game/lighting/enhanced_particle_field.h"

#include <cmath>
#include <numbers>

#include "components/game/sfx/light_math.h"

namespace vorthune {

namespace {
constexpr double kTau = 2 * std::numbers::pi;
}

EnhancedParticleField::EnhancedParticleField(size_t capacity, uint32_t seed)
    : x(capacity), y(capacity), vx(capacity), vy(capacity), age(capacity), life(capacity), size(capacity),
      phase(capacity), argb(capacity), kind(capacity), _capacity(capacity), _rng(seed) {}

// The new slot is the one just past the live range. Every array is written, since the slot may
// still hold a dead particle's values.
void EnhancedParticleField::spawn(uint32_t colour, MoodParticle k, double lifeSeconds, double px, double py,
                                  double sz, double velX, double velY) {
  if (_count >= _capacity) return;
  const size_t i = _count++;
  x[i] = px;
  y[i] = py;
  vx[i] = velX;
  vy[i] = velY;
  age[i] = 0;
  life[i] = lifeSeconds;
  size[i] = sz;
  // The phase shifts the sine waves in update and brightness, so particles born together don't
  // sway or twinkle in step.
  phase[i] = random() * kTau;
  argb[i] = colour;
  kind[i] = uint8_t(k);
}

// At speed 100 a spark flies at 45 to 150 px per second, and 25 is then taken from its y velocity,
// which leans the burst upwards. An n of zero or less makes none.
void EnhancedParticleField::burst(int n, uint32_t colour, double px, double py, double speed) {
  speed = finiteOr(speed, 0);
  for (int s = 0; s < n; ++s) {
    // Each roll gets its own statement because C++ leaves the evaluation order of function
    // arguments open.
    const double angle = random() * kTau;
    const double u = 1.5 * speed * (random() * 0.7 + 0.3);
    const double l = random() * 0.35 + 0.25;
    const double sz = random() * 0.6 + 0.4;
    spawn(colour, MoodParticle::spark, l, px, py, sz, std::cos(angle) * u, std::sin(angle) * u - speed * 0.25);
  }
}

// The velocity is the circle's tangent: at angle 0 the particle starts at px + radius and heads
// towards greater y at 40 to 80 px per second.
void EnhancedParticleField::wisp(uint32_t colour, MoodParticle k, double px, double py, double radius) {
  const double angle = random() * kTau;
  const double s = random() * 40 + 40;
  const double l = random() * 0.5 + 0.5;
  const double sz = random() * 0.3 + 0.3;
  spawn(colour, k, l, px + std::cos(angle) * radius, py + std::sin(angle) * radius, sz, -std::sin(angle) * s,
        std::cos(angle) * s);
}

void EnhancedParticleField::sourceVyre(uint32_t colour, double px, double py) {
  const double ox = (random() - 0.5) * 6, oy = (random() - 0.5) * 4;
  const double l = random() * 0.7 + 0.6;
  const double sz = random() * 0.45 + 0.35;
  const double velX = (random() - 0.5) * 6;
  const double velY = -8 - random() * 8;
  spawn(colour, MoodParticle::vyre, l, px + ox, py + oy, sz, velX, velY);
}

size_t EnhancedParticleField::countOf(MoodParticle k) const {
  size_t n = 0;
  for (size_t i = 0; i < _count; ++i) n += kind[i] == uint8_t(k);
  return n;
}

void EnhancedParticleField::emitAmbient(const BiomeLightMood& mood, double dt, double rate,
                                        const engine::gfx::Rect& area,
                                        const std::function<bool(double, double)>& underwaterAt,
                                        const BiomeLightMood* underwater) {
  const size_t k = size_t(mood.particle);
  if (k >= kKinds) return;
  // Holds the unspent fraction of a particle between calls. At rate 20 and dt 0.016 each call adds
  // 0.32, so the fourth reaches 1.28, emits one and keeps 0.28.
  double& debt = _emitDebt[k];
  debt += finiteOr(rate, 0) * clampFinite(dt, 0, 1);
  // A runaway rate would spin here for ever; a pool's worth is all that fits.
  if (debt > double(_capacity) + 1) debt = double(_capacity) + 1;
  while (debt >= 1) {
    debt -= 1;
    // Counted afresh for each particle, as emitOne may just have added one. A negative cap is
    // raised to 0 before the cast, which would otherwise turn it into a huge size_t.
    if (mood.particleCap && countOf(mood.particle) >= size_t(std::max<int64_t>(*mood.particleCap, 0))) {
      debt = 0;
      return;
    }
    const double px = area.left + random() * area.width();
    const double py = area.top + random() * area.height();
    if (underwaterAt && underwaterAt(px, py)) {
      if (random() < 0.5 && underwater) emitOne(*underwater, px, py);
    } else {
      emitOne(mood, px, py);
    }
  }
}

void EnhancedParticleField::emitOne(const BiomeLightMood& mood, double px, double py) {
  // One roll sets both tint and sideways motion: c = 0.75 gives d = 0.25, a hue shift of 10 and,
  // for a petal, a velX of 14.
  const double c = random(), d = c - 0.5;
  const uint32_t colour = hueShiftArgb(mood.particleArgb, d * 40);
  const double drift = finiteOr(mood.particleDrift, 0), scale = finiteOr(mood.particleScale, 1);
  // Each further random number is drawn fresh, in the order of the fields.
  double l = 0, sz = 0, velX = 0, velY = 0;
  switch (mood.particle) {
    case MoodParticle::vyre:
      l = random() * 1.6 + 1.2, sz = random() * 0.59 + 0.34, velX = d * 12 * 1.4, velY = (-10 - random() * 18) * 1.4;
      break;
    case MoodParticle::firefly:
      l = random() * 5 + 4, sz = random() * 0.34 + 0.5, velX = d * 8 * 1.4, velY = (random() - 0.5) * 6 * 1.4;
      break;
    case MoodParticle::spore:
      l = random() * 6 + 5, sz = random() * 0.63 + 0.42, velX = d * 4 * 1.4, velY = (random() * 4 + 2) * 1.4;
      break;
    case MoodParticle::glint:
      l = random() * 1.2 + 0.6, sz = random() * 0.67 + 0.42;
      break;
    case MoodParticle::spark: {
      l = random() * 0.3 + 0.2, sz = random() + 0.8;
      const double a = random() * kTau;
      velX = std::cos(a) * 40 * 1.4, velY = std::sin(a) * 40 * 1.4;
      break;
    }
    case MoodParticle::voidMote:
      l = random() * 4 + 3, sz = random() * 1.26 + 0.84, velX = d * 6 * 1.4, velY = (random() - 0.5) * 6 * 1.4;
      break;
    case MoodParticle::plankton:
      l = random() * 5 + 4, sz = random() * 0.84 + 0.42, velX = d * 5 * 1.4, velY = (-1 - random() * 3) * 1.4;
      break;
    case MoodParticle::bubble:
      l = random() * 2.5 + 2.5, sz = random() * 1.3 + 0.9, velX = d * 4, velY = -14 - random() * 14;
      break;
    case MoodParticle::dust:
      l = random() * 4 + 4, sz = (random() + 0.7) * scale, velX = (c * 4 + 3) * 1.4, velY = (random() * 2 + 1) * 1.4;
      break;
    case MoodParticle::flake:
      l = random() * 4 + 4, sz = (random() * 0.5 + 0.42) * scale, velX = d * 10 * 1.4 + drift,
      velY = (random() * 10 + 8) * 1.4;
      break;
    case MoodParticle::petal:
      l = random() * 4 + 4, sz = random() * 0.5 + 0.59, velX = (c * 8 + 4) * 1.4, velY = (random() * 6 + 6) * 1.4;
      break;
    case MoodParticle::rain:
      // Dividing by 0.8 makes the falling part, the first 80 % of life, last 0.2 to 0.55 s.
      l = (random() * 0.35 + 0.2) / 0.8, sz = random() * 0.5 + 0.8, velX = drift + d * 12, velY = random() * 90 + 300;
      break;
  }
  spawn(colour, mood.particle, l, px, py, sz, velX, velY);
}

// Needs i below _count. The last particle takes slot i, so indices don't survive a removal, and an
// array added to the pool must be copied here too.
void EnhancedParticleField::removeAt(size_t i) {
  const size_t last = --_count;
  if (i == last) return;
  x[i] = x[last], y[i] = y[last], vx[i] = vx[last], vy[i] = vy[last];
  age[i] = age[last], life[i] = life[last], size[i] = size[last], phase[i] = phase[last];
  argb[i] = argb[last], kind[i] = kind[last];
}

void EnhancedParticleField::update(double dt, const engine::gfx::Rect& view) {
  dt = clampFinite(dt, 0, 1);
  for (size_t i = 0; i < _count;) {
    age[i] += dt;
    const double t = age[i], p = phase[i];
    const MoodParticle k = kindOf(i);
    switch (k) {
      case MoodParticle::vyre:
        vy[i] -= 6 * dt;
        vx[i] += std::sin(4 * t + p) * 12 * dt;
        break;
      case MoodParticle::firefly:
      case MoodParticle::plankton:
        vx[i] += std::sin(3.1 * t + p) * 40 * dt;
        vy[i] += std::cos(2.6 * t + p) * 40 * dt;
        break;
      case MoodParticle::spore:
      case MoodParticle::flake:
      case MoodParticle::petal:
        vx[i] += std::sin(1.3 * t + p) * 10 * dt;
        break;
      case MoodParticle::spark:
        vy[i] += 90 * dt;
        vx[i] *= 1 - 2.5 * dt;
        break;
      case MoodParticle::bubble:
        // Set outright, not added to, so the sideways speed given at birth lasts only until the
        // first update.
        vx[i] = std::sin(5 * t + p) * 6;
        vy[i] -= 4 * dt;
        break;
      case MoodParticle::rain:
        if (t >= 0.8 * life[i]) vx[i] = vy[i] = 0;  // landed: it splashes in place
        break;
      default:
        break;
    }
    x[i] += vx[i] * dt;
    y[i] += vy[i] * dt;
    const double top = view.top - (k == MoodParticle::rain ? 140 : 48);
    // A NaN position fails these comparisons and so counts as outside, which frees its slot.
    const bool inside = x[i] >= view.left - 48 && x[i] <= view.right + 48 && y[i] >= top && y[i] <= view.bottom + 48;
    if (age[i] < life[i] && inside) {
      ++i;
    } else {
      removeAt(i);  // slot i now holds the last live particle: look again
    }
  }
}

double EnhancedParticleField::brightness(size_t i) const {
  if (i >= _count || !(life[i] > 0)) return 0;
  const double f = age[i] / life[i], p = phase[i];
  // Rises over the first 15 % of life and falls over the last 30 %: with a life of 2 s it is 0.5
  // at age 0.15 and again at 1.7.
  const double base = f < 0.15 ? f / 0.15 : f > 0.7 ? (1 - f) / 0.3 : 1;
  switch (kindOf(i)) {
    case MoodParticle::firefly: {
      // Cubing keeps the glow low for much of the wave: at w = 0.5 the bracket is about 0.26, at w
      // = 1 it is 1.
      const double w = std::sin(1.6 * age[i] + p) * 0.5 + 0.5;
      return base * 0.55 * (0.85 * w * w * w + 0.15);
    }
    case MoodParticle::glint:
      return base * (std::sin(p + 14 * age[i]) * 0.5 + 0.5);
    case MoodParticle::voidMote:
      return base * 0.9;
    case MoodParticle::plankton:
      return base * (std::sin(p + 2 * age[i]) * 0.4 + 0.6);
    case MoodParticle::bubble:
      return f < 0.1 ? f / 0.1 : 1;
    case MoodParticle::rain:
      // Full while falling, then fading through the splash: 0.5 at f = 0.9.
      return f < 0.8 ? 1 : std::max(0.0, 1 - (f - 0.8) / 0.2);
    default:
      return base;
  }
}

void EnhancedParticleField::clear() {
  _count = 0;
  _emitDebt.fill(0);
}

}  // namespace vorthune
