// Solo play: the world object, its load stages, the frame and teardown.
#include "components/game/world/solo_world.h"
#include "components/game/world/solo_world_panels.h"

#include "components/game/map/minimap_cache.h"
#include "components/game/player/player_death.h"
#include "components/game/world/solo_world_parts.h"

#include "components/game/appearance/worn_figure_gear.h"
#include "components/game/creatures/net_world_sync.h"
#include "components/ui/game_ui_settings.h"
#include "net/client/sim_session.h"

#include <boost/json/parse.hpp>
#include <boost/json/value.hpp>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <stdexcept>

#include "assets/coin_animations.h"
#include "assets/sprites.h"
#include "assets/tile_animation.h"
#include "assets/tile_set.h"
#include "components/game/creatures/creature_hud.h"
#include "components/game/creatures/creature_manager.h"
#include "components/game/creatures/loot_bat.h"
#include "components/game/creatures/wild_monster_spawner.h"
#include "components/game/items/ground_loot_projection.h"
#include "components/game/map/client_floor_runtime.h"
#include "components/game/map/game_map.h"
#include "components/game/map/map_overlay_layer.h"
#include "components/game/map/path_finder.h"
#include "components/game/map/world_manager.h"
#include "components/game/map/y_sorted_stage.h"
#include "components/game/creatures/monster.h"
#include "components/game/creatures/player_corpse.h"
#include "components/game/creatures/player_corpse_art.h"
#include "components/game/spells/spell_taunt_marks.h"
#include "components/game/world/parked_monsters.h"
#include "components/game/player/character_save_port.h"
#include "components/game/world/monster_world_capture.h"
#include "components/game/animation/arrow_projectile.h"
#include "components/game/animation/classic_effect.h"
#include "components/game/sim/game_world_sim_bridge.h"
#include "imports/floor_catalog_load.h"
#include "imports/content_bundle_check.h"
#include "sim/quests/quest_import.h"
#include "sim/quests/world_content_check.h"
#include "sim/client_runtime.h"
#include "sim/day_night_cycle.h"
#include "sim/weather.h"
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
#include "components/game/world/offscreen_threats.h"
#include "components/ui/game_boot_state.h"
#include "core/error_text.h"
#include "imports/async.h"
#include "components/catalogs/catalog_bootstrap.h"
#include "components/catalogs/catalog_future.h"
#include "components/catalogs/creature_import.h"
#include "components/game/creatures/creature_sheet_loader.h"
#include "components/catalogs/dungeon_floors.h"
#include "imports/dungeon_class_import.h"
#include "components/catalogs/item_import.h"
#include "platform/runtime/asset_bundle.h"
#include "platform/runtime/executor.h"
#include "save/save_session.h"
#include "core/cached_floor_map.h"
#include "sim/protocol/event_combat.h"
#include "sim/protocol/event_instance.h"
#include "components/game/weather_view.h"
#include "sim/protocol/event_presence.h"
#include "components/game/items/equipment_state_manager.h"
#include "sim/protocol/event_items.h"
#include "sim/protocol/event_world.h"
#include "sim/protocol/intent_movement.h"
#include "sim/protocol/intent_social.h"
#include "sim/protocol/intent_quest.h"
#include "sim/protocol/intents.h"
#include "imports/tile_collision.h"
#include "sim/walk_speed.h"
#include "platform/runtime/frame_pacing.h"
#include "net/client/sim_session.h"

namespace vorthune {

using namespace solo_world_parts;

namespace {

// Builds with test seams: VORTHUNE_WORLD_RAIN=<land id> starts the rain over
// that land as the world opens, so a shore's storm is pictured at once.
std::optional<std::string> seamRainLand() {
#ifdef VORTHUNE_TEST_SEAMS
  if (const char* raw = std::getenv("VORTHUNE_WORLD_RAIN"); raw && *raw) return std::string(raw);
#endif
  return std::nullopt;
}

// The start's floors are the ones the world travels: its catalogue.
class TravelFloors final : public WorldFloorRegistry {
 public:
  explicit TravelFloors(const FloorTravelWorld& w) : _w(w) {}
  bool isRegistered(int64_t id) const override { return _w.floorById(id) != nullptr; }
  int64_t migrate(int64_t id) const override { return _w.migrateFloorId(id); }
  int64_t cityFloorId() const override { return DungeonFloors::cityFloorId(); }
  std::optional<int64_t> firstRegistered() const override {
    const auto& floors = DungeonFloors::floors();
    return floors.empty() ? std::nullopt : std::optional<int64_t>(floors.front().id);
  }

 private:
  const FloorTravelWorld& _w;
};

}  // namespace

namespace solo_world_parts {

void bootEnter(GameBootState* boot, GameBootStage stage, int steps, std::optional<std::string> detail) {
  if (boot) boot->enter(stage, detail, steps);
}
void bootStep(GameBootState* boot) {
  if (boot) boot->step();
}

}  // namespace solo_world_parts

engine::Future<void> BundleSources::loadFloors() {
  // Items first: a new hero's starting kit is made from their rows.
  co_await catalogLoaded(CatalogBootstrap::ensureLoaded());
  co_await catalogLoaded(DungeonFloors::load());
  // The creatures the floors spawn, and their balance the simulation reads,
  // with their looks cut from the bundle's sheets whoever composed the
  // world: a catalogue read before without a loader has none, so it is
  // read again.
  if (CreatureSheetLoader::installIfNone()) CreatureImport::reset();
  co_await catalogLoaded(CreatureImport::load());
  // The quests, dialogues, lore and NPC placements the story runs on.
  co_await catalogLoaded(QuestImport::load());
  // A row naming a floor, creature, item or NPC the bundle lacks stops the start.
  WorldContentCheck::require(FloorCatalogLoad::floors());
  // A row that names what no catalogue holds stops the start here, by name.
  co_await catalogLoaded(ContentBundleCheck::verify(CatalogAssets::current()));
}

engine::Future<void> BundleSources::loadSprites() {
  co_await SpriteUtil::load();
  // Coin icons (prices, balances, coin items) read the strips' first
  // frames, so they load with the sheets, not with the first gold pile.
  co_await CurrencyAnimations::loadAll();
  co_await WorldTileAnimations::loadAll();
}

engine::Future<std::shared_ptr<TileSet>> BundleSources::loadTileSet() { return TileSet::initAsync(ItemImport::art()); }

std::optional<std::string> BundleSources::zoneText(const std::string& path) const {
  auto& bundle = engine::AssetBundle::root();
  if (!bundle.exists(path)) return std::nullopt;
  return bundle.readString(path);
}

int64_t SoloWorld::floorId() const { return _world ? _world->floorId() : 0; }

void SoloWorld::logLine(const std::string& line) {
  // Under the fixed frame step each line carries its frame (frame_pacing.h).
  const std::string tagged = engine::FramePacing::logPrefix() + line;
  if (_options.watch) _options.watch->logLine(tagged);
  else
    std::cerr << tagged << '\n';
}

void SoloWorld::showBanner(const std::string& text, double seconds) {
  _banners.push_back(text);
  _chat.push_back(text);
  logLine("[play] banner " + text);
  const bool timed = std::isfinite(seconds) && seconds > 0;
  solo_panels::showBanner(
      text, timed ? std::optional<engine::Duration>(engine::milliseconds(int64_t(seconds * 1000))) : std::nullopt);
}

engine::Future<void> SoloWorld::loadWorld(MyWorld& world) {
  // Read before the first wait: the world may be gone when the load ends.
  GameBootState* boot = _options.boot;
  if (boot && !boot->active()) {
    std::optional<std::string> name;
    if (_options.save)
      name = _options.save->name;
    else if (_options.saveSession && _options.saveSession->save())
      name = _options.saveSession->save()->name;
    // Joined through a world session, the bar keeps room for connecting.
    boot->begin(name, simSession().isConnected() ? sessionGameBootPlan() : defaultGameBootPlan());
  }
  // Every way out of the load, a failed one too, ends the boot screen.
  std::exception_ptr failed;
  try {
    co_await loadStages(world, boot);
  } catch (...) {
    failed = std::current_exception();
  }
  if (boot) boot->end();
  if (failed) std::rethrow_exception(failed);
}

engine::Future<void> SoloWorld::loadStages(MyWorld& world, GameBootState* boot) {
  _world = &world;
  playerDeath().clear();
  // A world of this program rains as its own simulation says; a joined
  // world's welcome has told where it already rains.
  if (!simSession().isConnected()) WeatherView::instance().clear();
  auto alive = _alive;
  bootEnter(boot, GameBootStage::catalogs, 4);
  co_await _options.sources->loadFloors();
  bootStep(boot);
  co_await _options.story->loadQuests();
  // The hunting grounds: the fog gathers round them, the maps mark them.
  co_await MinimapCache::instance().loadHuntingGrounds();
  if (!*alive) co_return;
  bootStep(boot);
  installInstanceRegistries();
  _instancesInstalled = true;
  // The maps' quest pins read the floors' zone files once.
  solo_panels::loadQuestMarkers([s = _options.sources](const std::string& path) { return s->zoneText(path); },
                                [this](const std::string& line) { logLine(line); });
  bootStep(boot);
  SaveSession* session = _options.saveSession;
  // A character saved inside a dungeon finds its floors built again before
  // its floor is looked up.
  if (session && session->save()) restoreSavedInstance(*session->save());
  bootStep(boot);

  bootEnter(boot, GameBootStage::sprites, 2);
  co_await _options.sources->loadSprites();
  bootStep(boot);
  // Dead players' art loads once for all.
  const auto corpseArt = co_await ensurePlayerCorpseLoaded();
  if (!corpseArt)
    logLine(std::string("corpse art ") + PlayerCorpse::kAsset + " is missing: fallen players are not drawn");
  if (!*alive) co_return;
  bootStep(boot);

  const TravelFloors registry(*this);
  if (!_options.save && session && session->save()) {
    const CharacterSave& save = *session->save();
    WorldSaveStart from;
    from.floorId = save.world.floorId;
    from.tile = TileXY{save.world.gridX, save.world.gridY};
    from.name = save.name;
    from.spriteId = save.spriteId;
    from.experience = save.world.experience;
    from.hasActiveInstance = save.world.activeInstance.has_value();
    _options.save = from;
  }
  // Online the world says where the actor stands: the hero starts there,
  // not where this copy of the sheet last had it, nor on the default tile
  // when no sheet came with the character.
  std::optional<WorldSaveStart> placed = _options.save;
  if (simSession().isConnected())
    if (const auto& at = simSession().welcomeTile; at && at->floorId != 0) {
      if (!placed) placed.emplace();
      placed->floorId = at->floorId;
      placed->tile = TileXY{at->x, at->y};
      if (_options.save) _options.save = placed;
    }
  WorldStartFloor startFloor = resolveWorldStartFloor(placed, registry);
  if (placed && !_options.save && !startFloor.tile) startFloor.tile = placed->tile;
  const DungeonFloor* floor = floorById(startFloor.floorId);
  if (!floor) throw std::runtime_error("no floor to start on: the floor list is empty");
  world.travel().setFloorId(floor->id);
  _start = resolveWorldStartCharacter(_options.save, startFloor);
  // A world of another host arms the hero from its own sheet; a starting
  // kit made here would show in the hands until that sheet's gear came.
  if (simSession().isConnected()) _start.equipStartingKit = false;

  bootEnter(boot, GameBootStage::map, 4, "Building " + floor->name + "\u2026");
  _tileSet = co_await _options.sources->loadTileSet();
  if (!*alive) co_return;
  if (!_tileSet) {
    _tileSet = std::make_shared<TileSet>(SpriteSheet{});
    _tileSet->items = ItemImport::art();
  }
  bootStep(boot);
  co_await buildManagers(world, *floor, boot);
  if (!*alive) co_return;
  if (session && session->save()) {
    CharacterSave& save = *session->save();
    // The save names the floor the hero really starts on (an unknown or
    // dead floor was replaced); a cleared instance is not reopened.
    save.world.floorId = floor->id;
    if (startFloor.clearActiveInstance) save.world.activeInstance.reset();
    // What the hero took from the map chests stays taken.
    if (_bridge) _bridge->world().restoreTakenMapChestItems(save.world.takenChestItems);
    // Fees held for a run that never came are refunded by the world's tick.
    if (_bridge) _bridge->world().restoreNightReignGoldHeld(save.world.nightReignGoldHeld);
    // The auction house holds what the hero listed and what waits for it.
    if (_bridge) {
      _bridge->world().restoreMarketplace(save.world.soloMarket);
      _marketRequestsSaved = _bridge->world().marketplaceRequests();
    }
    bindSaveSession();
    // Saved monsters return before the floor's first population, which
    // then only tops the floors they were saved on up.
    if (isSavedMonsterWorldCompatible(save.world.monsterWorld ? &*save.world.monsterWorld : nullptr))
      restoreMonsterWorld(*save.world.monsterWorld);
  }
  bootStep(boot);
  // A world of another host (a world server, a co-op host) greets as online.
  _chat.push_back(worldChatGreeting(_netSync && simSession().isConnected()));
  solo_panels::chatSystemLine(_chat.back());
  syncCityNpcs();
  if (const auto land = seamRainLand(); land && _bridge && _bridge->world().startRain(*land, 900)) {
    LandWeatherEvent turn;
    turn.landId = *land;
    turn.raining = true;
    WeatherView::instance().apply(turn);
  }
  _bootstrapped = true;
  preloadFloorsInBackground();
  // Only now does the world server count the hero in: it sends the floor's
  // snapshot, tells the others that it came, and relays its poses.
  if (_netSync) _netSync->markGameplayReady();
  // A world joined learns how the hero looks, and answers with its stones
  // and its party: the client keeps no copy of either that it could trust.
  if (simSession().isConnected() && _runtime && _hero) {
    _runtime->submitIntent(makeIntent(SetAppearanceIntent::wear("local", _hero->appearance)));
    _runtime->submitIntent(makeIntent(RequestTeleportStoneStateIntent{.actorId = "local"}));
    _runtime->submitIntent(makeIntent(RequestPartyStateIntent{.actorId = "local"}));
  }
  // Every world, solo too, says where the night's reign stands: a hero who
  // comes in while its enlistment is open is told so at once. This
  // program's own world is asked after its first step (see tickBridge).
  if (_runtime && _runtime->runsAuthority()) {
    _reignStatusDue = true;
  } else if (_runtime) {
    _runtime->submitIntent(makeIntent(RequestNightReignStatusIntent{.actorId = "local"}));
  }
}

engine::Future<void> SoloWorld::preloadFloorsInBackground() {
  // One map at a time between frames, so that a later floor change finds its
  // map, picture, zones and paths cached; a world gone stops it.
  auto alive = _alive;
  auto keepGoing = [alive, this] { return *alive && _bootstrapped; };
  co_await MinimapCache::instance().preloadStaticFloors(keepGoing);
  if (!keepGoing()) co_return;
  std::vector<std::string> maps, zones;
  for (const DungeonFloor& f : DungeonFloors::floors()) {
    maps.push_back(f.map);
    if (!f.zones.empty() && !GameMap::isProceduralKey(f.zones)) zones.push_back(f.zones);
  }
  co_await GameMap::preloadAssets(maps, keepGoing);
  if (!keepGoing()) co_return;
  WildMonsterSpawner::preloadZones(zones);
  co_await FloorNav::preloadAll(keepGoing);
}

void SoloWorld::syncCityNpcs() {
  _shownCityNpcs.clear();
  const std::vector<CityNpcEntry> npcs = _options.story->cityNpcs();
  const WorldStoryContent* story = _options.story.get();
  auto active = [story](const std::string& id) { return story->seasonalEventActive(id); };
  for (const std::string& id : cityNpcMountOrder(npcs)) {
    auto npc = std::find_if(npcs.begin(), npcs.end(), [&](const CityNpcEntry& n) { return n.id == id; });
    if (npc != npcs.end() && cityNpcShown(*npc, floorId(), active)) _shownCityNpcs.push_back(id);
  }
  mountCityNpcs(npcs);
  // The figures just placed stand where this program's world has them; the
  // floor's own monsters may not be registered again yet, so none is made
  // from the world's records here.
  if (_bridge) _bridge->refreshAuthoritativeInterestBaselines(GameWorldSimBridge::MissingMonsters::leave);
}

// ---- the frame

void SoloWorld::followCharacter(GameCamera& camera) {
  if (!_hero) return;
  camera.viewfinder.position = {_hero->position.x + 8, _hero->position.y + 8};
}

void SoloWorld::prepareMap(const Rect& visibleWorld, double zoom) {
  if (_map) _map->prepareForRender(visibleWorld, zoom);
}

void SoloWorld::updateSpawner(double dt) {
  if (_spawner && _bootstrapped) _spawner->update(dt);
}

void SoloWorld::updateParkedMonsters(double dt) {
  if (_parked && _bootstrapped && !(_world && _world->floorChangeInFlight())) _parked->update(dt, floorId());
}

void SoloWorld::reattachMonstersAfterTravel() {
  if (_parked && _bootstrapped && !(_world && _world->floorChangeInFlight())) _parked->sweepAll(floorId());
  // What the world holds of the new floor, as the hero now sees it.
  if (_bridge) _bridge->refreshAuthoritativeInterestBaselines();
}

void SoloWorld::tickOffViewFloors() {
  if (_floorSim && _bootstrapped) _floorSim->tickOffViewFloors();
}

double SoloWorld::worldHour() const {
  const double hour = _options.worldHour ? _options.worldHour() : DayNightCycle::inWorldHour();
  // The light follows the hour in steps finer than a colour's own (a 256th of
  // an hour, a quarter of a second of play): a still screen at dusk then
  // repaints when the light has moved, not on every frame.
  constexpr double kSteps = 256;
  return std::isfinite(hour) ? std::floor(hour * kSteps) / kSteps : hour;
}

double SoloWorld::nightFactor() const { return DayNightCycle::nightFactorAtHour(worldHour()); }

std::optional<std::string> SoloWorld::rainLand() const {
  if (!_floorKind.surface || !_world) return std::nullopt;
  return LandWeather::rainLandOf(_world->floorId());
}

std::optional<double> SoloWorld::nextDrawStep() const {
  return _lighting ? _lighting->nextMotionStep() : std::nullopt;
}

bool SoloWorld::rainShownHere() const {
  if (!gameUiSettings().lightingEffect(LightingEffect::weather)) return false;
  const auto land = rainLand();
  return land && WeatherView::instance().isRaining(*land);
}

void SoloWorld::syncNight(int64_t floorId) {
  const NightOverlayTarget night = nightOverlayTarget(floorId, _floorKind.underwater, nightFactor(), false);
  _sfx->setNightOverlay(night.target, night.snap);
}

void SoloWorld::tickBridge(double dt) {
  // A market request moved goods or gold between the bag and the market:
  // both are written together now, not at the next autosave. The snapshot
  // that answered it gave the hero its bag in the last tick.
  if (_bridge && _bootstrapped && _bridge->world().marketplaceRequests() != _marketRequestsSaved) {
    _marketRequestsSaved = _bridge->world().marketplaceRequests();
    persistSave();
  }
  if (_deathUnsaved && _bootstrapped) {
    _deathUnsaved = false;
    persistSave();
  }
  if (_bridge && _bootstrapped) _bridge->tick(dt);
  // After the first step on a floor whose arrival is done: a question asked
  // of the own world syncs the hero's monsters into it, and the boot's
  // restored ones are only taken up then.
  if (_reignStatusDue && _runtime && _bootstrapped && !(_world && _world->floorChangeInFlight())) {
    _reignStatusDue = false;
    _runtime->submitIntent(makeIntent(RequestNightReignStatusIntent{.actorId = "local"}));
  }
  logRestTile();
}

void SoloWorld::logRestTile() {
  // One line each time the hero comes to rest somewhere new, or its purse,
  // bag, hit points or experience change while it stands: what a driver of
  // the real window steers by (it heals by the hit points). Tiles and counts
  // only.
  if (!_hero || !_bootstrapped || _hero->moving()) return;
  const int64_t x = _hero->gridPosition.x(), y = _hero->gridPosition.y();
  if (_hero->position.x != double(x) * 16 || _hero->position.y != double(y) * 16) return;
  int64_t items = 0;
  for (const auto& i : _hero->inventory.items)
    if (i) items += i->count();
  const std::array<int64_t, 7> now{floorId(), x, y, _hero->gold, items, _hero->experience, _hero->hitPoints};
  if (_lastRest == now) return;
  _lastRest = now;
  logLine("[play] rest floor " + std::to_string(now[0]) + " at " + std::to_string(x) + "," + std::to_string(y) +
          " gold " + std::to_string(now[3]) + " items " + std::to_string(items) + " hp " +
          std::to_string(_hero->hitPoints) + " exp " + std::to_string(now[5]) + " maxhp " +
          std::to_string(_hero->maxHitPoints));
}

bool SoloWorld::tapChatBubble(Vector2 world) {
  SpeechBubbles& bubbles = solo_panels::speechBubbles();
  const SpeechBubbles::Hit* hit = bubbles.hitAt(world);
  return hit && bubbles.handleBubbleTap(hit->key);
}

void SoloWorld::characterTap(Vector2 world) {
  if (!_hero || (_worldManager && _worldManager->inputBlocked())) return;
  if (tapCityNpc(world)) return;
  // A click on a foe makes it the target and goes no further: the hero does
  // not walk onto a rat it means to shoot.
  if (Creature* foe = _creatures ? _creatures->foeAt(world) : nullptr) {
    foe->onTapDown();
    return;
  }
  _hero->onTap(world);
}

void SoloWorld::unloadWorld(MyWorld&) {
  _bootstrapped = false;
  _reignStatusDue = false;
  // The bag's rune hooks aim this world's spells, which the unload takes;
  // a world built after this one holds its own states and hooks.
  if (&WorldStates::current() == &_states.states()) equipmentStateManager().ports.runes = nullptr;
  if (_creatures) {
    _creatures->combatFxLayer = nullptr;
    _creatures->ghostLayer = nullptr;
  }
  dropScreenFx();
  _travelPads.clear();
  _stonePads.clear();
  // A veil left up by a change the unload cut short would cover the next screen.
  if (_veiled) endTravelVeil();
}

}  // namespace vorthune
