#pragma once
// Tints over the whole view while the local character is stunned, frozen or
// snared, holds deny-death or runs a night dash. They draw in the HUD pass
// of the screen post-process (priorities 107 to 109): above the graded
// scene and its vignettes, shaken with it, never graded.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "platform/engine2d/camera.h"
#include "platform/engine2d/component.h"
#include "platform/gfx/canvas.h"

namespace vorthune {

class Character;
class Creature;

enum class CrowdControlVignetteKind { stun, freeze, snare };

struct CrowdControlVignettePalette {
  uint32_t inner = 0, middle = 0, rim = 0;
  static const CrowdControlVignettePalette& of(CrowdControlVignetteKind kind);
};

// The crowd control the view shows for a creature: none while it is dead or
// below 1 hit point, else freeze over stun over snare.
std::optional<CrowdControlVignetteKind> crowdControlKindOf(const Creature& c);

struct CrowdControlVignetteState {
  std::array<double, 3> intensity{};
  std::array<double, 3> pulse{};
  std::optional<CrowdControlVignetteKind> lastKind;

  // A new or changed kind flares once; the current kind fills in 0.125 s,
  // the others fade over 0.33 s; a flare lasts 0.4 s.
  void update(std::optional<CrowdControlVignetteKind> kind, double dt);
  bool isVisible() const;
  double intensityOf(CrowdControlVignetteKind k) const { return intensity[size_t(k)]; }
  double pulseOf(CrowdControlVignetteKind k) const { return pulse[size_t(k)]; }
};

// The rect the overlays fill: the camera's visible world rect.
class ScreenOverlayBase : public engine::e2d::Component {
 public:
  ScreenOverlayBase(int priority, engine::e2d::Camera* camera, std::shared_ptr<Character> character)
      : Component(priority), _camera(camera), _character(std::move(character)) {}

 protected:
  engine::gfx::Rect viewRect() const;
  engine::e2d::Camera* _camera;
  std::shared_ptr<Character> _character;
};

class NightDashPerceptionOverlay final : public ScreenOverlayBase {
 public:
  static constexpr int kPriority = 107;
  NightDashPerceptionOverlay(engine::e2d::Camera* camera, std::shared_ptr<Character> character)
      : ScreenOverlayBase(kPriority, camera, std::move(character)) {}
  void render(engine::gfx::Canvas& canvas) override;
};

struct DenyDeathColours {
  uint32_t inner = 0, middle = 0, rim = 0;
  // The violet climate of a glow (0..1) with the active flag set or not.
  static DenyDeathColours of(double glow, bool active);
};

class DenyDeathClimateOverlay final : public ScreenOverlayBase {
 public:
  static constexpr int kPriority = 108;
  DenyDeathClimateOverlay(engine::e2d::Camera* camera, std::shared_ptr<Character> character)
      : ScreenOverlayBase(kPriority, camera, std::move(character)) {}
  void render(engine::gfx::Canvas& canvas) override;
};

class CrowdControlVignetteOverlay final : public ScreenOverlayBase {
 public:
  static constexpr int kPriority = 109;
  CrowdControlVignetteOverlay(engine::e2d::Camera* camera, std::shared_ptr<Character> character)
      : ScreenOverlayBase(kPriority, camera, std::move(character)) {}
  void update(double dt) override;
  void render(engine::gfx::Canvas& canvas) override;
  const CrowdControlVignetteState& state() const { return _state; }

 private:
  CrowdControlVignetteState _state;
};

}  // namespace vorthune
