#pragma once
// The world's one camera: the engine camera plus the size of the world
// window. In server play the world is letterboxed into a square window and
// everything that asks what is visible must get the part inside it.
#include <optional>

#include "platform/engine2d/camera.h"
#include "platform/engine2d/geometry.h"

namespace vorthune {

using engine::e2d::Rect;
using engine::e2d::Vector2;

// Caps `r` to the window seen at `zoom`, around r's centre. A null window or
// a zoom not above 0 leaves r as it is.
Rect capVisibleWorldRect(const Rect& r, const std::optional<Vector2>& windowSize, double zoom);

// A rectangle overlaps the view only when it reaches inside it: touching an
// edge is not enough.
inline bool aabbOverlapsView(const Rect& r, double viewLeft, double viewTop, double viewWidth, double viewHeight) {
  return r.right > viewLeft && r.left < viewLeft + viewWidth && r.bottom > viewTop && r.top < viewTop + viewHeight;
}

class GameCamera : public engine::e2d::Camera {
 public:
  using engine::e2d::Camera::Camera;

  // The world window's size in screen pixels; null while the world fills the
  // screen. Only the game object writes it.
  std::optional<Vector2> worldWindowSize;

  Rect visibleWorldRect() const override;
  // The world window on the screen, centred on the viewport; null without one.
  std::optional<Rect> screenWindow() const;
};

}  // namespace vorthune
