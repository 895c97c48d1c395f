/*
 * Works out the zoom and the visible part of the world, and drives the frame of the game tree.
 * baseViewZoom combines screen size, play mode, world scale and the player's zoom setting;
 * applyViewZoom multiplies in the threat factor and passes the result to the camera, the window
 * and the FPS text. Resizes, scale and settings changes and threat steps all end there, the first
 * two only once the settings have loaded. An unpaused frame clamps its time, updates the children
 * and then steps the threat zoom.
 */
#include "components/game/world/my_game.h"

#include <cmath>

#include "components/game/world/game_world_view.h"
#include "components/game/world/my_world.h"
#include "components/ui/game_ui_settings.h"
#include "components/ui/settings_sheet.h"
#include "net/client/sim_session.h"
#include "platform/gfx/canvas.h"

namespace vorthune {

// Bases are initialised before members, so Game gets its copy of the camera pointer before the
// member moves from it. The settings are held by reference and must outlive the game, whose
// destructor may still use them.
MyGame::MyGame(std::shared_ptr<engine::e2d::World> world, std::shared_ptr<GameCamera> camera,
               GameUiSettings& settings, std::function<bool()> serverPlay)
    : Game(std::move(world), camera), _camera(std::move(camera)), _settings(settings),
      _serverPlay(std::move(serverPlay)) {}

MyGame::~MyGame() {
  // Covers a game destroyed without onRemove, which otherwise has already emptied the id.
  if (_settingsListener) _settings.notifier().removeListener(*_settingsListener);
}

bool MyGame::serverPlay() const { return _serverPlay ? _serverPlay() : playingOnline(); }

double MyGame::visionScale() const { return visionScaleFor(serverPlay(), double(_settings.viewZoomPercent)); }

double MyGame::baseViewZoom() const {
  double p = viewZoomBase(double(_settings.viewZoomPercent));
  const double* scale = _worldZoomScale ? &*_worldZoomScale : nullptr;
  return resolveGameWorldZoom(_camera->viewport.size, serverPlay(), scale, p);
}

Rect MyGame::computeWorldWindow(double zoom) const {
  Vector2 screen{size().x, _camera->viewport.size.y};
  return resolveGameWorldWindow(screen, serverPlay(), visionScale(), zoom);
}

void MyGame::applyViewZoom() {
  double zoom = baseViewZoom() * _threatZoom.current();
  _camera->setZoom(zoom);
  _worldWindow = computeWorldWindow(zoom);
  // A margin at the left or top means a window smaller than the screen: from 200 to 1720 the width
  // is 1520. Without margins the size is cleared, so that no earlier one stays in force.
  if (_worldWindow.left > 0 || _worldWindow.top > 0) {
    _camera->worldWindowSize = Vector2{_worldWindow.width(), _worldWindow.height()};
  } else {
    _camera->worldWindowSize.reset();
  }
  if (_fps) _fps->position = {_worldWindow.left, _worldWindow.bottom - 24};
  threatZoomFactor().set(_threatZoom.current());
}

double MyGame::wantedThreatFactor() const {
  const auto& threats = offscreenThreats().threats();
  double base = baseViewZoom();
  // Written as a negation so that a non-number zoom also ends here; the divisions below need a
  // positive base.
  if (threats.empty() || !(base > 0)) return 1;
  // Measured without the current threat factor, so that the wanted factor does not feed on itself.
  // The half sizes below are in world units: a height of 1080 at zoom 2 gives 270.
  Rect window = computeWorldWindow(base);
  Vector2 centre = _camera->viewfinder.position;
  _offsets.clear();
  for (const auto& [id, t] : threats) _offsets.push_back({t.x - centre.x, t.y - centre.y});
  std::optional<double> cap;
  // Only server play sets a cap, half the vision window in world pixels, used for both directions.
  if (serverPlay()) cap = visionScale() * kWindowTiles * kTilePixels / 2;
  return computeThreatZoomFactor(_offsets, window.height() / base / 2, window.width() / base / 2, cap, cap);
}

void MyGame::stepThreatZoom(double dt) {
  auto& tracker = offscreenThreats();
  // Runs before the setting is looked at, so the tracker gets its time even with the threat zoom
  // off.
  tracker.update(dt);
  if (_settings.threatZoomOut) {
    if (tracker.empty() && _threatZoom.isIdle()) return;
    double before = _threatZoom.current();
    _threatZoom.update(dt, wantedThreatFactor());
    if (_threatZoom.current() != before) applyViewZoom();
    return;
  }
  // With the setting off, a factor still in effect is dropped at once, not eased out.
  if (_threatZoom.isIdle()) return;
  _threatZoom.reset();
  applyViewZoom();
}

bool MyGame::pausedBySettings() const {
  // Solo play stands still under the settings sheet: nobody else is in the
  // world to keep it going, and a hero fought and died behind the sheet. A
  // world another program keeps (online, co-op) goes on.
  if (!settingsSheetOpen || simSession().isConnected()) return false;
  const auto* w = dynamic_cast<const MyWorld*>(&world());
  return w && w->services().isSimAuthority();
}

void MyGame::update(double dt) {
  if (pausedBySettings()) {
    _lastDt = 0;
    return;
  }
  // A stall (a debugger, a slow load) never moves the world more than this.
  if (dt > kMaxFrameTime) dt = kMaxFrameTime;
  // Set before the children run, so that they read this frame's time: a stall of 3 seconds shows
  // as 0.25.
  _lastDt = dt;
  updateChildren(dt);
  stepThreatZoom(dt);
}

std::optional<double> MyGame::nextDrawStep() const {
  const auto* w = dynamic_cast<const MyWorld*>(&world());
  return w ? w->services().nextDrawStep() : std::nullopt;
}

void MyGame::renderTree(engine::gfx::Canvas& canvas) {
  const Rect& w = _worldWindow;
  // An empty window must not become the clip, as it would hide the whole tree. Before the first
  // applyViewZoom the window is all zeros and the tree is drawn unclipped.
  bool letterboxed = (w.left > 0 || w.top > 0) && w.left < w.right && w.top < w.bottom;
  if (!letterboxed) {
    Game::renderTree(canvas);
    return;
  }
  canvas.save();
  canvas.clipRect(w);
  Game::renderTree(canvas);
  canvas.restore();
}

void MyGame::onGameResize(Vector2 size) {
  Game::onGameResize(size);
  if (_loadedOnce) applyViewZoom();
}

void MyGame::setWorldZoomScale(std::optional<double> scale) {
  if (scale == _worldZoomScale) return;
  // Stored even before the load, whose first applyViewZoom picks it up.
  _worldZoomScale = scale;
  if (_loadedOnce) applyViewZoom();
}

void MyGame::onSettingsChanged() {
  applyViewZoom();
  if (_fps) _fps->visible = _settings.showFps;
}

engine::Future<void> MyGame::onLoad() {
  // The camera joins the tree only after this load: give it the view's size
  // now, so that the first zoom and window are those of the real screen.
  if (hasSize() && _camera->viewport.size.x <= 0 && _camera->viewport.size.y <= 0) _camera->viewport.size = size();
  _camera->moveTo({160, 160});
  // The zoom, the FPS flag and the arrows below read the settings, so the load waits for them
  // first.
  co_await _settings.settingsReady();
  _loadedOnce = true;
  applyViewZoom();

  _fps = std::make_shared<engine::e2d::FpsTextComponent>(Vector2{0, _camera->viewport.size.y - 24},
                                                         _settings.showFps);
  add(_fps);
  // Repeated now that the FPS text exists, to move it from the screen's corner to that of the
  // world window.
  applyViewZoom();
  _fps->visible = _settings.showFps;

  // The tracker is not a member of this game, so threats from before this load are cleared before
  // the arrows use it.
  offscreenThreats().clear();
  auto* self = this;
  _arrows = std::make_shared<OffscreenThreatArrows>(offscreenThreats(), _worldWindow, _settings.offscreenAttackArrows,
                                                    _camera->viewfinder);
  add(_arrows);

  if (dollGuideWorld) {
    _dollGuide = std::make_shared<DollTutorialGuide>(dollGuideWorld, _worldWindow, _camera->viewfinder);
    add(_dollGuide);
  }

  // Added last, when all that onSettingsChanged touches is built. The callback holds a bare
  // pointer, so the listener must be gone before the game is.
  _settingsListener = _settings.notifier().addListener([self] { self->onSettingsChanged(); });
}

void MyGame::onRemove() {
  if (_settingsListener) _settings.notifier().removeListener(*_settingsListener);
  _settingsListener.reset();
}

}  // namespace vorthune
