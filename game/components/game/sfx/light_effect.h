#pragma once
// A round light that follows an anchor component; its radius (in tiles) may
// change at any time. The compositor that turns it into pixels is not here
// yet: until then `render` draws a soft disc of its colour.
#include <cstdint>
#include <memory>

#include "platform/engine2d/position_component.h"
#include "platform/gfx/canvas.h"

namespace vorthune {

class LightEffect {
 public:
  explicit LightEffect(std::shared_ptr<engine::e2d::PositionComponent> anchor, double radius = 1,
                       uint32_t baseColor = 0x1EFFFFFF, bool applyHue = false)
      : anchor(std::move(anchor)), radius(radius), baseColor(baseColor), applyHue(applyHue) {}

  bool affectsRect(const engine::gfx::Rect& r) const;
  void render(engine::gfx::Canvas& canvas) const;

  std::shared_ptr<engine::e2d::PositionComponent> anchor;
  double radius;
  uint32_t baseColor;
  bool applyHue;
};

// The light list of the lighting compositor, as far as the map needs it.
class LightSources {
 public:
  void registerLightSource(const std::shared_ptr<LightEffect>& light) { _lights.push_back(light); }
  void removeLightSource(const std::shared_ptr<LightEffect>& light);
  const std::vector<std::shared_ptr<LightEffect>>& lights() const { return _lights; }

 private:
  std::vector<std::shared_ptr<LightEffect>> _lights;
};

}  // namespace vorthune
