/*
 * Turns the orbit plan into light round a moving anchor. update advances the age, fade and quality
 * that both collect passes read, while position and strength are asked for afresh in each pass, so
 * they follow the creature live. The plan yields offsets from the anchor into one shared scratch
 * sample, which must be pushed before the next call to sample overwrites it.
 */
#include "components/game/sfx/enhanced/glow/orbit_aura_glow.h"

#include <array>
#include <cmath>

#include "components/game/sfx/enhanced/glow/glow_batch.h"
#include "components/game/sfx/enhanced/glow/impact_burst_glow.h"

namespace vorthune {

using engine::gfx::Color;

OrbitAuraGlowFx::OrbitAuraGlowFx(GlowAlive alive, GlowAnchor anchor, OrbitAuraStyle style, std::optional<int64_t> orbs,
                                 std::function<double()> strength, uint64_t seed)
    : _style(style), _plan(style, orbs, seed), _strength(std::move(strength)), _anchor(std::move(anchor)),
      _alive(std::move(alive)) {}

const GlowCrowd* OrbitAuraGlowFx::crowd() const {
  // One crowd a look, so a pack's frost never dims the hero's own ward.
  static const auto crowds = [] {
    // The array is sized by bleedDrip, so that look must stay the last one in the enum. A style
    // past it falls back to the last crowd through the min below. Being static, the array keeps
    // the returned pointer valid.
    std::array<GlowCrowd, size_t(OrbitAuraStyle::bleedDrip) + 1> all;
    all.fill(kCrowd);
    return all;
  }();
  return &crowds[std::min(size_t(_style), crowds.size() - 1)];
}

double OrbitAuraGlowFx::strength() const {
  // A missing callback counts as full strength, and so does NaN, which clamp would let through.
  const double s = _strength ? _strength() : 1;
  return std::isnan(s) ? 1.0 : std::clamp(s, 0.0, 1.0);
}

void OrbitAuraGlowFx::update(const GlowFxContext& ctx, double dt) {
  _age += dt;
  _quality = ctx.level;
  const double target = isAlive() ? 1 : 0;
  // Each step is limited to the distance left, so the fade lands exactly on 0 or 1, and finished()
  // relies on reaching 0. With dt 0.05 it rises by at most 0.2 and falls by at most 0.15.
  _fade += std::clamp(target - _fade, -3 * dt, 4 * dt);
}

void OrbitAuraGlowFx::collectDark(GlowBatch& b, double) {
  const std::optional<engine::e2d::Vector2> p = _stopped || !_anchor ? std::nullopt : _anchor();
  if (!p || !(_fade > 0.01) || detail() == GlowDetail::trace) return;
  const double s = strength();
  const Color pool(OrbitAuraPlan::poolArgb(_style));
  for (int64_t i = 0; i < _plan.orbsFor(_quality); ++i) {
    _plan.sample(i, 0, _sample, _age);
    b.push(p->x + _sample.x, p->y + _sample.y, 3 * _sample.size,
           pool.withOpacity(clamp01(_fade * s * 0.75 * _sample.alpha)));
  }
}

void OrbitAuraGlowFx::collectAdditive(GlowBatch& b, double) {
  const std::optional<engine::e2d::Vector2> p = _stopped || !_anchor ? std::nullopt : _anchor();
  if (!p || !(_fade > 0.01)) return;
  const double a = _fade * strength();
  if (!(a > 0.01)) return;
  const GlowDetail detail = this->detail();
  if (detail == GlowDetail::trace) {
    _plan.sample(0, 0, _sample, _age);
    pushOrbSample(b, _sample, 0, p->x + _sample.x, p->y + _sample.y, a);
    return;
  }
  const bool whole = detail == GlowDetail::whole;
  if (_style == OrbitAuraStyle::wardShell) b.pushRing(p->x, p->y + 10, 13, Color(0xFF4C8CFF).withOpacity(0.1 * a));
  // Below whole detail the rune count is that of quality 1 at most, even when the level is higher.
  const int64_t n = OrbitAuraPlan::runesFor(_style, whole ? _quality : std::min(_quality, 1));
  for (int64_t i = 0; i < n; ++i) {
    const double th = 6.2832 * double(i) / double(n) + 0.9 * _age;
    const uint32_t c = orbitHueAt(OrbitAuraPlan::hues(_style), double(i) / double(n) + 0.1 * _age);
    b.push(p->x + 16 * std::cos(th), p->y + 10 + 7 * std::sin(th), 1.5, Color(c).withOpacity(0.55 * a),
           GlowAtlas::kCore);
  }
  // With k at 0 the inner loop runs once, for step 0, which is the orb's head.
  const int64_t k = whole ? OrbitAuraPlan::trailFor(_quality) : 0;
  for (int64_t i = 0; i < _plan.orbsFor(_quality); ++i) {
    for (int64_t step = k; step >= 0; --step) {
      _plan.sample(i, step, _sample, _age);
      pushOrbSample(b, _sample, step, p->x + _sample.x, p->y + _sample.y, a);
    }
  }
}

}  // namespace vorthune
