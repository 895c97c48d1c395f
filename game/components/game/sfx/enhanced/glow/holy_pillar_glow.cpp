/*
 * Turns the pillar plan's curves into sprites for one golden column, using the effect's own age
 * and ignoring the time handed to the passes. Both passes read the age and quality last written by
 * update and change neither, so collecting twice in a frame queues the same picture. They share
 * one sample buffer, which the plan overwrites on each call, so a sample has to be pushed before
 * the next is taken.
 */
#include "components/game/sfx/enhanced/glow/holy_pillar_glow.h"

#include <cmath>
#include <numbers>

#include "components/game/sfx/enhanced/glow/glow_batch.h"
#include "components/game/sfx/enhanced/glow/impact_burst_glow.h"
#include "components/game/sfx/orbit_aura_plan.h"

namespace vorthune {

using engine::gfx::Color;

namespace {
Color pillarGold(int i, double alpha) { return Color(HolyPillarPlan::gold(i)).withOpacity(clamp01(alpha)); }
}  // namespace

void HolyPillarGlowFx::collectDark(GlowBatch& b, double) {
  const Color dark(0xFF3A2808);
  if (const double c = _plan.column(_age); c > 0) b.push(_foot.x, _foot.y, 14, dark.withOpacity(clamp01(0.4 * c)));
  for (int i = 0, n = _quality < 2 ? 5 : 10; i < n; ++i) {
    // Step 0 is the head of the mote, so trail ghosts get no dark backing.
    _plan.sample(i, 0, _sample, _age);
    if (!(_sample.alpha > 0)) continue;
    b.push(_foot.x + _sample.x, _foot.y + _sample.y, 3 * _sample.size, dark.withOpacity(clamp01(0.6 * _sample.alpha)));
  }
}

void HolyPillarGlowFx::collectAdditive(GlowBatch& b, double) {
  constexpr double pi = std::numbers::pi;
  const double a = _age, px = _foot.x, py = _foot.y;
  const bool arrival = _plan.arrival();
  if (const double rho = _plan.rays(a); rho > 0)
    for (int i = 0, n = _quality < 2 ? 5 : 10; i < n; ++i) {
      // The length swings between 5 and 15, and the 0.7 on the vertical part flattens the fan.
      const double s = std::sin(3 * a + i), th = 2 * pi * i / n + 0.6 * a, l = 5 * s + 10;
      b.pushStreak(px + l * std::cos(th), py - 6 + 0.7 * l * std::sin(th), pillarGold(i, 0.3 * rho),
                   16 + 6 * std::sin(i + 2 * a), th);
    }
  if (const double c = _plan.column(a); c > 0) {
    const double B = arrival ? 110 : 60, H = B * _plan.grow(a);
    // Slices sit 8 apart: an arrival has 14, the last at 104, and otherwise 8, the last at 56. The
    // loop also stops at H, so at half growth an arrival shows slices 0 to 6.
    const int N = int(std::ceil(B / 8));
    for (int i = 0; i < N && 8.0 * i <= H; ++i) {
      const double o = 8.0 * i, f = double(i) / N, u = arrival ? 0.35 + 0.65 * (1 - f) : 1 - 0.5 * f;
      // The flicker stays between 0.6 and 1, and its phase falls with age, so the ripple climbs
      // the column.
      b.pushStreak(px, py - o, pillarGold(i, 0.34 * c * u * (0.2 * std::sin(1.3 * i - 14 * a) + 0.8)), 20.8, pi / 2);
      if (i % 2 == 0)
        for (double side : {-4.0, 4.0}) b.pushStreak(px + side, py - o - 2, pillarGold(i + 2, 0.16 * c * u), 11.2, pi / 2);
    }
  }
  if (const double f = _plan.flash(a); f > 0) {
    b.push(px, py - 4, arrival ? 14 : 9, pillarGold(0, 0.26 * f));
    b.push(px, py - 4, 4, pillarGold(1, 0.5 * f), GlowAtlas::kCore);
  }
  const double d0 = arrival ? 0.38 : 0.05;
  for (int i = 0, n = arrival ? 3 : 1; i < n; ++i) {
    // Arrival rings start at 0.38, 0.73 and 1.08 s and last 1.3 s each, so they overlap.
    const double h = (a - (d0 + 0.35 * i)) / 1.3;
    if (!(h > 0 && h < 1)) continue;
    const double r = (arrival ? 40 : 22) * h + 6;
    b.pushRing(px, py, r, pillarGold(i, 0.36 * (1 - h)));
    if (_quality >= 2) b.pushRing(px, py + 1, 0.9 * r, pillarGold(i + 2, 0.12 * (1 - h)));
  }
  if (arrival)
    if (const double k = HolyPillarPlan::pulse(a, 0.6, 1.2, 3.3); k > 0) b.pushRing(px, py - 28, 6, pillarGold(0, 0.35 * k));
  const int trail = int(OrbitAuraPlan::trailFor(_quality));
  for (int i = 0, n = HolyPillarPlan::motesFor(_quality); i < n; ++i)
    for (int step = trail; step >= 0; --step) {
      _plan.sample(i, step, _sample, a);
      if (_sample.alpha > 0) pushOrbSample(b, _sample, step, px + _sample.x, py + _sample.y, 1);
    }
}

}  // namespace vorthune
