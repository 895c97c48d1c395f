#pragma once
// The root of the engine tree for one visit to the game world: owns the
// camera zoom, the world window (the letterbox of server play), the FPS text,
// the off-screen threat arrows and the threat zoom. The world itself lives
// in the world component it is given.
#include <functional>
#include <memory>
#include <optional>

#include "components/game/world/doll_tutorial_guide.h"
#include "components/game/world/game_camera.h"
#include "components/game/world/offscreen_threats.h"
#include "platform/engine2d/fps_text.h"
#include "platform/engine2d/game.h"

namespace vorthune {

class GameUiSettings;

class MyGame : public engine::e2d::Game {
 public:
  static constexpr double kMaxFrameTime = 0.25;

  // `serverPlay` tells whether the player is in an online world (unset:
  // the process-wide server play session holds a character). A mode seam:
  // online the world shows only the server's window, solo the whole screen.
  MyGame(std::shared_ptr<engine::e2d::World> world, std::shared_ptr<GameCamera> camera, GameUiSettings& settings,
         std::function<bool()> serverPlay = {});
  ~MyGame() override;

  engine::Future<void> onLoad() override;
  void onRemove() override;
  void update(double dt) override;
  // Whether the world stands still for the settings sheet (solo play only).
  bool pausedBySettings() const;
  void renderTree(engine::gfx::Canvas& canvas) override;
  void onGameResize(Vector2 size) override;
  std::optional<double> nextDrawStep() const override;

  GameCamera& gameCamera() const { return *_camera; }
  bool debugMode = false;
  const Rect& worldWindow() const { return _worldWindow; }
  std::optional<double> worldZoomScale() const { return _worldZoomScale; }
  void setWorldZoomScale(std::optional<double> scale);
  engine::e2d::FpsTextComponent* fpsText() const { return _fps.get(); }
  const ThreatZoomAnimator& threatZoom() const { return _threatZoom; }

  // Base zoom of the view without the threat factor.
  double baseViewZoom() const;
  double visionScale() const;
  bool serverPlay() const;
  // The factor that would bring every tracked threat into the view.
  double wantedThreatFactor() const;
  void applyViewZoom();

  // What the training-doll guide reads of the world (the character's tile,
  // flags and the floor's spawn nodes); set before the game loads to show
  // it. The window and the camera are filled in here when left empty.
  std::shared_ptr<DollTutorialGuide::World> dollGuideWorld;
  DollTutorialGuide* dollGuide() const { return _dollGuide.get(); }

  // The frame's time after the clamp (for the world's own timers and tests).
  double lastFrameTime() const { return _lastDt; }

 private:
  Rect computeWorldWindow(double zoom) const;
  void stepThreatZoom(double dt);
  void onSettingsChanged();

  std::shared_ptr<GameCamera> _camera;
  GameUiSettings& _settings;
  std::function<bool()> _serverPlay;
  std::shared_ptr<engine::e2d::FpsTextComponent> _fps;
  std::shared_ptr<OffscreenThreatArrows> _arrows;
  std::shared_ptr<DollTutorialGuide> _dollGuide;
  Rect _worldWindow{};
  std::optional<double> _worldZoomScale;
  ThreatZoomAnimator _threatZoom{0.45, 1.5};
  std::optional<uint64_t> _settingsListener;
  bool _loadedOnce = false;
  double _lastDt = 0;
  // Reused every frame by the wanted threat factor.
  mutable std::vector<ThreatOffset> _offsets;
};

}  // namespace vorthune
