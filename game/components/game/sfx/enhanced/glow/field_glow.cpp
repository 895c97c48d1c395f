/*
 * Keeps a round field glowing by mixing two sources: particles that update sheds into the shared
 * pool, and rings and halos that the collect passes rebuild each frame from the clock. All three
 * ask the owner's callbacks for centre and strength again, so a moved or faded field shows at
 * once, and a strength of 0 silences them. Each style has its own emission rates, with up to three
 * carries holding the fractions of particles still owed. A random phase drawn at construction
 * keeps neighbouring fields from pulsing in step.
 */
#include "components/game/sfx/enhanced/glow/field_glow.h"

#include <cmath>
#include <numbers>

#include "components/game/sfx/enhanced/glow/glow_batch.h"
#include "components/game/sfx/enhanced/glow/glow_particles.h"

namespace vorthune {

using engine::gfx::Color;

namespace {
constexpr double kFieldTau = 2 * std::numbers::pi;
// Needed ahead of std::clamp, which would let a NaN through.
double fieldFinite(double v, double fallback) { return std::isfinite(v) ? v : fallback; }
}  // namespace

// A radius of 40 becomes 32 and a negative one 0, while NaN or infinity becomes 1. Seed 0 asks for
// a random seed. The phase is drawn from the generator, so _random must stay declared before
// _seed. The palette is kept by address and must outlive the effect.
FieldGlowFx::FieldGlowFx(Centre centre, Strength opacity, const GlowPalette& palette, FieldStyle style, double radius,
                         double intensity, uint64_t seed)
    : _centre(std::move(centre)),
      _opacity(std::move(opacity)),
      _palette(&palette),
      _style(style),
      _radius(std::clamp(fieldFinite(radius, 1), 0.0, 32.0)),
      _intensity(std::clamp(fieldFinite(intensity, 1), 0.0, 4.0)),
      _random(seed ? seed : Rng::unseeded().nextU64()),
      _seed(_random.nextDouble() * kFieldTau) {}

// Hidden, without a callback, or given a value that is not finite or is negative, the field
// reports 0. The result can exceed 1, as intensity goes up to 4.
double FieldGlowFx::strength() const {
  if (!visible || !_opacity) return 0;
  return std::max(0.0, fieldFinite(_opacity(), 0)) * _intensity;
}

void FieldGlowFx::update(const GlowFxContext& ctx, double dt) {
  const double s = strength();
  // Returning before the carries grow means a hidden field owes nothing, so it does not burst when
  // shown again.
  if (!(s > 0) || !ctx.particles || !_centre) return;
  GlowParticleField& f = *ctx.particles;
  const engine::e2d::Vector2 c = _centre();
  // A tile is 16 pixels, so r counts tiles and R pixels. Quality, pool fill and strength all scale
  // the rates through e.
  const double e = ctx.emitScale() * s, r = _radius, R = 16 * r;
  const GlowPalette& P = *_palette;
  const auto at = [&](double theta, double d) { return engine::e2d::Vector2{c.x + d * std::cos(theta), c.y + d * std::sin(theta)}; };
  switch (_style) {
    case FieldStyle::fire:
      // The loop header adds this frame's share, the body emits the whole particles and the
      // fraction stays. With radius 2, e 1 and dt 0.1 it adds 5.6: five flames now, 0.6 carried
      // over.
      for (_emitA += (24 + R) * e * dt; _emitA >= 1; _emitA -= 1) {
        // The angle is drawn in its own statement because C++ leaves the order of argument
        // evaluation open; a seeded run thus takes its numbers in a fixed order.
        const double th = kFieldTau * rnd();
        const auto p = at(th, (0.84 + 0.14 * rnd()) * R);
        f.flame(P, p.x, p.y, 0.5, 2.4, 34, 8);
      }
      // Only fields over 1.4 tiles have room for an inner ring of flames; collectAdditive uses the
      // same limit for its inner glow ring.
      if (r > 1.4) {
        for (_emitB += (7 * r + 10) * e * dt; _emitB >= 1; _emitB -= 1) {
          const double th = kFieldTau * rnd();
          const auto p = at(th, (0.38 + 0.12 * rnd()) * R);
          f.flame(P, p.x, p.y, 0.45, 2, 28, 8);
        }
      }
      for (_emitC += (r + 3) * e * dt; _emitC >= 1; _emitC -= 1) {
        const double th = kFieldTau * rnd();
        const auto p = at(th, rnd() * R);
        if (rnd() < 0.3)
          f.spark(90, P, 40, p.x, p.y, 0.4, 0.8, nullptr, 50);
        else
          f.vyre(P, p.x, p.y);
      }
      break;
    case FieldStyle::portal:
      for (_emitA += (6 * r + 16) * e * dt; _emitA >= 1; _emitA -= 1)
        f.mote(P, c.x, c.y, 2.2, (0.9 + 0.3 * rnd()) * R, 5 * r + 22, 1.4, 8 * r + 30);
      for (_emitB += 6 * e * dt; _emitB >= 1; _emitB -= 1) {
        const double th = kFieldTau * rnd();
        // Separate draws stretch x and y, which scatters the wisps off a perfect circle.
        const double px = c.x + R * std::cos(th) * (0.95 + 0.2 * rnd());
        const double py = c.y + R * std::sin(th) * (0.95 + 0.2 * rnd());
        f.wisp(P, px, py, 0.7, 1.1, 3);
      }
      break;
    case FieldStyle::frost:
      for (_emitA += (4 * r + 7) * e * dt; _emitA >= 1; _emitA -= 1) {
        const double th = kFieldTau * rnd();
        // The square root spreads the flakes evenly by area: a draw of 0.25 lands at half the
        // radius, and that inner disc is a quarter of the area.
        const auto p = at(th, std::sqrt(rnd()) * R);
        f.frost(P, p.x, p.y);
      }
      for (_emitB += 3 * e * dt; _emitB >= 1; _emitB -= 1) {
        const double th = kFieldTau * rnd();
        const auto p = at(th, rnd() * R);
        // These wisps start 0.3 R higher and drift down at about 10 pixels a second, so they sink
        // across the patch.
        f.wisp(P, p.x, p.y - 0.3 * R, 1.4, 1, 4, 0, 10);
      }
      for (_emitC += 1.2 * e * dt; _emitC >= 1; _emitC -= 1) {
        const double th = kFieldTau * rnd();
        const auto p = at(th, 0.9 * R);
        // A quarter turn from the radius sends the spark along the rim. spark reads the angle
        // during the call, so the address of a local is enough.
        const double along = th + std::numbers::pi / 2;
        f.spark(0, P, 70, p.x, p.y, 0.35, 0.9, &along);
      }
      break;
  }
}

void FieldGlowFx::collectDark(GlowBatch& b, double t) {
  if (_style != FieldStyle::portal || !_centre) return;
  const double s = strength();
  if (!(s > 0)) return;
  const engine::e2d::Vector2 c = _centre();
  const double R = 16 * _radius, w = std::sin(7 * t + _seed);
  // The dark disc breathes between 80 % and 100 % of its size, on the same 7 t phase as the
  // portal's bright rings. Opacity is clamped because strength can exceed 1.
  b.push(c.x, c.y, 0.62 * R * (0.1 * w + 0.9), Color(0xFF14031C).withOpacity(clamp01(0.4 * s)));
  b.push(c.x, c.y, 0.4 * R, Color(0xFF14031C).withOpacity(clamp01(0.35 * s)), GlowAtlas::kCore);
}

void FieldGlowFx::collectAdditive(GlowBatch& b, double t) {
  const double s = strength();
  if (!(s > 0) || !_centre) return;
  const engine::e2d::Vector2 c = _centre();
  const double r = _radius, R = 16 * r;
  const GlowPalette& P = *_palette;
  switch (_style) {
    case FieldStyle::fire: {
      const double w = 0.85 + 0.15 * std::sin(5.3 * t + _seed);
      b.pushRing(c.x, c.y, 0.9 * R, P.colorAt(0.9, 0.2 * s * w));
      b.pushRing(c.x, c.y, 0.9 * R, P.colorAt(0.6, 0.08 * s));
      if (r > 1.4) b.pushRing(c.x, c.y, 0.45 * R, P.colorAt(0.75, 0.14 * s * w));
      b.push(c.x, c.y, 0.7 * R, P.colorAt(0.8, 0.08 * s));
      break;
    }
    case FieldStyle::portal: {
      const double w = 0.8 + 0.2 * std::sin(7 * t + _seed);
      b.push(c.x, c.y, 1.3 * R, P.colorAt(0.9, 0.22 * s));
      b.pushRing(c.x, c.y, 0.95 * R, P.colorAt(0.6, 0.3 * s * w));
      collectSwirl(b, c.x, c.y, R, t, s);
      b.pushRing(c.x, c.y, 0.58 * R, P.colorAt(0.15, 0.22 * s * w));
      // The heart pulses much more slowly than the rings, between half and full strength.
      const double w2 = 0.75 + 0.25 * std::sin(1.7 * t + _seed);
      b.push(c.x, c.y, 0.4 * R, P.colorAt(0.6, 0.3 * s * w2));
      b.push(c.x, c.y, 0.16 * R, P.colorAt(0.3, 0.35 * s * w2), GlowAtlas::kCore);
      break;
    }
    case FieldStyle::frost: {
      const double w = 0.8 + 0.2 * std::sin(0.9 * t + _seed);
      b.pushRing(c.x, c.y, 0.92 * R, P.colorAt(0.25, 0.26 * s * w));
      b.push(c.x, c.y, 0.85 * R, P.colorAt(0.55, 0.1 * s));
      b.push(c.x, c.y, 0.4 * R, P.colorAt(0.15, 0.08 * s * w));
      break;
    }
  }
}

void FieldGlowFx::collectSwirl(GlowBatch& b, double cx, double cy, double R, double t, double s) const {
  const GlowPalette& P = *_palette;
  for (int i = 0; i < 2; ++i) {
    // Two rings of nine blobs turn against each other: the outer at 1.4 radians a second, the
    // inner at -0.9 and with smaller blobs.
    const double v = i == 0 ? 1.4 : -0.9, orbit = i == 0 ? 0.92 * R : 0.74 * R, m = i == 0 ? 0.22 * R : 0.17 * R;
    for (int j = 0; j < 9; ++j) {
      // The 2.1 j term offsets each blob's pulse from its neighbour's. At q = 1, k is 0.3, so the
      // blob is 1.2 m in size with alpha 0.48 s; at q = -1 it is 0.8 m and 0.18 s.
      const double q = std::sin(2.1 * j + 3.7 * t + 4 * i), k = 0.3 * (0.5 * q + 0.5);
      const double phi = kFieldTau * j / 9 + v * t + _seed + i;
      const double p = i == 0 ? k + 0.35 : k + 0.2;
      b.push(cx + orbit * std::cos(phi), cy + orbit * std::sin(phi), (0.4 * (0.5 * q + 0.5) + 0.8) * m,
             P.colorAt(p, (k + 0.18) * s));
    }
  }
}

}  // namespace vorthune
