/*
 * Each update works out the destination afresh, so the arrow follows a moving target, then either
 * takes one collision-checked step or finishes. Hitting a wall and arriving both end the effect
 * and report a position, while an arrow with nowhere to go ends without any callback. Drawing uses
 * the loaded sprite, or plain shapes while there is none.
 */
#include "components/game/animation/arrow_projectile.h"

#include <cmath>

#include "assets/image_assets.h"
#include "components/game/creatures/creature.h"
#include "components/game/map/projectile_collision.h"
#include "platform/gfx/canvas.h"

namespace vorthune {

using engine::e2d::Vector2;
using engine::gfx::Color;
using engine::gfx::Paint;
using engine::gfx::Rect;

// The priority is chosen from o.onHit while the base is built, before the member list moves that
// callback away. The target is held weakly, so an arrow in flight does not keep a creature alive.
ArrowProjectile::ArrowProjectile(Vector2 start, std::shared_ptr<const MapLayer> obstacles, Options o)
    : ClassicEffect(start, {16, 16}, engine::e2d::Anchor::center(), o.onHit ? kPriorityWithHit : kPriorityVisual),
      _obstacles(std::move(obstacles)),
      _target(o.target),
      _hadTarget(o.target != nullptr),
      _to(o.to),
      _damage(o.damage),
      _onHit(std::move(o.onHit)),
      _onArrive(std::move(o.onArrive)),
      _frost(o.frost) {}

bool ArrowProjectile::targetMounted() const {
  auto t = _target.lock();
  return t && t->isMounted();
}

Vector2 ArrowProjectile::_dest() const {
  if (_to) return *_to;
  auto t = _target.lock();
  if (!t || !t->isMounted()) return _lastTargetCentre ? *_lastTargetCentre : position;
  return t->position + t->size / 2;
}

// The load may finish after the arrow is gone, so the callback holds only a weak pointer. A sprite
// set beforehand skips the load.
void ArrowProjectile::onMount() {
  if (_spriteAsked || _sprite) return;
  _spriteAsked = true;
  std::weak_ptr<engine::e2d::Component> self = weak_from_this();
  ImageAssets::tryLoadSprite(kSpritePath).then([self](std::optional<engine::e2d::Sprite> s) {
    auto me = std::static_pointer_cast<ArrowProjectile>(self.lock());
    if (me && s && s->valid()) me->_sprite = std::move(s);
  });
}

void ArrowProjectile::update(double dt) {
  if (isRemoving() || !parent()) return;
  // The negated test catches NaN as well as negative steps.
  if (!(dt >= 0) || !std::isfinite(dt)) dt = 0;
  _age += dt;
  if (auto t = _target.lock(); t && t->isMounted()) _lastTargetCentre = t->position + t->size / 2;
  if (!_to && !_lastTargetCentre && !targetMounted()) {
    end();
    return;
  }
  const Vector2 dest = _dest();
  const double d = position.distanceTo(dest);
  if (d > kArrival) {
    // Capped at the remaining distance: a 1/60 s frame asks for 4 px, a long one for no more than
    // d.
    const double step = std::min(_speed * dt, d);
    const auto next = ProjectileCollision::stepToward(dest, _obstacles.get(), position, step);
    if (!next) {
      const Vector2 at = position;
      end();
      if (_onArrive) _onArrive(at);
      return;
    }
    angle = std::atan2(dest.y - position.y, dest.x - position.x);
    position = *next;
    return;
  }
  // Removed before the callbacks run: a callback that kills the target or
  // tears down the world never meets a live arrow.
  auto target = _target.lock();
  // A hit needs only that the target is still mounted on arrival; distance to it is not tested
  // again.
  const bool hit = target && target->isMounted();
  auto onHit = _onHit;
  auto onArrive = _onArrive;
  const int64_t damage = _damage;
  end();
  if (hit && onHit) onHit(*target, damage);
  if (onArrive) onArrive(dest);
}

void ArrowProjectile::render(engine::gfx::Canvas& canvas) {
  if (_frost) {
    static const Paint frostGlow = Paint::fill(Color(0x5550B4FF));
    canvas.drawOval(Rect::fromLTWH(-2, 4, 20, 8), frostGlow);
    canvas.drawCircle({14, 8}, 3.2, Paint::fill(Color(0x88B8F1FF)));
  }
  if (!_sprite) {
    const Paint shaft = Paint::fill(Color(0xFFE8DCC0));
    canvas.drawRect(Rect::fromLTRB(2, 6, 14, 9), shaft);
    canvas.drawCircle({14, 7.5}, 2.2, shaft);
    return;
  }
  Paint p = engine::e2d::pixelArtPaint();
  if (_frost)
    p.colorFilter = engine::gfx::ColorFilter::matrix(
        {0.45f, 0.15f, 0.1f, 0, 40, 0.2f, 0.55f, 0.2f, 0, 80, 0.15f, 0.25f, 0.5f, 0, 125, 0, 0, 0, 1, 0});
  _sprite->render(canvas, {0, 0}, size, &p);
}

}  // namespace vorthune
