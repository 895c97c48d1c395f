/*
 * Simulates the shared pool of short-lived particles and draws it in three passes: additive light,
 * dark smoke and solid shards. The data lies in parallel arrays allocated once, with the living
 * particles packed into the first _count slots. The named emitters randomise their values and go
 * through spawn; update then ages, moves and removes, and the collect passes read the result
 * without changing it. The fields ax, ay and extra mean different things by kind, so an emitter
 * and its case in update must agree. Pool fill feeds back into emission through emitScale.
 */
#include "components/game/sfx/enhanced/glow/glow_particles.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "components/game/sfx/enhanced/glow/glow_batch.h"
#include "components/game/sfx/enhanced/glow/glow_fx.h"
#include "components/game/sfx/light_math.h"

namespace vorthune {

using engine::gfx::Color;

namespace {
constexpr double kParticleTau = 2 * std::numbers::pi;
// Both are shares of a particle's life: fully visible from `in`, fading from `out` to the end.
struct ParticleFade {
  double in, out;
};
// Indexed by the numeric value of GlowKind, so the rows must follow the order of the enum. A
// shard's 0 means it appears at full strength.
constexpr ParticleFade kParticleFades[] = {
    {0.08, 0.5},   // flame
    {0.05, 0.6},   // spark
    {0.15, 0.7},   // vyre
    {0.15, 0.7},   // mote
    {0.15, 0.7},   // wisp
    {0.2, 0.4},    // smoke
    {0.15, 0.7},   // frost
    {0.0, 0.7},    // shard
};
}  // namespace

// All arrays get their full length here, so spawning never allocates. The fire palette only fills
// the slots until spawn writes the real one.
GlowParticleField::GlowParticleField(size_t capacity, uint64_t seed) : _capacity(capacity), _rng(seed) {
  for (auto* v : {&x, &y, &vx, &vy, &age, &life, &size, &phase, &ax, &ay, &extra}) v->assign(capacity, 0);
  kind.assign(capacity, 0);
  tint.assign(capacity, 0);
  palette.assign(capacity, &GlowPalette::fire());
}

// The one place where a slot is claimed; it returns false and changes nothing when the pool is
// full, the life is not positive, or a position, velocity or life is not finite. The palette is
// kept by address, so it must outlive the particle.
bool GlowParticleField::spawn(GlowKind k, const GlowPalette& p, double l, double px, double py, double s, double pvx,
                              double pvy, GlowParticleExtra more) {
  if (_count >= _capacity || !(l > 0)) return false;
  if (!std::isfinite(px) || !std::isfinite(py) || !std::isfinite(pvx) || !std::isfinite(pvy) || !std::isfinite(l))
    return false;
  const size_t i = _count++;
  x[i] = px;
  y[i] = py;
  vx[i] = pvx;
  vy[i] = pvy;
  age[i] = 0;
  life[i] = l;
  size[i] = s;
  // A random phase keeps particles born together from swaying and twinkling in step.
  phase[i] = random() * kParticleTau;
  ax[i] = more.ax;
  ay[i] = more.ay;
  extra[i] = more.extra;
  kind[i] = uint8_t(k);
  tint[i] = more.tint;
  palette[i] = &p;
  return true;
}

bool GlowParticleField::spark(double gravity, const GlowPalette& p, double speed, double px, double py, double l,
                              double s, const double* angle, double lift) {
  // The emitters test for a full pool before drawing, so a refused particle uses up no random
  // numbers.
  if (_count >= _capacity) return false;
  const double a = angle ? *angle : random() * kParticleTau;
  const double v = speed * factor(0.45, 1.2);
  const double pl = l * factor(0.6, 1.4), ps = s * factor(0.7, 1.3);
  // Gravity travels in extra, where update reads it back. Lift is subtracted because y grows
  // downwards.
  return spawn(GlowKind::spark, p, pl, px, py, ps, std::cos(a) * v, std::sin(a) * v - lift, {0, 0, gravity, 0});
}

bool GlowParticleField::wisp(const GlowPalette& p, double px, double py, double l, double s, double spread,
                             double velX, double velY) {
  if (_count >= _capacity) return false;
  const double qx = px + jitter(1.5), qy = py + jitter(1.5);
  const double pvx = velX + jitter(spread), pvy = velY + jitter(spread);
  const double pl = l * factor(0.7, 1.3), ps = s * factor(0.7, 1.3);
  return spawn(GlowKind::wisp, p, pl, qx, qy, ps, pvx, pvy);
}

bool GlowParticleField::frost(const GlowPalette& p, double px, double py, double l, double radius) {
  if (_count >= _capacity) return false;
  // Flakes start with a small downward speed and keep the exact position given, unlike flames,
  // wisps and vyres.
  const double pvx = jitter(1.5), pvy = factor(1, 3);
  const double pl = l * factor(0.6, 1.4), ps = radius * factor(0.7, 1.3);
  return spawn(GlowKind::frost, p, pl, px, py, ps, pvx, pvy);
}

bool GlowParticleField::vyre(const GlowPalette& p, double px, double py, double l, double radius) {
  if (_count >= _capacity) return false;
  const double qx = px + jitter(3), qy = py + jitter(2);
  const double pvx = jitter(5), pvy = -(10 + 12 * random());
  const double pl = l * factor(0.6, 1.4), ps = radius * factor(0.7, 1.3);
  return spawn(GlowKind::vyre, p, pl, qx, qy, ps, pvx, pvy);
}

bool GlowParticleField::mote(const GlowPalette& p, double cx, double cy, double l, double distance, double pull,
                             double s, double swirl, const double* angle, double spin) {
  if (_count >= _capacity) return false;
  const double a = angle ? *angle : random() * kParticleTau;
  const double d = distance * factor(0.9, 1.1);
  const double pl = l * factor(0.7, 1.3), ps = s * factor(0.7, 1.3);
  // The starting velocity is at right angles to the radius, so the mote circles while update pulls
  // it in; a negative spin reverses the turn. The centre goes into ax and ay and the pull into
  // extra.
  return spawn(GlowKind::mote, p, pl, cx + std::cos(a) * d, cy + std::sin(a) * d, ps, -std::sin(a) * swirl * spin,
               std::cos(a) * swirl * spin, {cx, cy, pull, 0});
}

bool GlowParticleField::flame(const GlowPalette& p, double px, double py, double l, double s, double rise,
                              double spread, double driftX) {
  if (_count >= _capacity) return false;
  const double qx = px + jitter(2), qy = py + jitter(1.5);
  const double pvx = driftX + jitter(spread), pvy = -rise * factor(0.7, 1.3);
  const double pl = l * factor(0.7, 1.3), ps = s * factor(0.7, 1.3);
  return spawn(GlowKind::flame, p, pl, qx, qy, ps, pvx, pvy);
}

bool GlowParticleField::smoke(const GlowPalette& p, double px, double py, double l, double s, double rise) {
  if (_count >= _capacity) return false;
  // The scatter grows with the puff's size, so large puffs do not pile up on one spot.
  const double qx = px + jitter(0.4 * s), qy = py + jitter(0.3 * s);
  const double pvx = jitter(8), pvy = -rise * factor(0.6, 1.4);
  const double pl = l * factor(0.7, 1.3), ps = s * factor(0.7, 1.3);
  return spawn(GlowKind::smoke, p, pl, qx, qy, ps, pvx, pvy);
}

// Fills the gap with the last particle, which costs the same for any pool size but does not keep
// the order. Each array must be copied here; a new one that is left out would mix the data of two
// particles.
void GlowParticleField::removeAt(size_t i) {
  const size_t last = --_count;
  if (i == last) return;
  for (auto* v : {&x, &y, &vx, &vy, &age, &life, &size, &phase, &ax, &ay, &extra}) (*v)[i] = (*v)[last];
  kind[i] = kind[last];
  tint[i] = tint[last];
  palette[i] = palette[last];
}

void GlowParticleField::update(double dt, double left, double top, double right, double bottom) {
  size_t i = 0;
  // Each step changes the velocity first and then moves by the new velocity. The index advances
  // only when the particle is kept.
  while (i < _count) {
    age[i] += dt;
    const double a = age[i], f = phase[i];
    switch (GlowKind(kind[i])) {
      case GlowKind::flame:
        vy[i] -= 55 * dt;
        // The sideways push follows a sine of age plus phase, and the last factor is drag: at dt
        // 0.02 it keeps 94 % of the speed.
        vx[i] = (vx[i] + std::sin(9 * a + f) * 30 * dt) * (1 - 3 * dt);
        break;
      case GlowKind::spark:
        vy[i] += extra[i] * dt;
        vx[i] *= 1 - 2.2 * dt;
        vy[i] *= 1 - 2.2 * dt;
        break;
      case GlowKind::vyre:
        vy[i] -= 8 * dt;
        vx[i] += std::sin(4 * a + f) * 12 * dt;
        break;
      case GlowKind::mote: {
        const double dx = ax[i] - x[i], dy = ay[i] - y[i];
        const double dist = std::hypot(dx, dy);
        // Dividing by the distance makes the pull equally strong at any range: an offset of (30,
        // 40), pull 50 and dt 0.02 add (0.6, 0.8). The limit also keeps the divisor away from
        // zero.
        if (dist >= 2.5) {
          vx[i] += dx * extra[i] * dt / dist;
          vy[i] += dy * extra[i] * dt / dist;
          vx[i] *= 1 - 0.6 * dt;
          vy[i] *= 1 - 0.6 * dt;
        } else {
          // A mote that reaches its target is aged to its full life, so the check below removes it
          // in this same step.
          age[i] = life[i];
        }
        break;
      }
      case GlowKind::wisp:
        // The two axes sway at different rates, which gives a wandering path rather than a loop.
        vx[i] += std::sin(3.1 * a + f) * 24 * dt;
        vy[i] += std::cos(2.6 * a + f) * 24 * dt;
        vx[i] *= 1 - 1.5 * dt;
        vy[i] *= 1 - 1.5 * dt;
        break;
      case GlowKind::smoke:
        vy[i] -= 14 * dt;
        vx[i] = (vx[i] + std::sin(1.7 * a + f) * 8 * dt) * (1 - 1.2 * dt);
        vy[i] *= 1 - 1.2 * dt;
        break;
      case GlowKind::frost: vy[i] += 4 * dt; break;
      case GlowKind::shard:
        vy[i] += extra[i] * dt;
        vx[i] *= 1 - 0.8 * dt;
        // For shards ay is the height of the floor. The test looks one step ahead, so the shard is
        // set on the floor before it can sink through.
        if (vy[i] > 0 && y[i] + vy[i] * dt >= ay[i]) {
          y[i] = ay[i];
          // A landing at 100 bounces back up at 38, while 30 or less comes to rest. Each contact
          // also keeps only 55 % of the sideways speed.
          vy[i] = vy[i] > 30 ? -0.38 * vy[i] : 0;
          vx[i] *= 0.55;
          // Without this, gravity would pull the resting shard down again and repeat the landing
          // each step.
          if (vy[i] == 0) extra[i] = 0;
        }
        break;
    }
    x[i] += vx[i] * dt;
    y[i] += vy[i] * dt;
    // The 64 pixel margin lets particles drift a little out of view and back. A position that has
    // become NaN fails these comparisons and is removed.
    const bool keep = age[i] < life[i] && x[i] >= left - 64 && x[i] <= right + 64 && y[i] >= top - 64 &&
                      y[i] <= bottom + 64;
    if (keep)
      ++i;
    else
      removeAt(i);  // the moved particle is processed in this same slot
  }
}

// Rises from 0 to 1, holds, then falls to 0 at the end of life. A flame is at 0.5 both at 4 % and
// at 75 % of its life. The division by life is sound because spawn admits only positive ones.
double GlowParticleField::envelope(size_t i) const {
  const double p = clamp01(age[i] / life[i]);
  const ParticleFade fade = kParticleFades[std::min<size_t>(kind[i], 7)];
  if (p < fade.in) return p / fade.in;
  if (p > fade.out) return (1 - p) / (1 - fade.out);
  return 1;
}

// A new shard starts 65 % of the way to white and reaches its own tint at 0.07 s; at 0.035 s the
// mix is 0.325.
uint32_t GlowParticleField::shardTint(uint32_t tint, double age) {
  if (!(age < 0.07)) return tint;
  return glow_palette::lerpArgb(tint, 0xFFFFFFFF, (1 - std::max(age, 0.0) / 0.07) * 0.65);
}

size_t GlowParticleField::countOf(GlowKind k) const {
  // Counting stops at _count, as later slots still hold the data of removed particles.
  return size_t(std::count(kind.begin(), kind.begin() + std::ptrdiff_t(_count), uint8_t(k)));
}

void GlowParticleField::collectAdditive(GlowBatch& batch) const {
  for (size_t i = 0; i < _count; ++i) {
    const GlowKind k = GlowKind(kind[i]);
    // Smoke and shards belong to the other two passes.
    if (k == GlowKind::smoke || k == GlowKind::shard) continue;
    const double e = envelope(i);
    if (!(e > 0.01)) continue;
    const double p = clamp01(age[i] / life[i]), s = size[i];
    const GlowPalette& P = *palette[i];
    Color halo, core;
    double r = 0;
    switch (k) {
      case GlowKind::flame: {
        // The palette position moves from 0.15 to 1 as the flame ages. The halo runs 0.35 ahead of
        // the core, capped at the palette's end.
        const double a = 0.15 + 0.85 * p;
        r = 2.6 * s;
        halo = P.colorAt(std::min(a + 0.35, 1.0), 0.22 * e);
        core = P.coreAt(a, 0.8 * e);
        break;
      }
      case GlowKind::spark: {
        const double c = 0.1 + 0.6 * p;
        r = 2.2 * s;
        halo = P.colorAt(c + 0.3, 0.18 * e);
        core = P.coreAt(c, 0.95 * e);
        break;
      }
      case GlowKind::vyre:
        r = 2.4 * s;
        halo = P.colorAt(0.5 + 0.5 * p, 0.16 * e);
        // The core flickers between 20 % and 100 % of the envelope.
        core = P.coreAt(0.5 + 0.5 * p, e * (0.6 + 0.4 * std::sin(9 * age[i] + phase[i])));
        break;
      case GlowKind::mote: {
        const double w0 = 0.5 + 0.5 * std::sin(6 * age[i] + phase[i]);
        // Squaring keeps the mote dim for longer and makes its glints brief: a half-way wave of
        // 0.5 gives only 0.25.
        const double w = w0 * w0, v = 0.2 + 0.4 * (1 - w);
        r = 3 * s;
        halo = P.colorAt(v + 0.3, 0.25 * e * w);
        core = P.coreAt(v, e * (0.1 + 0.9 * w));
        break;
      }
      case GlowKind::wisp:
        r = 3 * s;
        halo = P.colorAt(0.5 + 0.5 * p, 0.2 * e);
        core = P.coreAt(0.2 + 0.5 * p, 0.8 * e);
        break;
      case GlowKind::frost: {
        const double kk = 0.5 + 0.5 * std::sin(5 * age[i] + phase[i]);
        r = 2.5 * s;
        halo = P.colorAt(0.6, 0.14 * e);
        core = P.coreAt(0.1 + 0.3 * kk, e * (0.3 + 0.7 * kk));
        break;
      }
      default: break;
    }
    batch.push(x[i], y[i], r, halo);
    // The core is a single crisp pixel whatever the particle's size; only the halo scales.
    batch.pushPixel(core, x[i], y[i]);
  }
}

void GlowParticleField::collectDark(GlowBatch& batch) const {
  for (size_t i = 0; i < _count; ++i) {
    if (GlowKind(kind[i]) != GlowKind::smoke) continue;
    const double e = envelope(i);
    if (!(e > 0.01)) continue;
    const double p = clamp01(age[i] / life[i]);
    // The puff grows from 0.7 to 2 times its size while thinning: size 10 at half its life is
    // drawn at 13.5.
    batch.push(x[i], y[i], size[i] * (0.7 + 1.3 * p), palette[i]->smokeColor(0.55 * e * (1 - 0.3 * p)));
  }
}

void GlowParticleField::collectSolid(GlowBatch& batch) const {
  for (size_t i = 0; i < _count; ++i) {
    if (GlowKind(kind[i]) != GlowKind::shard) continue;
    const double e = envelope(i);
    if (!(e > 0.01)) continue;
    // Alpha is forced on, so a tint given as plain RGB still shows; the envelope then sets the
    // real opacity.
    batch.pushPixel(Color(shardTint(tint[i] | 0xFF000000u, age[i])).withOpacity(clamp01(e)), x[i], y[i], size[i]);
  }
}

}  // namespace vorthune

namespace vorthune {

// Defined here because fill needs the full pool type, which the header only declares. Without a
// pool the fill counts as 0.
double GlowFxContext::emitScale() const {
  const double base = level >= 3 ? 1.0 : level == 2 ? 0.75 : level == 1 ? 0.45 : 0.25;
  const double fill = particles ? particles->fill() : 0;
  // Dividing by 0.3 makes the ramp start at exactly 1 when the fill is 0.7, so there is no jump.
  // Level 2 at a fill of 0.85 gives 0.75 * 0.15 / 0.3 = 0.375.
  return fill >= 0.7 ? base * std::max(0.0, 1 - fill) / 0.3 : base;
}

}  // namespace vorthune
