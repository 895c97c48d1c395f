/*
 * Computes positions, sizes, alphas and colours for a ring of runes and its motes as functions of
 * time. The constructor fixes the look, size, mote count and phases, and the queries only read
 * them. runesFor() and motesFor() turn a detail level into counts; rune() and sample() then fill
 * one OrbSample per index. Positions are offsets from the field's centre with y halved, which
 * makes circles look like they lie on the ground.
 */
#include "components/game/sfx/rune_field_plan.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "components/game/sfx/light_math.h"
#include "core/rng.h"

namespace vorthune {

namespace {
constexpr double kRunePi = std::numbers::pi;
double runeFrac(double v) { return v - std::floor(v); }
const std::vector<uint32_t>& runeHues(RuneFieldStyle s) {
  static const std::vector<uint32_t> wall{0xFF7CC8FF, 0xFFB074FF, 0xFFE8F4FF, 0xFF4C94FF},
      trap{0xFFFFD060, 0xFFFFA020, 0xFFFFF0B0, 0xFFE08020},
      hail{0xFFBFEFFF, 0xFFF4FDFF, 0xFF6CC8FF, 0xFFB09CFF}, portal{0xFF5CE8FF, 0xFF3B82F6, 0xFFB074FF, 0xFFE0F6FF},
      stone{0xFF6CB4FF, 0xFF4C8CFF, 0xFFB0E4FF, 0xFF8C7CFF}, gate{0xFFB074FF, 0xFF6CE8FF, 0xFFE8D8FF, 0xFFFF6CC8};
  switch (s) {
    case RuneFieldStyle::arcaneWall: return wall;
    case RuneFieldStyle::trap: return trap;
    case RuneFieldStyle::hailstorm: return hail;
    case RuneFieldStyle::portal: return portal;
    case RuneFieldStyle::stonePortal: return stone;
    case RuneFieldStyle::summonGate: return gate;
  }
  return wall;
}
}  // namespace

// The count is at least 1, so the divisions by _motes here and in hailSpot() hold. Each phase
// falls in the first half of its own slot: with 4 motes, mote 1 gets 0.25 to 0.375.
RuneFieldPlan::RuneFieldPlan(RuneFieldStyle style, int64_t motes, double size, std::optional<uint64_t> seed)
    : _style(style), _size(finiteOr(size, 0)), _motes(std::clamp<int64_t>(motes, 1, kMaxMotes)) {
  Rng rng(seed ? *seed : Rng::unseeded().nextU64());
  _phase.resize(size_t(_motes));
  for (int64_t i = 0; i < _motes; ++i) _phase[size_t(i)] = (double(i) + 0.5 * rng.nextDouble()) / double(_motes);
}

uint32_t RuneFieldPlan::hue(double position) const { return orbitHueAt(runeHues(_style), position); }

int64_t RuneFieldPlan::runesFor(int level) const {
  int64_t n = 6;
  switch (_style) {
    case RuneFieldStyle::portal: n = 8; break;
    case RuneFieldStyle::summonGate: n = 10; break;
    // Bounded before the integer cast, which is undefined for a double out of range. A size of 60
    // gives 12 runes.
    case RuneFieldStyle::hailstorm: n = std::clamp<int64_t>(int64_t(nearest(clampFinite(_size / 5, 0, 1e6))), 8, 16); break;
    default: break;
  }
  // Halved upwards below level 2: 6 runes become 3, 9 become 5.
  return level < 2 ? (n + 1) / 2 : n;
}

// 48 motes become 32 at level 1 and 24 at level 0; a single mote survives the integer division
// through the floor of 1.
int64_t RuneFieldPlan::motesFor(int level) const {
  if (level >= 2) return _motes;
  if (level == 1) return std::max<int64_t>(1, _motes * 2 / 3);
  return std::max<int64_t>(1, _motes / 2);
}

// Steps of 0.618 scatter neighbouring stones over 0 to 0.45 s: stone 1 waits about 0.28 s, stone 2
// about 0.11 s.
double RuneFieldPlan::hailDelay(int64_t i) { return runeFrac(0.618 * double(i)) * 0.45; }

// Runs 0 to 1 in the first 0.5 s of a 2.4 s cycle and is -1 for the rest: 0.25 s gives 0.5, 1 s
// gives -1.
double RuneFieldPlan::glint(double t) {
  const double u = std::fmod(t, 2.4) / 0.5;
  return u <= 1 ? u : -1;
}

// Odd runes sit on a smaller ring and turn the other way. n divides the circle, so it must not be
// 0.
void RuneFieldPlan::rune(int64_t i, int64_t n, OrbSample& s, double t) const {
  const double sign = i % 2 ? -1 : 1;
  const bool gate = _style == RuneFieldStyle::summonGate;
  const double w = gate                                    ? 2.2
                   : _style == RuneFieldStyle::portal      ? 1.8
                   : _style == RuneFieldStyle::stonePortal ? 1.1
                                                           : 0.9;
  double r = i % 2 ? _size * 0.86 : _size;
  // The gate's ring closes in over its first 1.1 s.
  if (gate) r *= 1 - 0.6 * std::pow(clamp01(t / 1.1), 2);
  const double theta = 2 * kRunePi * double(i) / double(n) + sign * t * w;
  s.x = r * std::cos(theta);
  s.y = 0.5 * r * std::sin(theta);
  s.depth = 0.5 * std::sin(theta) + 0.5;
  s.size = 0.3 * s.depth + 1.3;
  s.alpha = 0.5 * s.depth + 0.5;
  s.color = hue(double(i) / double(n) + 0.12 * t);
}

void RuneFieldPlan::hailSpot(int64_t i, double& x, double& y) const {
  // The square root gives each stone an equal share of area instead of crowding the centre.
  // Dividing by the full _motes keeps a spot fixed whatever motesFor() returns.
  const double phi = 2.39996 * double(i), rho = _size * std::sqrt((double(i) + 0.5) / double(_motes)) * 0.92;
  x = rho * std::cos(phi);
  y = 0.5 * rho * std::sin(phi);
}

// i indexes the phases unchecked, so it must be below motes(). Each trail step looks 0.06 s
// further back.
void RuneFieldPlan::sample(int64_t i, int64_t step, OrbSample& s, double t) const {
  s.depth = 1;
  const double tp = t - 0.06 * double(step), c = 1 - 0.2 * double(step);
  double e = 1 - 0.12 * double(step);
  const double p = _phase[size_t(i)], sign = i % 2 ? -1 : 1, size = _size;
  switch (_style) {
    case RuneFieldStyle::arcaneWall: {
      const double m = runeFrac(0.55 * tp + p);
      s.x = (2 * p - 1) * size * 0.8 + 1.2 * std::sin(2 * tp + double(i));
      s.y = -2 * size * m;
      s.size = 1.3 * e;
      // The sine is 0 at both ends of the rise, hiding the jump when m wraps from 1 to 0.
      s.alpha = std::sin(kRunePi * m) * c;
      s.color = hue(p + 0.2 * tp);
      return;
    }
    case RuneFieldStyle::trap: {
      const double m = runeFrac(0.4 * tp + p), a = 1.6 * tp * sign + 6.28 * p, l = 0.6 * size * (1 - 0.4 * m);
      s.x = l * std::cos(a);
      s.y = 0.5 * l * std::sin(a) - 1.1 * size * m;
      s.size = 1.2 * e;
      s.alpha = std::sin(kRunePi * m) * c;
      s.color = hue(p + 0.15 * tp);
      return;
    }
    case RuneFieldStyle::summonGate: {
      // Unlike the looping looks this runs once: g stays at 1 after 1.1 s, where the alpha below
      // is 0.
      const double g = clamp01(tp / 1.1), a = 6.28 * p + 5 * tp * sign;
      const double l = (1 - 0.9 * g) * size * (0.2 * std::sin(1.7 * double(i)) + 0.8);
      s.x = l * std::cos(a);
      s.y = 0.5 * l * std::sin(a) - 1.4 * size * g * g;
      s.size = 1.8 * e;
      // In over 0.125 s, out over the last 15 % of the spiral.
      s.alpha = clamp01(clamp01(8 * tp) * (1 - std::max(0.0, (g - 0.85) / 0.15)) * c);
      s.color = hue(p + 0.4 * tp);
      return;
    }
    case RuneFieldStyle::portal:
    case RuneFieldStyle::stonePortal: {
      const bool stone = _style == RuneFieldStyle::stonePortal;
      e *= 1.4;
      const double m = runeFrac((stone ? 0.32 : 0.5) * tp + p), a = (stone ? 1.7 : 2.4) * tp * sign + 6.28 * p;
      const double l = (stone ? 0.8 : 0.7) * size * (1 - 0.45 * m);
      s.x = l * std::cos(a);
      s.y = 0.5 * l * std::sin(a) - (stone ? 3.2 : 2.2) * size * m;
      s.size = e;
      s.alpha = std::sin(kRunePi * m) * c;
      s.color = hue(p + 0.25 * tp);
      return;
    }
    case RuneFieldStyle::hailstorm: {
      e *= 1.4;
      double x = 0, y = 0;
      hailSpot(i, x, y);
      // One fall lasts 0.34 s. Before and after it the stone is hidden at its landing spot.
      const double u = (tp - hailDelay(i)) / 0.34;
      if (u < 0 || u >= 1) {
        s.alpha = 0;
        s.size = 1;
        s.x = x;
        s.y = y;
      } else {
        s.x = x + 6 * (1 - u);
        // The squared term speeds up the fall: halfway through, the stone is still 25.5 of its 34
        // units up.
        s.y = y - 34 * (1 - u * u);
        s.size = e;
        s.alpha = c;
      }
      s.color = hue(p + 0.3 * tp);
      return;
    }
  }
}

}  // namespace vorthune
