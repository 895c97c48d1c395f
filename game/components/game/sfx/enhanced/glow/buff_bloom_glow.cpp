/*
 * Draws a bloom that follows an anchor for a set duration, with almost all motion computed afresh
 * from progress() instead of stored per orb or ray. update advances the age, keeps the quality
 * level and fires the sparks once; the collect passes then turn age, phase and quality into rings,
 * a flash and the motif of the kind. Both passes ask the anchor again and draw nothing once it is
 * gone. The dark pass repeats the first ring and the gathering orbs, so their formulas must stay
 * in step with the additive pass.
 */
#include "components/game/sfx/enhanced/glow/buff_bloom_glow.h"

#include <cmath>
#include <numbers>

#include "components/game/sfx/glow_palette.h"
#include "components/game/sfx/enhanced/glow/glow_batch.h"
#include "components/game/sfx/enhanced/glow/glow_particles.h"

namespace vorthune {

using engine::gfx::Color;
using glow_ease::easeOut;

namespace {
constexpr double kBloomPi = std::numbers::pi;
double bloomFrac(double v) { return v - std::floor(v); }
// Hue in degrees, saturation and value 0..1.
Color bloomHsv(double hue, double s, double v, double alpha) {
  // Expects a hue in [0, 360), which tint ensures. Hue 220 with s 0.7 and v 1 gives c 0.7, x 0.233
  // and m 0.3, so the fourth branch yields about (0.3, 0.53, 1).
  const double c = v * s, h = hue / 60, x = c * (1 - std::fabs(std::fmod(h, 2) - 1)), m = v - c;
  double r = 0, g = 0, b = 0;
  if (h < 1) r = c, g = x;
  else if (h < 2) r = x, g = c;
  else if (h < 3) g = c, b = x;
  else if (h < 4) g = x, b = c;
  else if (h < 5) r = x, b = c;
  else r = c, b = x;
  return Color::fromARGB(0xFF, int(byteOf((r + m) * 255)), int(byteOf((g + m) * 255)), int(byteOf((b + m) * 255)))
      .withOpacity(clamp01(alpha));
}
}  // namespace

// The palette is kept by reference and must outlive the effect. A given phase fixes the layout;
// without one, each bloom is turned at random.
BuffBloomGlowFx::BuffBloomGlowFx(GlowAnchor anchor, BloomKind kind, const GlowPalette& palette, double duration,
                                 bool rainbow, std::optional<double> phase)
    : _anchor(std::move(anchor)),
      _palette(palette),
      _kind(kind),
      _duration(duration),
      _rainbow(rainbow),
      _phase(phase ? *phase : Rng::unseeded().nextDouble() * 6.28) {}

// A zero or negative duration counts as complete, which avoids the division.
double BuffBloomGlowFx::progress() const { return _duration > 0 ? clamp01(_age / _duration) : 1; }

int64_t BuffBloomGlowFx::burstFor(double scale) { return std::clamp<int64_t>(glow_ease::wholeCount(6 * scale), 2, 6); }

void BuffBloomGlowFx::update(const GlowFxContext& ctx, double dt) {
  _age += dt;
  _quality = ctx.level;
  const auto at = _anchor();
  if (!at) {
    // This latches: an anchor that comes back later does not revive the bloom.
    _finished = true;
    return;
  }
  // Once, in the first frame: short frames in a row must not repeat it.
  if (_burstFired) return;
  // Set before the particle check, so a first frame without particles uses up the burst too.
  _burstFired = true;
  if (!ctx.particles) return;
  for (int64_t i = burstFor(ctx.emitScale()); i > 0; --i)
    ctx.particles->spark(-20, _palette, 55, at->x, at->y, 0.5, 1, nullptr, 20);
}

// Rainbow mode ignores t and takes the hue from age, shift and phase, a full cycle lasting about
// 1.64 s. With phase 0, age 1 and shift 0.33 the hue is 338.8.
Color BuffBloomGlowFx::tint(double t, double a, double hueShift) const {
  if (!_rainbow) return _palette.colorAt(t, a);
  double hue = std::fmod(220 * _age + 360 * hueShift + 20 * _phase, 360.0);
  // fmod keeps the sign, so a negative phase could otherwise leave a hue below 0.
  if (hue < 0) hue += 360;
  return bloomHsv(hue, 0.7, 1, a);
}

// For g from 0 to 1, orbs spiral in from radius 19 to the centre, neighbours turning opposite
// ways. Halfway the radius is 14.25 and alpha 0.85; the first sixth of g fades them in.
BuffBloomGlowFx::OrbAt BuffBloomGlowFx::gatherOrb(int i, int n, double g, double x, double y) const {
  const double s = i % 2 == 0 ? 1 : -1;
  const double angle = _phase + 2 * kBloomPi * i / n + s * 4.5 * g, radius = 19 * (1 - g * g);
  return {x + std::cos(angle) * radius, y + 0.6 * std::sin(angle) * radius, std::min(1.0, 6 * g) * (1 - 0.3 * g)};
}

void BuffBloomGlowFx::collectDark(GlowBatch& b, double) {
  const auto at = _anchor();
  if (!at || _finished) return;
  const double p = progress(), x = at->x, y = at->y;
  b.pushRing(x, y + 10, 4 + 15 * easeOut(p), _palette.smokeColor(0.45 * (1 - p * p)));
  if (_kind == BloomKind::gather && p < kGatherSplit) {
    // The count and the g passed below match those in gather, so each dark spot lies under its
    // bright orb.
    const int n = low() ? 4 : 7;
    for (int i = 0; i < n; ++i) {
      const OrbAt o = gatherOrb(i, n, p / kGatherSplit, x, y);
      b.push(o.x, o.y, 7, _palette.smokeColor(0.5 * o.alpha));
    }
  }
}

void BuffBloomGlowFx::collectAdditive(GlowBatch& b, double) {
  const auto at = _anchor();
  if (!at || _finished) return;
  const double p = progress(), x = at->x, y = at->y;
  // The flash runs on seconds, not progress, so a long bloom does not stretch it.
  if (const double f = clamp01(1 - _age / kFlash); f > 0) {
    b.push(x, y, 11, _palette.colorAt(0.4, 0.3 * f));
    b.push(x, y, 3.5, _palette.coreColor(0.8 * f), GlowAtlas::kCore);
  }
  b.pushRing(x, y + 10, 4 + 15 * easeOut(p), tint(0.35, 0.55 * (1 - p * p), 0));
  // Later rings start at 0.18 and 0.34 of the progress, but all fade out together at 1. Their hue
  // shifts sit about a third of the circle apart.
  if (const double v = clamp01((p - 0.18) / 0.82); v > 0)
    b.pushRing(x, y + 10, 3 + 12 * easeOut(v), tint(0.7, 0.4 * (1 - v), 0.33));
  if (_rainbow)
    if (const double w = clamp01((p - 0.34) / 0.66); w > 0)
      b.pushRing(x, y + 10, 2 + 20 * easeOut(w), tint(0.5, 0.35 * (1 - w), 0.66));
  switch (_kind) {
    case BloomKind::rise:
      column(b, x, y + 10, p, 1);
      orbsUp(b, x, y, p);
      break;
    case BloomKind::radiant:
      column(b, x, y + 10, p, 1.35);
      rays(b, x, y, p);
      break;
    case BloomKind::speed: speedLines(b, x, y, p); break;
    case BloomKind::gather: gather(b, x, y, p); break;
    case BloomKind::arrows:
      arrowShafts(b, x, y, p);
      orbsUp(b, x, y, p);
      break;
    case BloomKind::cross: crossStrikes(b, x, y, p); break;
  }
}

void BuffBloomGlowFx::column(GlowBatch& b, double x, double yBase, double p, double k) const {
  const double grow = easeOut(clamp01(p / 0.3)), fade = 1 - clamp01((p - 0.35) / 0.65);
  if (fade <= 0) return;
  // The column is stacked from streaks 7 apart: with grow at 1, 30 / 7 rounds up to 5, the topmost
  // 28 above the base. At grow 0 there are none.
  const int n = int(std::ceil(grow * 30 / 7));
  const double m = std::max(n, 1);
  for (int i = 0; i < n; ++i)
    b.pushStreak(x, yBase - 7 * i, _palette.colorAt(0.15 + 0.4 * i / m, 0.4 * fade * (1 - i / m) * k), 10.5, kBloomPi / 2);
}

void BuffBloomGlowFx::rays(GlowBatch& b, double x, double y, double p) const {
  const int n = low() ? 4 : 8;
  const double e = easeOut(clamp01(p / 0.5)), d = 6 + 14 * e;
  for (int i = 0; i < n; ++i) {
    const double a = 2 * kBloomPi * i / n + _phase;
    b.pushStreak(x + d * std::cos(a), y + 0.8 * d * std::sin(a), tint(0.25, 0.5 * (1 - p), double(i) / n), 9, a);
  }
}

void BuffBloomGlowFx::orbsUp(GlowBatch& b, double x, double y, double p) const {
  const int n = low() ? 3 : 6;
  for (int i = 0; i < n; ++i)
    for (int k = 2; k >= 0; --k) {
      // k 2 and 1 replay the orb at slightly earlier progress as a tail, drawn before the head. u
      // wraps from the top of the climb back to the feet, and s is 0 at both ends, so the jump
      // does not show.
      const double f = clamp01(p - 0.04 * k), u = bloomFrac(1.1 * f + i / 6.0), s = std::sin(kBloomPi * u);
      const double a = 1.9 * i + _phase + 9 * f * (i % 2 == 0 ? 1 : -1), v = bloomFrac(0.4 * f + i / 6.0);
      const double bright = s * (1 - 0.5 * p), r = 8 * (0.7 + 0.3 * s);
      const double px = x + r * std::cos(a), py = y + 10 - 30 * u + 0.4 * r * std::sin(a);
      if (k > 0) {
        b.push(px, py, 1.2, _palette.colorAt(0.6 * v, 0.45 * bright), GlowAtlas::kCore);
      } else {
        b.push(px, py, 3.2, _palette.colorAt(0.6 * v, 0.25 * bright));
        b.push(px, py, 1.9, _palette.colorAt(0.5 * v, 0.9 * bright), GlowAtlas::kCore);
      }
    }
}

void BuffBloomGlowFx::speedLines(GlowBatch& b, double x, double y, double p) const {
  const int n = low() ? 3 : 6;
  for (int i = 0; i < n; ++i) {
    // Each line starts 0.05 later than the one above and eases from 10 behind the centre to 16
    // past it, even ones to the right and odd ones to the left.
    const double h = clamp01(1.4 * p - 0.05 * i), s = i % 2 == 0 ? 1 : -1;
    const double px = x + s * ((1 - (1 - h) * (1 - h)) * 26 - 10), py = y - 12 + 5 * i + 2 * std::sin(_phase + i);
    b.pushStreak(px, py, _palette.colorAt(0.2 + 0.1 * i, 0.6 * (1 - p)), 14, s > 0 ? 0 : kBloomPi);
    b.push(px, py, 1.6, _palette.coreColor(0.9 * (1 - p)), GlowAtlas::kCore);
  }
}

void BuffBloomGlowFx::gather(GlowBatch& b, double x, double y, double p) const {
  if (p < kGatherSplit) {
    const double g = p / kGatherSplit;
    const int n = low() ? 4 : 7;
    for (int i = 0; i < n; ++i)
      for (int k = 2; k >= 0; --k) {
        // Tail dots lag by 0.05 and 0.1 of g; while clamped to 0 they have no alpha, so no tail
        // shows before the orb has moved.
        const double e = clamp01(g - 0.05 * k), h = double(i) / n, m = bloomFrac(0.3 * e + h);
        const OrbAt o = gatherOrb(i, n, e, x, y);
        if (k > 0) {
          b.push(o.x, o.y, 1.1, tint(0.6 * m, 0.45 * o.alpha, h), GlowAtlas::kCore);
        } else {
          b.push(o.x, o.y, 3, tint(0.6 * m, 0.22 * o.alpha, h));
          b.push(o.x, o.y, 1.7, tint(0.3 + 0.4 * m, 0.85 * o.alpha, h), GlowAtlas::kCore);
        }
      }
    return;
  }
  // The release restarts its own 0..1 clock at the split: at p 0.775, e is 0.5 and the rays stand
  // 14.25 from the centre.
  const double e = clamp01((p - kGatherSplit) / (1 - kGatherSplit)), d = 3 + 15 * (1 - (1 - e) * (1 - e));
  const int n = low() ? 4 : 8;
  for (int i = 0; i < n; ++i) {
    const double a = 2 * kBloomPi * i / n + _phase;
    b.pushStreak(x + d * std::cos(a), y + 0.8 * d * std::sin(a), tint(0.3, 0.55 * (1 - e), double(i) / n), 8, a);
  }
  b.push(x, y, 6 * (1 - 0.5 * e), _palette.colorAt(0.4, 0.3 * (1 - e)));
  b.push(x, y, 2.4, _palette.coreColor(0.7 * (1 - e)), GlowAtlas::kCore);
}

void BuffBloomGlowFx::arrowShafts(GlowBatch& b, double x, double y, double p) const {
  const int n = low() ? 3 : 5;
  for (int i = 0; i < n; ++i) {
    // Shafts start 0.06 apart and each lasts 0.62, so with five the last runs from 0.24 to 0.86.
    const double e = clamp01((p - 0.06 * i) / 0.62);
    if (e <= 0 || e >= 1) continue;
    // The fan spans 0.45 rad to each side of straight up, with the middle shaft vertical. n is at
    // least 3, so n - 1 cannot be zero.
    const double a = (double(i) / (n - 1) - 0.5) * 0.9 - kBloomPi / 2, s = std::sin(kBloomPi * e);
    const double d = 4 + 26 * (1 - (1 - e) * (1 - e)), hx = x + d * std::cos(a), hy = y + 4 + d * std::sin(a);
    b.pushStreak(hx, hy, _palette.colorAt(0.35 + 0.15 * i / n, 0.6 * s), 13, a);
    b.push(hx, hy, 1.7, _palette.colorAt(0.3, 0.9 * s), GlowAtlas::kCore);
  }
}

void BuffBloomGlowFx::crossStrikes(GlowBatch& b, double x, double y, double p) const {
  for (int j = 0; j < 2; ++j) {
    const double d = j == 0 ? 1 : -1, angle = j == 0 ? kBloomPi / 4 : 3 * kBloomPi / 4;
    const double q = p - 0.08 * j, f = clamp01(1 - q / 0.6);
    // The q test is needed because f clamps to 1 before the second strike begins.
    if (q < 0 || f <= 0) continue;
    for (int k = 0; k < 5; ++k) {
      // Each dot trails the previous one by 0.1 of l, which is 0.03 of progress, and by q 0.42 all
      // have caught up at the far corner.
      const double l = clamp01(q / 0.3 - 0.1 * k);
      if (l <= 0) continue;
      const double c = 1 - (1 - l) * (1 - l), px = x - 14 * d + 28 * d * c, py = y - 14 + 28 * c;
      const double r = (1 - 0.2 * k) * f;
      if (k == 0) {
        b.pushStreak(px, py, _palette.colorAt(0.25 + 0.2 * j, 0.6 * r), 14, angle);
        b.push(px, py, 2, _palette.colorAt(0.2, 0.9 * r), GlowAtlas::kCore);
      } else {
        b.push(px, py, 1.3, _palette.colorAt(0.3 + 0.2 * j, 0.55 * r), GlowAtlas::kCore);
      }
    }
  }
  // The centre flash peaks at p 0.14 and is gone at 0 and from 0.28 on.
  if (const double v = clamp01(1 - std::fabs(p - 0.14) / 0.14); v > 0) {
    b.push(x, y - 1, 6, _palette.colorAt(0.35, 0.3 * v));
    b.push(x, y - 1, 2.4, _palette.coreColor(0.7 * v), GlowAtlas::kCore);
  }
}

}  // namespace vorthune
