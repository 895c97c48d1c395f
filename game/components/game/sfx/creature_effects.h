#pragma once
// What every effect the creature manager places on a floor is: it knows the
// floor it belongs to and whether it is a ground mark that the stage draws
// among the actors, and finds the glow engine through its host.
#include <cstdint>
#include <functional>
#include <optional>

#include "platform/engine2d/position_component.h"
#include "platform/gfx/color.h"

namespace vorthune {

class Creature;
class GlowSpawners;

// A parent that effects find above them at mount: it lends them the glow
// engine's spawners (none: every effect paints its canvas version).
class FxHost {
 public:
  virtual ~FxHost() = default;
  virtual GlowSpawners* glowSpawners() const = 0;
};

// Any effect the creature manager places on a floor.
class FxComponent : public engine::e2d::PositionComponent {
 public:
  using PositionComponent::PositionComponent;
  // The floor the manager filed it under (none: untagged).
  std::optional<int64_t> fxFloor;
  // Ground fields that carry their own floor and follow it across floor changes.
  virtual bool isPersistentGroundField() const { return false; }
  virtual std::optional<int64_t> ownFloorId() const { return std::nullopt; }
  // Marks on the ground that the stage draws among the creatures.
  virtual bool isGroundMark() const { return false; }
  virtual bool isTransientLight() const { return false; }
};

}  // namespace vorthune
