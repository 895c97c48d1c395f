#pragma once
// A component with a place in its parent's space: position, size, scale,
// angle and anchor. Its children live in its local space, whose origin is the
// top-left corner of its box.
#include "platform/engine2d/component.h"
#include "platform/engine2d/geometry.h"

namespace engine::e2d {

class PositionComponent : public Component {
 public:
  explicit PositionComponent(Vector2 position = {}, Vector2 size = {}, Anchor anchor = Anchor::topLeft(),
                             int priority = 0);

  Vector2 position;
  Vector2 size;
  Vector2 scale{1, 1};
  double angle = 0;  // radians, clockwise on screen
  Anchor anchor = Anchor::topLeft();

  double x() const { return position.x; }
  double y() const { return position.y; }
  double width() const { return size.x; }
  double height() const { return size.y; }

  const PositionComponent* asPositioned() const override { return this; }

  // Local space to the parent's space.
  Matrix transformMatrix() const;
  std::optional<Vector2> parentToLocal(Vector2 point) const override;
  Vector2 localToParent(Vector2 point) const override;
  // Inside the box [0, width) x [0, height) of the local space.
  bool containsLocalPoint(Vector2 point) const override;
  // Inside the box, given a point in the parent's space.
  bool containsPoint(Vector2 parentPoint) const;

  // The box in the parent's space (the bounds when rotated).
  Rect toRect() const;
  Vector2 topLeftPosition() const { return topLeftOf(toRect()); }
  Vector2 center() const { return centerOf(toRect()); }

  // Local point to the space of the nearest world (or the game when there is
  // none), through every positioned ancestor.
  Vector2 absolutePositionOf(Vector2 local) const;
  // Local space to that same space.
  Matrix absoluteTransform() const;
  Vector2 absolutePosition() const { return absolutePositionOf(anchor.toVector() * size); }
  Vector2 absoluteTopLeftPosition() const { return absolutePositionOf({0, 0}); }
  Rect absoluteRect() const;

  // Mirrors left-right about the anchor, respectively about the box centre.
  void flipHorizontally() { scale.x = -scale.x; }
  void flipHorizontallyAroundCenter();
  void flipVertically() { scale.y = -scale.y; }
  bool isFlippedHorizontally() const { return scale.x < 0; }

  void renderTree(gfx::Canvas& canvas) override;
};

}  // namespace engine::e2d
