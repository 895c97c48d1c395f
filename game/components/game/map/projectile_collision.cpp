/*
 * Moves a point one bounded step toward a target, straight when there is no obstacle layer and by
 * the line-of-sight step rule when there is one.
 */
#include "components/game/map/projectile_collision.h"

#include <algorithm>
#include <cmath>

#include "components/game/map/map_layer.h"
#include "sim/combat/projectile_los.h"

namespace vorthune {

using engine::e2d::Vector2;

std::optional<Vector2> ProjectileCollision::stepToward(Vector2 destination, const MapLayer* obstacles, Vector2 current,
                                                       double maxStep) {
  const double d = current.distanceTo(destination);
  // The negated test also catches a NaN distance, and returning here keeps the division by d away
  // from zero.
  if (!(d >= 0.001)) return current;
  if (!obstacles) {
    const double step = std::min(maxStep, d);
    return current + (destination - current) / d * step;
  }
  const auto next = projectile_los::stepTowardClear(
      [obstacles](int64_t x, int64_t y) { return obstacles->blocksProjectileRay(x, y); }, destination.x, destination.y,
      current.x, current.y, maxStep);
  if (!next) return std::nullopt;
  return Vector2(next->first, next->second);
}

}  // namespace vorthune
