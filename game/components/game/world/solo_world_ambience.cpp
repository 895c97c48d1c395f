// Solo play: the world's light, weather and wildlife layers over the stage,
// each reading the shown map, the hero and the world's hour.
#include <string_view>

#include "components/game/world/solo_world.h"
#include "components/game/world/solo_world_panels.h"
#include "components/game/world/solo_world_parts.h"
#include "components/ui/game_ui_settings.h"
#include "components/game/sfx/daylight/daylight.h"
#include "sim/world_map_atlas.h"
#include "audio/audio_boot.h"
#include "audio/game_sfx.h"
#include "components/game/creatures/creature.h"
#include "components/game/creatures/creature_manager.h"
#include "components/game/creatures/net_player_proxy.h"
#include "components/game/map/game_map.h"
#include "components/game/map/map_overlay_layer.h"
#include "components/game/map/y_sorted_stage.h"
#include "components/game/player/character.h"

namespace vorthune {

// The lighting's world: the camera's view, the floor's layers, the clock
// and the weather of this solo world; the dialled-down notice is the chat
// panel's system line.
class SoloWorld::LitSoloWorld final : public EnhancedLightingWorld {
 public:
  LitSoloWorld(SoloWorld& w, GameCamera* camera) : _w(w), _camera(camera) {}
  engine::gfx::Rect view() const override { return _camera ? _camera->visibleWorldRect() : engine::gfx::Rect{}; }
  bool enabled() const override { return gameUiSettings().enhancedLightning; }
  const LayerMatrix* obstacles() const override { return _w._map->rowsOf(layer_names::obstacles); }
  std::vector<const LayerMatrix*> tileLayers() const override {
    const auto& map = *_w._map;
    return {map.rowsOf(layer_names::ground), map.rowsOf(layer_names::obstacles), map.rowsOf(layer_names::overlay)};
  }
  void notify(const std::string& text) override {
    _w._chat.push_back(text);
    solo_panels::chatSystemLine(text);
  }
  void log(const std::string& line) override { _w.logLine(line); }
  bool rainShownHere() const override { return _w.rainShownHere(); }
  bool snowHere() const override { return _w.rainLand() == std::optional<std::string>("niflheim"); }
  double nightFactor() const override { return _w.nightFactor(); }
  void drift(double seconds) override {
    if (_w._wisps) _w._wisps->advance(seconds);
  }

 private:
  SoloWorld& _w;
  GameCamera* _camera;
};

// The ambient layers' world: the camera's view, the hero, the shown floor's
// layers, the clock and the options of this solo world.
class SoloWorld::AmbientSoloScene final : public AmbientScene {
 public:
  AmbientSoloScene(SoloWorld& w, GameCamera* camera) : _w(w), _camera(camera) {}
  engine::gfx::Rect view() const override { return _camera ? _camera->visibleWorldRect() : engine::gfx::Rect{}; }
  engine::gfx::Offset player() const override { return {_w._hero->position.x, _w._hero->position.y}; }
  std::shared_ptr<LightEffect> playerLight() const override { return _w._hero->light(); }
  double nightFactor() const override { return _w.nightFactor(); }
  double hour() const override { return _w.worldHour(); }
  double daylight() const override { return _w._floorKind.surface ? Daylight::strengthAt(_w.worldHour()) : 0.0; }
  int quality() const override { return _w._lighting->watchdog.level; }
  // Sun, grass and pollen move on the lighting's quarter-second steps, as
  // its washes over the whole view do: slow enough to read as smooth, and a
  // still screen by day draws nothing new between two steps, so the game
  // view rests.
  std::optional<double> lightStep() const override {
    return EnhancedLightState::atmosphereTimeAt(_w._lighting->state().time);
  }
  const LayerMatrix* ground() const override { return _w._map->rowsOf(layer_names::ground); }
  const LayerMatrix* items() const override { return _w._map->rowsOf(layer_names::items); }
  const LayerMatrix* overlay() const override { return _w._map->rowsOf(layer_names::overlay); }
  const LayerMatrix* water() const override { return _w._map->rowsOf(layer_names::water); }
  const LayerMatrix* obstacles() const override { return _w._map->rowsOf(layer_names::obstacles); }
  // Gathered again only when the floor or the catalog changes.
  const std::vector<engine::e2d::Vector2>& huntingGrounds() const override {
    const HuntingGroundCatalog& catalog = HuntingGroundCatalog::instance();
    const int64_t floor = _w.floorId();
    if (_groundsFloor != floor || _groundsCatalog != catalog.all().size()) {
      _groundsFloor = floor;
      _groundsCatalog = catalog.all().size();
      _grounds.clear();
      for (const HuntingGround& g : catalog.onFloor(floor)) _grounds.push_back({double(g.x), double(g.y)});
    }
    return _grounds;
  }
  void forEachShownBody(const std::function<void(const FootBody&)>& visit) const override {
    if (!_camera) return;
    const auto each = [&](StageActor& a) {
      // A creature is never a player's proxy: one cast for the crowd's bodies.
      if (const auto* c = dynamic_cast<const Creature*>(&a)) {
        if (!c->showsBody()) return;
      } else if (const auto* p = dynamic_cast<const NetPlayerProxy*>(&a); p && !p->showsBody()) {
        return;
      }
      const engine::gfx::Rect box = a.stageBox();
      visit({&a, box.left, box.top, box.width(), box.height()});
    };
    _w._stage->forEachVisibleActor(_camera->visibleWorldRect(), each, each);
  }
  bool enhancedLighting() const override { return gameUiSettings().enhancedLightning; }
  bool footstepsShown() const override { return gameUiSettings().lightingEffect(LightingEffect::footsteps); }
  bool wildlifeShown() const override { return gameUiSettings().lightingEffect(LightingEffect::wildlife); }
  bool hauntsShown() const override { return gameUiSettings().lightingEffect(LightingEffect::haunts); }
  bool daylightShown() const override { return gameUiSettings().lightingEffect(LightingEffect::daylight); }
  bool fogShown() const override { return gameUiSettings().lightingEffect(LightingEffect::fog); }
  // The haunted lands' own fog stands in for the cave fog while it shows.
  bool caveFogShown() const override { return fogShown() && !(_w._hallowFog && _w._hallowFog->isActive()); }
  bool caveLightShown() const override { return gameUiSettings().lightingEffect(LightingEffect::caveLight); }
  bool rainShown() const override { return _w.rainShownHere(); }
  void play(const SfxCue& cue) override { gameSfx().play(cue); }
  void thunder() override { GameSfx::ui("world/thunder"); }

 private:
  SoloWorld& _w;
  GameCamera* _camera;
  mutable int64_t _groundsFloor = -1;
  mutable size_t _groundsCatalog = 0;
  mutable std::vector<engine::e2d::Vector2> _grounds;
};

engine::Future<void> SoloWorld::buildAmbientLayers(MyWorld& world) {
  GameCamera* camera = world.camera;
  _lighting = std::make_shared<EnhancedLightingLayer>(*_sfx, std::make_shared<LitSoloWorld>(*this, camera));
  co_await world.add(_lighting);
  buildScreenFx(world);
  // The hero's own light: radius 4 until great light widens it.
  _sfx->registerLightSource(_hero->light());
  const auto scene = std::make_shared<AmbientSoloScene>(*this, camera);
  _caveFog = std::make_shared<CaveFogLayer>(*_lighting, scene);
  co_await world.add(_caveFog);
  _caveLight = std::make_shared<CaveLightLayer>(*_lighting, *_sfx, scene);
  co_await world.add(_caveLight);
  _daylightGround = std::make_shared<DaylightGroundLayer>(scene);
  _daylight = std::make_shared<DaylightLayer>(scene);
  co_await world.add(_daylightGround);
  co_await world.add(_daylight);
  co_await buildAmbientLife(world, scene);
}

// The floor's life: critters, night wisps, foot marks, the haunted lands'
// fog and haunts and the ward glyphs, over the lighting built before them.
engine::Future<void> SoloWorld::buildAmbientLife(MyWorld& world, std::shared_ptr<AmbientScene> scene) {
  // Their own draws, so the critters never move the monsters' seed; the
  // wisps move on the lighting's particle steps.
  _wisps = std::make_shared<NightWispsLayer>(scene, _sfx.get(), 0x3715, true);
  co_await world.add(_wisps);
  _critters = std::make_shared<AmbientCrittersLayer>(scene, _sfx.get(), 0xC2177E5);
  co_await world.add(_critters);
  co_await world.add(_critters->sky());
  _footFx = std::make_shared<FootFxLayer>(scene, 0xF007);
  co_await world.add(_footFx);
  _hallowFog = std::make_shared<HallowmereFogLayer>(scene);
  co_await world.add(_hallowFog);
  _haunts = std::make_shared<HallowmereLayer>(scene, _sfx.get(), 0x4A11);
  co_await world.add(_haunts);
  _wardGlyphs = std::make_shared<WardGlyphLayer>(scene, _sfx.get(), 0x3A2D);
  co_await world.add(_wardGlyphs);
  co_await world.add(_wardGlyphs->glow());
  _overlay->setGutter(_haunts.get());
  _overlay->rebuildLights();
}

}  // namespace vorthune
