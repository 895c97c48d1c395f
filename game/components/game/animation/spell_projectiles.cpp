/*
 * Flies missiles and rocks from a start point towards a creature or a fixed point. Each update
 * picks a destination, moves one step through the shared advance function and acts on its result:
 * keep flying, stop at an obstacle, or arrive. The two light projectiles share flyLight and report
 * a hit only on arrival, while the heavy missile also reports one where it is blocked. Creatures
 * are held weakly, so every update locks the target again and must cope with its being gone. A
 * glow trail started at mount replaces all or part of the drawing.
 */
#include "components/game/animation/spell_projectiles.h"

#include <cmath>

#include "components/game/creatures/creature.h"
#include "components/game/animation/spell_burst.h"
#include "components/game/map/projectile_collision.h"
#include "core/rng.h"
#include "platform/gfx/canvas.h"

namespace vorthune {

using engine::e2d::Anchor;
using engine::e2d::Vector2;
using engine::gfx::Color;
using engine::gfx::Offset;
using engine::gfx::Paint;

namespace projectile_flight {

// Accepts null, so callers can pass the result of an expired weak pointer directly.
bool targetLive(const Creature* c) { return c && c->isMounted() && !c->dead() && c->hitPoints > 0; }
Vector2 centreOf(const Creature& c) { return c.position + c.size / 2; }

// Arrival is tested before moving, so a step that ends within the arrival distance still returns
// flying and the next call returns arrived. With 10 px left, arrival 8 and a full step of 4.48 px
// (speed 280, dt 0.016), 5.52 px remain and the hit comes one update later. When blocked, position
// keeps its last value.
Step advance(Vector2& position, Vector2 dest, const MapLayer* obstacles, double speed, double dt, double arrival) {
  const double d = position.distanceTo(dest);
  // Written as a negation so that a NaN distance counts as arrived instead of flying on without
  // end.
  if (!(d > arrival)) return Step::arrived;
  // Capped at the remaining distance, so a long frame can't ask for a step past the destination.
  const double step = std::min(speed * dt, d);
  const auto next = ProjectileCollision::stepToward(dest, obstacles, position, step);
  if (!next) return Step::blocked;
  position = *next;
  return Step::flying;
}

}  // namespace projectile_flight

using projectile_flight::Step;

namespace {
// The cast is unchecked, so the argument must really be a PositionComponent. It must also already
// be owned by a shared_ptr, which is why the trails are started in onMount and not in a
// constructor.
std::shared_ptr<engine::e2d::PositionComponent> projectileSelf(engine::e2d::Component& c) {
  return std::static_pointer_cast<engine::e2d::PositionComponent>(c.shared_from_this());
}
}  // namespace

// A light projectile (magic missile, rock): a wall or a lost way ends it
// without a hit; arrival calls back once.
void LightProjectile::flyLight(std::optional<Vector2> dest, double speed, double dt, double arrival) {
  if (!dest) {
    end();
    return;
  }
  switch (projectile_flight::advance(position, *dest, _obstacles.get(), speed, dt, arrival)) {
    case Step::flying: return;
    case Step::blocked: end(); return;
    case Step::arrived:
      if (_onHit) _onHit();
      end();
      return;
  }
}

// ---- magic missile ----------------------------------------------------------------------

MagicMissileProjectile::MagicMissileProjectile(Color color, Vector2 start, std::shared_ptr<const MapLayer> obstacles,
                                               std::function<void()> onHit, double speed,
                                               std::shared_ptr<Creature> target, std::optional<Vector2> to)
    : LightProjectile(start, {10, 10}, std::move(obstacles), std::move(onHit)),
      _target(target),
      _to(to),
      _color(color),
      _speed(fxSane(speed, 0, 10000, 280)) {}

// A fixed point wins over the creature. Otherwise the creature's centre is read anew at each call,
// which makes the missile home in on a moving target.
std::optional<Vector2> MagicMissileProjectile::_dest() const {
  if (_to) return _to;
  if (auto t = _target.lock()) return projectile_flight::centreOf(*t);
  return std::nullopt;
}

void MagicMissileProjectile::onMount() {
  mountGated([&] {
    if (GlowSpawners* g = enhanced()) _glow = g->trail(projectileSelf(*this), damageElementForTint(_color), 4, {});
  });
}

void MagicMissileProjectile::update(double dt) {
  // The target's state matters only while there is no fixed point; a missile sent to a point flies
  // on whatever happens to the creature.
  if (!_to && !projectile_flight::targetLive(_target.lock().get())) {
    if (!_fallback) {
      end();
      return;
    }
    // Once the fallback becomes the fixed point this branch can't run again, and the missile heads
    // there for the rest of its flight.
    _to = _fallback;
    _target.reset();
  }
  flyLight(_dest(), _speed, dt, 8);
}

void MagicMissileProjectile::render(engine::gfx::Canvas& canvas) {
  if (glowShown()) return;
  const Offset c{size.x / 2, size.y / 2};
  static Paint p;
  p.color = _color;
  canvas.drawCircle(c, 4, p);
  p.color = Color(0xEEFFFFFF);
  canvas.drawCircle(c - Offset(1, 1), 1.6, p);
  p.color = _color.withOpacity(0.25);
  canvas.drawCircle(c, 6, p);
}

// ---- heavy missile ----------------------------------------------------------------------

HeavyMissileProjectile::HeavyMissileProjectile(Vector2 start, Color color, Color coreColor,
                                               std::shared_ptr<const MapLayer> obstacles,
                                               std::function<void(Vector2)> onHit, std::shared_ptr<Creature> target,
                                               std::optional<Vector2> to, double projectileSize, double speed)
    : ClassicEffect(start, {}, Anchor::center(), fx_priority::projectile),
      _target(target),
      _to(to),
      _onHit(std::move(onHit)),
      _color(color),
      _coreColor(coreColor),
      _obstacles(std::move(obstacles)),
      _speed(fxSane(speed, 0, 10000, 280)) {
  const double s = fxSane(projectileSize, 1, 256, 14);
  size = {s, s};
}

// In order of choice: a living target, the fixed point, then a dead target that is still mounted.
// The own position is a last resort that update doesn't reach, since it ends the missile first
// when it has neither a mounted target nor a point.
Vector2 HeavyMissileProjectile::_dest() const {
  auto t = _target.lock();
  if (t && t->isMounted() && t->hitPoints >= 1 && !t->dead()) return projectile_flight::centreOf(*t);
  if (_to) return *_to;
  if (t && t->isMounted()) return projectile_flight::centreOf(*t);
  return position;
}

void HeavyMissileProjectile::onMount() {
  if (GlowSpawners* g = enhanced())
    _glow = g->trail(projectileSelf(*this), damageElementForTint(_color), _trailWidth, _trailHues);
}

void HeavyMissileProjectile::update(double dt) {
  _age += dt;
  auto target = _target.lock();
  // Death alone doesn't stop this missile: as long as the body is mounted it flies on and hits
  // there.
  if (!(target && target->isMounted()) && !_to) {
    end();
    return;
  }
  const Vector2 dest = _dest();
  switch (projectile_flight::advance(position, dest, _obstacles.get(), _speed, dt, 8)) {
    case Step::flying: return;
    case Step::blocked: {
      // The last free position before the obstacle is where the hit is reported, so the impact
      // happens on the near side.
      const Vector2 at = position;
      if (_onHit) _onHit(at);
      end();
      return;
    }
    case Step::arrived:
      // Reports the destination itself, since the missile may still be up to 8 px short of it.
      if (_onHit) _onHit(dest);
      end();
      return;
  }
}

void HeavyMissileProjectile::render(engine::gfx::Canvas& canvas) {
  if (glowShown()) return;
  const Offset c{size.x / 2, size.y / 2};
  // Built once with its width and round caps; each render changes just the colour.
  static Paint streak = [] {
    Paint p = Paint::stroke(Color::white(), 1.1);
    p.strokeCap = engine::gfx::StrokeCap::round;
    return p;
  }();
  streak.color = _color.withOpacity(0.42);
  canvas.drawLine(c + Offset(3.5, -4.5), c + Offset(7.5, -8.5), streak);
  canvas.drawLine(c + Offset(-3.5, 4.5), c + Offset(-7.5, 8.5), streak);
  static Paint p;
  p.color = _color.withOpacity(0.26);
  canvas.drawCircle(c, 7.2, p);
  p.color = _color.withOpacity(0.16);
  canvas.drawCircle(c, 5.2, p);
  p.color = _color;
  canvas.drawCircle(c, 4.2, p);
  p.color = _coreColor;
  canvas.drawCircle(c - Offset(1, 1), 1.6, p);
}

// ---- rock -------------------------------------------------------------------------------

RockProjectile::RockProjectile(Vector2 start, std::shared_ptr<const MapLayer> obstacles, std::function<void()> onHit,
                               std::shared_ptr<Creature> target, std::optional<Vector2> to)
    : LightProjectile(start, {12, 12}, std::move(obstacles), std::move(onHit)), _target(target), _to(to) {
  // A random starting turn and random speckle angles keep rocks thrown together from looking
  // alike.
  Rng& rng = Rng::unseeded();
  _spin = rng.nextDouble() * 2 * M_PI;
  for (auto& s : _speckles) s = rng.nextDouble() * 2 * M_PI;
}

std::optional<Vector2> RockProjectile::_dest() const {
  if (_to) return _to;
  if (auto t = _target.lock()) return projectile_flight::centreOf(*t);
  return std::nullopt;
}

void RockProjectile::onMount() {
  mountGated([&] {
    if (GlowSpawners* g = enhanced()) _glow = g->trail(projectileSelf(*this), DamageElement::earth, 5, {});
  });
}

void RockProjectile::update(double dt) {
  // There is no fallback here: a rock whose target is lost ends without a hit.
  if (!_to && !projectile_flight::targetLive(_target.lock().get())) {
    end();
    return;
  }
  // In radians, so a full turn takes about 0.66 s.
  _spin += 9.5 * dt;
  flyLight(_dest(), kSpeed, dt, 9);
}

void RockProjectile::render(engine::gfx::Canvas& canvas) {
  const Offset c{size.x / 2, size.y / 2};
  static Paint p;
  // The glow replaces only these puffs; the rock itself is drawn in both cases. They come before
  // the rotation so they don't spin with it, and shrink from radius 2.2 through 1.8 to 1.4 with
  // distance.
  if (!_glow) {
    p.color = Color(0x28786048);
    for (int i = 1; i <= 3; ++i) canvas.drawCircle(c + Offset(-2.2 * i, 0.4 * i), 2.6 - 0.4 * i, p);
  }
  static engine::gfx::Path rock = [] {
    engine::gfx::Path path;
    path.addPolygon({{-4.5, -2.5}, {-1.5, -5.2}, {3.8, -3.4}, {5.4, 0.6}, {2.6, 4.8}, {-3.2, 4.2}, {-5.6, 0.8}}, true);
    return path;
  }();
  canvas.save();
  canvas.translate(c.x, c.y);
  canvas.rotate(_spin);
  p.color = Color(0xFF6E5A48);
  canvas.drawPath(rock, p);
  static Paint outline = Paint::stroke(Color(0xFF3E3228), 0.8);
  canvas.drawPath(rock, outline);
  p.color = Color(0xFF9A8670);
  // Placed in the rotated space, so the speckles turn with the rock.
  for (double phi : _speckles) canvas.drawCircle({2.8 * std::cos(phi), 2.8 * std::sin(phi)}, 0.9, p);
  canvas.restore();
}

}  // namespace vorthune
