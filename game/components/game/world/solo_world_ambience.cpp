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

engine::Future<void> SoloWorld::buildAmbientLayers(MyWorld& world) {
  GameCamera* camera = world.camera;
  const auto view = [camera]() -> engine::gfx::Rect { return camera ? camera->visibleWorldRect() : engine::gfx::Rect{}; };
  // One of the floor's layers, as each ambient layer reads it when it draws.
  const auto rows = [map = _map.get()](std::string_view name) { return [map, name] { return map->rowsOf(name); }; };
  _lighting = std::make_shared<EnhancedLightingLayer>(*_sfx, std::make_shared<LitSoloWorld>(*this, camera));
  co_await world.add(_lighting);
  buildScreenFx(world);
  // The hero's own light: radius 4 until great light widens it.
  _sfx->registerLightSource(_hero->light());
  CaveFogPorts fog;
  // The haunted lands' own fog stands in for the cave fog while it shows.
  fog.enabled = [this] {
    return gameUiSettings().lightingEffect(LightingEffect::fog) && !(_hallowFog && _hallowFog->isActive());
  };
  fog.daylight = [this] { return _floorKind.surface ? Daylight::strengthAt(worldHour()) : 0.0; };
  // On surface floors fog gathers round the floor's hunting grounds; the
  // points are gathered again only when the floor or the catalog changes.
  struct GroundPoints {
    int64_t floor = -1;
    size_t catalogSize = 0;
    std::vector<engine::e2d::Vector2> points;
  };
  fog.huntingGrounds = [this, cache = std::make_shared<GroundPoints>()]() -> const std::vector<engine::e2d::Vector2>& {
    const HuntingGroundCatalog& catalog = HuntingGroundCatalog::instance();
    const int64_t floor = floorId();
    if (cache->floor != floor || cache->catalogSize != catalog.all().size()) {
      cache->floor = floor;
      cache->catalogSize = catalog.all().size();
      cache->points.clear();
      for (const HuntingGround& g : catalog.onFloor(floor)) cache->points.push_back({double(g.x), double(g.y)});
    }
    return cache->points;
  };
  fog.playerLight = [h = _hero.get()] { return h->light(); };
  fog.playerPosition = [h = _hero.get()] { return h->position; };
  _caveFog = std::make_shared<CaveFogLayer>(*_lighting, std::move(fog));
  co_await world.add(_caveFog);
  CaveLightPorts caveLight;
  caveLight.enabled = [] { return gameUiSettings().lightingEffect(LightingEffect::caveLight); };
  caveLight.groundRows = rows(layer_names::ground);
  caveLight.obstacleRows = rows(layer_names::obstacles);
  caveLight.daylight = [this] { return Daylight::strengthAt(worldHour()); };
  _caveLight = std::make_shared<CaveLightLayer>(*_lighting, *_sfx, std::move(caveLight));
  co_await world.add(_caveLight);
  DaylightPorts daylight;
  daylight.view = view;
  daylight.level = [l = _lighting.get()] { return l->watchdog.level; };
  daylight.enabled = [] { return gameUiSettings().lightingEffect(LightingEffect::daylight); };
  daylight.hour = [this] { return worldHour(); };
  daylight.items = rows(layer_names::items);
  daylight.ground = rows(layer_names::ground);
  daylight.overlay = rows(layer_names::overlay);
  // Sun, grass and pollen move on the lighting's quarter-second steps, as
  // its washes over the whole view do: slow enough to read as smooth, and a
  // still screen by day draws nothing new between two steps, so the game
  // view rests.
  daylight.step = [l = _lighting.get()] { return EnhancedLightState::atmosphereTimeAt(l->state().time); };
  _daylightGround = std::make_shared<DaylightGroundLayer>(daylight);
  _daylight = std::make_shared<DaylightLayer>(std::move(daylight));
  co_await world.add(_daylightGround);
  co_await world.add(_daylight);
  co_await buildAmbientLife(world);
}

// The floor's life: critters, night wisps, foot marks, the haunted lands'
// fog and haunts and the ward glyphs, over the lighting built before them.
engine::Future<void> SoloWorld::buildAmbientLife(MyWorld& world) {
  GameCamera* camera = world.camera;
  const auto view = [camera]() -> engine::gfx::Rect {
    return camera ? camera->visibleWorldRect() : engine::gfx::Rect{};
  };
  const auto rows = [map = _map.get()](std::string_view name) { return [map, name] { return map->rowsOf(name); }; };
  AmbientCrittersPorts critters;
  critters.view = view;
  critters.enabled = [] { return gameUiSettings().lightingEffect(LightingEffect::wildlife); };
  critters.quality = [l = _lighting.get()] { return l->watchdog.level; };
  critters.ground = rows(layer_names::ground);
  critters.items = rows(layer_names::items);
  critters.overlay = rows(layer_names::overlay);
  critters.water = rows(layer_names::water);
  critters.obstacles = rows(layer_names::obstacles);
  critters.player = [h = _hero.get()] { return engine::gfx::Offset{h->position.x, h->position.y}; };
  critters.nightFactor = [this] { return nightFactor(); };
  critters.play = [](const SfxCue& cue) { gameSfx().play(cue); };
  critters.sfx = _sfx.get();
  // Its own draws, so the critters never move the monsters' seed.
  critters.seed = 0xC2177E5;
  NightWispsPorts wisps;
  wisps.view = view;
  wisps.enabled = [] { return gameUiSettings().lightingEffect(LightingEffect::wildlife); };
  wisps.quality = [l = _lighting.get()] { return l->watchdog.level; };
  wisps.ground = rows(layer_names::ground);
  wisps.water = rows(layer_names::water);
  wisps.player = [h = _hero.get()] { return engine::gfx::Offset{h->position.x, h->position.y}; };
  wisps.nightFactor = [this] { return nightFactor(); };
  wisps.sfx = _sfx.get();
  wisps.seed = 0x3715;
  wisps.onLightSteps = true;
  _wisps = std::make_shared<NightWispsLayer>(std::move(wisps));
  co_await world.add(_wisps);
  _critters = std::make_shared<AmbientCrittersLayer>(std::move(critters));
  co_await world.add(_critters);
  co_await world.add(_critters->sky());
  FootFxPorts feet;
  feet.visitBodies = [stage = _stage.get(), camera](const std::function<void(const FootBody&)>& visit) {
    if (!camera) return;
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
    stage->forEachVisibleActor(camera->visibleWorldRect(), each, each);
  };
  feet.level = [l = _lighting.get()] { return l->watchdog.level; };
  feet.enabled = [] { return gameUiSettings().lightingEffect(LightingEffect::footsteps); };
  feet.ground = rows(layer_names::ground);
  feet.items = rows(layer_names::items);
  feet.water = rows(layer_names::water);
  feet.seed = 0xF007;
  _footFx = std::make_shared<FootFxLayer>(std::move(feet));
  co_await world.add(_footFx);
  HallowmereFogPorts haze;
  haze.view = view;
  haze.enabled = [] { return gameUiSettings().lightingEffect(LightingEffect::fog); };
  haze.ground = rows(layer_names::ground);
  haze.water = rows(layer_names::water);
  haze.level = [l = _lighting.get()] { return l->watchdog.level; };
  haze.nightFactor = [this] { return nightFactor(); };
  _hallowFog = std::make_shared<HallowmereFogLayer>(std::move(haze));
  co_await world.add(_hallowFog);
  HallowmerePorts haunts;
  haunts.view = view;
  haunts.enabled = [] { return gameUiSettings().lightingEffect(LightingEffect::haunts); };
  haunts.ground = rows(layer_names::ground);
  haunts.items = rows(layer_names::items);
  haunts.overlay = rows(layer_names::overlay);
  haunts.water = rows(layer_names::water);
  haunts.level = [l = _lighting.get()] { return l->watchdog.level; };
  haunts.player = [h = _hero.get()] { return engine::gfx::Offset{h->position.x, h->position.y}; };
  haunts.thunder = [] { GameSfx::ui("world/thunder"); };
  haunts.rainShown = [this] { return rainShownHere(); };
  haunts.nightFactor = [this] { return nightFactor(); };
  haunts.drift = &HallowmereFogLayer::forEachDrifting;
  haunts.sfx = _sfx.get();
  haunts.seed = 0x4A11;
  _haunts = std::make_shared<HallowmereLayer>(std::move(haunts));
  co_await world.add(_haunts);
  WardGlyphPorts wards;
  wards.view = view;
  wards.enhanced = [] { return gameUiSettings().enhancedLightning; };
  wards.water = rows(layer_names::water);
  wards.obstacles = rows(layer_names::obstacles);
  wards.level = [l = _lighting.get()] { return l->watchdog.level; };
  wards.nightFactor = [this] { return nightFactor(); };
  wards.sfx = _sfx.get();
  wards.seed = 0x3A2D;
  _wardGlyphs = std::make_shared<WardGlyphLayer>(std::move(wards));
  co_await world.add(_wardGlyphs);
  co_await world.add(_wardGlyphs->glow());
  _overlay->setLightGutter([h = _haunts.get()](int64_t x, int64_t y) { return h->lanternGutter(x, y); });
  _overlay->rebuildLights();
}

}  // namespace vorthune
