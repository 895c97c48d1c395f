/*
 * Draws a looping status mark in two passes, dark sprites and additive light, both scaled by one
 * fade that update moves up while the alive callback holds and down once it fails. The plan gives
 * orbs and runes as offsets, and each pass asks the anchor afresh, so the mark follows a moving
 * creature. Both passes reuse the shared _sample, so a sample must be pushed before the next one
 * is taken. Stun, taunt and slow add their own shapes over the common orbs.
 */
#include "components/game/sfx/enhanced/glow/status_mark_glow.h"

#include <cmath>
#include <numbers>

#include "components/game/sfx/enhanced/glow/glow_batch.h"
#include "components/game/sfx/enhanced/glow/impact_burst_glow.h"

namespace vorthune {

using engine::gfx::Color;

StatusMarkGlowFx::StatusMarkGlowFx(GlowAlive alive, GlowAnchor anchor, StatusMarkStyle style, uint64_t seed)
    : _style(style), _plan(style, seed), _alive(std::move(alive)), _anchor(std::move(anchor)) {}

// The fade can be compared with 0 because update clamps it exactly there. A mark whose creature is
// gone before the first update is finished at once, as the fade starts at 0.
bool StatusMarkGlowFx::finished() const { return _stopped || (!isAlive() && _fade <= 0); }

Color StatusMarkGlowFx::hue(double position, double alpha) const {
  return Color(orbitHueAt(_plan.hues(), position)).withOpacity(clamp01(alpha));
}

void StatusMarkGlowFx::update(const GlowFxContext& ctx, double dt) {
  _age += dt;
  _quality = ctx.level;
  const double target = isAlive() ? 1 : 0;
  // min and max stop the step at the target. With dt 0.1, 0.9 rises to 1 rather than 1.3, and 0.2
  // falls to 0 rather than -0.1.
  _fade = target > _fade ? std::min(target, _fade + 4 * dt) : std::max(target, _fade - 3 * dt);
}

void StatusMarkGlowFx::collectDark(GlowBatch& b, double) {
  const std::optional<engine::e2d::Vector2> p = _stopped || !_anchor ? std::nullopt : _anchor();
  const double f = _fade;
  if (!p || !(f > 0.01)) return;
  const Color dark(_plan.darkArgb());
  switch (_style) {
    case StatusMarkStyle::slowWeight:
    case StatusMarkStyle::snareBands: b.push(p->x, p->y + 10, 13, dark.withOpacity(0.4 * f)); break;
    case StatusMarkStyle::stunStars: b.push(p->x, p->y - 21, 13, dark.withOpacity(0.3 * f)); break;
    case StatusMarkStyle::tauntMark:
      b.push(p->x, p->y - 30 + 1.2 * std::sin(2.4 * _age), 8, dark.withOpacity(0.6 * f));
      break;
  }
  for (int64_t i = 0; i < _plan.orbsFor(_quality); ++i) {
    _plan.sample(i, 0, _sample, _age);
    if (_sample.alpha > 0.01)
      b.push(p->x + _sample.x, p->y + _sample.y, 2.6 * _sample.size,
             dark.withOpacity(clamp01(0.6 * f * _sample.alpha)));
  }
}

void StatusMarkGlowFx::collectAdditive(GlowBatch& b, double) {
  const std::optional<engine::e2d::Vector2> p = _stopped || !_anchor ? std::nullopt : _anchor();
  const double f = _fade;
  if (!p || !(f > 0.01)) return;
  const double x = p->x, y = p->y;
  const int64_t n = _plan.runesFor(_quality);
  for (int64_t i = 0; i < n; ++i) {
    _plan.rune(i, n, _sample, _age);
    const Color c(_sample.color);
    b.push(x + _sample.x, y + _sample.y, 1.9 * _sample.size, c.withOpacity(clamp01(0.28 * _sample.alpha * f)));
    b.push(x + _sample.x, y + _sample.y, _sample.size, c.withOpacity(clamp01(0.7 * _sample.alpha * f)),
           GlowAtlas::kCore);
  }
  const int64_t m = _plan.orbsFor(_quality), k = OrbitAuraPlan::trailFor(_quality);
  const double w = _style == StatusMarkStyle::slowWeight ? 0.8 * f : f;
  for (int64_t i = 0; i < m; ++i) {
    // Steps run from the oldest trail point down to 0, so an orb's head is pushed after its trail.
    // Only step 0 gets a star, which leaves the trail of a stun orb plain.
    for (int64_t step = k; step >= 0; --step) {
      _plan.sample(i, step, _sample, _age);
      if (!(_sample.alpha > 0.01)) continue;
      pushOrbSample(b, _sample, step, x + _sample.x, y + _sample.y, w);
      if (_style == StatusMarkStyle::stunStars && step == 0)
        star(b, i, x + _sample.x, y + _sample.y, _age, _sample.alpha * f);
    }
  }
  if (_style == StatusMarkStyle::tauntMark) taunt(b, x, y - 30 + StatusMarkPlan::bob(_age), _age, f);
  if (_style == StatusMarkStyle::slowWeight) slow(b, m, x, y, _age, f);
}

void StatusMarkGlowFx::star(GlowBatch& b, int64_t i, double px, double py, double t, double a) const {
  // The 2.1 * i offset keeps neighbouring stars from twinkling in step. Each arm is 2.48 long at w
  // = -1 and 4.4 at w = 1.
  const double w = std::sin(7 * t + 2.1 * double(i));
  const Color c = hue(0.15 + 0.2 * double(i), 0.4 * a);
  for (int k = 0; k < 4; ++k)
    b.pushStreak(px, py, c, 1.2 + 3.2 * (0.7 + 0.3 * w), std::numbers::pi + k * std::numbers::pi / 2);
}

void StatusMarkGlowFx::taunt(GlowBatch& b, double x, double y, double t, double f) const {
  b.push(x, y, 5.5, hue(0.1, 0.22 * f));
  b.pushStreak(x, y - 4.2, hue(0, 0.85 * f), 6.5, -std::numbers::pi / 2);
  b.push(x, y + 3.6, 1.2, hue(0.3, 0.85 * f), GlowAtlas::kCore);
  // Runs from 0 to 1 about every 0.91 s. The ring's opacity reaches 0 as p nears 1, so its jump
  // back to the small radius is not seen.
  const double p = std::fmod(1.1 * t, 1.0);
  b.pushRing(x, y, 3 + 5 * glow_ease::easeOut(p), hue(0.5, 0.35 * (1 - p) * f));
}

void StatusMarkGlowFx::slow(GlowBatch& b, int64_t m, double x, double y, double t, double f) const {
  // Rings are centred by the full orb count, not by the visible m, so a lower quality drops rings
  // from the right without shifting the rest. With n = 5, orbs 2, 3 and 4 land at -6.5, 0 and 6.5.
  const double n = double(_plan.orbCount());
  for (int64_t i = 2; i < m; ++i) {
    const double g = _plan.landing(i, t);
    // A negative landing value means this orb has no ring to show now.
    if (g < 0) continue;
    b.pushRing((double(i) - 2 - (n - 3) / 2) * 6.5 + x, y + 11, 1.2 + 5.5 * glow_ease::easeOut(g),
               hue(double(i) / n, 0.4 * (1 - g) * f));
  }
  b.pushRing(x, y + 11, 12, hue(0.3, 0.14 * f * (0.7 + 0.3 * std::sin(1.6 * t))));
}

}  // namespace vorthune
