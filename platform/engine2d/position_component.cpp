/*
 * Places a component in its parent's space and converts points and boxes between the two. One
 * matrix, built from position, angle, scale and anchor, defines the placement; unrotated
 * components take shorter paths that must agree with it. Absolute results multiply the matrices up
 * to the nearest world, and drawing applies the same placement to the component and its children.
 */
#include "platform/engine2d/position_component.h"

#include <cmath>

#include "platform/gfx/canvas.h"

namespace engine::e2d {

PositionComponent::PositionComponent(Vector2 position_, Vector2 size_, Anchor anchor_, int priority)
    : Component(priority), position(position_), size(size_), anchor(anchor_) {}

Matrix PositionComponent::transformMatrix() const {
  Vector2 a = anchor.toVector() * size;
  double cs = 1, sn = 0;
  if (angle != 0) {
    cs = std::cos(angle);
    sn = std::sin(angle);
  }
  // translate(position) * rotate(angle) * scale(scale) * translate(-anchor)
  double a11 = cs * scale.x, a12 = -sn * scale.y, a21 = sn * scale.x, a22 = cs * scale.y;
  // The translation puts the anchor on `position`: at position (100, 50), size (20, 10), a centre
  // anchor and scale 2 it is (80, 40), and the anchor point (10, 5) lands on (100, 50).
  return {a11, a21, a12, a22, position.x - (a11 * a.x + a12 * a.y), position.y - (a21 * a.x + a22 * a.y)};
}

std::optional<Vector2> PositionComponent::parentToLocal(Vector2 point) const {
  if (angle == 0) {
    if (scale.x == 0 || scale.y == 0) return std::nullopt;
    return (point - position) / scale + anchor.toVector() * size;
  }
  Matrix inv;
  if (!transformMatrix().invert(inv)) return std::nullopt;
  return apply(inv, point);
}

Vector2 PositionComponent::localToParent(Vector2 point) const {
  if (angle == 0) return (point - anchor.toVector() * size) * scale + position;
  return apply(transformMatrix(), point);
}

bool PositionComponent::containsLocalPoint(Vector2 p) const {
  return p.x >= 0 && p.y >= 0 && p.x < size.x && p.y < size.y;
}

bool PositionComponent::containsPoint(Vector2 parentPoint) const {
  auto local = parentToLocal(parentPoint);
  return local && containsLocalPoint(*local);
}

Rect PositionComponent::toRect() const {
  Rect box = Rect::fromLTWH(0, 0, size.x, size.y);
  if (angle == 0) {
    Vector2 a = localToParent({0, 0}), b = localToParent(size);
    // A negative scale swaps the corners, so they are sorted again.
    return Rect::fromLTRB(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y));
  }
  return transformMatrix().mapRect(box);
}

Matrix PositionComponent::absoluteTransform() const {
  Matrix m = transformMatrix();
  // The walk stops below the world, whose own transform stays out; ancestors without a place add
  // nothing.
  for (const Component* c = parent(); c && !c->isWorld(); c = c->parent()) {
    if (auto* p = c->asPositioned()) m = p->transformMatrix() * m;
  }
  return m;
}

Vector2 PositionComponent::absolutePositionOf(Vector2 local) const { return apply(absoluteTransform(), local); }

Rect PositionComponent::absoluteRect() const {
  return absoluteTransform().mapRect(Rect::fromLTWH(0, 0, size.x, size.y));
}

void PositionComponent::flipHorizontallyAroundCenter() {
  // Needs the scale's old sign, so it comes before the negation: at x 100, width 20, a left anchor
  // and scale 1, x becomes 120 and the box still covers 100 to 120.
  position.x += scale.x * (1 - 2 * anchor.x) * size.x;
  scale.x = -scale.x;
}

void PositionComponent::renderTree(gfx::Canvas& canvas) {
  canvas.save();
  if (angle == 0 && scale.x == 1 && scale.y == 1) {
    Vector2 a = anchor.toVector() * size;
    canvas.translate(position.x - a.x, position.y - a.y);
  } else {
    canvas.transform(transformMatrix());
  }
  render(canvas);
  renderChildren(canvas);
  canvas.restore();
}

}  // namespace engine::e2d
