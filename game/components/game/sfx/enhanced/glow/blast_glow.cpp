/*
 * Plays one blast through its _life in one of five shapes that decide its timing, particles and
 * glows. The constructor fixes size, palette, life and random angles; the first update spawns the
 * opening particles, and each update advances _age and may feed smoke, flames, motes or a single
 * finale. The collect methods only read that state and turn _age into glows and rings, with dark
 * ones for the portal alone. Moments such as _collapseAt and the implosion's 0.3 s are used by
 * both update and the collectors and have to change together.
 */
#include "components/game/sfx/enhanced/glow/blast_glow.h"

#include <cmath>
#include <numbers>

#include "components/game/sfx/enhanced/glow/glow_batch.h"
#include "components/game/sfx/enhanced/glow/glow_particles.h"

namespace vorthune {

using engine::gfx::Color;

namespace {
constexpr double kBlastTau = 2 * std::numbers::pi;
int64_t blastCount(int64_t v, int64_t lo, int64_t hi) { return std::clamp(v, lo, hi); }
// Zero stands for no seed and draws a fresh one; a non-zero seed is used as it is.
uint64_t blastSeed(uint64_t seed) { return seed ? seed : Rng::unseeded().nextU64(); }
}  // namespace

BlastGlowShape BlastGlowFx::shapeFor(DamageElement element, std::optional<BlastGlowShape> shape) {
  if (shape) return *shape;
  return element == DamageElement::death ? BlastGlowShape::portal : BlastGlowShape::burst;
}

BlastGlowFx::BlastGlowFx(double x, double y, DamageElement element, double size, BlastGlowShape shape,
                         std::optional<double> collapseAt, uint64_t seed)
    : _x(x),
      _y(y),
      _size(std::isfinite(size) ? std::clamp(size, 0.0, 512.0) : 0),
      _palette(&GlowPalette::forElement(element)),
      _shape(shape),
      _element(element),
      _collapseAt(collapseAt && std::isfinite(*collapseAt) ? std::clamp(*collapseAt, 0.0, 10.0) : 0.9),
      _random(blastSeed(seed)) {
  // The portal outlives its collapse by 0.32 s, which covers both the closing, done 0.22 s after
  // _collapseAt, and the last flash, gone after 0.18 s.
  switch (shape) {
    case BlastGlowShape::burst: _life = 0.75; break;
    case BlastGlowShape::portal: _life = _collapseAt + 0.32; break;
    case BlastGlowShape::column: _life = 0.9; break;
    case BlastGlowShape::puff: _life = 0.3; break;
    case BlastGlowShape::implode: _life = 0.75; break;
  }
  // These rolls come before those for the particles, so one more or one fewer here changes the
  // whole blast for a given seed.
  _seed = rnd() * kBlastTau;
  for (size_t i = 0; i < 4; ++i) {
    _lobeAngle[i] = rnd() * kBlastTau;
    _lobeReach[i] = 0.18 + 0.22 * rnd();
  }
}

BlastGlowFx::SparkSpec BlastGlowFx::sparkSpec(DamageElement element, double size) {
  // Size 40 gives 0.45 * 40 + 6 = 24 sparks and v = 186. The cap of 40 comes before the element's
  // own factor, so lightning can reach 56.
  const int64_t n = blastCount(glow_ease::wholeCount(0.45 * size + 6), 6, 40);
  const double v = 2.4 * size + 90;
  switch (element) {
    case DamageElement::physical: return {n, 320, 0.7 * v};
    case DamageElement::blood: return {n, 300, 0.8 * v};
    case DamageElement::fire: return {n, 120, v};
    case DamageElement::ice: return {n, 220, 0.9 * v};
    case DamageElement::lightning: return {glow_ease::wholeCount(1.4 * double(n)), 30, 1.5 * v};
    case DamageElement::earth: return {glow_ease::wholeCount(1.2 * double(n)), 320, 0.8 * v};
    case DamageElement::death: return {glow_ease::wholeCount(0.6 * double(n)), 20, 0.6 * v};
  }
  return {n, 320, 0.7 * v};
}

double BlastGlowFx::progress() const { return clamp01(_age / _life); }

double BlastGlowFx::portalOpen() const {
  if (_shape != BlastGlowShape::portal) return 0;
  // Opening times what is left of closing: with _collapseAt at 0.9 it opens over the first 0.15 s
  // and closes between 0.82 and 1.12.
  return glow_ease::smooth(_age / 0.15) * (1 - glow_ease::smooth((_age - (_collapseAt - 0.08)) / 0.3));
}

void BlastGlowFx::spawnInitial(const GlowFxContext& ctx) {
  GlowParticleField* f = ctx.particles;
  if (!f) return;
  const double e = ctx.emitScale(), s = _size;
  const GlowPalette& P = *_palette;
  const auto around = [&](double distance, double& px, double& py) {
    const double a = kBlastTau * rnd();
    px = _x + distance * std::cos(a);
    py = _y + distance * std::sin(a);
  };
  switch (_shape) {
    case BlastGlowShape::burst:
    case BlastGlowShape::column: {
      const SparkSpec spec = sparkSpec(_element, s);
      for (int64_t i = glow_ease::wholeCount(double(spec.count) * e); i > 0; --i)
        f->spark(spec.gravity, P, spec.speed, _x, _y, 0.5 + 0.004 * s, 1 + 0.02 * s, nullptr, 0.3 * spec.speed);
      double px, py;
      if (_element == DamageElement::fire || _element == DamageElement::lightning) {
        // The lower bound holds however small the emit scale is: size 40 asks for 14 flames at
        // scale 1, while at 0.1 the 1.4 is lifted to 3.
        for (int64_t i = blastCount(glow_ease::wholeCount(0.35 * s * e), 3, 18); i > 0; --i) {
          around(rnd() * 0.5 * s, px, py);
          f->flame(P, px, py, 0.55, 0.05 * s + 2, 0.6 * s + 30, 14);
        }
      }
      if (_element == DamageElement::ice) {
        for (int64_t i = blastCount(glow_ease::wholeCount(0.3 * s * e), 3, 14); i > 0; --i) {
          around((0.3 + 0.7 * rnd()) * s, px, py);
          f->frost(P, px, py, 0.9, 1.2);
        }
      }
      for (int64_t i = blastCount(glow_ease::wholeCount(0.2 * s * e), 2, 10); i > 0; --i) {
        around(rnd() * 0.6 * s, px, py);
        f->vyre(P, px, py, 1.2);
      }
      break;
    }
    // The portal's motes come from update, once it has begun to open.
    case BlastGlowShape::portal: break;
    case BlastGlowShape::puff:
      for (int64_t i = blastCount(glow_ease::wholeCount(4 * e), 2, 6); i > 0; --i)
        f->spark(120, P, 2 * s + 50, _x, _y, 0.3, 0.9, nullptr, 20);
      break;
    case BlastGlowShape::implode:
      for (int64_t i = blastCount(glow_ease::wholeCount(14 * e), 6, 18); i > 0; --i)
        f->mote(P, _x, _y, 0.45, (1.1 + 0.5 * rnd()) * s, 6 * s + 260, 1.3, 1.5 * s + 50);
      break;
  }
}

void BlastGlowFx::update(const GlowFxContext& ctx, double dt) {
  if (!_spawned) {
    // Set whether or not the context has a particle field, so the opening particles get a single
    // try.
    _spawned = true;
    spawnInitial(ctx);
  }
  // Age moves on before the test for a field, so the glows run their course without particles too.
  _age += dt;
  GlowParticleField* f = ctx.particles;
  if (!f) return;
  const double e = ctx.emitScale(), s = _size;
  const GlowPalette& P = *_palette;
  switch (_shape) {
    case BlastGlowShape::burst:
    case BlastGlowShape::column: {
      const bool smokes = _element == DamageElement::fire || _element == DamageElement::lightning;
      if (smokes && _age > 0.12 && _age < 0.7 * _life) {
        // Size 40 at scale 1 emits 16 puffs a second. The fraction stays in _smokeAcc between
        // frames, so the rate does not hang on the frame time.
        _smokeAcc += (0.25 * s + 6) * e * dt;
        for (; _smokeAcc >= 1; _smokeAcc -= 1) {
          const double a = kBlastTau * rnd(), d = rnd() * 0.5 * s;
          f->smoke(P, _x + d * std::cos(a), _y + d * std::sin(a), 1 + 0.01 * s, 3 + 0.12 * s, 16 + 0.3 * s);
        }
      }
      if (_shape == BlastGlowShape::column && _age < 0.4) {
        _flameAcc += 90 * e * dt;
        for (; _flameAcc >= 1; _flameAcc -= 1) {
          const double px = _x + (rnd() - 0.5) * 0.7 * s, py = _y + (rnd() - 0.5) * 0.3 * s;
          f->flame(P, px, py, 0.5, 0.06 * s + 2.5, 2.5 * s + 150, 20);
        }
      }
      break;
    }
    case BlastGlowShape::portal: {
      const double o = portalOpen();
      // Stops 0.1 s ahead of the collapse, just before the closing begins, so no new motes gather
      // round a shrinking portal.
      if (o > 0.05 && _age < _collapseAt - 0.1) {
        _moteAcc += 26 * e * dt;
        for (; _moteAcc >= 1; _moteAcc -= 1)
          f->mote(P, _x, _y, 0.9, 0.8 * s * o, 1.2 * s + 60, 0.01 * s + 1.2, 0.6 * s + 40);
      }
      // The flag lets this happen once, and >= catches a long frame that steps over the exact
      // moment.
      if (!_finaleDone && _age >= _collapseAt) {
        _finaleDone = true;
        for (int64_t i = blastCount(glow_ease::wholeCount(10 * e), 4, 14); i > 0; --i) {
          // Half a turn added to the outward angle aims each spark from near the rim back at the
          // centre.
          const double a = kBlastTau * rnd(), d = (0.6 + 0.5 * rnd()) * s, inward = a + std::numbers::pi;
          f->spark(0, P, 1.5 * s + 60, _x + d * std::cos(a), _y + d * std::sin(a), 0.3, 1, &inward);
        }
      }
      break;
    }
    case BlastGlowShape::implode:
      if (!_finaleDone && _age >= 0.3) {
        _finaleDone = true;
        for (int64_t i = blastCount(glow_ease::wholeCount(8 * e), 4, 10); i > 0; --i)
          f->spark(0, P, 1.2 * s + 40, _x, _y, 0.35, 0.9);
      }
      break;
    case BlastGlowShape::puff: break;
  }
}

void BlastGlowFx::collectDark(GlowBatch& b, double) {
  if (_shape != BlastGlowShape::portal) return;
  const double o = portalOpen();
  if (!(o > 0)) return;
  // This is 0.7 of the rim ring's radius in collectPortal, so the centre of the dark disc sits
  // inside the bright ring.
  const double r = 0.8 * _size * o * 0.7;
  b.push(_x, _y, r, Color(0xFF14031C).withOpacity(clamp01(0.85 * o)));
  b.push(_x, _y, 0.6 * r, Color(0xFF14031C).withOpacity(clamp01(0.9 * o)), GlowAtlas::kCore);
}

void BlastGlowFx::collectAdditive(GlowBatch& b, double t) {
  switch (_shape) {
    case BlastGlowShape::burst:
    case BlastGlowShape::column: collectBurst(b, t); break;
    case BlastGlowShape::portal: collectPortal(b, t); break;
    case BlastGlowShape::puff: collectPuff(b); break;
    case BlastGlowShape::implode: collectImplode(b); break;
  }
}

void BlastGlowFx::collectBurst(GlowBatch& b, double t) const {
  const GlowPalette& P = *_palette;
  const double s = _size, p = progress();
  const double flash = clamp01(1 - _age / 0.12);
  if (flash > 0) {
    b.push(_x, _y, 2 * s, P.colorAt(0.3, 0.55 * flash));
    b.push(_x, _y, ((1 - flash) * 0.4 + 0.8) * s, P.coreColor(0.9 * flash), GlowAtlas::kCore);
  }
  const double g = glow_ease::smooth(_age / 0.28);
  // Starts at 0.3 s, after the 0.28 s of growth, and then shrinks the fireball by up to 35
  // percent: at size 40 it goes from 24.8 to about 16.1.
  const double late = clamp01((_age - 0.3) / (_life - 0.3));
  const double heat = clamp01(1.3 * p);
  const double R = 0.62 * s * g * (1 - 0.35 * late);
  if (R > 0 && 1 - p > 0) {
    const double f = 1 - p;
    b.push(_x, _y, 2.1 * R, P.colorAt(std::min(heat + 0.4, 1.0), 0.3 * f));
    b.push(_x, _y, R, P.colorAt(heat, 0.6 * f), GlowAtlas::kCore);
    for (size_t i = 0; i < 4; ++i) {
      // Each lobe keeps its rolled angle but rocks by up to 0.2 radians, while late carries it out
      // to 1.6 times its reach.
      const double phi = _lobeAngle[i] + 0.2 * std::sin(_seed + 5 * t + double(i));
      const double d = _lobeReach[i] * s * g * (1 + 0.6 * late);
      b.push(_x + d * std::cos(phi), _y + d * std::sin(phi), 0.62 * R,
             P.colorAt(std::min(heat + 0.25 + 0.1 * double(i), 1.0), 0.4 * f), GlowAtlas::kCore);
    }
    if (p < 0.35) b.push(_x, _y, 0.4 * R, P.coreColor((1 - p / 0.35) * 0.7), GlowAtlas::kCore);
  }
  if (_age < 0.45) {
    // The ring spreads from a quarter of the size towards 1.2 times it. The inner ring fades with
    // the square and so dims sooner.
    const double q = _age / 0.45, r = s * (0.95 * glow_ease::easeOut(q) + 0.25);
    b.pushRing(_x, _y, r, P.colorAt(0.5 * q + 0.2, 0.75 * (1 - q)));
    b.pushRing(_x, _y, 0.92 * r, P.coreColor(0.35 * (1 - q) * (1 - q)));
  }
}

void BlastGlowFx::collectPortal(GlowBatch& b, double t) const {
  const GlowPalette& P = *_palette;
  const double o = portalOpen();
  if (o > 0) {
    const double w = 0.85 + 0.15 * std::sin(9 * t + _seed), R = 0.8 * _size * o;
    b.push(_x, _y, 1.5 * R, P.colorAt(0.9, 0.25 * o));
    b.pushRing(_x, _y, R, P.colorAt(0.55, 0.45 * o * w));
    for (int i = 0; i < 8; ++i) {
      const double q = std::sin(1.9 * i + 5 * t), k = 0.3 * (0.5 * q + 0.5);
      // Eight spots, 45 degrees apart, circle at 3 radians a second, and q makes each swell at its
      // own moment.
      const double phi = kBlastTau * i / 8 + 3 * t + _seed;
      b.push(_x + 0.9 * R * std::cos(phi), _y + 0.9 * R * std::sin(phi), 0.24 * R * (0.4 * (0.5 * q + 0.5) + 0.8),
             P.colorAt(k + 0.3, (k + 0.2) * o));
    }
    b.pushRing(_x, _y, 0.55 * R, P.colorAt(0.1, 0.3 * o * w));
  }
  const double a = clamp01(1 - _age / 0.12);
  // Without the test on _age the formula would pass 1 before the collapse and clamp to a constant
  // full flash.
  const double c = _age > _collapseAt ? clamp01(1 - (_age - _collapseAt) / 0.18) : 0;
  const double v = std::max(a, c);
  if (v > 0) {
    b.push(_x, _y, 1.4 * _size, P.colorAt(0.3, 0.45 * v));
    b.push(_x, _y, 0.45 * _size, P.coreColor(0.9 * v), GlowAtlas::kCore);
  }
}

void BlastGlowFx::collectPuff(GlowBatch& b) const {
  const double v = clamp01(1 - _age / _life);
  b.push(_x, _y, 1.6 * _size, _palette->colorAt(0.5, 0.35 * v));
  // Squaring v makes the core fade faster than the halo: at v 0.5 its opacity is down to a
  // quarter, the halo's to half.
  b.push(_x, _y, 0.7 * _size, _palette->coreColor(0.7 * v * v), GlowAtlas::kCore);
}

void BlastGlowFx::collectImplode(GlowBatch& b) const {
  const GlowPalette& P = *_palette;
  const double s = _size;
  if (_age < 0.3) {
    // The ring closes in from 1.4 times the size to 0.1 as g goes from 0 to 1, brightening on the
    // way.
    const double g = glow_ease::smooth(_age / 0.3), R = (1.4 - 1.3 * g) * s;
    b.pushRing(_x, _y, R, P.colorAt(0.5 - 0.4 * g, 0.6 * g + 0.3));
    b.pushRing(_x, _y, 1.35 * R + 2, P.colorAt(0.8, 0.25 * (1 - g)));
    b.push(_x, _y, 0.5 * s * g, P.colorAt(0.35, 0.5 * g));
    return;
  }
  // The early return above means u starts at 0 here. The core flash c is gone at u = 0.35, about
  // 0.46 s in, while the outer glows fade with m until the end of _life.
  const double u = clamp01((_age - 0.3) / (_life - 0.3)), c = clamp01(1 - u / 0.35), m = 1 - u, k = glow_ease::easeOut(u);
  b.push(_x, _y, 0.5 * s * (u + 1), P.coreColor(0.9 * c * c), GlowAtlas::kCore);
  b.push(_x, _y, (k + 0.6) * s, P.colorAt(0.6 * u + 0.3, 0.45 * m));
  b.push(_x, _y, (0.3 * u + 0.3) * s, P.colorAt(0.15 + 0.4 * u, 0.6 * m), GlowAtlas::kCore);
  b.pushRing(_x, _y, (1.1 * k + 0.4) * s, P.colorAt(0.4 * u + 0.4, 0.4 * m));
  b.pushRing(_x, _y, (0.8 * k + 0.2) * s, P.colorAt(0.2, 0.2 * m));
}

}  // namespace vorthune
