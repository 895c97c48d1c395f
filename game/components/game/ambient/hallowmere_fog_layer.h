#pragma once
// Soft, slowly drifting banks of fog over the haunted lands' fog tiles,
// bogs and open sea, above the actors and under the night fill. Patches are
// placed once per tile window and drawn as tinted copies of one sprite in a
// single atlas draw.
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "components/game/sfx/ambient_scene.h"
#include "components/game/ambient/critter_census.h"
#include "components/game/ambient/haunt_analysis.h"
#include "platform/engine2d/component.h"
#include "platform/gfx/geometry.h"
#include "platform/gfx/half_res_layer.h"
#include "platform/gfx/image.h"
#include "platform/gfx/paint.h"

namespace vorthune {

class HallowmereFogLayer : public engine::e2d::Component {
 public:
  static constexpr int kPriority = 26;
  static constexpr uint32_t kFogArgb = 0xFF8FB4AC;

  using DriftVisitor = std::function<void(double x, double y, double radius, double pulse, const FogPatch& patch)>;

  // Shown on a haunted floor while the scene's fog option is on.
  explicit HallowmereFogLayer(std::shared_ptr<AmbientScene> scene) : Component(kPriority), _scene(std::move(scene)) {}

  void setFloor(bool haunted, bool instance);
  bool isActive() const { return _haunted && _scene->fogShown(); }
  double darkness() const;
  void update(double dt) override;
  void render(engine::gfx::Canvas& canvas) override;

  // Each patch that touches the view, swayed along the wind and pulsing.
  static void forEachDrifting(const std::vector<FogPatch>& patches, const engine::gfx::Rect& view,
                              const DriftVisitor& visit, double t);
  // The alpha a patch draws at.
  static double patchAlpha(double darkness, double pulse, double strength);

  const std::vector<FogPatch>& patches() const { return _patches; }
  int64_t placements() const { return _placements; }
  double time() const { return _t; }

 private:
  void sync(const engine::gfx::Rect& view);
  const engine::gfx::Image* sprite();

  std::shared_ptr<AmbientScene> _scene;
  bool _haunted = false, _instance = false;
  double _t = 0;
  std::optional<TileWindow> _key;
  std::vector<FogPatch> _patches;
  std::optional<engine::gfx::Image> _sprite;
  bool _spriteFailed = false;
  std::vector<engine::gfx::RSTransform> _transforms;
  std::vector<engine::gfx::Rect> _sources;
  std::vector<engine::gfx::Color> _colors;
  int64_t _placements = 0;
  // Soft fog loses nothing at half resolution and costs a quarter.
  engine::gfx::HalfResLayer _half;
};

}  // namespace vorthune
