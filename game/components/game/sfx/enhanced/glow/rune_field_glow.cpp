/*
 * Draws a rune circle at a fixed spot, with its look decided by the style. Both passes start from
 * fade(), which is worked out from age rather than stored, and stop early when the field is hidden
 * or too faint. The additive pass lays runes and motes from the plan first, then hands the same
 * fade to one figure method for the style. Hiding stops the drawing but not the clock, so a field
 * shown again is at the right point of its life.
 */
#include "components/game/sfx/enhanced/glow/rune_field_glow.h"

#include <cmath>
#include <numbers>

#include "components/game/sfx/enhanced/glow/glow_batch.h"
#include "components/game/sfx/enhanced/glow/impact_burst_glow.h"
#include "components/game/sfx/orbit_aura_plan.h"

namespace vorthune {

using engine::gfx::Color;
using glow_ease::easeOut;

namespace {
constexpr double kFieldPi = std::numbers::pi;
// The size is a multiple of the field's size, and the alpha is the peak before the fade is
// applied.
struct DarkLook {
  uint32_t colour;
  double size, alpha;
};
DarkLook darkLook(RuneFieldStyle s) {
  switch (s) {
    case RuneFieldStyle::arcaneWall: return {0xFF141C40, 1.3, 0.5};
    case RuneFieldStyle::trap: return {0xFF3A2406, 1.2, 0.45};
    case RuneFieldStyle::hailstorm: return {0xFF10284A, 1.1, 0.4};
    case RuneFieldStyle::portal: return {0xFF14143A, 1.25, 0.5};
    case RuneFieldStyle::stonePortal: return {0xFF101C3A, 1.15, 0.45};
    case RuneFieldStyle::summonGate: return {0xFF2A1048, 1.2, 0.55};
  }
  // Reached only by a value outside the enum, which gets the arcane wall's look.
  return {0xFF141C40, 1.3, 0.5};
}
}  // namespace

// _size is read back from the plan, not from the argument, so the figures and the plan work with
// one value. That needs _plan to stay declared before _size in the class.
RuneFieldGlowFx::RuneFieldGlowFx(int64_t motes, RuneFieldStyle style, double duration, double size, double x, double y,
                                 double strength, std::optional<uint64_t> seed)
    : _style(style),
      _plan(style, motes, size, seed),
      _x(x),
      _y(y),
      _size(_plan.size()),
      _duration(duration),
      _strength(finiteOr(strength, 0)) {}

// The lower of a 0.3 s rise and a fall over the last 0.4 s wins, so a short field may never reach
// full strength. With a duration of 2, age 1.8 gives 0.5. An endless field has no fall.
double RuneFieldGlowFx::fade() const {
  const double out = std::isinf(_duration) && _duration > 0 ? 1 : clamp01((_duration - _age) / 0.4);
  return std::min(clamp01(_age / 0.3), out) * _strength;
}

// The strength is not capped in fade(), so alpha is clamped here for the figures that draw through
// this method.
Color RuneFieldGlowFx::hueAt(double p, double a) const { return Color(_plan.hue(p)).withOpacity(clamp01(a)); }

void RuneFieldGlowFx::collectDark(GlowBatch& b, double) {
  const double f = fade();
  if (!_visible || !(f > 0.01)) return;
  const DarkLook d = darkLook(_style);
  b.push(_x, _y, _size * d.size, Color(d.colour).withOpacity(clamp01(d.alpha * f)));
}

void RuneFieldGlowFx::collectAdditive(GlowBatch& b, double) {
  const double f = fade(), t = _age;
  if (!_visible || !(f > 0.01)) return;
  const int64_t runes = _plan.runesFor(_quality);
  for (int64_t i = 0; i < runes; ++i) {
    _plan.rune(i, runes, _sample, t);
    b.push(_x + _sample.x, _y + _sample.y, _sample.size, Color(_sample.color).withOpacity(clamp01(_sample.alpha * 0.6 * f)),
           GlowAtlas::kCore);
  }
  const int64_t motes = _plan.motesFor(_quality), trail = OrbitAuraPlan::trailFor(_quality);
  for (int64_t i = 0; i < motes; ++i)
    for (int64_t step = trail; step >= 0; --step) {
      _plan.sample(i, step, _sample, t);
      if (!(_sample.alpha > 0.01) && !std::isnan(_sample.alpha)) continue;
      pushOrbSample(b, _sample, step, _x + _sample.x, _y + _sample.y, f);
    }
  switch (_style) {
    case RuneFieldStyle::arcaneWall: wall(b, f); break;
    case RuneFieldStyle::trap: trap(b, f); break;
    // Hail gets the mote count already cut for quality, so its impacts run over the same indices
    // as the motes drawn above.
    case RuneFieldStyle::hailstorm: hail(b, f, motes); break;
    case RuneFieldStyle::portal:
    case RuneFieldStyle::stonePortal: portal(b, f); break;
    case RuneFieldStyle::summonGate: gate(b, f); break;
  }
}

// Builds a column from upright streaks set 8 apart and 12.8 long, so neighbours overlap and no
// gaps show. They dim going up: a height of 20 gives three, at 1, 2/3 and 1/3 of alpha. The first
// test also turns away a NaN height, which must not reach the int conversion.
void RuneFieldGlowFx::pillar(GlowBatch& b, double px, double py, double height, double alpha, double hue) const {
  if (!(height > 0) || !(alpha > 0)) return;
  const int k = int(std::ceil(height / 8));
  for (int j = 0; j < k; ++j)
    b.pushStreak(px, py - 8 * j, hueAt(j * 0.3 / k + hue, (1 - double(j) / k) * alpha), 12.8, kFieldPi / 2);
}

void RuneFieldGlowFx::wall(GlowBatch& b, double f) const {
  const double t = _age, d = easeOut(t / 0.35);
  // The opening figure lasts 0.7 s, with g falling from 1 to 0 so that it ends without a jump.
  if (t < 0.7) {
    const double g = 1 - t / 0.7;
    b.pushRing(_x, _y, 1.3 * _size * d + 3, hueAt(0.1, 0.5 * g * f));
    pillar(b, _x, _y, 2.6 * _size * d, 0.45 * g * f, 0.3);
  }
  for (int s : {-1, 1})
    b.pushStreak(_x + 0.9 * s * _size, _y - 0.9 * _size, hueAt(0.35, (0.3 * std::sin(3 * t) + 0.7) * 0.22 * f),
                 1.6 * _size, -kFieldPi / 2);
  // A negative glint means none is due now. Otherwise it crosses from the left edge to the right
  // as a goes from 0 to 1, and the sine brings it to nothing at both ends.
  if (const double a = RuneFieldPlan::glint(t); a >= 0)
    b.pushStreak(_x - _size + 2 * _size * a, _y - _size + 0.8 * _size * (0.5 - a),
                 hueAt(0.5, 0.55 * std::sin(kFieldPi * a) * f), 1.1 * _size, -0.5);
}

void RuneFieldGlowFx::trap(GlowBatch& b, double f) const {
  // The moving ring repeats each 2.6 s, growing from 0.5 to 1.4 of the size. Its alpha reaches 0
  // as it wraps, which hides the jump back. Halfway, at 1.3 s, it stands at 0.95 of the size.
  const double m = std::fmod(_age, 2.6) / 2.6;
  b.pushRing(_x, _y, (0.9 * m + 0.5) * _size, hueAt(0.1, 0.4 * (1 - m) * f));
  b.pushRing(_x, _y, 0.5 * _size, hueAt(0.3, 0.22 * f));
}

void RuneFieldGlowFx::hail(GlowBatch& b, double f, int64_t n) const {
  b.pushRing(_x, _y, _size, hueAt(0.3, 0.16 * f));
  for (int64_t i = 0; i < n; ++i) {
    // h runs from 0 to 1 over the 0.3 s after impact, which comes 0.34 s after the mote's delay. A
    // delay of 0.5 gives a ring from 0.84 s to 1.14 s. Age is not wrapped here, so a mote's ring
    // does not repeat.
    const double h = (_age - RuneFieldPlan::hailDelay(i) - 0.34) / 0.3;
    if (!(h >= 0 && h <= 1)) continue;
    double sx = 0, sy = 0;
    _plan.hailSpot(i, sx, sy);
    const double p = double(i) / double(n);
    b.pushRing(_x + sx, _y + sy, (1 - (1 - h) * (1 - h)) * 6 + 1.5, hueAt(p, 0.5 * (1 - h) * f));
    if (h < 0.3) b.push(_x + sx, _y + sy, 2.2, hueAt(p + 0.2, 0.8 * (1 - h / 0.3) * f), GlowAtlas::kCore);
  }
}

void RuneFieldGlowFx::gate(GlowBatch& b, double f) const {
  // The square makes the ring close slowly at first and faster later, down to 0.4 of the size at
  // 1.1 s, where it stays.
  const double t = _age, c = std::min(1.0, (t / 1.1) * (t / 1.1));
  b.pushRing(_x, _y, (1 - 0.6 * c) * _size, hueAt(0.2, (0.2 * std::sin(9 * t) + 0.8) * 0.3 * f));
  // The burst as the summoned one steps through, 0.88 s to 1.38 s.
  const double a = (t - 0.88) / 0.5;
  if (!(a > 0 && a < 1)) return;
  pillar(b, _x, _y, 42 * easeOut(2 * a), 0.4 * (1 - a) * f, 0.9);
  b.push(_x, _y, 8, hueAt(0.5, 0.25 * (1 - a) * f));
  b.pushRing(_x, _y, 1.4 * _size * easeOut(a) + 4, hueAt(0.4, 0.3 * (1 - a) * f));
}

void RuneFieldGlowFx::portal(GlowBatch& b, double f) const {
  // bb is a breathing value from 0 to 1; a restarts each 2.4 s and drives a ring that widens from
  // 0.3 to 1.2 of the size while fading out.
  const double t = _age, bb = 0.5 * std::sin(3.6 * t) + 0.5, a = std::fmod(t, 2.4) / 2.4;
  b.pushRing(_x, _y, (0.12 * bb + 0.72) * _size, hueAt(0.1, (0.4 * bb + 0.6) * 0.3 * f));
  b.pushRing(_x, _y, (0.9 * a + 0.3) * _size, hueAt(0.3, 0.3 * (1 - a) * f));
  // The stone portal gets the full column. At size 20 it is 48 high and takes six streaks, against
  // 29.76 and four for the other portal.
  const double height = 2.4 * _size * (_style == RuneFieldStyle::stonePortal ? 1 : 0.62);
  pillar(b, _x, _y - 1, height, (0.15 * bb + 0.3) * f, 0.15);
  b.push(_x, _y - 1, 1.5 * bb + 4, hueAt(0.4, 0.22 * f));
  b.push(_x, _y - 1, 1.6, hueAt(0.9, (0.2 * bb + 0.55) * f), GlowAtlas::kCore);
}

}  // namespace vorthune
