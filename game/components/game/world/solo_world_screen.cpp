// The screen feedback of the solo world: the post-process on the world
// camera, its grade per floor, and the storm's lightning and thunder.
#include "audio/game_sfx.h"
#include "components/game/sfx/boss_chest_mark.h"
#include "sim/client_runtime.h"
#include "sim/protocol/intent_movement.h"
#include "components/game/world/solo_world.h"
#include "components/game/world/solo_world_panels.h"
#include "components/ui/game_ui_settings.h"

namespace vorthune {

namespace {

// The post-process's world: the camera's zoom and letterbox, the lighting's
// level and weather, the hero's health. The camera may keep drawing
// through the post-process after this world, so the lighting and the hero
// are held weakly.
class ScreenSoloScene final : public ScreenFxScene {
 public:
  ScreenSoloScene(GameCamera* camera, std::weak_ptr<EnhancedLightingLayer> lighting, std::weak_ptr<Character> hero)
      : _camera(camera), _lighting(std::move(lighting)), _hero(std::move(hero)) {}
  bool enhancedLighting() const override { return gameUiSettings().enhancedLightning; }
  int watchdogLevel() const override {
    const auto layer = _lighting.lock();
    return layer ? layer->watchdog.level : 3;
  }
  double cameraZoom() const override { return _camera ? _camera->zoom() : 1.0; }
  std::optional<engine::gfx::Rect> screenWindow() const override {
    return _camera ? _camera->screenWindow() : std::nullopt;
  }
  bool gradeShown() const override { return gameUiSettings().lightingEffect(LightingEffect::colorGrade); }
  double nearDeath() const override {
    const auto h = _hero.lock();
    if (!h || !gameUiSettings().lightingEffect(LightingEffect::lowHealth)) return 0.0;
    return lowHealthLevel(h->dying(), double(h->hitPoints), double(h->maxHitPoints));
  }
  bool weatherFalls() const override {
    const auto layer = _lighting.lock();
    return layer && layer->active() && layer->weather().weather() > 0;
  }
  bool impactFelt() const override { return gameUiSettings().lightingEffect(LightingEffect::impact); }

 private:
  GameCamera* _camera;
  std::weak_ptr<EnhancedLightingLayer> _lighting;
  std::weak_ptr<Character> _hero;
};

}  // namespace

void SoloWorld::buildScreenFx(MyWorld& world) {
  GameCamera* camera = world.camera;
  // The world and its lighting layer draw the parts asked for.
  _screenFx = std::make_shared<ScreenFx>(std::make_shared<ScreenSoloScene>(camera, _lighting, _hero), true);
  if (camera) camera->setPostProcess(_screenFx);
  ScreenFx::setLive(_screenFx);
  _gradeSnap = true;
}

void SoloWorld::applyScreenGrade(int64_t floorId, const GroundGlare& glare) {
  if (!_screenFx || !_lighting) return;
  const MoodRef& mood = _lighting->mood();
  const ScreenGrade grade = glare.tame(ScreenGrade::forMood(mood ? mood->id : std::string(), floorId < 0));
  _screenFx->setGrade(grade, std::exchange(_gradeSnap, false));
}

void SoloWorld::dropScreenFx() {
  // The camera may outlive this world; it must not draw through a dead one.
  if (_world && _world->camera && _world->camera->postProcess() == _screenFx.get())
    _world->camera->setPostProcess(nullptr);
}

// The world as the boss chests' mark reads it: the floor on view, the
// hero's tile, and the opening intent. Every way the game runs answers the
// same (the runtime sends it to whichever world holds the hero).
class SoloWorld::BossChestSite final : public BossChestWorld {
 public:
  explicit BossChestSite(SoloWorld& w) : _w(w) {}
  int64_t viewedFloorId() const override { return _w.floorId(); }
  std::pair<int64_t, int64_t> heroTile() const override {
    const Character* h = _w._hero.get();
    return h ? std::make_pair(h->gridPosition.x(), h->gridPosition.y()) : std::make_pair<int64_t, int64_t>(-1, -1);
  }
  void openChest(const std::string& key) override {
    if (_w._runtime) _w._runtime->submitIntent(makeIntent(OpenBossChestIntent{.actorId = "local", .chestKey = key}));
  }

 private:
  SoloWorld& _w;
};

std::shared_ptr<engine::e2d::Component> SoloWorld::makeBossChestMark() {
  BossChestSource& chests = solo_panels::bossChests();
  chests.clear();
  if (!_bossChestSite) _bossChestSite = std::make_unique<BossChestSite>(*this);
  return std::make_shared<BossChestMark>(chests, *_bossChestSite);
}

void SoloWorld::updateStorm(double dt) {
  const bool active = rainShownHere() && rainLand() == std::optional<std::string>("mainland");
  _storm.update(
      active,
      [fx = _screenFx.get()](double k) {
        if (fx) fx->flash(kStormFlashArgb, kStormFlashStrength * k, kStormFlashSeconds);
      },
      [] { GameSfx::ui(kThunderCue); }, dt);
}

}  // namespace vorthune
