/*
 * Shows a burst of sparks and rings that either flies outwards or collapses into its centre. The
 * constructor picks random sparks, onMount tries to hand the look to the glow spawner, and update
 * ages the effect and moves the sparks until the duration is over. When the glow version started,
 * render draws nothing, yet update still runs and ends the effect.
 */
#include "components/game/effects/spell_burst.h"

#include <algorithm>
#include <cmath>

#include "core/rng.h"
#include "platform/gfx/canvas.h"

namespace vorthune {

using engine::e2d::Vector2;
using engine::gfx::Color;
using engine::gfx::Paint;

// Converts the tint to hue, saturation and value, then picks the element by hue band. For
// 0xFF50B4FF blue is largest, so the hue is 60 * ((80 - 180) / 175 + 4), about 206, which is ice.
DamageElement damageElementForTint(Color c) {
  const double r = c.red() / 255.0, g = c.green() / 255.0, b = c.blue() / 255.0;
  const double mx = std::max({r, g, b}), mn = std::min({r, g, b});
  const double delta = mx - mn;
  const double value = mx;
  const double saturation = mx > 0 ? delta / mx : 0;
  double hue = 0;
  if (delta > 0) {
    if (mx == r)
      hue = 60 * std::fmod((g - b) / delta, 6.0);
    else if (mx == g)
      hue = 60 * ((b - r) / delta + 2);
    else
      hue = 60 * ((r - g) / delta + 4);
  }
  // fmod keeps the sign, so a red with more blue than green comes out negative: -30 becomes 330,
  // which falls in the death band.
  if (hue < 0) hue += 360;
  // Near-grey colours have no meaningful hue, so they are sorted out before the bands.
  if (saturation < 0.18) return DamageElement::physical;
  // Reds wrap around 0, hence the two-sided test; brightness then splits them, a largest channel
  // of 191 giving blood and 192 fire.
  if (hue < 15 || hue >= 335) return value < 0.75 ? DamageElement::blood : DamageElement::fire;
  if (hue < 45) return DamageElement::fire;
  if (hue < 70) return DamageElement::lightning;
  if (hue < 165) return DamageElement::earth;
  if (hue < 255) return DamageElement::ice;
  return DamageElement::death;
}

SpellBurstEffect::SpellBurstEffect(Color color, Color coreColor, Vector2 point, double duration, double radius,
                                   bool implode, int sparkCount)
    : ClassicEffect(point, {}, engine::e2d::Anchor::center(), fx_priority::spellBurst),
      _color(color),
      _coreColor(coreColor),
      _duration(fxSane(duration, 0, 60, 0)),
      _radius(fxSane(radius, 0, 2048, 0)),
      _implode(implode) {
  // Leaves 4 units around the full radius on each side, with a floor of 32: radius 40 gives a box
  // of 88.
  const double side = std::max(32.0, 2 * _radius + 8);
  size = {side, side};
  const double base = baseSpeedFor(_radius);
  const double spread = _radius > 40 ? 3.5 : 1.8;
  Rng& u = Rng::unseeded();
  const int n = std::clamp(sparkCount, 0, 512);
  _sparks.reserve(size_t(n));
  for (int i = 0; i < n; ++i) {
    Spark s{};
    s.angle = u.nextDouble() * 2 * M_PI;
    s.speed = (0.55 + 0.7 * u.nextDouble()) * base;
    s.size = 1.4 + u.nextDouble() * spread;
    // An implosion starts its sparks spread out, at 70 to 105 % of the radius, and remembers the
    // distance because update recomputes positions from it.
    if (_implode) {
      s.startDistance = (0.7 + 0.35 * u.nextDouble()) * _radius;
      s.offsetX = std::cos(s.angle) * s.startDistance;
      s.offsetY = std::sin(s.angle) * s.startDistance;
    }
    _sparks.push_back(s);
  }
}

void SpellBurstEffect::onMount() {
  mountGated([&] {
    if (GlowSpawners* g = enhanced())
      _glowStarted = g->blast(position, damageElementForTint(_color), _radius,
                              _implode ? BlastShape::implode : BlastShape::burst, std::nullopt);
  });
}

void SpellBurstEffect::update(double dt) {
  _age += dt;
  // A zero duration ends here on the first update, before the division by it below.
  if (_age >= _duration) {
    end();
    return;
  }
  if (_implode) {
    const double t = std::clamp(_age / _duration, 0.0, 1.0);
    for (auto& s : _sparks) {
      // Computed from the start distance and not accumulated, so frame steps add no drift. The
      // pull speeds up: at half time 75 % of the distance is left.
      const double d = s.startDistance * (1 - t * t);
      s.offsetX = std::cos(s.angle) * d;
      s.offsetY = std::sin(s.angle) * d;
    }
    return;
  }
  // Drag leaves 12 % of the speed after a second; the move uses the speed from before this frame's
  // drag.
  const double k = std::pow(0.12, dt);
  for (auto& s : _sparks) {
    s.offsetX += std::cos(s.angle) * s.speed * dt;
    s.offsetY += std::sin(s.angle) * s.speed * dt;
    s.speed *= k;
  }
}

double SpellBurstEffect::ringRadiusAt(double t) const {
  // The ring shrinks from the full radius to a quarter, or grows from a quarter to the full
  // radius.
  return _implode ? _radius * (1 - 0.75 * t) : _radius * (0.25 + 0.75 * t);
}

void SpellBurstEffect::render(engine::gfx::Canvas& canvas) {
  if (_glowStarted) return;
  // A zero duration counts as finished, which avoids dividing by zero.
  const double t = _duration > 0 ? std::clamp(_age / _duration, 0.0, 1.0) : 1;
  const double e = 1 - t;
  const engine::gfx::Offset c{size.x / 2, size.y / 2};
  const double ring = ringRadiusAt(t);
  static Paint fill;
  static Paint stroke = Paint::stroke(Color::white(), 1);
  fill.antiAlias = true;
  fill.color = _color.withOpacity(0.28 * e);
  canvas.drawCircle(c, ring, fill);
  fill.color = _color.withOpacity(0.22 * e);
  canvas.drawCircle(c, 0.72 * ring, fill);
  fill.color = _coreColor.withOpacity(0.5 * e);
  canvas.drawCircle(c, 0.42 * ring, fill);
  stroke.strokeWidth = std::max(1.5, 0.04 * _radius);
  stroke.color = _coreColor.withOpacity(0.65 * e);
  canvas.drawCircle(c, ring, stroke);
  const int level = int(std::clamp<long>(std::lround(200 * e), 0, 255));
  // The world position of the box's top-left: the pixel squares sit on the world's grid.
  const double left = position.x - size.x / 2, top = position.y - size.y / 2;
  for (const auto& s : _sparks) {
    fill.antiAlias = true;
    fill.color = _coreColor.withOpacity(0.35 * level / 255.0);
    canvas.drawCircle({c.x + s.offsetX, c.y + s.offsetY}, s.size * (1 - 0.45 * t), fill);
    // Without smoothing the 1 by 1 square keeps hard edges; the next spark's halo turns it on
    // again.
    fill.antiAlias = false;
    fill.color = _coreColor.withOpacity(level / 255.0);
    // Snaps in world space, then goes back to the box: with left 84.3 a spark at 105.7 snaps to
    // 105 and is drawn at 20.7.
    const double wx = std::floor(position.x + s.offsetX), wy = std::floor(position.y + s.offsetY);
    canvas.drawRect(engine::gfx::Rect::fromLTWH(wx - left, wy - top, 1, 1), fill);
  }
  fill.antiAlias = true;
}

}  // namespace vorthune
