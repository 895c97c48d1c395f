#pragma once
// A field's light on the enhanced lighting grid: a centre light and rings of
// small point lights turning round it, shedding sparks along the rings. Its
// owner builds it, registers it with the lighting layer while it lights and
// removes it when it goes; the layer only reads it. `replaces` names the
// owner's compositor light that it stands in for on the grid, so that light
// is not counted twice.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/engine2d/vector2.h"

namespace vorthune {

class LightEffect;

struct LightRing {
  double radius = 0;       // tiles
  uint32_t argb = 0;       // alpha ignored
  int64_t count = 0;       // point lights, evenly spaced
  double lightRadius = 1;  // tiles, of each point
  double intensity = 0;
  double sparkRate = 0;  // sparks a second at fade 1
  double spin = 0;       // radians a second of the lighting clock
};

struct ShapedLight {
  // Where it stands, world pixels (a field does not move); none lights nothing.
  std::optional<engine::e2d::Vector2> center;
  std::vector<LightRing> rings;
  double coreRadius = 0;  // tiles; 0: no centre light
  uint32_t coreArgb = 0;
  double coreIntensity = 0;
  std::shared_ptr<const LightEffect> replaces;
  // 0..1 multiplier of every intensity and spark rate; none counts as 1.
  std::function<double()> fade;

  double fadeNow() const;
  double centerX() const { return center ? center->x : 0; }
  double centerY() const { return center ? center->y : 0; }
};

}  // namespace vorthune
