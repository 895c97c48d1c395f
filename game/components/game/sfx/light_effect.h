#pragma once
// A round light that follows an anchor component; its radius (in tiles),
// colour, core stop and intensity may change at any time. Inside the
// compositor's darkness layer it removes darkness with a baked white disc
// (destination-out) and, when hued, tints the hole with a baked colour disc.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/engine2d/position_component.h"
#include "platform/gfx/canvas.h"

namespace vorthune {

class LightEffect {
 public:
  explicit LightEffect(std::shared_ptr<engine::e2d::PositionComponent> anchor, double radius = 1,
                       uint32_t baseColor = 0x1EFFFFFF, bool applyHue = false)
      : anchor(std::move(anchor)), radius(radius), baseColor(baseColor), applyHue(applyHue) {}
  virtual ~LightEffect() = default;

  // Whether the light reaches the rectangle (touching at the radius counts).
  bool affectsRect(const engine::gfx::Rect& r) const;
  virtual void render(engine::gfx::Canvas& canvas) const;
  // The centre in world pixels: the middle of the anchor's tile.
  engine::gfx::Offset centre() const { return {anchor->x() + 8, anchor->y() + 8}; }
  // Radius in tiles, 0 for a non-number.
  double safeRadius() const;
  // Appends every number its drawing hangs on; false for a kind of light
  // that draws its own way (its pixels are not known to stay).
  bool appendDrawKey(std::vector<double>& key) const;

  std::shared_ptr<engine::e2d::PositionComponent> anchor;
  double radius;
  uint32_t baseColor;
  bool applyHue;
  double coreStop = 0.28;
  double intensity = 1;
  double auraLevel = 0;
};

// The light list of the lighting compositor. Lights are kept in registration
// order; one registered twice draws twice.
class LightSources {
 public:
  virtual ~LightSources() = default;
  void registerLightSource(const std::shared_ptr<LightEffect>& light) {
    if (light) _lights.push_back(light);
  }
  // Removes the first occurrence only.
  void removeLightSource(const std::shared_ptr<LightEffect>& light);
  const std::vector<std::shared_ptr<LightEffect>>& lights() const { return _lights; }

  // Painters that erase the night fill with destination-out drawing (soft
  // glows round runes, say), called with the view while the fill is drawn.
  // One entry per owner: adding again replaces nothing and adds nothing.
  using MaskPainter = std::function<void(engine::gfx::Canvas&, const engine::gfx::Rect&)>;
  void addDarknessMaskPainter(const void* owner, MaskPainter painter);
  void removeDarknessMaskPainter(const void* owner);
  bool hasDarknessMaskPainter(const void* owner) const;
  size_t darknessMaskPainterCount() const { return _masks.size(); }
  void _paintDarknessMasks(engine::gfx::Canvas& canvas, const engine::gfx::Rect& view) const;

 protected:
  // Copies the list for one frame's drawing: a light added or removed while
  // the frame draws changes the list, never the copy, so it takes effect on
  // the next frame.
  void snapshotLights(std::vector<std::shared_ptr<LightEffect>>& out) const { out.assign(_lights.begin(), _lights.end()); }

 private:
  std::vector<std::shared_ptr<LightEffect>> _lights;
  struct Mask {
    const void* owner;
    MaskPainter paint;
  };
  std::vector<Mask> _masks;
};

}  // namespace vorthune
