#pragma once
// What the lighting tests share: a 16 x 16 anchor for a light at a point.
#include <memory>

#include "platform/engine2d/position_component.h"

namespace vorthune::lighting_test {

inline std::shared_ptr<engine::e2d::PositionComponent> positionAt(double x, double y) {
  return std::make_shared<engine::e2d::PositionComponent>(engine::e2d::Vector2{x, y}, engine::e2d::Vector2{16, 16});
}

}  // namespace vorthune::lighting_test
