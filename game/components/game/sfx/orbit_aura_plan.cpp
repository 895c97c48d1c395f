/*
 * Lays out a set of orbs once, in the constructor, and then computes where each one is at a given
 * time without changing the plan. A style picks a row of numbers and one of three motions. The
 * constructor fills five parallel arrays, one entry per orb, whose meaning depends on that motion,
 * and sample() reads them back under the same motion. Times may therefore be asked for in any
 * order, and a trail step is just the same orb at an earlier time.
 */
#include "components/game/sfx/orbit_aura_plan.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/rng.h"

namespace vorthune {

namespace {
constexpr double kAuraPi = std::numbers::pi;
struct AuraLook {
  bool shell;
  int64_t orbs;
  double radius, speed, alpha;
  int64_t runesLow, runesHigh;
  uint32_t pool;
};
AuraLook auraLookOf(OrbitAuraStyle s) {
  switch (s) {
    case OrbitAuraStyle::barkShell: return {true, 5, 1, 1, 1, 3, 6, 0xFF14341E};
    case OrbitAuraStyle::breathHelix: return {false, 5, 1, 1, 1, 3, 6, 0xFF14341E};
    case OrbitAuraStyle::frostShell: return {true, 5, 1, 1, 1, 3, 6, 0xFF14341E};
    case OrbitAuraStyle::confusionHelix: return {false, 5, 1, 1, 1, 3, 6, 0xFF14341E};
    case OrbitAuraStyle::bloodShell: return {true, 5, 1, 1, 1, 3, 6, 0xFF14341E};
    case OrbitAuraStyle::bleedDrip: return {false, 5, 1, 1, 1, 0, 0, 0xFF4A0A14};
    case OrbitAuraStyle::wardShell: return {true, 3, 0.98, 0.65, 0.55, 0, 3, 0xFF10243E};
    case OrbitAuraStyle::hasteWind: return {true, 4, 0.9, 2, 1, 0, 0, 0xFF103038};
    case OrbitAuraStyle::shadowMotes: return {false, 4, 0.95, 0.6, 0.7, 0, 0, 0xFF160A28};
    case OrbitAuraStyle::extractionHelix: return {false, 4, 1, 1, 1, 3, 6, 0xFF0E2E38};
    case OrbitAuraStyle::perseveranceHelix: return {false, 4, 1, 0.7, 0.8, 3, 6, 0xFF2A2410};
    case OrbitAuraStyle::twinBlades: return {true, 2, 0.78, 1.7, 1, 0, 0, 0xFF3A1A08};
    case OrbitAuraStyle::rageVyres: return {false, 7, 0.75, 1.3, 1, 0, 0, 0xFF3A1208};
    case OrbitAuraStyle::stoneShell: return {true, 4, 0.85, 0.5, 1, 3, 6, 0xFF3A2C18};
  }
  return {true, 5, 1, 1, 1, 0, 0, 0xFF14341E};
}
double auraFraction(double v) { return v - std::floor(v); }
}  // namespace

int64_t OrbitAuraPlan::runesFor(OrbitAuraStyle style, int64_t level) {
  const AuraLook l = auraLookOf(style);
  return level >= 2 ? l.runesHigh : l.runesLow;
}
uint32_t OrbitAuraPlan::poolArgb(OrbitAuraStyle style) { return auraLookOf(style).pool; }

const std::vector<uint32_t>& OrbitAuraPlan::hues(OrbitAuraStyle style) {
  static const std::vector<uint32_t> bark{0xFF5CFF8A, 0xFF8CFFB0, 0xFFB074FF, 0xFFFF6CC8, 0xFFB074FF, 0xFF8CFFB0},
      frost{0xFFBFEFFF, 0xFF6CC8FF, 0xFFE8F8FF, 0xFFB09CFF}, confusion{0xFFFFE066, 0xFFFF6CC8, 0xFFB074FF},
      blood{0xFFFF4C66, 0xFFB01E3C, 0xFFFF9CB0, 0xFF8A1CA0}, bleed{0xFFFF3858, 0xFFC01838, 0xFFFF8CA0, 0xFFA01030},
      ward{0xFF4C8CFF, 0xFF7CC4FF, 0xFF9CB8F0, 0xFF6C6CF0}, haste{0xFF38C8F0, 0xFF9CF4FF, 0xFF8C7CF0},
      shadow{0xFF7A4CC8, 0xFFA070E0, 0xFF4A2C90, 0xFF8C5CD0}, extraction{0xFF3CE0D0, 0xFF4C94FF, 0xFF9C6CFF, 0xFF8CF0FF},
      perseverance{0xFFFFE680, 0xFFB8FFC8, 0xFFFFC83C, 0xFF8CFFB0}, twin{0xFFFFC060, 0xFFFF7A3C, 0xFFFFE090},
      rage{0xFFFFC850, 0xFFFF8A2A, 0xFFE8421C, 0xFFB02010}, stone{0xFFE0A840, 0xFFC08830, 0xFF9C9080, 0xFFEEB84C};
  switch (style) {
    case OrbitAuraStyle::barkShell:
    case OrbitAuraStyle::breathHelix: return bark;
    case OrbitAuraStyle::frostShell: return frost;
    case OrbitAuraStyle::confusionHelix: return confusion;
    case OrbitAuraStyle::bloodShell: return blood;
    case OrbitAuraStyle::bleedDrip: return bleed;
    case OrbitAuraStyle::wardShell: return ward;
    case OrbitAuraStyle::hasteWind: return haste;
    case OrbitAuraStyle::shadowMotes: return shadow;
    case OrbitAuraStyle::extractionHelix: return extraction;
    case OrbitAuraStyle::perseveranceHelix: return perseverance;
    case OrbitAuraStyle::twinBlades: return twin;
    case OrbitAuraStyle::rageVyres: return rage;
    case OrbitAuraStyle::stoneShell: return stone;
  }
  return bark;
}

OrbitAuraPlan::Motion OrbitAuraPlan::motion() const {
  // Tested first, because its row has shell false and would otherwise count as a helix.
  if (_style == OrbitAuraStyle::bleedDrip) return Motion::drip;
  return auraLookOf(_style).shell ? Motion::shell : Motion::helix;
}

OrbitAuraPlan::OrbitAuraPlan(OrbitAuraStyle style, std::optional<int64_t> orbs, uint64_t seed) : _style(style) {
  const AuraLook look = auraLookOf(style);
  // A minimum of two keeps the divisions by the count valid and leaves one orb at the lowest
  // quality.
  _orbs = std::clamp<int64_t>(orbs.value_or(look.orbs), 2, 24);
  _radiusScale = look.radius;
  _speedScale = look.speed;
  _alpha = look.alpha;
  // Seed 0 asks for a random layout; another seed repeats its layout only while the draws below
  // keep their number and order.
  Rng rng(seed ? seed : Rng::unseeded().nextU64());
  const auto r = [&] { return rng.nextDouble(); };
  for (int64_t i = 0; i < _orbs; ++i) _phase.push_back(double(i) / double(_orbs) + 0.05 * r());
  const Motion m = motion();
  for (int64_t i = 0; i < _orbs; ++i) {
    const double c = double(i % 3), sign = i % 2 ? -1 : 1;
    switch (m) {
      case Motion::shell:
        // Orbs cycle through three rings, 17, 21.5 and 26 before jitter and scale; the sign below
        // sends neighbours in opposite directions.
        _radius.push_back((4.5 * c + 17 + 2 * r()) * look.radius);
        _speed.push_back(sign * (double(i % 4) * 0.45 + 1.1 + 0.3 * r()) * look.speed);
        _tilt.push_back(0.2 * c + 0.35);
        // Heights step through -20, -13, -6, 1 and 8; the shift puts the two default twin blades
        // at -5 and 2.
        _height.push_back(7.0 * double(i % 5) - 20 + (style == OrbitAuraStyle::twinBlades ? 15 : 0));
        break;
      case Motion::helix:
        _radius.push_back((13 + 4 * r()) * look.radius);
        _speed.push_back((2.2 + 0.6 * r()) * look.speed);
        _tilt.push_back(0.45);
        _height.push_back(0);
        break;
      case Motion::drip:
        _radius.push_back(14 * (r() - 0.5));
        // Here _speed is the time one fall takes, not a rate: sample() divides by it, so it must
        // stay above zero.
        _speed.push_back(double(i % 4) * 0.17 + 0.9 + 0.1 * r());
        _tilt.push_back(0);
        _height.push_back(2.5 * c - 6);
        break;
    }
  }
}

int64_t OrbitAuraPlan::orbsFor(int64_t quality) const {
  if (quality >= 2) return _orbs;
  // Integer division rounds down: 5 orbs give 3 at quality 1 and 2 below that.
  return quality == 1 ? _orbs * 2 / 3 : _orbs / 2;
}

void OrbitAuraPlan::sample(int64_t i, int64_t step, OrbSample& s, double t) const {
  if (i < 0 || i >= _orbs) {
    // Only alpha is written, so the other fields keep what the caller had.
    s.alpha = 0;
    return;
  }
  const size_t k = size_t(i);
  const double tt = t - 0.06 * double(step), di = double(i), n = double(_orbs), st = double(step);
  const double phi = _phase[k], rho = _radius[k], omega = _speed[k], tau = _tilt[k], h = _height[k];
  double pos = 0;
  switch (motion()) {
    case Motion::shell: {
      // One angle drives position and depth together. Where its sine is 1 the orb has depth 1 and
      // is at its biggest and brightest; at -1 the depth is 0 and alpha falls to 0.55 before the
      // trail and look factors.
      const double th = 2 * kAuraPi * phi + omega * tt;
      const double R = rho * (1 + 0.08 * std::sin(2.3 * tt + di));
      s.x = R * std::cos(th);
      s.y = h + 3 * std::sin(1.7 * tt + 1.3 * di) + R * std::sin(th) * tau;
      s.depth = 0.5 * std::sin(th) + 0.5;
      s.size = (0.8 * s.depth + 2.2) * (1 - 0.15 * st);
      s.alpha = (0.45 * s.depth + 0.55) * (1 - 0.2 * st) * _alpha;
      pos = di / n + 0.18 * tt;
      break;
    }
    case Motion::helix: {
      // The share of one climb done, taking y from 10 to -24 before it wraps. The square root
      // softens the look's speed: a scale of 0.7 slows the climb only to about 0.84.
      const double m = auraFraction(0.55 * tt * std::sqrt(_speedScale) + phi);
      const double th = omega * tt + (i % 2 ? kAuraPi : 0) + 6.28 * phi;
      const double R = rho * (0.35 * std::sin(kAuraPi * m) + 0.75);
      s.x = R * std::cos(th);
      s.y = 10 - 34 * m + R * std::sin(th) * tau;
      s.depth = 0.5 * std::sin(th) + 0.5;
      s.size = (0.8 * s.depth + 2) * (0.4 * std::sin(kAuraPi * m) + 0.6) * (1 - 0.15 * st);
      // The half sine dims the orb at both ends of the climb, so the jump back to the start shows
      // less.
      s.alpha = (0.5 * s.depth + 0.5) * (0.65 * std::sin(kAuraPi * m) + 0.35) * (1 - 0.2 * st) * _alpha;
      pos = di / n + 0.22 * tt + 0.3 * m;
      break;
    }
    case Motion::drip: {
      const double q = tt / omega + phi, v = auraFraction(q);
      s.x = rho + 0.6 * std::sin(3 * tt + di);
      s.y = h + (10 - h) * v * v;
      s.depth = 1;
      s.size = 2 * (1 - 0.12 * st);
      // Fades in over the first sixth of the fall and out over the last 15 %: at v 0.925 half the
      // alpha is left.
      s.alpha = std::min(1.0, 6 * v) * (1 - std::max(0.0, (v - 0.85) / 0.15)) * (1 - 0.2 * st);
      // A trail step still in the previous fall is hidden, or it would show at the bottom while
      // the head starts again at the top.
      if (std::floor(q) < std::floor(t / omega + phi)) s.alpha = 0;
      pos = di / n + 0.1 * tt;
      break;
    }
  }
  s.color = orbitHueAt(hues(_style), pos);
}

}  // namespace vorthune
