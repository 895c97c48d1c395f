#pragma once
// The map's world as a test lays it out: the camera, the floors' veils and
// the map items lying as objects it is given, the bodies it lists, and each
// paint of the floors below it is asked for (depth and the clip it had).
#include <functional>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "components/game/map/game_map.h"
#include "platform/gfx/canvas.h"

namespace vorthune {

struct MapSceneFake final : MapScene {
  std::optional<std::pair<engine::gfx::Rect, double>> cameraView() const override { return camera; }
  LowerFloorVisualStyle lowerFloorStyle(int64_t floorId, int64_t depth) const override {
    return style ? style(floorId, depth) : LowerFloorVisualStyle::neutral();
  }
  void paintLowerFloorGhosts(engine::gfx::Canvas& canvas, int64_t depth,
                             const std::optional<engine::gfx::Rect>&) override {
    ghostPaints.push_back({depth, canvas.getLocalClipBounds()});
  }
  bool hasItemObjectAt(int64_t x, int64_t y) const override { return itemObjects.count({x, y}) != 0; }
  const std::vector<const ReflectableBody*>& reflectedBodies() override { return bodies; }
  std::shared_ptr<const engine::gfx::ImageFilter> heatHazeFilter(double, double, double) const override {
    return nullptr;
  }

  std::optional<std::pair<engine::gfx::Rect, double>> camera;
  // None: every floor below neutral.
  std::function<LowerFloorVisualStyle(int64_t floorId, int64_t depth)> style;
  std::set<std::pair<int64_t, int64_t>> itemObjects;
  std::vector<const ReflectableBody*> bodies;
  std::vector<std::pair<int64_t, engine::gfx::Rect>> ghostPaints;
};

}  // namespace vorthune
