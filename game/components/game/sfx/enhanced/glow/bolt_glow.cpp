/*
 * Draws chain lightning from progress values supplied by the owner, plus the flash at a struck
 * point. BoltGlowFx asks its callback for every hop anew in update and in both collect passes, so
 * the light follows the owner's timing; its own _age drives only the flicker and the end check.
 * update also stores the quality level that collectAdditive reads, so a frame updates before it
 * collects.
 */
#include "components/game/sfx/enhanced/glow/bolt_glow.h"

#include <cmath>
#include <numbers>

#include "components/game/sfx/glow_palette.h"
#include "components/game/sfx/enhanced/glow/glow_batch.h"
#include "components/game/sfx/enhanced/glow/glow_particles.h"

namespace vorthune {

using engine::e2d::Vector2;

BoltGlowFx::BoltGlowFx(GlowAlive alive, const GlowPalette& palette, Progress progress,
                       std::vector<std::vector<Vector2>> hops)
    : _alive(std::move(alive)), _palette(palette), _progress(std::move(progress)), _hops(std::move(hops)) {
  // One spark remainder per hop, indexed like _hops; update relies on the sizes matching.
  _sparkCarry.assign(_hops.size(), 0);
}

// The count is capped at the hop's length: with 5 points, a count of 3 gives hop[2] and a count of
// 9 gives hop[4]. The pointer leads into _hops, so that vector must not change while it is in use.
const Vector2* BoltGlowFx::tip(size_t i, const BoltProgress& p) const {
  const auto& hop = _hops[i];
  if (p.points <= 1 || hop.size() < 2) return nullptr;
  return &hop[size_t(std::min<int64_t>(p.points, int64_t(hop.size()))) - 1];
}

void BoltGlowFx::update(const GlowFxContext& ctx, double dt) {
  _age += dt;
  _quality = ctx.level;
  const double s = ctx.emitScale();
  // Age and quality are already set, so the effect still ages when sparks are off. The scale only
  // switches sparks on or off here; it does not change their rate.
  if (!std::isfinite(s) || s < 0.3 || !ctx.particles) return;
  for (size_t i = 0; i < _hops.size(); ++i) {
    const BoltProgress p = _progress(int64_t(i));
    const Vector2* at = tip(i, p);
    if (!at || p.intensity < 0.5) continue;
    // Per second, not per frame: a fast display throws no more sparks.
    _sparkCarry[i] += kTipSparks * dt;
    // At 60 frames a second each frame adds 0.35, so the third reaches 1.05, throws one spark and
    // keeps 0.05.
    while (_sparkCarry[i] >= 1) {
      _sparkCarry[i] -= 1;
      ctx.particles->spark(30, _palette, 70, at->x, at->y, 0.3, 1);
    }
  }
}

void BoltGlowFx::collectDark(GlowBatch& b, double) {
  for (size_t i = 0; i < _hops.size(); ++i) {
    const BoltProgress p = _progress(int64_t(i));
    const Vector2* at = tip(i, p);
    if (at && p.intensity > 0.05) b.push(at->x, at->y, 7, _palette.smokeColor(0.3 * p.intensity));
  }
}

void BoltGlowFx::collectAdditive(GlowBatch& b, double) {
  const double k = 0.15 * std::sin(90 * _age) + 0.85;
  const size_t q = _quality < 2 ? 2 : 1;
  for (size_t i = 0; i < _hops.size(); ++i) {
    const BoltProgress p = _progress(int64_t(i));
    const auto& hop = _hops[i];
    if (p.points <= 1 || !(p.intensity > 0.01) || hop.size() < 2) continue;
    const double a = p.intensity * k;
    const size_t m = size_t(std::min<int64_t>(p.points, int64_t(hop.size())));
    for (size_t j = 1; j < m; ++j) {
      const Vector2 P = hop[j - 1], Q = hop[j];
      const double d = std::hypot(Q.x - P.x, Q.y - P.y);
      // Repeated points give no usable direction; the negated test also skips NaN lengths.
      if (!(d >= 0.5)) continue;
      const double theta = std::atan2(Q.y - P.y, Q.x - P.x);
      // Streaks start from both ends with opposite angles, and two are longer than the segment, so
      // neighbours overlap at the joints.
      b.pushStreak(Q.x, Q.y, _palette.colorAt(0.3, 0.75 * a), 1.25 * d, theta);
      b.pushStreak(Q.x, Q.y, _palette.coreColor(0.9 * a), 0.9 * d, theta);
      b.pushStreak(P.x, P.y, _palette.colorAt(0.3, 0.6 * a), 1.1 * d, theta + std::numbers::pi);
      if (j % q == 0) b.push(Q.x, Q.y, 2.2, _palette.colorAt(0.2, 0.9 * a), GlowAtlas::kCore);
    }
    const Vector2 t = hop[m - 1];
    b.push(t.x, t.y, 6, _palette.colorAt(0.35, 0.3 * a));
    b.push(t.x, t.y, 2.6, _palette.coreColor(a), GlowAtlas::kCore);
  }
}

void HopFlashGlowFx::collectDark(GlowBatch& b, double) {
  const double f = fade();
  if (f <= 0.01) return;
  b.push(_x, _y, 12, engine::gfx::Color(0xFF05060A).withOpacity(0.5 * f));
}

void HopFlashGlowFx::collectAdditive(GlowBatch& b, double) {
  const double f = fade();
  if (f <= 0.01) return;
  // The glow widens as it dims: at half fade it has size 20 and opacity 0.16.
  b.push(_x, _y, 14 + 12 * (1 - f), engine::gfx::Color(_argb).withOpacity(0.32 * f));
  b.push(_x, _y, 4.5, engine::gfx::Color::white().withOpacity(0.7 * f), GlowAtlas::kCore);
}

}  // namespace vorthune
