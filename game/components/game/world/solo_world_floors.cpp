// Solo play: floors: the travel fixtures, the off-view floor simulation and
// the floor changes.
#include "components/game/world/solo_world.h"
#include "components/game/world/solo_world_parts.h"
#include "components/game/world/solo_world_panels.h"
#include "net/client/sim_session.h"

#include "components/game/appearance/worn_figure_gear.h"
#include "components/ui/game_ui_settings.h"

#include <boost/json/parse.hpp>
#include <boost/json/value.hpp>
#include <algorithm>
#include <cmath>
#include <exception>
#include <iostream>
#include <stdexcept>

#include "assets/sprites.h"
#include "assets/tile_animation.h"
#include "assets/tile_set.h"
#include "components/game/creatures/creature_hud.h"
#include "components/game/creatures/creature_manager.h"
#include "components/game/creatures/loot_bat.h"
#include "components/game/creatures/net_world_sync.h"
#include "components/game/creatures/net_player_proxy.h"
#include "components/game/creatures/net_presence_layer.h"
#include "components/game/creatures/net_monster_proxy.h"
#include "components/game/sfx/fields/scorching_earth_field.h"
#include "components/game/sfx/fields/vine_trap_field.h"
#include "components/game/creatures/wild_monster_spawner.h"
#include "components/game/items/ground_loot_projection.h"
#include "components/game/map/client_floor_runtime.h"
#include "components/game/map/game_map.h"
#include "components/game/map/lower_floor_ghost_layer.h"
#include "components/game/map/map_overlay_layer.h"
#include "components/game/map/minimap_cache.h"
#include "components/game/map/path_finder.h"
#include "components/game/map/world_manager.h"
#include "components/game/map/y_sorted_stage.h"
#include "components/game/creatures/monster.h"
#include "components/game/creatures/player_corpse.h"
#include "components/game/creatures/player_corpse_art.h"
#include "components/game/spells/spell_taunt_marks.h"
#include "components/game/world/floor_sim.h"
#include "dungeon/dungeon_classes.h"
#include "components/game/world/parked_monsters.h"
#include "components/game/player/character_save_port.h"
#include "components/game/world/monster_world_capture.h"
#include "components/game/animation/arrow_projectile.h"
#include "components/game/animation/classic_effect.h"
#include "components/game/sim/game_world_sim_bridge.h"
#include "sim/npcs/seasonal_events.h"
#include "sim/map_signs.h"
#include "sim/monsters/spawn_nodes.h"
#include "dungeon/underwater_murk.h"
#include "sim/client_runtime.h"
#include "sim/progression/skill_loadout.h"
#include "components/game/items/equipment_state_manager.h"
#include "components/game/items/stash_state_manager.h"
#include "components/game/spells/spell_cast_road.h"
#include "components/game/spells/spell_casts.h"
#include "components/game/spells/spell_cooldowns.h"
#include "components/game/spells/spell_presentation.h"
#include "components/game/spells/spells.h"
#include "components/game/world/dungeon_instance.h"
#include "components/game/items/item_factory.h"
#include "sim/protocol/intent_items.h"
#include "sim/quests/arena_authority.h"
#include "components/game/world/offscreen_threats.h"
#include "core/error_text.h"
#include "imports/async.h"
#include "components/catalogs/catalog_bootstrap.h"
#include "components/catalogs/creature_import.h"
#include "components/catalogs/dungeon_floors.h"
#include "imports/dungeon_class_import.h"
#include "components/catalogs/item_import.h"
#include "platform/runtime/asset_bundle.h"
#include "platform/runtime/executor.h"
#include "save/save_session.h"
#include "core/cached_floor_map.h"
#include "sim/protocol/event_combat.h"
#include "sim/protocol/event_instance.h"
#include "sim/protocol/event_presence.h"
#include "components/game/items/equipment_state_manager.h"
#include "sim/protocol/event_items.h"
#include "sim/protocol/event_world.h"
#include "sim/protocol/intent_movement.h"
#include "sim/protocol/intent_quest.h"
#include "sim/protocol/intents.h"
#include "imports/tile_collision.h"
#include "sim/walk_speed.h"
#include "platform/runtime/frame_pacing.h"

namespace vorthune {

using namespace solo_world_parts;

namespace {

// Unique among floors with a map: the map the pool and the simulation share.
CachedFloorMapPtr soloWorldCachedMap(const DungeonFloor& floor) { return GameMap::assetCache().find(floor.map); }

}  // namespace

// The solo world as its floor preparation sees it: its floors, hero, spawner
// and navigation. Every way the game runs answers the same; whether this
// program is the authority is the session's to say.
class SoloWorld::FloorSimSite final : public FloorSimWorld {
 public:
  explicit FloorSimSite(SoloWorld& w) : _w(w) {}

  bool isSimAuthority() const override { return _w.isSimAuthority(); }
  const DungeonFloor* floorById(int64_t id) const override { return _w.floorById(id); }
  int64_t currentFloorId() const override { return _w.floorId(); }
  bool floorChangeInFlight() const override { return _w._world && _w._world->floorChangeInFlight(); }
  // A static floor a saved monster world captured is topped up, not refilled.
  bool populationTopUp(int64_t id) const override {
    return spawn_node_rules::floorPopulationFor(id, _w._restoredMonsterFloors.contains(id)) == FloorPopulation::topUp;
  }
  engine::Future<void> loadMapIntoSim(const DungeonFloor& f) override {
    // Only whether it is cached: a find would unpack the whole map to drop it.
    if (!GameMap::assetCache().count(f.map)) co_await GameMap::loadCacheEntry(f.map);
    _w.handSimTheFloor(f);
    // No stair leads into the arena: the Arena Master's hall brings its
    // floor along, so a match started there finds its spawn rows.
    if (f.id != ArenaConstants::kMasterFloorId) co_return;
    const DungeonFloor* arena = _w.floorById(ArenaConstants::kArenaFloorId);
    if (!arena) co_return;
    const DungeonFloor copy = *arena;
    if (!GameMap::assetCache().count(copy.map)) co_await GameMap::loadCacheEntry(copy.map);
    _w.handSimTheFloor(copy);
  }
  SpawnCentre characterPosition() const override {
    return _w._hero ? SpawnCentre{_w._hero->position.x, _w._hero->position.y} : SpawnCentre{};
  }
  // Each prepared floor gets its own walls to plan and spawn on; a floor left
  // while it was prepared is spawned on them, not on the floor on view.
  engine::Future<void> ensureNavLoaded(int64_t id) override {
    ClientFloorRuntime* runtime = nullptr;
    if (_w._pool)
      for (const FloorRuntimeKey& key : _w._pool->touchOrder())
        if (key.floorId == id) runtime = _w._pool->runtimeFor(key).get();
    return FloorNav::ensureLoaded(id, runtime);
  }
  void bindNav(int64_t id) override {
    if (_w._creatures && _w._worldManager) FloorNav::bind(_w._creatures->navigation, *_w._worldManager, id);
  }
  void unbindNav() override {
    if (_w._creatures && _w._worldManager) FloorNav::unbind(_w._creatures->navigation, *_w._worldManager);
  }
  // A floor left meanwhile fills around the first other player still on it
  // (a co-op guest hunting there).
  std::optional<SpawnCentre> remotePoseOnFloor(int64_t id) const override {
    if (!_w._presence) return std::nullopt;
    for (const NetPlayerProxy* p : _w._presence->proxies())
      if (p && p->floorId == id) return SpawnCentre{p->position.x, p->position.y};
    return std::nullopt;
  }
  engine::Future<void> loadZones(const std::string& path) override {
    if (_w._spawner && !path.empty()) _w._spawner->loadZones(path);
    return engine::Future<void>::value();
  }
  // The floor's altars and signs come with its zone document, read once per
  // prepared floor.
  void syncFloorSigns(int64_t id) override { _w.handSimTheAltars(id); }
  engine::Future<void> spawnGroup(int64_t floorId, SpawnCentre at, bool topUp) override;
  // Monsters of floors out of view stay with the manager, out of the scene.
  void detachMonstersOf(int64_t id) override {
    if (_w._parked) _w._parked->parkFloor(id);
  }

 private:
  SoloWorld& _w;
};

engine::Future<void> SoloWorld::FloorSimSite::spawnGroup(int64_t floorId, SpawnCentre at, bool topUp) {
  if (!_w._spawner) co_return;
  // An open instance thins the wild floors out; the floor's start and
  // stair tiles stay free.
  const auto inst = DungeonInstanceService::current();
  const std::optional<SpawnInstanceView> view =
      inst ? std::optional<SpawnInstanceView>(spawnInstanceViewOf(*inst)) : std::nullopt;
  const SpawnInstanceView* v = view ? &*view : nullptr;
  std::set<std::pair<int64_t, int64_t>> reserved;
  for (const TileXY& t : spawnReserveTiles(floorId, _w.floorById(floorId), v)) reserved.insert({t.x, t.y});
  _w._spawner->spawnProgressive({at.x, at.y}, monstersPerZoneForFloor(floorId, v), reserved, floorId, topUp,
                                swarmTightnessForFloor(floorId, v));
  _w._spawner->drainQueueNow();
  _w._spawner->spawnFromNodes(floorId);
}

// The world as its wild spawner reads it: the frame clock's epoch time, the
// floor catalogue's creature lists, the imported creatures, and the world's
// own season rule, which holds a seasonal node's monster while its event runs.
class SoloWorld::SpawnSite final : public WildSpawnWorld {
 public:
  int64_t nowEpochMs() const override { return int64_t(engine::FramePacing::epochMillis()); }
  std::vector<int64_t> floorRoster(int64_t floorId) const override {
    const DungeonFloor* f = DungeonFloors::byId(floorId);
    return f ? f->creatures : std::vector<int64_t>{};
  }
  const CreatureData* creature(int64_t id) const override { return CreatureImport::byId(id); }
  bool inSeason(const std::optional<std::string>& event) const override { return SeasonalEvents::allows(event); }
};

// The simulation the parked monsters wait on is the bridge's.
class SoloWorld::ParkSite final : public ParkedMonsters::Sim {
 public:
  explicit ParkSite(const SoloWorld& w) : _w(w) {}
  bool holdsAlive(int64_t entityId) const override { return _w._bridge && _w._bridge->world().monsterAlive(entityId); }
  // Once the bridge has registered the client's monsters, the simulation
  // answers for every one of them.
  bool clientPopulated() const override { return _w._bridge && _w._bridge->monsterRegistrations() > 0; }

 private:
  const SoloWorld& _w;
};

void SoloWorld::wireFloorSim() {
  // The floor's monsters come from the wild spawner; the bridge registers
  // them with the simulation, which moves and fights them from then on.
  ZoneCache::setTextLoader([s = _options.sources](const std::string& path) { return s->zoneText(path); });
  if (!_spawnSite) _spawnSite = std::make_unique<SpawnSite>();
  _spawner = std::make_unique<WildMonsterSpawner>(_worldManager.get(), *_creatures, *_spawnSite, &_spawnRandom);
  if (!_parkSite) _parkSite = std::make_unique<ParkSite>(*this);
  _parked = std::make_unique<ParkedMonsters>(*_creatures, *_parkSite);
  if (!_floorSimSite) _floorSimSite = std::make_unique<FloorSimSite>(*this);
  _floorSim = std::make_unique<ClientFloorSim>(*_floorSimSite);
}

void SoloWorld::handSimTheFloor(const DungeonFloor& floor) {
  CachedFloorMapPtr map = soloWorldCachedMap(floor);
  if (!map || !_bridge) return;
  auto table = TileCollision::instance();
  // The minimap draws the floor from the same map, once per floor and change.
  if (auto& drawn = _minimapMaps[floor.id]; drawn != GameMap::assetCache().revision(floor.map)) {
    MinimapCache::instance().registerFloor(floor.id, *map, floor.name);
    drawn = GameMap::assetCache().revision(floor.map);
  }
  _bridge->world().ensureFloorMap(floor.id, *map, floor.levelGates, table.get());
  _bridge->world().setEntranceStairs(floor.id, floor.stairs);
}

void SoloWorld::handSimTheAltars(int64_t id) {
  const DungeonFloor* floor = floorById(id);
  if (!floor || floor->zones.empty() || !_bridge) return;
  const std::optional<std::string> text = _options.sources->zoneText(floor->zones);
  if (!text) return;
  boost::system::error_code ec;
  boost::json::value doc = boost::json::parse(*text, ec);
  if (ec || !doc.is_object()) return;  // the spawner reports a broken zone file
  try {
    _bridge->world().setFloorAltars(id, doc.as_object());
  } catch (const std::exception& e) {
    logLine(std::string("[play] altars not loaded: ") + e.what());
  }
  _bridge->setSigns(id, parseMapSigns(doc));
}

std::vector<AmbientSpawnNode> SoloWorld::critterNodesOf(const DungeonFloor& floor) const {
  std::vector<AmbientSpawnNode> nodes;
  const auto read = WildMonsterSpawner::spawnNodesForZones(floor.zones);
  if (!read) return nodes;
  // A zone file may place nodes past the floor's edge: they count at its edge.
  const LayerMatrix* ground = _map ? _map->rowsOf(layer_names::ground) : nullptr;
  const int64_t w = ground ? ground->width() : 0, h = ground ? ground->height() : 0;
  nodes.reserve(read->size());
  for (const MapSpawnNode& n : *read) {
    if (w <= 0 || h <= 0) break;
    nodes.push_back({n.creatureId, std::clamp<int64_t>(n.x, 0, w - 1), std::clamp<int64_t>(n.y, 0, h - 1)});
  }
  return nodes;
}

std::vector<engine::gfx::Rect> SoloWorld::underwaterMurkRegions() const {
  std::vector<engine::gfx::Rect> out;
  const LayerMatrix* ground = _map ? _map->rowsOf(layer_names::ground) : nullptr;
  if (!ground || ground->empty()) return out;
  for (const UnderwaterMurkRect& r : underwaterMurkRectsFromGrid(
           [ground](int64_t x, int64_t y) { return ground->at(x, y); }, ground->height(), ground->width()))
    out.push_back(
        engine::gfx::Rect::fromLTWH(double(r.x) * 16, double(r.y) * 16, double(r.width) * 16, double(r.height) * 16));
  return out;
}

void SoloWorld::applyFloorAtmosphere(const DungeonFloor& floor) {
  FloorKindInputs in;
  in.floorId = floor.id;
  in.underwaterLightingFlag = floor.underwaterLighting;
  in.hauntedLand = hauntedFloor(floor.id);
  // A sea dungeon's floors are underwater although their maps carry no flag.
  if (const auto inst = DungeonInstanceService::current(); inst && DungeonInstanceService::ownsFloor(floor.id))
    in.inUnderwaterFogInstance = usesUnderwaterFog(inst->classDef);
  _floorKind = classifyFloor(in);
  _sfx->nightColor = nightOverlayColourFor(_floorKind.haunted);
  const FloorLightingInputs lighting = floorLightingInputs(_floorKind);
  _sfx->setFloorLighting(lighting.darkness, lighting.ambientTint, lighting.ambientTintAlpha, lighting.underwaterShadow,
                         lighting.murkRegions ? underwaterMurkRegions() : std::vector<engine::gfx::Rect>{});
  // The Zorer Iziru's floor lets the hero see only a few steps ahead.
  if (_hero) _hero->setLightRadiusCap(solo_panels::nightReignLightCap(floor.id));
  // Entering a floor shows its night at once, not eased in from the last one.
  const NightOverlayTarget night = nightOverlayTarget(floor.id, _floorKind.underwater, nightFactor(), true);
  _sfx->setNightOverlay(night.target, night.snap);
  if (_lighting) {
    std::optional<std::string> classId, tileTheme;
    if (const auto inst = DungeonInstanceService::current(); inst && DungeonInstanceService::ownsFloor(floor.id)) {
      classId = inst->classDef.id;
      tileTheme = inst->classDef.tileTheme;
    }
    // Very bright ground (sand, snow, white stone) takes the mood's soft lights.
    GroundGlare glare;
    if (const LayerMatrix* ground = _map ? _map->rowsOf("ground") : nullptr) {
      const TileSet* set = _map->tileSet().get();
      const RawImageMap* tiles = set ? set->spriteRawImages.get() : nullptr;
      glare = GroundGlare::forGround(ground->cells(), [this, tiles](int64_t gid) { return _groundLuma(gid, tiles); });
    }
    _lighting->setFloorMood(floorMoodQuery(floor.id, _floorKind, classId, tileTheme), glare.bright());
    applyScreenGrade(floor.id, glare);
    if (_caveLight) _caveLight->setFloor(_lighting->inCave(), floor.id, _lighting->mood());
    // On bright ground the hero's light is a softer disc.
    if (_hero) _hero->setBrightGround(_lighting->mood() && _lighting->mood()->soft);
  }
  if (_critters && _wisps) {
    const CritterFlags flags = critterFlagsFor(_floorKind);
    _wisps->setFloor(NightWispsLayer::landFor(floor.id, flags.surface), floor.id < 0);
    _critters->setFloor(flags.openAir, floor.id, flags.surface, flags.underground);
    std::vector<AmbientSpawnNode> nodes = critterNodesOf(floor);
    _wisps->setNodes(nodes);
    if (flags.openAir) _critters->setNodes(std::move(nodes));
  }
  if (_hallowFog && _haunts) {
    _hallowFog->setFloor(_floorKind.haunted, floor.id < 0);
    _haunts->setFloor(_floorKind.haunted, floor.id < 0);
  }
  if (_wardGlyphs) _wardGlyphs->setFloor(floor.id);
  const DaylightTone tone = daylightToneFor(_floorKind.haunted);
  if (_daylight) _daylight->setFloor(_floorKind.surface, tone);
  if (_daylightGround) _daylightGround->setFloor(_floorKind.surface, tone);
  pushDaylight();
}

// ---- the floors below

LowerFloorVisualStyle SoloWorld::lowerFloorStyleOf(int64_t lowerFloorId, int64_t depth) const {
  const DungeonFloor* lower = DungeonFloors::byId(lowerFloorId);
  if (!lower) return LowerFloorVisualStyle::neutral();
  // A cellar or a sea floor is seen as its own world: what lies under it
  // only darkens.
  const bool currentKnown = DungeonFloors::byId(floorId()) != nullptr;
  const bool isolated = lowerFloorsIsolated(currentKnown, floorId(), _floorKind.underwater);
  return lowerFloorVisualStyleFor(depth, lower->id < 0 && !isolated, lower->underwaterLighting && !isolated,
                                  currentKnown && !isolated);
}

engine::Future<void> SoloWorld::refreshLowerFloors(int64_t viewed) {
  if (!_map) co_return;
  std::vector<int64_t> instanceFloors;
  if (const auto inst = DungeonInstanceService::current(); inst && DungeonInstanceService::ownsFloor(viewed))
    instanceFloors = inst->floorIds;
  const std::vector<int64_t> candidates =
      lowerGhostFloorIds(viewed, instanceFloors, persistentFloorStackIds(DungeonFloors::floors(), DungeonFloors::cityFloorId()),
                         [](int64_t id) { return DungeonFloors::byId(id) != nullptr; });
  std::vector<int64_t> ids;
  std::vector<CachedFloorMapPtr> maps;
  for (int64_t id : candidates) {
    const DungeonFloor* f = DungeonFloors::byId(id);
    // A generated floor has no map file; it and those below it stay unseen.
    if (!f || GameMap::isProceduralKey(f->map)) break;
    const std::string path = f->map;
    CachedFloorMapPtr map;
    try {
      map = co_await GameMap::loadCacheEntry(path);
    } catch (const std::exception& e) {
      logLine("the floor below (" + std::to_string(id) + ") did not load: " + e.what());
    }
    if (!map) break;
    ids.push_back(id);
    maps.push_back(std::move(map));
  }
  // The hero moved on while the maps loaded: the next refresh is its own.
  if (floorId() != viewed || !_map) co_return;
  if (!ids.empty()) {
    std::string below;
    for (int64_t id : ids) below += " " + std::to_string(id);
    logLine("[play] floors below " + std::to_string(viewed) + ":" + below);
  }
  _lowerFloorIds = ids;
  _map->setLowerFloorMaps(std::move(maps));
  _map->setLowerFloorIds(std::move(ids));
  if (_ghosts) _ghosts->syncLowerLights();
}

// The solo world as its ghost layer sees it: the floors below the one on
// view, their monsters and fields, and the other players. Every way the game
// runs answers the same; the presence layer holds whoever else plays.
class SoloWorld::GhostSite final : public LowerFloorWorld {
 public:
  GhostSite(SoloWorld& w, GameCamera* camera) : _w(w), _camera(camera) {}

  const FloorView& floorView() const override { return *_w._floorView; }
  // Only monsters below the viewed floor, whose boxes meet the asked rectangle.
  void creatures(const std::optional<engine::gfx::Rect>& near,
                 std::vector<std::shared_ptr<GhostActor>>& out) const override {
    if (_w._lowerFloorIds.empty() || !_w._creatures) return;
    for (const auto& c : _w._creatures->members()) {
      const CreatureKind kind = c->kind();
      if (kind != CreatureKind::monster && kind != CreatureKind::netMonsterProxy) continue;
      if (near && !near->overlaps(c->stageBox())) continue;
      if (kind == CreatureKind::monster)
        out.push_back(std::static_pointer_cast<Monster>(c));
      else
        out.push_back(std::static_pointer_cast<NetMonsterProxy>(c));
    }
  }
  // The other players (online, in co-op, the world's bots) on the floors below.
  void players(std::vector<std::shared_ptr<GhostActor>>& out) const override {
    if (_w._lowerFloorIds.empty() || !_w._presence) return;
    _w._presence->forEachProxy([&](const std::shared_ptr<NetPlayerProxy>& p) { out.push_back(p); });
  }
  // Ground fields the floor change left with the manager: cast on a floor
  // that was not yet known to lie below (its maps still loading).
  void fields(std::vector<std::shared_ptr<GhostActor>>& out) const override {
    if (_w._lowerFloorIds.empty() || !_w._creatures) return;
    auto collect = [&](const engine::e2d::Component* parent) {
      if (!parent) return;
      for (const auto& c : parent->children())
        if (auto field = std::dynamic_pointer_cast<ScorchingEarthField>(c))
          out.push_back(std::move(field));
        else if (auto vines = std::dynamic_pointer_cast<VineTrapField>(c))
          out.push_back(std::move(vines));
    };
    collect(_w._creatures.get());
    collect(_w._creatures->combatFxLayer);
  }
  double zoom() const override { return _camera ? _camera->zoom() : 1.0; }

 private:
  SoloWorld& _w;
  GameCamera* _camera;
};

engine::Future<void> SoloWorld::mountLowerFloorGhosts(MyWorld& world) {
  _ghostSite = std::make_unique<GhostSite>(*this, world.camera);
  _ghosts = std::make_shared<LowerFloorGhostLayer>(*_map, *_ghostSite);
  co_await world.add(_ghosts);
  const std::weak_ptr<LowerFloorGhostLayer> weak = _ghosts;
  _sfx->paintHolePiercingLights = [weak](engine::gfx::Canvas& canvas, const engine::gfx::Rect& rect) {
    if (const auto g = weak.lock()) g->paintHolePiercingLights(canvas, rect);
  };
  _creatures->ghostLayer = _ghosts.get();
  _ghosts->syncLowerLights();
}

void SoloWorld::pushDaylight() {
  if (!_map) return;
  const double strength = _floorKind.surface ? Daylight::strengthAt(worldHour()) : 0.0;
  _map->surfaceDaylight = strength;
  // Ripples and reflections are dropped first when frames run slow.
  _map->waterEffects = gameUiSettings().lightingEffect(LightingEffect::water) && _lighting &&
                       _lighting->watchdog.level > 1;
  _map->heatHazeStrength = HeatHaze::strengthFor(_lighting ? _lighting->mood().get() : nullptr,
                                                 gameUiSettings().lightingEffect(LightingEffect::heatHaze), strength);
}

// ---- floor travel

bool SoloWorld::simSessionConnectedOrBound() const {
  const SimSession& s = simSession();
  return s.isConnected() || (s.wanted && !s.ended());
}

void SoloWorld::publishSimTravel(int64_t floorId, int64_t x, int64_t y) {
  if (_runtime) _runtime->submitIntent(makeIntent(TravelIntent{.actorId = "local", .floorId = floorId, .toX = x, .toY = y}));
}

const MapLayer* SoloWorld::obstaclesLayer() const {
  return _worldManager ? _worldManager->getObstaclesLayer().get() : nullptr;
}

void SoloWorld::placeCharacterAt(int64_t x, int64_t y) {
  if (!_hero) return;
  _hero->stopHeldWalk();
  _hero->clearMovementState();
  const GridPosition tile = GridPosition::fromXY(x, y);
  _hero->setGridPositionAndWorldPosition(tile, tile.absPos());
  _hero->notifySpatialPositionChanged();
}

void SoloWorld::beginTravelVeil(const std::string& floorName) {
  _veiled = true;
  solo_panels::travelBegan(floorName);
}
void SoloWorld::endTravelVeil() {
  _veiled = false;
  solo_panels::travelEnded();
}

bool SoloWorld::isMaterialized(const DungeonFloor& floor) const { return _pool && _pool->isMaterialized(floor); }

void SoloWorld::leaveFloor(int64_t previousFloorId) {
  if (_hero) _hero->stopHeldWalk();
  if (_worldManager)
    stashFloorLoot(*_worldManager, _bridge ? &_bridge->groundLootProjection() : nullptr, _loot, previousFloorId);
  // A floor of an instance closed while the hero stood on it is gone: its
  // ground is not kept for a return that cannot come.
  if (!DungeonFloors::byId(previousFloorId)) dropParkedLoot({previousFloorId});
  // The simulation keeps the left floor's monsters; the client keeps them parked.
  if (_parked) _parked->parkFloor(previousFloorId);
  if (_netSync) _netSync->hideAllRemoteProxiesBeforeFloorTravel();
  clearBloodStains({_creatures.get(), _world});
}

engine::Future<void> SoloWorld::loadFloor(const DungeonFloor& floor) {
  if (!_pool) throw std::runtime_error("the world is not loaded");
  co_await _pool->activateFloor(floor, true);
  if (_pathFinder && _worldManager) _pathFinder->setLayer(_worldManager->getObstaclesLayer());
  handSimTheFloor(floor);
  MinimapCache::instance().setCurrentFloor(floor.id);
  if (_bridge) _bridge->applyLiveDoorsToCurrentMap(floor.id);
  if (_netSync && simSession().isConnected()) {
    const auto runtime = _pool->runtimeFor(FloorRuntimePool::keyForFloor(floor));
    _netSync->beginFloorInterestReconciliation(floor.id, floor.map, runtime ? runtime->revision : 0);
  }
}

void SoloWorld::enteredFloor(int64_t id, TileXY landing) {
  // The landing, not the hero's tile: it still stands where it left.
  logLine("[play] floor " + std::to_string(id) + " at " + std::to_string(landing.x) + "," + std::to_string(landing.y));
  refreshRemotePlayersFloor();
}

engine::Future<void> SoloWorld::presentFloor(const DungeonFloor& floor, TileXY landing) {
  if (_netSync && _pool) {
    std::vector<int64_t> neighbours;
    for (const DungeonFloor* n : _pool->neighborFloors(floor))
      if (n) neighbours.push_back(n->id);
    _netSync->refreshFloorInterestWindow(floor.id, neighbours);
  }
  if (_worldManager)
    restoreFloorLoot(*_worldManager, _bridge ? &_bridge->groundLootProjection() : nullptr, _loot, floor.id);
  if (_netSync) _netSync->onLocalFloorChanged();
  co_await refreshLowerFloors(floor.id);
  applyFloorAtmosphere(floor);
  // The effects of the floor left go; the lasting ground fields find their
  // place as this floor sees them (here, below or hidden).
  if (_ghosts) _ghosts->clearGhostFx();
  if (_creatures) {
    _creatures->dropFxOffViewedFloor();
    _creatures->rehomePersistentGroundFx();
  }
  bindChestTaps();
  if (_bossExit) _bossExit->refreshBossFloorStairVisual();
  if (_overlay) _overlay->rebuildLights();
  // The tiles around the landing are cut now, not on the first frames that show them.
  if (_map) _map->prewarmAroundTile(landing.x, landing.y, _map->camera().zoom);
  syncCityNpcs();
  co_await syncStones(floor.id);
}

engine::Future<void> SoloWorld::ensureFloorSim(int64_t floorId) {
  if (!_floorSim) return engine::Future<void>::value();
  return _floorSim->ensureFloorSim(floorId);
}

int64_t SoloWorld::nowMicros() const {
  return std::chrono::duration_cast<std::chrono::microseconds>(engine::Executor::current().now()).count();
}

engine::Future<void> SoloWorld::delayMicros(int64_t micros) {
  engine::Completer<void> done;
  engine::Executor::current().addTimer(std::chrono::microseconds(std::max<int64_t>(0, micros)),
                                       [done] { done.complete(); });
  return done.future();
}

// ---- the floor's chests

void SoloWorld::bindChestTaps() {
  if (!_worldManager) return;
  for (auto& [tile, item] : _worldManager->groundItems) {
    if (!item || !item->isChest) continue;
    const int64_t x = tile.x(), y = tile.y();
    auto alive = _alive;
    item->onTapped = [this, alive, x, y] {
      if (*alive) openChestAt(x, y);
    };
  }
}

bool SoloWorld::openChestAt(int64_t tileX, int64_t tileY) {
  if (!_bridge || !_hero || !_bridge->world().mapChestAt(floorId(), tileX, tileY)) return false;
  // Presentation only: the simulation checks the reach of every take.
  if (std::max(std::abs(_hero->gridPosition.x() - tileX), std::abs(_hero->gridPosition.y() - tileY)) > 1) return false;
  auto bag = std::make_shared<Inventory>(25);
  bag->id = "Chest";
  // Each item of the view stands for one pile of the chest.
  auto keys = std::make_shared<std::map<const Item*, std::string>>();
  for (const auto& pile : _bridge->world().mapChestPiles(floorId(), tileX, tileY)) {
    ItemPtr item = ItemFactory::create(pile.itemClassId, false);
    if (!item || !bag->addItem(item)) continue;
    (*keys)[item.get()] = pile.lootKey;
  }
  const int64_t floor = floorId();
  auto alive = _alive;
  auto take = [this, alive, bag, keys, floor, tileX, tileY](int64_t position) {
    ItemPtr item = bag->at(position);
    auto key = item ? keys->find(item.get()) : keys->end();
    if (!*alive || key == keys->end() || !_bridge) return false;
    const std::string lootKey = key->second;
    if (_runtime)
      _runtime->submitIntent(
          makeIntent(PickupLootIntent{.actorId = "local", .tileX = tileX, .tileY = tileY, .lootKey = lootKey}));
    const auto left = _bridge->world().mapChestPiles(floor, tileX, tileY);
    const bool taken = std::none_of(left.begin(), left.end(), [&](const auto& p) { return p.lootKey == lootKey; });
    if (taken) {
      keys->erase(key);
      bag->removeItemAt(position);
    }
    return taken;
  };
  return solo_panels::openGivingChest(bag, take);
}

}  // namespace vorthune
