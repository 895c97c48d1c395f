/*
 * Draws a short burst in two styles by splitting it into a plan and a glow. The plan fixes its
 * random phases at construction and then answers where each rune, ray and mote is at a given time,
 * without changing itself. The glow keeps the age and quality, asks the plan for samples in its
 * passes and pushes them scaled by one shared envelope, so all parts fade together. The orb
 * drawing at the top also serves the holy pillar.
 */
#include "components/game/sfx/enhanced/glow/impact_burst_glow.h"

#include <cmath>
#include <numbers>
#include <vector>

#include "components/game/sfx/enhanced/glow/glow_batch.h"

namespace vorthune {

using engine::gfx::Color;

namespace {
constexpr double kImpactPi = std::numbers::pi, kImpactTau = 2 * std::numbers::pi;
// Both lists are built on the first call and live until the program ends, so the returned
// reference stays valid.
const std::vector<uint32_t>& impactHues(ImpactBurstStyle s) {
  static const std::vector<uint32_t> brand{0xFFB074FF, 0xFFFF6CC8, 0xFF8A3CE0, 0xFFE08CFF},
      spring{0xFFFFD060, 0xFFFFA020, 0xFFFFE890, 0xFFE08020};
  return s == ImpactBurstStyle::deathBrand ? brand : spring;
}
Color impactColour(uint32_t argb, double alpha) { return Color(argb | 0xFF000000u).withOpacity(clamp01(alpha)); }
}  // namespace

// A head of size 2 gets a halo of 3 and a core of 1.5, while a ghost of the same size gets one
// fainter core of 1.2.
void pushOrbSample(GlowBatch& b, const OrbSample& s, int64_t step, double x, double y, double alphaScale) {
  const double a = s.alpha * alphaScale;
  if (step != 0) {
    b.push(x, y, 0.6 * s.size, impactColour(s.color, 0.6 * a), GlowAtlas::kCore);
    return;
  }
  b.push(x, y, 1.5 * s.size, impactColour(s.color, 0.3 * a));
  b.push(x, y, 0.75 * s.size, impactColour(s.color, 0.85 * a), GlowAtlas::kCore);
}

ImpactBurstPlan::ImpactBurstPlan(ImpactBurstStyle style, std::optional<int64_t> seed) : _style(style) {
  // The multiplier is odd, so different seeds stay different after the 64-bit wrap, and a negative
  // seed wraps in a defined way. Without a seed each burst differs.
  Rng rng(seed ? uint64_t(*seed) * 0x9E3779B97F4A7C15ull + 0x1B : Rng::unseeded().nextU64());
  for (int i = 0; i < kMotes; ++i) {
    _phase[size_t(i)] = rng.nextDouble();
    // Motes start one after another, from 0.02 to 0.2 s. The delays must stay below the duration,
    // because mote divides by the difference.
    _delay[size_t(i)] = 0.02 + 0.03 * i;
  }
}

double ImpactBurstPlan::duration() const { return _style == ImpactBurstStyle::deathBrand ? 0.95 : 0.8; }

double ImpactBurstPlan::envelope(double t) const {
  const double u = clamp01(t / duration());
  // Full strength for the first 65 percent, then a straight fall to zero: at u = 0.825 it gives
  // 0.5.
  return u < 0.65 ? 1 : std::max(0.0, 1 - (u - 0.65) / 0.35);
}

double ImpactBurstPlan::flash(double t) { return clamp01(1 - t / 0.22); }
double ImpactBurstPlan::wave(double t) { return clamp01(t / 0.5); }

uint32_t ImpactBurstPlan::hue(double position) const { return orbitHueAt(impactHues(_style), position); }

void ImpactBurstPlan::rune(int i, int n, OrbSample& s, double t) const {
  const double u = clamp01(t / duration());
  double r;
  if (_style == ImpactBurstStyle::trapSpring) {
    const double k = clamp01(t / 0.25);
    // The spring's circle snaps shut from 22 to about 9 within 0.25 s and then drifts out to 11;
    // the brand's opens from 6 to 18 over 0.6 s.
    r = 22 - 13 * k * k * (3 - 2 * k) + 2 * u;
  } else {
    const double e = std::min(1.0, t / 0.6);
    r = 12 * (1 - (1 - e) * (1 - e)) + 6;
  }
  // Odd and even runes turn in opposite directions, so neighbours pass each other.
  const double sign = i % 2 ? -1 : 1, w = _style == ImpactBurstStyle::deathBrand ? 3.4 : 1.6;
  const double theta = kImpactTau * i / n + sign * t * w;
  s.x = r * std::cos(theta);
  s.y = 0.5 * r * std::sin(theta);
  // The lower half of the flattened circle counts as near: depth 1 at the bottom gives size 1.7
  // and full weight, depth 0 at the top gives 1.3 and half.
  s.depth = 0.5 * std::sin(theta) + 0.5;
  s.size = 0.4 * s.depth + 1.3;
  s.alpha = (0.5 * s.depth + 0.5) * (1 - u * u);
  s.color = hue(double(i) / n + 0.3 * t);
}

ImpactBurstPlan::Ray ImpactBurstPlan::ray(int i, int n, double t) const {
  Ray r;
  if (_style == ImpactBurstStyle::trapSpring) {
    // Rays open in turn, 0.012 s apart: with eight, the last starts at 0.184 s and is full at
    // 0.364 s. All fade together between 0.3 and 0.7 s.
    const double g = clamp01((t - 0.1 - 0.012 * i) / 0.18), f = 1 - clamp01((t - 0.3) / 0.4);
    r.alpha = g > 0 ? 0.55 * f : 0;
    // Spreads the fan over 1.9 radians centred on straight up. Dividing by n - 1 needs n of at
    // least 2, and runesFor gives 4 or 8.
    r.angle = (double(i) / (n - 1) - 0.5) * 1.9 - kImpactPi / 2;
    r.length = 15 * g * (0.3 * f + 0.7);
  } else {
    const double g = clamp01((t - 0.035) / 0.3);
    // A star ray dims from 0.5 to 0.1 and stays there, leaving the envelope to finish it.
    r.alpha = g > 0 ? 0.5 * (1 - 0.8 * g) : 0;
    r.angle = kImpactTau * i / n + 0.1 * std::sin(1.7 * i);
    r.length = 9 * g + 4;
  }
  return r;
}

void ImpactBurstPlan::mote(int i, int step, OrbSample& s, double t) const {
  // A ghost is the same mote seen 0.05 s earlier per step, so trails follow the true path with no
  // stored history.
  const double tt = t - 0.05 * step, d = _delay[size_t(i)], ph = _phase[size_t(i)];
  const double u = clamp01((tt - d) / (duration() - d));
  if (_style == ImpactBurstStyle::deathBrand) {
    const double sign = i % 2 ? -1 : 1;
    // The square root throws motes out fast and then slows them: a quarter of the way through, the
    // radius is already 10.5 of its final 18.
    const double phi = kImpactTau * (ph + double(i) / kMotes) + sign * 3.2 * u, rho = 15 * std::sqrt(u) + 3;
    s.x = rho * std::cos(phi);
    s.y = 0.55 * rho * std::sin(phi) - 12 * u;
  } else {
    s.x = 2 * (double(i) / (kMotes - 1) - 0.5) * (9 * u + 3) + 1.5 * std::sin(6 * ph + 4 * u);
    s.y = 2 - 26 * u * (1.2 - 0.5 * u);
  }
  s.depth = 1;
  s.size = (2.2 - u) * (1 - 0.12 * step);
  // Zero until the delay has passed, which also hides ghosts whose earlier time falls before the
  // mote's start.
  s.alpha = tt <= d ? 0 : (1 - u) * std::min(1.0, 12 * u + 0.2) * (1 - 0.2 * step);
  s.color = hue(double(i) / kMotes + 0.4 * tt);
}

ImpactBurstGlowFx::ImpactBurstGlowFx(ImpactBurstStyle style, double x, double y, std::optional<int64_t> seed)
    : _style(style), _plan(style, seed), _x(x), _y(y) {}

Color ImpactBurstGlowFx::hueColor(double position, double alpha) const {
  return impactColour(_plan.hue(position), alpha);
}

void ImpactBurstGlowFx::update(const GlowFxContext& ctx, double dt) {
  _age += dt;
  _quality = ctx.level;
}

void ImpactBurstGlowFx::collectDark(GlowBatch& b, double) {
  // A stopped glow draws nothing even if a pass still runs before it is dropped.
  if (_stopped) return;
  const double e = _plan.envelope(_age);
  if (!(e > 0.01)) return;
  const uint32_t dark = _style == ImpactBurstStyle::deathBrand ? 0xFF1A0524 : 0xFF3A2406;
  b.push(_x, _y, 9 + 10 * std::min(1.0, _age / 0.16), Color(dark).withOpacity(clamp01(0.7 * e)));
}

void ImpactBurstGlowFx::collectAdditive(GlowBatch& b, double) {
  if (_stopped) return;
  const double e = _plan.envelope(_age);
  if (!(e > 0.01)) return;
  const double f = ImpactBurstPlan::flash(_age);
  if (f > 0) {
    b.push(_x, _y, 9 + 4 * (1 - f), hueColor(0.1, 0.4 * f * e));
    b.push(_x, _y, 3.5, hueColor(0.35, 0.75 * f * e), GlowAtlas::kCore);
  }
  const double w = ImpactBurstPlan::wave(_age);
  if (w < 1) b.pushRing(_x, _y, 3 + 17 * glow_ease::easeOut(w), hueColor(0.05, 0.34 * (1 - w) * e));
  // The second ring starts 0.1 s later and ends at 0.7 s, with a larger radius at its start.
  if (_age > 0.1) {
    const double v = clamp01((_age - 0.1) / 0.6);
    if (v < 1) b.pushRing(_x, _y, 5 + 22 * glow_ease::easeOut(v), hueColor(0.55, 0.2 * (1 - v) * e));
  }
  const int n = ImpactBurstPlan::runesFor(_quality);
  for (int i = 0; i < n; ++i) {
    _plan.rune(i, n, _sample, _age);
    b.push(_x + _sample.x, _y + _sample.y, _sample.size, impactColour(_sample.color, 0.65 * _sample.alpha * e),
           GlowAtlas::kCore);
  }
  for (int i = 0; i < n; ++i) {
    const ImpactBurstPlan::Ray r = _plan.ray(i, n, _age);
    if (r.alpha <= 0.01 || r.length <= 0.5) continue;
    b.pushStreak(_x + r.length * std::cos(r.angle), _y + 0.8 * r.length * std::sin(r.angle),
                 hueColor(double(i) / n, r.alpha * e), r.length, r.angle);
  }
  // Level 2 and up shows 7 motes, level 1 shows 4 and level 0 shows 2.
  const int m = ImpactBurstPlan::motesFor(_quality);
  const int64_t k = OrbitAuraPlan::trailFor(_quality);
  for (int i = 0; i < m; ++i) {
    for (int64_t step = k; step >= 0; --step) {
      _plan.mote(i, int(step), _sample, _age);
      if (_sample.alpha > 0.01) pushOrbSample(b, _sample, step, _x + _sample.x, _y + _sample.y, e);
    }
  }
}

}  // namespace vorthune
