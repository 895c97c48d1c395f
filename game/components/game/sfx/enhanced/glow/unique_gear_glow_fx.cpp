/*
 * Draws the standing glow of a piece of unique gear from orbs whose positions are a pure function
 * of index, trail step and time. update advances the age, takes the current count of unique items
 * and moves the fade; the collect passes then multiply fade by strength and scale every opacity
 * with the result. Armour and weapon share the orb loops and part ways in sample and in the
 * closing armor or weapon call. _sample is scratch space, overwritten for each orb.
 */
#include "components/game/sfx/enhanced/glow/unique_gear_glow_fx.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "components/game/sfx/enhanced/glow/glow_batch.h"
#include "components/game/sfx/enhanced/glow/impact_burst_glow.h"
#include "core/rng.h"
#include "sim/world_rates.h"

namespace vorthune {

using engine::gfx::Color;

namespace {
const std::vector<uint32_t>& gearRamp(UniqueGearKind k) {
  static const std::vector<uint32_t> armor{0xFFA472FF, 0xFF7A4CFF, 0xFFFFC860, 0xFFC8A4FF},
      weapon{0xFFFF2838, 0xFFFF6A28, 0xFFFF8070, 0xFFC01838};
  return k == UniqueGearKind::armor ? armor : weapon;
}
}  // namespace

UniqueGearGlowFx::UniqueGearGlowFx(GlowAlive alive, GlowAnchor anchor, UniqueGearKind kind, Uniques uniques,
                                   std::optional<uint64_t> seed)
    : _kind(kind),
      _plan(kind, std::nullopt),
      _anchor(std::move(anchor)),
      _alive(std::move(alive)),
      _uniques(std::move(uniques)) {
  // Here 0 is a seed like any other; only a missing one is replaced by a random one.
  Rng rng(seed ? *seed : Rng::unseeded().nextU64());
  for (size_t i = 0; i < _phase.size(); ++i) {
    // Taking the fraction of multiples of 0.618034 spreads the orbs evenly round the circle for
    // any count: 0, 0.618, 0.236, 0.854 and so on. sample indexes _phase by orb, so orb indices
    // must stay below its ten entries.
    const double g = 0.618034 * double(i);
    _phase[i] = g - std::floor(g) + 0.04 * rng.nextDouble();
  }
  // Read here too, so that strength and orb count already fit before the first update.
  if (_uniques)
    if (const auto n = _uniques()) setUniques(*n);
}

void UniqueGearGlowFx::setUniques(int64_t n) {
  // A weapon keeps strength 1 and the orb count its plan was built with, whatever the count says.
  if (_kind != UniqueGearKind::armor) return;
  _plan.orbs = WorldRates::clampMultiplier(n);
  _strength = UniqueGearPlan::strengthFor(n);
}

void UniqueGearGlowFx::update(const GlowFxContext& ctx, double dt) {
  _age += dt;
  _quality = ctx.level;
  if (_uniques)
    if (const auto n = _uniques()) setUniques(*n);
  // Rises in half a second and falls in a third. The step is the remaining distance held between
  // -3 * dt and 2 * dt, so it lands on the target without overshoot; dt must not be negative, as
  // std::clamp needs its bounds in order.
  _fade = clamp01(_fade + std::clamp((_alive() ? 1.0 : 0.0) - _fade, -3 * dt, 2 * dt));
}

void UniqueGearGlowFx::sample(int64_t i, int64_t step, OrbSample& out, double t) const {
  // A trail step is the same orb 0.06 s earlier, so the trail lies on the path really flown: step
  // 3 at t = 2 is the orb at 1.82. Odd orbs circle the other way and further out.
  const double tp = t - 0.06 * double(step), s = i % 2 ? -1 : 1, e = double(i % 3), o = double(i % 2);
  const double z = 1 - 0.15 * double(step), ph = _phase[size_t(i)];
  if (_kind == UniqueGearKind::weapon) {
    const double th = 2 * std::numbers::pi * ph + s * tp * (5 + 1.6 * e);
    const double rho = (5.5 + 2.5 * o) * (1 + 0.15 * std::sin(7 * tp + double(i)));
    out.x = rho * std::cos(th);
    out.y = 0.8 * rho * std::sin(th);
    out.depth = 0.5 * std::sin(th) + 0.5;
    out.size = 1.5 * z;
    // The burst is taken at the delayed time tp, so a crackle lights the head first and then runs
    // down the trail.
    out.alpha = (0.3 + 0.7 * UniqueGearPlan::burst(tp)) * (1 - 0.25 * double(step));
    out.color = orbitHueAt(gearRamp(_kind), ph + 0.5 * tp);
    return;
  }
  const double th = 2 * std::numbers::pi * ph + s * tp * (0.8 + 0.25 * e);
  const double rho = (15 + 4.5 * o) * (1 + 0.06 * std::sin(2.1 * tp + double(i)));
  out.x = rho * std::cos(th);
  // i % 4 stacks the orbs in four layers at -14, -8, -2 and 4 from the anchor, so they wrap the
  // body's height. The last term tilts each circle into an ellipse.
  out.y = 6.0 * double(i % 4) - 14 + 2.5 * std::sin(1.6 * tp + 1.3 * double(i)) + 0.4 * rho * std::sin(th);
  out.depth = 0.5 * std::sin(th) + 0.5;
  out.size = (2.2 + 0.8 * out.depth) * z;
  out.alpha = (0.5 + 0.5 * out.depth) * (1 - 0.25 * double(step));
  out.color = orbitHueAt(gearRamp(_kind), ph + 0.12 * tp);
}

void UniqueGearGlowFx::collectDark(GlowBatch& b, double) {
  const auto at = _anchor();
  // The same 0.01 ends the effect in finished, so it goes when it would stop drawing.
  if (!at || !(_fade > 0.01)) return;
  const double a = _fade * _strength;
  const bool weapon = _kind == UniqueGearKind::weapon;
  const Color dark(weapon ? 0xFF4A0A14 : 0xFF2A1048);
  if (weapon)
    b.push(at->x, at->y, 8, dark.withOpacity(clamp01(0.3 * a)));
  else
    b.push(at->x, at->y + 10, 15, dark.withOpacity(clamp01(0.35 * a)));
  for (int64_t i = 0, n = _plan.orbsFor(_quality); i < n; ++i) {
    sample(i, 0, _sample, _age);
    b.push(at->x + _sample.x, at->y + _sample.y, 3 * _sample.size * (weapon ? 0.8 : 1),
           dark.withOpacity(clamp01(0.75 * a * _sample.alpha * (weapon ? 0.6 : 1))));
  }
}

void UniqueGearGlowFx::collectAdditive(GlowBatch& b, double) {
  const auto at = _anchor();
  if (!at || !(_fade > 0.01)) return;
  const double a = _fade * _strength;
  const int64_t trail = UniqueGearPlan::trailFor(_quality);
  for (int64_t i = 0, n = _plan.orbsFor(_quality); i < n; ++i)
    for (int64_t step = trail; step >= 0; --step) {
      sample(i, step, _sample, _age);
      pushOrbSample(b, _sample, step, at->x + _sample.x, at->y + _sample.y, a);
    }
  if (_kind == UniqueGearKind::weapon)
    weapon(b, at->x, at->y, a);
  else
    armor(b, at->x, at->y, a);
}

void UniqueGearGlowFx::weapon(GlowBatch& b, double x, double y, double a) const {
  const double burst = UniqueGearPlan::burst(_age), w = std::sin(4 * _age);
  b.push(x, y, 6 + 2.5 * burst, Color(0xFFFF2838).withOpacity(clamp01((0.1 + 0.05 * (0.5 + 0.5 * w) + 0.25 * burst) * a)));
  if (!(burst > 0.02)) return;
  // The angle is split by 3 even when two streaks are drawn, so the lower quality drops one and
  // leaves the others where they were.
  for (int i = 0, n = _quality >= 2 ? 3 : 2; i < n; ++i) {
    const double th = 18 * _age + 2 * std::numbers::pi * i / 3 + 0.4 * std::sin(41 * _age + i);
    b.pushStreak(x + 7.5 * std::cos(th), y + 7.5 * std::sin(th), Color(0xFFFF6A28).withOpacity(clamp01(0.7 * burst * a)),
                 7, th + std::numbers::pi);
  }
}

void UniqueGearGlowFx::armor(GlowBatch& b, double x, double y, double a) const {
  // At quality 0 the count is 0 and the loop body is skipped, so the divisions by c are not
  // reached.
  const int c = _quality >= 2 ? 5 : _quality == 1 ? 3 : 0;
  for (int i = 0; i < c; ++i) {
    const double th = 6.2832 * i / c + 0.7 * _age;
    b.push(x + 15 * std::cos(th), y + 10 + 6.5 * std::sin(th), 1.4,
           Color(orbitHueAt(gearRamp(_kind), double(i) / c + 0.08 * _age)).withOpacity(clamp01(0.5 * a)),
           GlowAtlas::kCore);
  }
  // A negative r means no wave is running. The radius grows fast and then slows: at r = 0.5 it is
  // 14.5 of a final 18, with half the opacity gone.
  if (const double r = UniqueGearPlan::ring(_age); r >= 0)
    b.pushRing(x, y + 10, 4 + 14 * (1 - (1 - r) * (1 - r)),
               Color(orbitHueAt(gearRamp(_kind), 0.1)).withOpacity(clamp01(0.4 * (1 - r) * a)));
}

}  // namespace vorthune
