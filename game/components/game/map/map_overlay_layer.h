#pragma once
// The map's "overlay" layer above the actors, and its light: a flickering
// light per torch-like tile and a pooled set of red lights over the lava
// around the view. Overlay tiles that belong behind actors are drawn row by
// row for the y-sorted stage.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "components/game/map/map_layer.h"
#include "components/game/sfx/light_effect.h"
#include "platform/engine2d/component.h"
#include "platform/engine2d/position_component.h"

namespace vorthune {

class GameMap;

// What makes the torches gutter where a draught passes (the haunted floors'
// layer, a room above the map's): 1 burns steady, less gutters.
class TorchGutter {
 public:
  virtual ~TorchGutter() = default;
  virtual double lanternGutter(int64_t x, int64_t y) const = 0;
};

class MapOverlayLayer : public engine::e2d::Component {
 public:
  static constexpr uint32_t kTorchColor = 0x48FFC448;
  static constexpr uint32_t kLavaColor = 0x48B40000;
  static constexpr double kTorchRadius = 2.5;
  static constexpr double kLavaRadius = 2.5;

  explicit MapOverlayLayer(GameMap& map) : Component(25), _map(map) {}

  void setSfx(LightSources* sfx) { _sfx = sfx; }
  // None burns the torches steady.
  void setGutter(const TorchGutter* gutter) { _gutter = gutter; }
  void rebuildLights();
  void renderOverlay(engine::gfx::Canvas& canvas, const std::optional<engine::gfx::Rect>& view, double zoom);
  void renderBehindActorsRow(engine::gfx::Canvas& canvas, int64_t minX, int64_t maxX, int64_t row, double zoom);

  void render(engine::gfx::Canvas& canvas) override;
  void update(double dt) override;
  void onRemove() override;

  struct TorchLight {
    std::shared_ptr<engine::e2d::PositionComponent> anchor;
    int64_t gid;
    std::shared_ptr<LightEffect> light;
    double radius;
  };
  struct LavaLight {
    std::shared_ptr<engine::e2d::PositionComponent> anchor;
    std::shared_ptr<LightEffect> light;
  };
  const std::vector<TorchLight>& torchLights() const { return _torches; }
  const std::vector<LavaLight>& lavaLightsInUse() const { return _lavaInUse; }
  size_t lavaPoolSize() const { return _lavaPool.size(); }
  void pulseTorchLights();
  // The flicker: 0.92 to 1.08 of the base over the torch animation's frames.
  static double torchRadius(double base, size_t frameIndex, size_t frameCount, double gutter) {
    const double p = frameCount > 1 ? double(frameIndex) / double(frameCount - 1) : 0.0;
    return base * (0.92 + 0.16 * p) * gutter;
  }
  void syncLavaLights(bool force);

 private:
  void clearLights();
  bool drawOverlayGid(engine::gfx::Canvas& canvas, int64_t gid, int64_t x, int64_t y, double zoom);
  std::optional<std::pair<engine::gfx::Rect, double>> view() const;

  GameMap& _map;
  LightSources* _sfx = nullptr;
  const TorchGutter* _gutter = nullptr;
  std::vector<TorchLight> _torches;
  std::vector<LavaLight> _lavaPool;
  std::vector<LavaLight> _lavaInUse;
  struct Window {
    int64_t x0, y0, x1, y1;
    bool operator==(const Window&) const = default;
  };
  std::optional<Window> _lavaWindow;
};

}  // namespace vorthune
