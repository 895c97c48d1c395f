/*
 * Slides a creature in a straight line between two points over a fixed time, holding it weakly and
 * stopping early if it dies or disappears.
 */
#include "components/game/animation/enemy_pull_slide.h"

#include <algorithm>

#include "components/game/creatures/creature.h"

namespace vorthune {

EnemyPullSlideEffect::EnemyPullSlideEffect(engine::e2d::Vector2 from, const std::shared_ptr<Creature>& character,
                                           engine::e2d::Vector2 to)
    : _character(character), _from(from), _to(to) {}

// The guard lets this be called when the effect has no parent or is already being removed.
void EnemyPullSlideEffect::finish() {
  if (parent() && !isRemoving()) removeFromParent();
}

void EnemyPullSlideEffect::update(double dt) {
  auto c = _character.lock();
  if (!c || c->dead() || c->hitPoints <= 0) return finish();  // it stays where it fell
  _elapsed += dt;
  if (_elapsed >= kDuration) {
    // Sets the exact end point, so an overlong last tick cannot overshoot.
    c->position = _to;
    c->notifySpatialPositionChanged();
    return finish();
  }
  const double t = std::clamp(_elapsed / kDuration, 0.0, 1.0);
  c->position.x = _from.x + (_to.x - _from.x) * t;
  c->position.y = _from.y + (_to.y - _from.y) * t;
  c->notifySpatialPositionChanged();
}

// A 0.5 s stall counts as 0.14, and a negative step as 0.
double GroundSlamPresentation::cappedTickDt(double dt) { return std::clamp(dt, 0.0, 0.14); }

}  // namespace vorthune
