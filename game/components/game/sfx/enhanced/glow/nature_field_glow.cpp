/*
 * Animates a lit field around a centre and over a shared list of spots. update advances the age,
 * lets the pulses decay and emits sparks and wisps, while collectDark and collectAdditive derive
 * their shapes from that age and fade. The spots belong jointly to the effect and its owner, so a
 * pulse or position the owner writes shows at the next draw. While hidden, the effect keeps ageing
 * but neither emits nor draws.
 */
#include "components/game/sfx/enhanced/glow/nature_field_glow.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "components/game/sfx/glow_palette.h"
#include "components/game/sfx/enhanced/glow/glow_batch.h"
#include "components/game/sfx/enhanced/glow/glow_particles.h"

namespace vorthune {

using engine::gfx::Color;
using glow_ease::easeOut;

// The ring radius reaches half a tile past the size: size 3 gives 3.5 * 16 = 56. A null spot list
// becomes an empty one, so later code can dereference it. The palette is kept by reference, so one
// passed in the look must outlive the effect.
NatureFieldGlowFx::NatureFieldGlowFx(int64_t size, std::shared_ptr<std::vector<NatureSpot>> spots, double x, double y,
                                     double duration, Look look, std::optional<uint64_t> seed)
    : _x(x),
      _y(y),
      _ring((double(size) + 0.5) * 16),
      _spots(spots ? std::move(spots) : std::make_shared<std::vector<NatureSpot>>()),
      _duration(duration),
      _palette(look.palette ? *look.palette : GlowPalette::nature()),
      _heightScale(look.heightScale),
      _intensity(look.intensity),
      _random(seed ? *seed : Rng::unseeded().nextU64()) {}

// Full intensity for the first 90 % of the duration, then a straight fall to 0: at 95 % half is
// left.
double NatureFieldGlowFx::fade() const {
  const double u = _age / _duration;
  return u <= 0.9 ? _intensity : _intensity * clamp01(1 - (u - 0.9) / 0.1);
}

void NatureFieldGlowFx::update(const GlowFxContext& ctx, double dt) {
  _age += dt;
  _quality = ctx.level;
  for (NatureSpot& s : *_spots)
    if (s.pulse > 0) s.pulse = clamp01(s.pulse - 3 * dt);
  // Pulses have already decayed by now, a full one within a third of a second, even when hidden.
  // Returning before the burst flag is set saves the opening burst for the first visible update
  // with spots.
  if (!_visible || _spots->empty()) return;
  const double f = fade(), scale = ctx.emitScale();
  GlowParticleField* pool = ctx.particles;
  // Once: short frames in a row must not repeat the opening burst.
  if (!_burstFired) {
    _burstFired = true;
    const int64_t k = std::clamp<int64_t>(glow_ease::wholeCount(16 * scale), 4, 16);
    if (pool)
      for (int64_t i = 0; i < k; ++i) pool->spark(80, _palette, 150, _x, _y, 0.6, 1.2, nullptr, 40);
  }
  // Carries fractions between frames so the rate does not depend on frame length. Ten spots at
  // full scale and fade give 11 a second, or about 0.18 per frame at 60 frames a second.
  _wispCarry += scale * f * (0.5 * double(_spots->size()) + 6) * dt;
  while (_wispCarry >= 1) {
    _wispCarry -= 1;
    const NatureSpot& s = (*_spots)[size_t(_random.nextInt(int64_t(_spots->size())))];
    // The carry is already spent, so choosing a tile that has not begun to grow yields no wisp and
    // the early stream is thinner.
    if (_age < s.delay) continue;
    // Drawn even without a pool, so a seeded run takes the same random sequence either way.
    const double r1 = _random.nextDouble(), r2 = _random.nextDouble();
    if (pool) pool->wisp(_palette, s.x + (r1 - 0.5) * 8, s.y + 2, 1, 1.1, 5, 0, -22 - 22 * r2);
  }
}

void NatureFieldGlowFx::collectDark(GlowBatch& b, double) {
  const double f = fade();
  if (!_visible || _spots->empty() || !(f > 0)) return;
  // Uses the same stride as the spires in collectAdditive, so each blot lies under a spire that is
  // drawn as well.
  const size_t step = strideFor(_quality);
  for (size_t i = 0; i < _spots->size(); i += step) {
    const NatureSpot& s = (*_spots)[i];
    const double d = _age - s.delay;
    if (!(d > 0)) continue;
    const double v = clamp01(d / 0.35), w = 1 - (1 - v) * (1 - v);
    b.push(s.x, s.y + 3, 12 * w, Color(0xFF123A1E).withOpacity(clamp01(0.6 * w * f)));
  }
}

// Stacks upright streaks 8 apart, each dimmer than the one below. Height 20 gives 3 of them, at
// full, two thirds and one third strength.
void NatureFieldGlowFx::pushPillar(GlowBatch& b, double px, double py, double height, double alpha,
                                   double weight) const {
  if (!(alpha > 0) || !(height > 0)) return;
  const int k = int(std::ceil(height / 8));
  for (int j = 0; j < k; ++j)
    b.pushStreak(px, py - 8 * j,
                 Color(_palette.at(0.2 + 0.4 * j / k)).withOpacity(clamp01(0.5 * alpha * (1 - double(j) / k) * weight)),
                 12.8, std::numbers::pi / 2);
  b.push(px, py - 0.3 * height, 0.35 * height, _palette.colorAt(0.6, 0.12 * alpha * weight));
}

void NatureFieldGlowFx::pushSpire(GlowBatch& b, const NatureSpot& s, double f) const {
  const double d = _age - s.delay;
  if (!(d > 0)) return;
  const double grow = easeOut(d / 0.35), c = std::fmod(d, 1.4) / 1.4;
  // A 1.4 s cycle: the spire rises for 0.63 s, holds until 0.98 s, then sinks ever faster to 45 %
  // of its height.
  const double e = c < 0.45 ? easeOut(c / 0.45) : c < 0.7 ? 1 : 1 - 0.55 * std::pow((c - 0.7) / 0.3, 3);
  const double bright = f * (0.5 * s.pulse + 0.8), foot = s.y + 3;
  b.push(s.x, foot, 4 * s.pulse + 13, _palette.colorAt(0.45, 0.5 * bright));
  // One third of the height, 8 when fully grown at scale 1. The streaks are 2 * L long, so
  // neighbours overlap without gaps.
  const double L = _heightScale * 24 * e * grow / 3;
  double tipX = s.x;
  for (int j = 0; j < 3; ++j) {
    const double sway = std::sin(s.phase + 3 * _age + 1.1 * j);
    // Sway is multiplied by j, so the foot stays put and the top moves most; tipX keeps the last
    // offset to seat the tip glow on the top streak.
    const double px = s.x + 2.6 * sway * grow * j / 3;
    b.pushStreak(px, foot - L * j, Color(_palette.at(0.25 + 0.2 * j / 3)).withOpacity(clamp01((1 - 0.12 * j) * bright)),
                 2 * L, std::numbers::pi / 2);
    tipX = px;
  }
  b.push(tipX, foot - 3 * L, 4 * s.pulse + 8, _palette.colorAt(0.3, 0.7 * bright));
  b.push(tipX, foot - 3 * L, 1.4 * s.pulse + 2.8, _palette.coreColor(bright), GlowAtlas::kCore);
}

void NatureFieldGlowFx::collectAdditive(GlowBatch& b, double t) {
  const double f = fade();
  if (!_visible || _spots->empty() || !(f > 0)) return;
  const double a = _age, g = clamp01(a / 0.25), R = _ring;
  b.pushRing(_x, _y, R * g, _palette.colorAt(0.4, 0.7 * f * (0.15 * std::sin(5 * t) + 0.85)));
  b.push(_x, _y, 0.95 * R, _palette.colorAt(0.6, 0.16 * f * g));
  // Below quality level 2 only half of the orbiting dots are drawn.
  for (int i = 0, n = _quality < 2 ? 4 : 8; i < n; ++i) {
    const double th = 2 * std::numbers::pi * i / n + 0.9 * t;
    b.push(_x + R * g * std::cos(th), _y + 0.9 * R * g * std::sin(th), 3.2, _palette.coreColor(f), GlowAtlas::kCore);
  }
  const size_t step = strideFor(_quality);
  for (size_t i = 0; i < _spots->size(); i += step) pushSpire(b, (*_spots)[i], f);
  // The rest is the opening flourish. Its pillars and first ring fade with u, which reaches 0 at
  // 0.7 s, so leaving here causes no visible jump.
  if (a >= 0.7) return;
  if (const double o = clamp01(1 - a / 0.15); o > 0) {
    b.push(_x, _y, 40, _palette.colorAt(0.5, 0.3 * o));
    b.push(_x, _y, 11, _palette.coreColor(0.85 * o), GlowAtlas::kCore);
  }
  const double h = 84 * easeOut(a / 0.18), u = 1 - a / 0.7;
  pushPillar(b, _x - 4, _y, 0.7 * h, u, 1);
  pushPillar(b, _x, _y, h, u, 1.5);
  pushPillar(b, _x + 4, _y, 0.7 * h, u, 1);
  b.pushRing(_x, _y, 1.15 * R * easeOut(a / 0.5) + 8, _palette.colorAt(0.4, 0.9 * u * f));
  // A second ring follows 0.1 s later and has faded out by 0.65 s, before the cut-off above.
  if (a > 0.1) {
    const double w = clamp01((a - 0.1) / 0.55);
    b.pushRing(_x, _y, 0.9 * R * easeOut(w) + 6, _palette.colorAt(0.7, 0.6 * (1 - w) * f));
  }
}

}  // namespace vorthune
