/*
 * Draws two timed spell effects and supplies the easing curves. The blood aura re-centres on its
 * caster every update and ends when the caster no longer holds it or its duration runs out; its
 * rings are drawn whether or not the glow runs. The breath cone stays where it was created, grows
 * and fades with its age, and leaves the drawing to the glow while that is shown.
 */
#include "components/game/animation/blood_aura.h"

#include <algorithm>
#include <cmath>

#include "components/game/creatures/creature.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/path.h"

namespace vorthune {

using engine::e2d::Anchor;
using engine::e2d::PositionComponent;
using engine::e2d::Vector2;
using engine::gfx::Canvas;
using engine::gfx::Color;
using engine::gfx::Paint;
using engine::gfx::Path;
using engine::gfx::Rect;

namespace {
// y of the cubic Bezier (0,0) (x1,y1) (x2,y2) (1,1) at x = t.
double bloodAuraBezier(double x1, double y1, double x2, double y2, double t) {
  // A non-finite t counts as 0, so callers get a value on the curve for any input.
  t = std::clamp(std::isfinite(t) ? t : 0.0, 0.0, 1.0);
  auto bez = [](double a, double b, double s) { return 3 * (1 - s) * (1 - s) * s * a + 3 * (1 - s) * s * s * b + s * s * s; };
  double lo = 0, hi = 1, s = t;
  // The curve gives x and y by a parameter s, so s is first found by halving the interval until
  // x(s) meets t. This relies on x rising with s, which holds for control x values within 0 to 1.
  // Ease-out at t = 0.5 finds s near 0.63 and returns about 0.68.
  for (int i = 0; i < 40; ++i) {
    s = (lo + hi) / 2;
    if (bez(x1, x2, s) < t) lo = s;
    else hi = s;
  }
  return bez(y1, y2, s);
}
}  // namespace

double fxEaseOut(double t) { return bloodAuraBezier(0, 0, 0.58, 1, t); }
double fxEaseInOut(double t) { return bloodAuraBezier(0.42, 0, 0.58, 1, t); }

// ---- blood aura -------------------------------------------------------------------------

BloodAuraEffect::BloodAuraEffect(std::shared_ptr<PositionComponent> caster, int64_t radiusTiles, double duration,
                                 std::function<double()> timeLeft, int64_t maxRadiusTiles)
    : ClassicEffect(caster ? caster->position + caster->size / 2 : Vector2{}, {0, 0}, Anchor::center(),
                    fx_priority::bloodAura),
      _caster(caster),
      _duration(fxSane(duration, 0, 3600, 0)),
      _radius(std::clamp<int64_t>(radiusTiles, 0, std::max<int64_t>(0, maxRadiusTiles))),
      _timeLeft(std::move(timeLeft)) {
  // Radius 3 gives a 128 px box. The outer ring peaks at 48 px from the centre, leaving 16 px of
  // room on each side for its stroke.
  const double side = double(2 * _radius + 2) * 16;
  size = {side, side};
}

void BloodAuraEffect::onMount() {
  mountGated([&] {
    if (GlowSpawners* g = enhanced())
      _glow = g->orbitAura(aliveWhileMounted(), fxAnchorCentreOf(_caster), 6, OrbitAuraStyle::bloodShell, nullptr);
  });
}

// A plain anchor or a creature of another kind holds the aura for as long as it is mounted. Only a
// character is also tested for death and remaining time, where a NaN time counts as run out.
bool BloodAuraEffect::casterHolds() const {
  auto c = _caster.lock();
  if (!c || !c->isMounted() || !c->parent()) return false;
  const auto* creature = dynamic_cast<const Creature*>(c.get());
  if (creature && creature->kind() == CreatureKind::character) {
    if (creature->dead()) return false;
    if (_timeLeft && !(_timeLeft() > 0)) return false;
  }
  return true;
}

void BloodAuraEffect::update(double dt) {
  // Must come before the lock below, whose result is used without a null test.
  if (!casterHolds()) {
    end();
    return;
  }
  auto c = _caster.lock();
  position = c->position + c->size / 2;
  _age += dt;
  if (_age >= _duration) end();
}

void BloodAuraEffect::render(Canvas& canvas) {
  // Drawn with the glow too: the orbs are the glow's, the rings are ours.
  const Vector2 c = size / 2;
  // p swings between 0.3 and 1.0 about every 1.5 s and scales both radius and opacity, so the
  // rings brighten as they widen. At radius 3 the outer ring runs from 14.4 to 48 px.
  const double p = 0.65 + 0.35 * std::sin(4.2 * _age);
  // One paint serves both rings of every aura, so width and colour are set again before each
  // circle.
  static Paint ring = Paint::stroke(Color(0), 2.5);
  ring.strokeWidth = 2.5;
  ring.color = Color::fromARGB(int(std::lround(55 * p)), 180, 20, 45);
  canvas.drawCircle({c.x, c.y}, double(_radius) * 16 * p, ring);
  ring.strokeWidth = 1.2;
  ring.color = Color::fromARGB(int(std::lround(35 * p)), 255, 60, 90);
  canvas.drawCircle({c.x, c.y}, 0.72 * double(_radius) * 16 * p, ring);
}

// ---- breath cone ------------------------------------------------------------------------

uint32_t DragonBreathConeEffect::coneColor(DamageElement e) {
  static const uint32_t colors[] = {0xFFD0D0D0, 0xFFE02050, 0xFFE53935, 0xFF50B4FF, 0xFFFFD740, 0xFF7CB342, 0xFF9A4AE8};
  const auto i = size_t(e);
  // An element value beyond the table falls back to the first colour.
  return i < std::size(colors) ? colors[i] : colors[0];
}

DragonBreathConeEffect::DragonBreathConeEffect(uint32_t color, DamageElement element, Vector2 origin, int64_t rangeTiles,
                                               double dirX, double dirY, double halfAngle)
    : ClassicEffect(origin, {0, 0}, Anchor::center(), fx_priority::breathCone),
      _dirX(fxSane(dirX, -1e6, 1e6, 1)),
      _dirY(fxSane(dirY, -1e6, 1e6, 0)),
      _range(std::clamp<int64_t>(rangeTiles, 0, 16)),
      _halfAngle(fxSane(halfAngle, 0, M_PI, 0.5)),
      _color(color),
      _element(element) {
  // The factor 2.2 is the full diameter plus a tenth: range 5 gives a 176 px box around a sector
  // of at most 80 px radius.
  const double side = double(_range) * 16 * 2.2;
  size = {side, side};
}

void DragonBreathConeEffect::onMount() {
  _glowEndsItself = true;
  mountGated([&] {
    if (GlowSpawners* g = enhanced())
      _glow = g->cone(position, GlowPalette::forElement(_element), _dirX, _dirY, _halfAngle, double(_range) * 16);
  });
}

void DragonBreathConeEffect::update(double dt) {
  _age += dt;
  if (_age >= kDuration) end();
}

void DragonBreathConeEffect::render(Canvas& canvas) {
  if (glowShown()) return;
  const double t = std::clamp(_age / kDuration, 0.0, 1.0);
  const double r = double(_range) * 16 * fxEaseOut(t);
  const double a = std::clamp(1 - 0.85 * t, 0.0, 1.0);
  // Skips the first moments, when the sector is too small to see, and a cone of range 0
  // altogether.
  if (r < 2 || a <= 0.02) return;
  const double theta = std::atan2(_dirY, _dirX), h = _halfAngle;
  const Vector2 c = size / 2;
  static Path sector;
  static Paint fill, arc = Paint::stroke(Color(0), 2.2);
  auto drawSector = [&](double radius, Color col) {
    sector.reset();
    sector.moveTo(c.x, c.y);
    // Without a forced move, the arc is joined to the centre by a straight edge, and closing the
    // path adds the other edge.
    sector.arcTo(Rect::fromCenter({c.x, c.y}, 2 * radius, 2 * radius), theta - h, 2 * h, false);
    sector.close();
    fill.color = col;
    canvas.drawPath(sector, fill);
  };
  drawSector(r, Color(_color).withOpacity(0.45 * a));
  arc.color = Color(_color).withOpacity(0.75 * a);
  // The bright edge lies at 0.92 of the radius, just inside the sector's rim.
  canvas.drawArc(Rect::fromCenter({c.x, c.y}, 1.84 * r, 1.84 * r), theta - h, 2 * h, false, arc);
  drawSector(0.35 * r, Color(glow_palette::lerpArgb(_color, 0xFFFFFFFF, 0.75)).withOpacity(0.35 * a));
}

}  // namespace vorthune
