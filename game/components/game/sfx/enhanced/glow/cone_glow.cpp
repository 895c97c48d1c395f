/*
 * Turns a fixed cone plan into sprites and sparks. Each frame, update advances the age and stores
 * the quality level, then the two collect passes read both, since they get no context of their
 * own. All motion follows from the age as a share of the duration, so the passes hold no state
 * beyond a scratch sample that each plan call refills before use. Only the sparks leave the
 * effect, going to the shared particle pool.
 */
#include "components/game/sfx/enhanced/glow/cone_glow.h"

#include <cmath>
#include <numbers>

#include "components/game/sfx/glow_palette.h"
#include "components/game/sfx/enhanced/glow/glow_batch.h"
#include "components/game/sfx/enhanced/glow/glow_particles.h"
#include "components/game/sfx/orbit_aura_plan.h"

namespace vorthune {

using engine::e2d::Vector2;

ConeGlowFx::ConeGlowFx(Vector2 origin, const GlowPalette& palette, double dirX, double dirY, double halfAngle,
                       double reach, std::optional<uint64_t> seed)
    : _origin(origin),
      _angle(std::atan2(dirY, dirX)),
      _half(halfAngle),
      _palette(palette),
      _plan(halfAngle, reach, seed) {
  // A direction that is not finite makes the cone point along +x, so no NaN reaches the sprite
  // positions.
  if (!std::isfinite(_angle)) _angle = 0;
}

Vector2 ConeGlowFx::point(const ConeSample& s) const {
  const double a = _angle + s.offset;
  return {_origin.x + s.distance * std::cos(a), _origin.y + s.distance * std::sin(a)};
}

void ConeGlowFx::update(const GlowFxContext& ctx, double dt) {
  _age += dt;
  _quality = ctx.level;
  // Shedding ends at 60 % of the duration, 0.51 s in, so late sparks do not outlast the breath.
  if (u() > 0.6) return;
  // Per second through a carry: a fast display sheds no more.
  _sparkCarry += kSparksPerSecond * ctx.emitScale() * dt;
  // At full scale and a dt of 1/60 the carry gains 0.5, giving one spark every second frame.
  while (_sparkCarry >= 1) {
    _sparkCarry -= 1;
    const double c = ctx.nextRandom(), e = ctx.nextRandom();
    // Sparks start within 80 % of the half angle and between 40 % and 100 % of the current reach.
    const double d = _angle + (2 * c - 1) * 0.8 * _half, dist = _plan.reach(u()) * (0.4 + 0.6 * e);
    if (ctx.particles)
      ctx.particles->spark(0, _palette, 24, _origin.x + dist * std::cos(d), _origin.y + dist * std::sin(d), 0.4, 0.9);
  }
}

void ConeGlowFx::collectDark(GlowBatch& b, double) {
  const int n = orbsFor(_quality);
  for (int i = 0; i < n; ++i) {
    // Trail step 0 is the orb's head, so each smudge lies under the head that collectAdditive
    // draws at the same age.
    _plan.orb(i, 0, _sample, u());
    if (_sample.alpha <= 0.02) continue;
    const Vector2 p = point(_sample);
    b.push(p.x, p.y, 3 * _sample.size, _palette.smokeColor(0.6 * _sample.alpha));
  }
}

void ConeGlowFx::collectAdditive(GlowBatch& b, double) {
  constexpr double pi = std::numbers::pi;
  const double env = ConePlan::envelope(u());
  // The mouth flash fades linearly over 0.16 s; at 0.08 s it has half its strength.
  if (const double f = clamp01(1 - _age / 0.16); f > 0) {
    b.push(_origin.x, _origin.y, 11, _palette.colorAt(0.35, 0.3 * f));
    b.push(_origin.x, _origin.y, 3.5, _palette.coreColor(0.8 * f), GlowAtlas::kCore);
  }
  const double R = _plan.reach(u());
  if (R > 4) {
    for (int s : {-1, 1}) {
      const double a = _angle + s * _half, x = _origin.x + R * std::cos(a), y = _origin.y + R * std::sin(a);
      b.pushStreak(x, y, _palette.colorAt(0.5, 0.32 * env), std::min(R, 30.0), a + pi);
      b.push(x, y, 1.6, _palette.colorAt(0.2, 0.7 * env), GlowAtlas::kCore);
    }
    const int n = arcFor(_quality);
    // Each piece covers its share of the front plus 20 % so that neighbours overlap: half angle
    // 0.5, reach 60 and 7 pieces give about 10.3 pixels. The cap is 16.
    const double L = std::min(_half * R * 2 / n * 1.2, 16.0);
    for (int i = 0; i < n; ++i) {
      const double a = _angle + 0.92 * _half * (2.0 * i / (n - 1) - 1);
      // The streak is anchored at its head, so the head is moved half a length along the tangent
      // to centre the piece on its arc point.
      const double x = _origin.x + 0.97 * R * std::cos(a) - std::sin(a) * L / 2;
      const double y = _origin.y + 0.97 * R * std::sin(a) + std::cos(a) * L / 2;
      b.pushStreak(x, y, _palette.colorAt(i % 2 == 0 ? 0.3 : 0.7, 0.38 * env), L, a + pi / 2);
    }
  }
  for (int i = 0, n = lanesFor(_quality); i < n; ++i) {
    _plan.lane(i, _sample, u());
    if (_sample.alpha <= 0.02) continue;
    const Vector2 p = point(_sample);
    b.pushStreak(p.x, p.y, _palette.colorAt(_sample.tone, 0.4 * _sample.alpha), _sample.size,
                 _angle + _sample.offset + pi);
  }
  const int trail = int(OrbitAuraPlan::trailFor(_quality));
  for (int i = 0, n = orbsFor(_quality); i < n; ++i)
    for (int k = trail; k >= 0; --k) {
      _plan.orb(i, k, _sample, u());
      if (_sample.alpha <= 0.02) continue;
      const Vector2 p = point(_sample);
      if (k > 0) {
        b.push(p.x, p.y, 0.6 * _sample.size, _palette.colorAt(_sample.tone + 0.2, 0.55 * _sample.alpha),
               GlowAtlas::kCore);
      } else {
        b.push(p.x, p.y, 1.5 * _sample.size, _palette.colorAt(_sample.tone + 0.3, 0.28 * _sample.alpha));
        b.push(p.x, p.y, 0.75 * _sample.size, _palette.coreAt(_sample.tone, 0.85 * _sample.alpha), GlowAtlas::kCore);
      }
    }
}

}  // namespace vorthune
