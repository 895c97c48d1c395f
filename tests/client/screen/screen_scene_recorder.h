#pragma once
// A screen scene whose answers a test sets as plain fields.
#include <memory>
#include <optional>

#include "components/game/sfx/screen/screen_fx.h"

namespace vorthune {

class ScreenSceneRecorder : public ScreenFxScene {
 public:
  bool active = true;
  int quality = 3;
  double zoom = 1;
  std::optional<engine::gfx::Rect> window;
  bool grade = true;
  double lowHealth = 0;
  bool weather = false;
  bool impact = true;

  bool enhancedLighting() const override { return active; }
  int watchdogLevel() const override { return quality; }
  double cameraZoom() const override { return zoom; }
  std::optional<engine::gfx::Rect> screenWindow() const override { return window; }
  bool gradeShown() const override { return grade; }
  double nearDeath() const override { return lowHealth; }
  bool weatherFalls() const override { return weather; }
  bool impactFelt() const override { return impact; }
};

// The scene of a test's fields, which outlive the post-process it is given to.
inline std::shared_ptr<const ScreenFxScene> borrowedScene(const ScreenFxScene& scene) {
  return {std::shared_ptr<const ScreenFxScene>(), &scene};
}

}  // namespace vorthune
