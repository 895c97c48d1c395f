#pragma once
// Rectangles and transforms of the game layer are the canvas's own, so world
// rectangles and matrices go to drawing code without conversion.
#include "platform/engine2d/vector2.h"
#include "platform/gfx/geometry.h"

namespace engine::e2d {

using gfx::Matrix;
using gfx::Rect;

inline constexpr gfx::Offset toOffset(Vector2 v) { return {v.x, v.y}; }
inline constexpr Vector2 toVector2(gfx::Offset o) { return {o.x, o.y}; }
inline constexpr Vector2 topLeftOf(const Rect& r) { return {r.left, r.top}; }
inline constexpr Vector2 centerOf(const Rect& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }
inline constexpr Vector2 sizeOf(const Rect& r) { return {r.right - r.left, r.bottom - r.top}; }
inline constexpr Rect rectFromCenter(Vector2 c, Vector2 size) {
  return {c.x - size.x / 2, c.y - size.y / 2, c.x + size.x / 2, c.y + size.y / 2};
}
inline Vector2 apply(const Matrix& m, Vector2 p) { return toVector2(m.apply(toOffset(p))); }

}  // namespace engine::e2d
