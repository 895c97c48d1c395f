#include "components/game/sfx/light_effect.h"

#include <algorithm>
#include <cmath>

namespace vorthune {

bool LightEffect::affectsRect(const engine::gfx::Rect& r) const {
  if (!(radius > 0) || !anchor) return false;
  const double cx = anchor->x() + 8, cy = anchor->y() + 8;
  const double nx = std::clamp(cx, r.left, r.right), ny = std::clamp(cy, r.top, r.bottom);
  return std::hypot(cx - nx, cy - ny) <= radius * 16;
}

void LightEffect::render(engine::gfx::Canvas& canvas) const {
  if (!(radius > 0) || !anchor) return;
  engine::gfx::Paint p;
  p.color = engine::gfx::Color(baseColor);
  canvas.drawCircle({anchor->x() + 8, anchor->y() + 8}, radius * 16, p);
}

void LightSources::removeLightSource(const std::shared_ptr<LightEffect>& light) {
  _lights.erase(std::remove(_lights.begin(), _lights.end(), light), _lights.end());
}

}  // namespace vorthune
