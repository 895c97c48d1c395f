#pragma once
// One flight step of a client projectile over the obstacle layer: the
// simulation's step rule with the layer's projectile blocking.
#include <optional>

#include "platform/engine2d/vector2.h"

namespace vorthune {

class MapLayer;

struct ProjectileCollision {
  // The next position toward `destination` (at most `maxStep` away), or none
  // when blocked; without a layer the straight step.
  static std::optional<engine::e2d::Vector2> stepToward(engine::e2d::Vector2 destination, const MapLayer* obstacles,
                                                        engine::e2d::Vector2 current, double maxStep);
};

}  // namespace vorthune
