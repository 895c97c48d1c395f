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

void SoloWorld::buildScreenFx(MyWorld& world) {
  GameCamera* camera = world.camera;
  ScreenFxSources s;
  s.active = [] { return gameUiSettings().enhancedLightning; };
  s.scenesInParts = true;  // the world and its lighting layer draw the parts asked for
  s.weatherFalls = [l = std::weak_ptr<EnhancedLightingLayer>(_lighting)] {
    const auto layer = l.lock();
    return layer && layer->active() && layer->weather().weather() > 0;
  };
  // Held weakly: the camera may keep drawing through this after the world.
  s.quality = [l = std::weak_ptr<EnhancedLightingLayer>(_lighting)] {
    const auto layer = l.lock();
    return layer ? layer->watchdog.level : 3;
  };
  s.zoom = [camera] { return camera ? camera->zoom() : 1.0; };
  s.screenWindow = [camera] { return camera ? camera->screenWindow() : std::nullopt; };
  s.gradeEnabled = [] { return gameUiSettings().lightingEffect(LightingEffect::colorGrade); };
  s.lowHealth = [weak = std::weak_ptr<Character>(_hero)] {
    const auto h = weak.lock();
    if (!h || !gameUiSettings().lightingEffect(LightingEffect::lowHealth)) return 0.0;
    return lowHealthLevel(h->dying(), double(h->hitPoints), double(h->maxHitPoints));
  };
  _screenFx = std::make_shared<ScreenFx>(std::move(s));
  if (camera) camera->setPostProcess(_screenFx);
  ScreenFx::setLive(_screenFx);
  ImpactFeedback::enabled() = [] { return gameUiSettings().lightingEffect(LightingEffect::impact); };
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

std::shared_ptr<engine::e2d::Component> SoloWorld::makeBossChestMark() {
  BossChestSource& chests = solo_panels::bossChests();
  chests.clear();
  return std::make_shared<BossChestMark>(
      [h = _hero.get()] {
        return h ? std::make_pair(h->gridPosition.x(), h->gridPosition.y()) : std::make_pair<int64_t, int64_t>(-1, -1);
      },
      [this](const std::string& key) {
        if (_runtime) _runtime->submitIntent(makeIntent(OpenBossChestIntent{.actorId = "local", .chestKey = key}));
      },
      chests, [this] { return floorId(); });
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
