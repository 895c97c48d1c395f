/*
 * Draws a stream of motes between two moving anchors. update moves the fade towards the alive
 * callback's answer, and both collect passes scale their alpha by it. Each pass reads both anchors
 * first and draws nothing if either has no position, so a half-known pair never shows. The scratch
 * sample is refilled for each mote and step.
 */
#include "components/game/sfx/enhanced/glow/revive_glow.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "components/game/sfx/enhanced/glow/glow_batch.h"
#include "components/game/sfx/enhanced/glow/impact_burst_glow.h"
#include "components/game/sfx/orbit_aura_plan.h"

namespace vorthune {

using engine::gfx::Color;

void ReviveGlowFx::update(const GlowFxContext& ctx, double dt) {
  _age += dt;
  _quality = ctx.level;
  // The fade moves by at most 4 a second up and 3 a second down: a dt of 0.1 from 0 gives 0.4. It
  // must come to 0 for finished() to let the glow end.
  _fade += std::clamp((_alive() ? 1.0 : 0.0) - _fade, -3 * dt, 4 * dt);
  _fade = clamp01(_fade);
}

void ReviveGlowFx::collectDark(GlowBatch& b, double) {
  const auto p = _from(), q = _to();
  if (!p || !q || !(_fade > 0.01)) return;
  const Color dark(0xFF0C2038);
  b.pushRing(q->x, q->y + 10, 12, dark.withOpacity(clamp01(0.4 * _fade)));
  for (int i = 0; i < motes(); ++i) {
    _plan.sample(i, 0, _sample, _age, p->x, p->y, q->x, q->y);
    b.push(_sample.x, _sample.y, 3 * _sample.size, dark.withOpacity(clamp01(0.75 * _fade * _sample.alpha)));
  }
}

void ReviveGlowFx::collectAdditive(GlowBatch& b, double) {
  const auto p = _from(), q = _to();
  if (!p || !q || !(_fade > 0.01)) return;
  // Swings between 0 and 1, so the ring's radius breathes from 12 to 13.5.
  const double pulse = 0.5 * std::sin(4 * _age) + 0.5;
  b.pushRing(q->x, q->y + 10, 12 + 1.5 * pulse, Color(0xFF6AB8FF).withOpacity(clamp01((0.22 + 0.1 * pulse) * _fade)));
  for (int i = 0, n = _quality < 2 ? 3 : 6; i < n; ++i) {
    // Runes are spread evenly on a 12 by 5 ellipse, flattened to lie on the ground, and turn at
    // 0.9 radians a second.
    const double th = 2 * std::numbers::pi * i / n + 0.9 * _age;
    b.push(q->x + 12 * std::cos(th), q->y + 10 + 5 * std::sin(th), 1.4,
           Color(ReviveStreamPlan::hue(double(i) / n + 0.1 * _age)).withOpacity(clamp01(0.5 * _fade)), GlowAtlas::kCore);
  }
  const int trail = int(OrbitAuraPlan::trailFor(_quality));
  for (int i = 0; i < motes(); ++i)
    for (int step = trail; step >= 0; --step) {
      // Both end points go into the plan, so the sample comes back in world coordinates and is
      // pushed without adding an anchor.
      _plan.sample(i, step, _sample, _age, p->x, p->y, q->x, q->y);
      pushOrbSample(b, _sample, step, _sample.x, _sample.y, _fade);
    }
  b.push(p->x, p->y, 4 + pulse, Color(0xFF6AB8FF).withOpacity(clamp01(0.14 * _fade)));
  b.push(q->x, q->y, 5 + 1.5 * pulse, Color(0xFFFFE680).withOpacity(clamp01(0.12 * _fade)));
  b.push(q->x, q->y, 2, Color(0xFFB8E4FF).withOpacity(clamp01(0.35 * _fade)), GlowAtlas::kCore);
}

}  // namespace vorthune
