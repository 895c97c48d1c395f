/*
 * Limits the engine camera's view to the letterboxed world window, measured in world units for
 * visibility and in screen pixels for the window itself.
 */
#include "components/game/world/game_camera.h"

#include <algorithm>

namespace vorthune {

Rect capVisibleWorldRect(const Rect& r, const std::optional<Vector2>& windowSize, double zoom) {
  if (!windowSize || !(zoom > 0)) return r;
  // Dividing by the zoom turns pixels into world units: 576 pixels at zoom 3 span 192.
  double w = std::min(r.width(), windowSize->x / zoom);
  double h = std::min(r.height(), windowSize->y / zoom);
  if (w == r.width() && h == r.height()) return r;
  return Rect::fromCenter(r.center(), w, h);
}

Rect GameCamera::visibleWorldRect() const {
  return capVisibleWorldRect(Camera::visibleWorldRect(), worldWindowSize, zoom());
}

std::optional<Rect> GameCamera::screenWindow() const {
  if (!worldWindowSize) return std::nullopt;
  return Rect::fromCenter({viewport.size.x / 2, viewport.size.y / 2}, worldWindowSize->x, worldWindowSize->y);
}

}  // namespace vorthune
