/*
 * Turns a mark's style, its seed and a time into positions, sizes, alphas and colours. The
 * constructor fixes the orb count and draws a phase and a speed for each orb; nothing changes
 * after that, so the sampling methods may be called in any order and for any time. A trail is not
 * stored: sample works out the same orb again at an earlier time. landing repeats the fall
 * arithmetic of sample, and rune repeats its band ellipses, so these must change together.
 */
#include "components/game/sfx/status_mark_plan.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "components/game/sfx/light_math.h"
#include "core/rng.h"

namespace vorthune {

namespace {
constexpr double kMarkPi = std::numbers::pi;
// Floor keeps the result from 0 up to 1 for negative values too: -0.25 gives 0.75.
double markFraction(double v) { return v - std::floor(v); }
int64_t orbsOfStyle(StatusMarkStyle s) {
  switch (s) {
    case StatusMarkStyle::slowWeight: return 5;
    case StatusMarkStyle::snareBands: return 6;
    case StatusMarkStyle::stunStars: return 4;
    case StatusMarkStyle::tauntMark: return 3;
  }
  return 3;
}
}  // namespace

// Seed 0 asks for a random layout; any other seed repeats its own. All phases are drawn before the
// first speed, so merging the two loops would change the seeded layouts.
StatusMarkPlan::StatusMarkPlan(StatusMarkStyle style, uint64_t seed) : _style(style), _orbs(orbsOfStyle(style)) {
  Rng rng(seed ? seed : Rng::unseeded().nextU64());
  for (int64_t i = 0; i < _orbs; ++i) _phase.push_back(double(i) / double(_orbs) + 0.06 * rng.nextDouble());
  for (int64_t i = 0; i < _orbs; ++i) _speed.push_back(0.9 + 0.2 * double(i % 3) + 0.15 * rng.nextDouble());
}

const std::vector<uint32_t>& StatusMarkPlan::hues() const {
  // Static, because callers receive a reference that must outlive the call.
  static const std::vector<uint32_t> slow{0xFF4C6C9C, 0xFF6484B0, 0xFF3C5C8C, 0xFF7890B4},
      snare{0xFF5CE878, 0xFF3CC060, 0xFFB8E860, 0xFFE8D060}, stun{0xFFFFE066, 0xFFFFB84D, 0xFFFFF2A8, 0xFFFF9C4C},
      taunt{0xFFFF6A3C, 0xFFFFA040, 0xFFFF4C4C, 0xFFFFD070};
  switch (_style) {
    case StatusMarkStyle::slowWeight: return slow;
    case StatusMarkStyle::snareBands: return snare;
    case StatusMarkStyle::stunStars: return stun;
    case StatusMarkStyle::tauntMark: return taunt;
  }
  return taunt;
}

uint32_t StatusMarkPlan::darkArgb() const {
  switch (_style) {
    case StatusMarkStyle::slowWeight: return 0xFF1C2838;
    case StatusMarkStyle::snareBands: return 0xFF14341E;
    case StatusMarkStyle::stunStars: return 0xFF3A2606;
    case StatusMarkStyle::tauntMark: return 0xFF3A0C0C;
  }
  return 0xFF3A0C0C;
}

// Integer division rounds down: the five slow orbs become 3 at quality 1 and 2 at quality 0.
int64_t StatusMarkPlan::orbsFor(int64_t quality) const {
  if (quality >= 2) return _orbs;
  return quality == 1 ? _orbs * 2 / 3 : _orbs / 2;
}

int64_t StatusMarkPlan::runesFor(int64_t quality) const {
  if (_style != StatusMarkStyle::snareBands) return 0;
  return quality >= 2 ? 24 : 10;
}

// Starts at 1.8 and settles at 1 from 0.45 s on; the square lets it slow down towards the end,
// with 1.2 already reached at 0.225 s.
double StatusMarkPlan::bandScale(double t) {
  const double k = 1 - clamp01(t / 0.45);
  return 1 + 0.8 * k * k;
}

double StatusMarkPlan::bob(double t) { return 1.2 * std::sin(2.4 * t); }

void StatusMarkPlan::sample(int64_t i, int64_t step, OrbSample& s, double t) const {
  // Out of range only alpha is written; the other fields keep what the caller's record held.
  if (i < 0 || i >= _orbs) {
    s.alpha = 0;
    return;
  }
  // Each trail step looks 0.06 s further back, and odd orbs turn against even ones. Spacing uses
  // the full orb count, so drawing fewer orbs leaves gaps instead of spreading them out.
  const double tt = t - 0.06 * double(step), sign = i % 2 ? -1 : 1, di = double(i), n = double(_orbs);
  const double a = 1 - 0.2 * double(step), z = 1 - 0.12 * double(step);
  const double ph = _phase[size_t(i)], sp = _speed[size_t(i)];
  double pos = 0;
  switch (_style) {
    case StatusMarkStyle::tauntMark: {
      const double th = 2 * kMarkPi * di / n + 2.2 * sign * tt;
      s.depth = 0.5 * std::sin(th) + 0.5;
      s.x = 6.5 * std::cos(th);
      // The first term is bob() at the trail's time, so the orbs rise and sink with anything else
      // moved by bob().
      s.y = 1.2 * std::sin(2.4 * tt) - 30 + 3 * std::sin(th);
      s.size = (0.4 * s.depth + 1.2) * z;
      s.alpha = (0.5 * s.depth + 0.5) * a;
      pos = di / n + 0.2 * tt;
      break;
    }
    case StatusMarkStyle::stunStars: {
      const double th = 2 * kMarkPi * di / n + sign * tt * (0.5 * sp + 2.3);
      s.depth = 0.5 * std::sin(th) + 0.5;
      s.x = 12 * std::cos(th);
      s.y = 4.2 * std::sin(th) - 21 + 0.8 * std::sin(3 * tt + di);
      s.size = (0.7 * s.depth + 1.9) * z;
      s.alpha = (0.55 * s.depth + 0.45) * a;
      pos = di / n + 0.2 * tt;
      break;
    }
    case StatusMarkStyle::snareBands: {
      const bool upper = i % 2 == 1;
      // Phases lie near i/6, so two full turns of phase put the three orbs of each band about a
      // third of a circle apart.
      const double th = 4 * kMarkPi * ph + sign * tt * (1.5 + 0.35 * double(i % 2));
      const double rho = (upper ? 8 : 11) * bandScale(tt);
      s.depth = 0.5 * std::sin(th) + 0.5;
      s.x = rho * std::cos(th);
      s.y = 9 - (upper ? 5 : 0) + 0.42 * rho * std::sin(th) + 0.9 * std::sin(2.6 * tt + di);
      s.size = (0.6 * s.depth + 1.8) * z;
      s.alpha = (0.45 * s.depth + 0.55) * a;
      pos = di / n + 0.15 * tt;
      break;
    }
    case StatusMarkStyle::slowWeight: {
      const double zz = 1 - 0.1 * double(step);
      if (i < 2) {
        // The first two orbs start on opposite sides and circle at the feet in opposite
        // directions; the rest fall.
        const double th = kMarkPi * di + 0.9 * sign * tt;
        s.depth = 0.5 * std::sin(th) + 0.5;
        s.x = 11 * std::cos(th);
        s.y = 4.5 * std::sin(th) + 11;
        s.size = (2.6 + 0.5 * s.depth) * zz;
        s.alpha = (0.5 * s.depth + 0.5) * a;
      } else {
        // The whole part of q counts falls and g is the progress of the current one. Periods
        // differ (2.1, 1.5 and 1.8 s for orbs 2, 3 and 4), so the weights do not land in step.
        const double P = period(i), q = tt / P + ph, g = markFraction(q);
        s.x = (di - 2 - (n - 3) / 2) * 6.5;
        s.y = 13 * g * g - 2;
        s.depth = 1;
        s.size = 2.3 * zz;
        // Fades in over the first fifth of the fall and out over the last tenth, which hides the
        // jump back to the top.
        s.alpha = std::min(1.0, 5 * g) * (1 - std::max(0.0, (g - 0.9) / 0.1)) * a;
        // A trail step still in the previous fall stays dark.
        if (std::floor(q) < std::floor(t / P + ph)) s.alpha = 0;
      }
      pos = di / n + 0.08 * tt;
      break;
    }
  }
  s.color = orbitHueAt(hues(), pos);
}

double StatusMarkPlan::landing(int64_t i, double t) const {
  if (_style != StatusMarkStyle::slowWeight || i <= 1 || i >= _orbs) return -1;
  // Must match the q of sample. The ripple fills the first 0.22 of the fall after a landing: orb
  // 3, with its period of 1.5 s, ripples for 0.33 s.
  const double q = t / period(i) + _phase[size_t(i)], g = markFraction(q);
  return q >= 1 && g < 0.22 ? g / 0.22 : -1;
}

void StatusMarkPlan::rune(int64_t i, int64_t n, OrbSample& s, double t) const {
  const bool upper = i % 2 == 1;
  const double sign = upper ? -1 : 1;
  const double th = 2 * kMarkPi * double(i) / double(n) + 0.8 * sign * t;
  const double rho = (upper ? 8 : 11) * bandScale(t);
  s.x = rho * std::cos(th);
  s.y = 9 - (upper ? 5 : 0) + 0.42 * rho * std::sin(th);
  s.depth = 0.5 * std::sin(th) + 0.5;
  s.size = 0.3 * s.depth + 1.4;
  // The doubled angle sends two bright crests round each band, dimming the runes between them to
  // 0.45 at the lowest.
  s.alpha = (0.5 * s.depth + 0.4) * (0.45 + 0.55 * (0.5 + 0.5 * std::sin(2 * th - 3.2 * t)));
  s.color = orbitHueAt(hues(), double(i) / double(n) + 0.1 * t);
}

}  // namespace vorthune
