// Solo play: the managers the load step builds and the bridge's ports.
#include "components/game/world/solo_world.h"
#include "components/game/world/solo_world_panels.h"
#include "net/client/sim_session.h"
#include "components/game/world/solo_world_parts.h"

#include "components/game/appearance/worn_figure_gear.h"
#include "sim/protocol/event_quest.h"
#include "sim/protocol/event_social.h"
#include "components/game/sfx/daylight/daylight.h"
#include "components/game/lighting/glow_spawners.h"
#include "sim/world_map_atlas.h"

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
#include "components/game/creatures/creature.h"
#include "components/game/creatures/creature_hud.h"
#include "components/game/sfx/boss_chest_mark.h"
#include "components/game/creatures/net_player_proxy.h"
#include "components/game/creatures/creature_manager.h"
#include "components/game/creatures/loot_bat.h"
#include "components/game/creatures/wild_monster_spawner.h"
#include "components/game/items/ground_loot_projection.h"
#include "components/game/map/client_floor_runtime.h"
#include "components/game/map/game_map.h"
#include "components/game/map/lower_floor_ghost_layer.h"
#include "components/game/map/map_overlay_layer.h"
#include "components/game/map/path_finder.h"
#include "components/game/map/minimap_cache.h"
#include "audio/audio_boot.h"
#include "audio/game_sfx.h"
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
#include "sim/quests/lore_catalog.h"
#include "sim/quests/quest_catalog.h"
#include "sim/quests/quest_markers.h"
#include "sim/quests/quest_rules.h"
#include "components/game/sim/game_world_sim_bridge.h"
#include "sim/client_runtime.h"
#include "components/game/creatures/net_presence_layer.h"
#include "components/game/creatures/net_world_sync.h"
#include "sim/progression/skill_loadout.h"
#include "components/game/items/equipment_state_manager.h"
#include "components/game/animation/character_auras.h"
#include "components/game/items/stash_state_manager.h"
#include "sim/items/pets.h"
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
#include "components/ui/game_ui_settings.h"
#include "core/error_text.h"
#include "imports/async.h"
#include "components/catalogs/catalog_bootstrap.h"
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
#include "components/game/world/solo_world_bridge_ui.h"
#include "components/game/sim/bridge_account.h"
#include "components/game/sim/bridge_overrides.h"

namespace vorthune {

namespace {

// Runes from the bag are the hero's spells: a magic wall rune aims the
// wall, a striking rune flies at the hero's target like a heavy missile
// (the simulation is told the target's entity, the missile shows here).
class HeroRunes final : public RuneCaster {
 public:
  explicit HeroRunes(CharacterSpells& spells) : _s(spells) {}
  bool useMagicWallRune(int64_t runeClassId) override { return Spells::useMagicWallRune(_s, runeClassId); }
  std::optional<Target> target() const override {
    const Creature* t = Spells::activeTarget(_s);
    if (!t || t->dead()) return std::nullopt;
    return Target{t->netEntityId, Spells::targetInSpellRange(_s.body(), *t, Spells::heavyMagicMissile().range)};
  }
  bool fireMissile(const std::string& element, bool applyDamageOnHit) override {
    Creature* t = Spells::activeTarget(_s);
    return t && Spells::fireHeavyMissileFromRune(_s, *t, element, applyDamageOnHit);
  }

 private:
  CharacterSpells& _s;
};

}  // namespace

using namespace solo_world_parts;

namespace {
// The hero's worn pet; the bat is the hero's child, so the hero outlives it.
// A hungry pet stops fetching, so it stops circling too.
struct HeroPetOwner final : LootBatOwner {
  explicit HeroPetOwner(const Character& h) : hero(h) {}
  std::optional<Vector2> position() const override { return hero.position; }
  std::optional<LootBatLook> wornPet() const override {
    const ItemPtr pet = hero.equipment.at(items::kPetSlot);
    if (!pet || !items::PetCatalog::forItem(pet->classId) || items::PetCatalog::isHungry(pet->wearRemainingSeconds))
      return std::nullopt;
    return LootBatLook::forPet(pet->classId);
  }
  bool showsBody() const override { return hero.showsBody(); }
  const Character& hero;
};
}  // namespace

// The hero's bat, or another player's on the presence layer.
struct SoloWorld::BatRoute final : LootBatRoute {
  explicit BatRoute(const SoloWorld& w) : _w(w) {}
  bool isOwnActor(const std::string& id) const override { return _w._bridge && _w._bridge->isOwnActor(id); }
  LootBat* localBat() const override { return _w._heroBat.get(); }
  LootBat* remoteBat(const std::string& id) const override {
    NetPlayerProxy* proxy = _w._presence ? _w._presence->proxyForPeer(id) : nullptr;
    return proxy ? proxy->pet.get() : nullptr;
  }

 private:
  const SoloWorld& _w;
};

// The client objects the bridge talks to that solo play owns here: the
// session (always the authority, never connected), the save and the HUD in
// memory, the shown map through the world manager, and the world itself.
class SoloWorld::Ports final : public BridgeSession,
                               public BridgeSave,
                               public BridgeHud,
                               public BridgeShownMap,
                               public BridgeWorld {
 public:
  explicit Ports(SoloWorld& w)
      : account(w._options.account),
        // The panels' answers over the world's, as the composition defines them.
        ui(solo_panels::bridgeUi(w)),
        _w(w) {}
  // The world session: solo play is the authority until a world connects.
  bool isSimAuthority() const override {
    auto& s = simSession();
    return !s.wanted && !s.isConnected() && !playingOnline();
  }
  bool isConnected() const override { return simSession().isConnected(); }
  std::optional<std::string> actorId() const override { return simSession().actorId; }
  int64_t batchTick() const override { return simSession().serverTick; }
  int64_t nowMicros() const override { return _w.nowMicros(); }
  void publishSpellFx(const NetSpellFx& fx) override { simSession().publishSpellFx(fx); }

  // What the rules stored in this run, else what the save holds.
  std::optional<AccountStashSnapshot> savedSoloStash() const override {
    if (stash) return stash;
    const SaveSession* session = _w._options.saveSession;
    return session && session->save() ? session->save()->world.soloStash : std::nullopt;
  }
  void persistSoloStash(const AccountStashSnapshot& s) override { stash = s; }

  void banner(const std::string& text, double seconds) override { _w.showBanner(text, seconds); }
  void chat(const std::string& text) override {
    _w._chat.push_back(text);
    solo_panels::chatSystemLine(text);  // the chat panel's log
  }
  // The docked gear and backpack panes, the bars and the chips rebuild on
  // these: without them a pane kept what it showed at the start of play.
  void notifyUI() override { equipmentStateManager().notifyUI(); }
  void notifyVitals() override { equipmentStateManager().notifyVitals(); }
  void notifyStatus() override { equipmentStateManager().notifyStatus(); }
  void shopPurchaseResult(const SimEvent& ev) override { _w.shopAnswered(ev); }
  void shopSaleResult(int64_t gold) override { solo_panels::shopSaleAnswered(gold); }
  // Each solo batch is heard before it is applied.
  void playSounds(const std::vector<SimEventPtr>& events) override { GameSfx::onSimEvents(events); }
  // The world's interface cues (a Zorer Iziru wave, a reward) go where the clicks go.
  void uiSound(const std::string& soundKey) override { GameSfx::ui(soundKey); }

  std::shared_ptr<MapLayer> itemsLayer() const override {
    return _w._worldManager ? _w._worldManager->getItemsMapLayer() : nullptr;
  }
  std::shared_ptr<MapLayer> overlayLayer() const override {
    return _w._worldManager ? _w._worldManager->getOverlayMapLayer() : nullptr;
  }
  std::shared_ptr<MapLayer> obstaclesLayer() const override {
    return _w._worldManager ? _w._worldManager->getObstaclesLayer() : nullptr;
  }
  int64_t stashGidAt(int64_t x, int64_t y) const override {
    return _w._worldManager ? _w._worldManager->stashGidAt(x, y) : 0;
  }
  int64_t shownFloorId() const override { return _w.floorId(); }
  void changeFloor(int64_t f, int64_t x, int64_t y) override {
    if (*_w._alive && _w._world) _w._world->travel().changeFloor(f, x, y, _w.simOrderedTravel()).onComplete([] {});
  }

  // What the world does with the bridge's events, in every way the game runs.
  // A world server's opening (one of this client's party, or the snapshot's
  // instance) is reconciled with the copy here. Offline the opening is this
  // world's own: the entry that asked for it built the copy already.
  void instanceOpened(const InstanceOpenedEvent& e) override {
    if (*_w._alive && simSession().isConnected()) _w.applyInstanceOpen(netInstanceOpenOf(e)).onComplete([] {});
  }
  // A finished run starts the class's reopen cooldown, which its entrance shows.
  void instanceCapacityChanged(const InstanceCapacityChangedEvent& e) override {
    if (!*_w._alive) return;
    DungeonInstanceService::updateCapacity(e.classId, e.maxCapacity, e.playersInside, e.cooldownRemainingSeconds);
    if (_w._fixtures) _w.syncStones(_w.floorId()).onComplete([] {});
  }
  void instanceClosed(std::optional<std::string> id) override {
    if (*_w._alive) _w.disposeDungeonInstance(id);
  }
  // The boss's death also comes from the dying monster; the exit opens once.
  void instanceBossKilled() override {
    if (*_w._alive && _w._bossExit) _w._bossExit->onInstanceBossKilled();
  }
  void npcInteractAccepted(const SimEvent& ev) override {
    if (*_w._alive) _w.openNpcCard(ev);
  }
  void dungeonRewardGranted(const SimEvent& ev) override { solo_panels::dungeonRewardGranted(ev); }
  void marketAnswered(const SimEvent& ev) override {
    _w.logMarketAnswer(ev);
    solo_panels::marketAnswered(ev);
  }
  void localEvents(const std::vector<SimEventPtr>& events) override {
    _w.presentLocalEvents(events);
    _w.logPlayMilestones(events);
  }
  void batPetFetch(const BatPetFetchEvent& fetch) override {
    if (LootBat* bat = lootBatFor(fetch, _w.floorId(), BatRoute{_w})) bat->fetch(fetch.tileX, fetch.tileY);
  }
  // The burst plays where the hero leaves and again where it lands.
  void teleportStoneWarp(int64_t f, int64_t x, int64_t y) override {
    if (*_w._alive) _w.warpWithBurst(f, x, y).onComplete([] {});
  }
  void activitySummonAccepted(const NetInstanceOpen& record, int64_t f, int64_t x, int64_t y) override {
    if (*_w._alive) _w.applyActivitySummonAccepted(record, f, x, y).onComplete([] {});
  }
  // A stone the world says is found lights at once, not at the next pad sync.
  void refreshTeleportStoneVisuals() override {
    if (*_w._alive && _w._fixtures) _w._fixtures->refreshTeleportStoneVisuals();
  }

  std::optional<AccountStashSnapshot> stash;
  AccountServiceBridgeAccount account;
  std::unique_ptr<BridgeUi> ui;

 private:
  SoloWorld& _w;
};

// The solo world as its world manager sees it: the floor on view, the
// creatures' stairs and navigation, the altars the world keeps, and the
// hero's steps and leaps. Every way the game runs answers the same; online,
// the session decides what a published step does.
class SoloWorld::MapSite final : public FloorWorld {
 public:
  explicit MapSite(SoloWorld& w)
      // A frozen link takes no step starts: the server would only refuse
      // them late and pull the hero back.
      : _w(w), _moveStart(makeMoveStartPublisher(*w._worldManager, [&w] {
          return simSession().frozen || (w._world && w._world->floorChangeInFlight());
        })) {}

  const FloorView& floorView() const override { return *_w._floorView; }
  // While a floor off view is spawned on, its tiles are the ones asked about.
  std::optional<int64_t> navFloorId() const override {
    return _w._creatures ? _w._creatures->navigation.floorId : std::nullopt;
  }
  bool isStairTile(int64_t x, int64_t y) const override { return _w._creatures && _w._creatures->isStairTile(x, y); }
  std::vector<std::string> localActorIds() const override {
    return _w._bridge ? _w._bridge->localActorIdsForDynamicCollision() : std::vector<std::string>{};
  }
  bool offerAltarAt(int64_t x, int64_t y) const override {
    return _w._bridge && keeps(_w._bridge->world().offerAltairsOn(_w.floorId()), x, y);
  }
  bool summonAltarAt(int64_t x, int64_t y) const override {
    return _w._bridge && keeps(_w._bridge->world().summonAltairsOn(_w.floorId()), x, y);
  }
  bool inputBlocked() const override { return _w._world && _w._world->floorChangeInFlight(); }
  // Another player is given its combat counterpart before a spell picks it
  // (a revive on its proxy); the hub knows the players of the world.
  void ensureRemoteSim(const std::string& actorId) override {
    if (_w._netSync) _w._netSync->ensureRemoteSim(actorId);
  }
  void publishSimTravel(int64_t floorId, int64_t x, int64_t y) override { _w.publishSimTravel(floorId, x, y); }
  // Each step is one move start of the local actor; the hero's pose follows
  // at once, so the others see it set off without waiting for the next beat.
  void publishSimMoveStart(int64_t floorId, int64_t fromX, int64_t fromY, int64_t dx, int64_t dy, double speed,
                           int64_t issue) override {
    _moveStart(floorId, fromX, fromY, dx, dy, speed, issue);
    if (_w._presence) _w._presence->publishStepPose();
  }

 private:
  template <class List>
  static bool keeps(const List& list, int64_t x, int64_t y) {
    return std::any_of(list.begin(), list.end(), [&](const auto& a) { return a.x == x && a.y == y; });
  }
  SoloWorld& _w;
  MoveStartPublisher _moveStart;
};

// The solo world as its map draws it: the camera, the floors below with
// their figures, the ground's item objects, the mirrored bodies and the
// haze. Every way the game runs draws the same.
class SoloWorld::MapSceneSite final : public MapScene {
 public:
  MapSceneSite(SoloWorld& w, GameCamera* camera) : _w(w), _camera(camera) {}

  std::optional<std::pair<engine::gfx::Rect, double>> cameraView() const override {
    if (!_camera) return std::nullopt;
    return std::make_pair(_camera->visibleWorldRect(), _camera->zoom());
  }
  // The floors below show through the holes, veiled by their depth.
  LowerFloorVisualStyle lowerFloorStyle(int64_t floorId, int64_t depth) const override {
    return _w.lowerFloorStyleOf(floorId, depth);
  }
  void paintLowerFloorGhosts(engine::gfx::Canvas& canvas, int64_t depth,
                             const std::optional<engine::gfx::Rect>& view) override {
    if (_w._ghosts) _w._ghosts->paintGhosts(canvas, depth, false, view);
  }
  bool hasItemObjectAt(int64_t x, int64_t y) const override {
    return _w._worldManager && _w._worldManager->hasItemObjectAt(x, y);
  }
  // While its effects are on, the water mirrors the bodies shown in view.
  const std::vector<const ReflectableBody*>& reflectedBodies() override {
    _bodies.clear();
    if (!_w._map || !_w._map->waterEffects || !_w._stage || !_camera) return _bodies;
    const auto shown = [this](StageActor& a) {
      const auto* c = dynamic_cast<const Creature*>(&a);
      if (c && c->showsBody()) _bodies.push_back(c);
    };
    _w._stage->forEachVisibleActor(_camera->visibleWorldRect(), shown, shown);
    return _bodies;
  }
  // Scorching floors shimmer by day (none while the canvas runs no shader;
  // the first floor that wants one logs it once).
  std::shared_ptr<const engine::gfx::ImageFilter> heatHazeFilter(double strength, double pixelScale,
                                                                 double time) const override {
    return HeatHaze::filter(strength, pixelScale, time);
  }

 private:
  SoloWorld& _w;
  GameCamera* _camera;
  // Refilled in place each frame.
  std::vector<const ReflectableBody*> _bodies;
};

// The solo world's floor pool over its map, its world manager and the
// floors' navigation: the same in every way the game runs.
class SoloWorld::PoolSite final : public FloorRuntimeHost {
 public:
  PoolSite(GameMap& map, WorldManager& items) : _map(map), _items(items) {}

  engine::Future<CachedFloorMapPtr> loadMap(const std::string& path) override { return GameMap::loadCacheEntry(path); }
  MapLayer::ChangeHook obstacleChangeHandler() const override { return _map.obstacleTileChangedHandler(); }
  std::shared_ptr<const TileSet> tileSet() const override { return _map.tileSet(); }
  void bindMap(ClientFloorRuntime& rt) override { _map.bindRuntime(rt); }
  void detachItemsTo(ClientFloorRuntime& rt) override { _items.detachGroundItemsTo(rt); }
  void restoreItemsFrom(ClientFloorRuntime& rt) override { _items.restoreDetachedGroundItems(rt); }
  void reloadItemsFromMap() override { _items.reloadItemsFromMap(); }
  engine::Future<void> ensureNav(const DungeonFloor& f, ClientFloorRuntime& rt) override {
    return FloorNav::ensureLoaded(f.id, &rt);
  }
  void bindNav(ClientFloorRuntime& rt) override { FloorNav::bindFromRuntime(rt); }
  void evictNav(int64_t id, const std::string& mapPath) override { FloorNav::evict(id, mapPath); }

 private:
  GameMap& _map;
  WorldManager& _items;
};

// The floor on view and the floors below it, as the map holds them: the
// one answer the creatures, the world manager, the stage and the ghost
// layer share.
class SoloWorld::FloorViewSite final : public FloorView {
 public:
  explicit FloorViewSite(const SoloWorld& w) : _w(w) {}
  std::optional<int64_t> viewFloorId() const override { return _w.floorId(); }
  const std::vector<int64_t>& lowerFloorIds() const override { return _w._lowerFloorIds; }
  bool floorChangeInFlight() const override { return _w._world && _w._world->floorChangeInFlight(); }

 private:
  const SoloWorld& _w;
};

// Here, beside the bridge ports they own, which these need whole.
SoloWorld::SoloWorld(SoloWorldOptions options)
    : _floorView(std::make_unique<FloorViewSite>(*this)), _options(std::move(options)) {
  if (!_options.story) _options.story = std::make_shared<WorldStoryContent>();
}

SoloWorld::~SoloWorld() {
  *_alive = false;
  // The hub's hooks sit on the process-wide session and reach this world;
  // the world's combat sheet goes with it.
  if (_netSync) solo_panels::combatDisplayCleared();
  _netSync.reset();
  unbindSaveSession();
  if (_instancesInstalled) dropInstances();
  // The hero and the world manager hold hooks into this object.
  if (_hero) {
    _hero->ports = CharacterPorts{};
  }
  // An armed launch belongs to this world's hero. The HUD's hooks and the
  // rune hook are in this world's states and go with them.
  Spells::_resetLaunchMode();
  unwireNpcCard();
  if (_map) _map->scene = nullptr;
  // A compositor still held elsewhere darkens nothing once its view goes.
  if (_sfx) _sfx->setView(nullptr);
  if (_worldManager) {
    _worldManager->clientRuntime = nullptr;
    _worldManager->world = nullptr;
  }
  // The floors' walls were this world's: the next world loads its own.
  FloorNav::reset();
}

// The solo world as its plates and glyphs read it: the camera's view, the
// hero's quest offers and the forge's keepers, the other players' figures.
// Every way the game runs answers the same.
class SoloWorld::HudSite final : public CreatureHudWorld {
 public:
  HudSite(SoloWorld& w, GameCamera* camera) : _w(w), _camera(camera) {}

  std::optional<engine::gfx::Rect> viewRect() const override {
    if (!_camera) return std::nullopt;
    return _camera->visibleWorldRect();
  }
  // The offer glyph over a giver's head: its main-line quests only.
  std::set<std::string> questOfferNpcIds() const override {
    std::set<std::string> out;
    if (!_w._hero) return out;
    const Character& hero = *_w._hero;
    for (std::string& id : quest_rules::npcIdsWithAvailableQuests(
             hero.level, true, hero.questLog, [&hero](const std::string& f) { return hero.storyFlags.isTrue(f); }))
      out.insert(std::move(id));
    return out;
  }
  // The forge glyph over the holy forge's keepers while a forge quest waits.
  bool forgeQuestPending() const override { return _w._hero && vorthune::forgeQuestPending(_w._hero->questLog); }
  std::set<std::string> forgeNpcIds() const override {
    const std::vector<std::string> keepers = vorthune::forgeNpcIds();
    return std::set<std::string>(keepers.begin(), keepers.end());
  }
  // The other players' plates keep apart from the hero's and each other's.
  void otherFigures(std::vector<PlatedFigure*>& out) const override {
    if (_w._presence)
      _w._presence->forEachProxy([&out](const std::shared_ptr<NetPlayerProxy>& p) { out.push_back(p.get()); });
  }

 private:
  SoloWorld& _w;
  GameCamera* _camera;
};

// The compositor darkens the camera's view (an empty one without a camera).
class SoloWorld::SfxViewSite final : public SfxView {
 public:
  explicit SfxViewSite(GameCamera* camera) : _camera(camera) {}
  engine::gfx::Rect visibleWorldRect() const override {
    return _camera ? _camera->visibleWorldRect() : engine::gfx::Rect{};
  }

 private:
  GameCamera* _camera;
};

engine::Future<void> SoloWorld::buildManagers(MyWorld& world, const DungeonFloor& floor, GameBootState* boot) {
  // The map and its floor pool.
  _map = std::make_shared<GameMap>(_tileSet);
  GameCamera* camera = world.camera;
  _mapScene = std::make_unique<MapSceneSite>(*this, camera);
  _map->scene = _mapScene.get();
  co_await world.add(_map);
  bootStep(boot);

  // A potion or coins laid on a map's items layer lie there as an item the
  // hero picks up, as dropped loot does.
  _worldManager = std::make_shared<WorldManager>(*_map, _sfx.get(), [](int64_t classId, Vector2 position) {
    ItemFactory::Options o;
    o.position = position;
    return ItemFactory::create(classId, true, o);
  });
  _mapSite = std::make_unique<MapSite>(*this);
  _worldManager->world = _mapSite.get();
  // Ground loot is painted within the camera's view, not all of the floor's.
  _worldManager->groundLootLayer->visibleWorldRect = [camera]() -> std::optional<engine::gfx::Rect> {
    if (!camera) return std::nullopt;
    return camera->visibleWorldRect();
  };
  _poolSite = std::make_unique<PoolSite>(*_map, *_worldManager);
  _pool = std::make_unique<FloorRuntimePool>(*_poolSite);
  auto runtime = co_await _pool->activateFloor(floor, false, {}, false);
  bootStep(boot);
  co_await world.add(_worldManager);
  if (runtime) runtime->mapItemsHydrated = true;
  bootStep(boot);

  buildCreaturesAndHero(floor);

  buildStage();
  co_await world.add(_stage);
  co_await _stage->add(_obstacles);
  co_await _stage->add(_creatures);
  co_await _creatures->add(makeBossChestMark());
  co_await world.add(_overlay);
  bootEnter(boot, GameBootStage::lighting, 3);
  _sfxView = std::make_unique<SfxViewSite>(camera);
  _sfx->setView(_sfxView.get());
  _sfx->character = _hero;
  co_await world.add(_sfx);
  co_await buildAmbientLayers(world);
  co_await mountLowerFloorGhosts(world);
  co_await refreshLowerFloors(floor.id);
  applyFloorAtmosphere(floor);
  bootStep(boot);
  // Dead players lie beneath the living.
  _corpses = std::make_shared<PlayerCorpseLayer>();
  co_await world.add(_corpses);
  _hudSite = std::make_unique<HudSite>(*this, camera);
  _hpUnderlay = std::make_shared<MonsterHudUnderlay>(*_creatures, *_hudSite);
  co_await world.add(_hpUnderlay);
  _hud = std::make_shared<CreatureHudOverlay>(*_creatures, &solo_panels::speechBubbles(), *_hudSite);
  _hud->monsterPlates = _hpUnderlay.get();
  co_await world.add(_hud);
  // The status tints draw in the post-process's HUD pass, over the scene.
  _nightDashOverlay = std::make_shared<NightDashPerceptionOverlay>(camera, _hero);
  _denyDeathOverlay = std::make_shared<DenyDeathClimateOverlay>(camera, _hero);
  _ccOverlay = std::make_shared<CrowdControlVignetteOverlay>(camera, _hero);
  co_await world.add(_nightDashOverlay);
  co_await world.add(_denyDeathOverlay);
  co_await world.add(_ccOverlay);
  bootStep(boot);
  // Most effects hang here, above the lighting and below the creature HUD.
  _combatFx = std::make_shared<CombatFxLayer>(&EnhancedGlowSpawners::shared());
  _creatures->glows = &EnhancedGlowSpawners::shared();
  _creatures->combatFxLayer = _combatFx.get();
  co_await world.add(_combatFx);
  bootStep(boot);

  // The simulation and its bridge, and the floor's monsters.
  bootEnter(boot, GameBootStage::creatures, 2);
  buildBridge();
  bootStep(boot);
  wireBossExit();
  wireDungeonScrolls();
  restoreSimInstance();
  // The replication hub routes every intent: here while this program is the
  // authority, to the world while it is connected, nowhere while it connects.
  // It keeps the other players (proxies and combat counterparts) beside it.
  buildReplication(world);
  if (_lootFilter) setLootFilter(*_lootFilter);
  wireWorldManagerToBridge();

  wireHero();
  wireNpcCard();
  wireFixtures();
  wireFloorSim();
  bootStep(boot);

  bootEnter(boot, GameBootStage::joining, 3);
  handSimTheFloor(floor);
  MinimapCache::instance().setCurrentFloor(floor.id);
  _bridge->applyLiveDoorsToCurrentMap();
  bindChestTaps();
  bootStep(boot);
  co_await syncStones(floor.id);
  bootStep(boot);
}

// The world manager's ties to the bridge: its runtime, who is local and the
// dynamic collision.
void SoloWorld::wireWorldManagerToBridge() {
  _worldManager->clientRuntime = _runtime;
  _worldManager->localActorId = "local";
  _worldManager->dynamicCollisionIndex = &_bridge->collisionIndex();
}

// The creatures, the hero with its spells and runes, and its bat.
// The screen as the hero's spells touch it: the game banner, the mounted
// action bar's cooldowns, the UI cues (a spell ready again pings as the
// bar's own cues sound) and the game's log (why the simulation refused a
// cast). Every way the game runs answers the same.
class SoloWorld::SpellScreen final : public SpellUi {
 public:
  explicit SpellScreen(SoloWorld& w) : _w(w) {}
  void banner(const std::string& text) const override { _w.showBanner(text); }
  void actionBar() const override {
    if (_w._hero && _w._hero->ports.actionBar) _w._hero->ports.actionBar->redrawCooldowns();
  }
  void sound(const std::string& cue) const override { GameSfx::ui(cue); }
  void debug(const std::string& line) const override { _w.logLine(line); }
  // The switch holds for the hero's book and bar too, not only before the hero binds.
  bool enableAllSpells() const override { return gameUiSettings().enableAllSpells; }

 private:
  SoloWorld& _w;
};

void SoloWorld::buildCreaturesAndHero(const DungeonFloor& floor) {
  _pathFinder = std::make_shared<PathFinder>(_worldManager->getObstaclesLayer());
  _creatures = std::make_shared<CreatureManager>(creatureSite(), _pathFinder, _sfx.get());
  // Piles draw under the creatures, in their stage: without a parent the
  // layer holds them but nothing paints them.
  _worldManager->lootLayerParent = _creatures.get();

  const TileXY tile = walkableStartTile(_worldManager->getObstaclesLayer().get(), _start.tile,
                                        TileXY{floor.startX, floor.startY});
  _start.tile = tile;
  _start.worldX = double(tile.x) * 16;
  _start.worldY = double(tile.y) * 16;
  // Worn wings draw from the bundled sheets until the wings catalogue lands.
  WingSprites::useCatalog(wingsSheetPath);
  _hero = std::make_shared<Character>(_start.spriteId, _creatures.get(), _options.look, _start.equipStartingKit,
                                      _start.experience, 1, 100, _worldManager.get(), heroPorts());
  _hero->displayName = _start.name;
  if (_start.experience > 0) _hero->applyProgression(_start.experience, false);
  // The spells the character starts with are marked, never announced.
  _hero->markAvailableSpellsCelebrated();
  _hero->setGridPositionAndWorldPosition(GridPosition::fromXY(tile.x, tile.y), {_start.worldX, _start.worldY});
  // The simulation's pace for a fresh character; its own answer follows.
  _hero->walkSpeed = _hero->naturalSpeed = naturalWalkSpeedPxPerSec(_hero->level, false, 0, 0, 0);
  if (!SpriteUtil::getSprite(_start.spriteId))
    logLine("hero sprite " + std::to_string(_start.spriteId) + " is missing: drawn as a placeholder");
  _heroBridge = std::make_unique<CharacterBridgePort>(*_hero);
  // Casts go down the cast road; their missiles, bursts and waves are drawn
  // by the animation effects on the floor on view.
  _spellFx = std::make_unique<EffectSpellFx>(
      _creatures.get(),
      [wm = _worldManager.get()]() -> std::shared_ptr<const MapLayer> { return wm->getObstaclesLayer(); });
  _spellScreen = std::make_unique<SpellScreen>(*this);
  _spells = std::make_unique<CharacterSpells>(*_hero, *_spellScreen, _spellFx.get());
  _hero->ports.spells = _spells.get();
  equipmentStateManager().ports.runes = std::make_shared<HeroRunes>(*_spells);
  _creatures->setCharacter(_hero.get(), _hero.get());
  _creatures->addCreature(_hero);
  _heroBat = std::make_shared<LootBat>(std::make_unique<HeroPetOwner>(*_hero));
  _hero->add(_heroBat);
}

// The solo world as its stage draws it: the floor on view, the creature
// manager's creatures, the other players' figures, what lies under them all
// and the hero's reticles. Every way the game runs answers the same.
class SoloWorld::StageSite final : public StageActors {
 public:
  explicit StageSite(SoloWorld& w) : _w(w) {}

  const FloorView& floorView() const override { return *_w._floorView; }
  void creatures(const std::optional<engine::gfx::Rect>&, std::vector<StageActor*>& out) const override {
    if (!_w._creatures) return;
    for (const auto& m : _w._creatures->members()) out.push_back(m.get());
  }
  // The other players stand among them, in presence order; a fallen one lies
  // on the corpse layer instead, under everyone.
  void proxies(std::vector<StageActor*>& out) const override {
    if (!_w._presence) return;
    _w._presence->forEachProxy([&](const std::shared_ptr<NetPlayerProxy>& p) {
      if (p->parent() == _w._presence.get()) out.push_back(p.get());
    });
  }
  // What lies on the ground under every actor of the floor on view: the
  // piles, then the manager's other children in their order (blood and
  // burning ground, the boss chests, effects that found no combat layer).
  // The creatures among them are the stage's own rows.
  void paintEffects(engine::gfx::Canvas& canvas, std::optional<int64_t> floor) const override {
    WorldManager* w = _w._worldManager.get();
    const engine::e2d::Component* piles = w ? w->groundLootLayer.get() : nullptr;
    if (piles && piles->isMounted()) w->groundLootLayer->renderTree(canvas);
    if (!_w._creatures) return;
    for (const auto& child : _w._creatures->children()) {
      if (child.get() == piles || !child->isMounted() || dynamic_cast<const StageActor*>(child.get())) continue;
      const auto* fx = dynamic_cast<const FxComponent*>(child.get());
      if (fx && floor && fx->fxFloor && *fx->fxFloor != *floor) continue;
      child->renderTree(canvas);
    }
  }
  // The rings under the hero's target and the player it follows.
  void reticles(std::vector<Reticle>& out) const override {
    if (!_w._hero) return;
    if (auto r = _w._hero->floorReticle()) out.push_back({r->row, r->rect, r->paint});
    if (auto r = _w._hero->followReticle()) out.push_back({r->row, r->rect, r->paint});
  }

 private:
  SoloWorld& _w;
};

// The stage draws the obstacle rows with the creatures between them.
void SoloWorld::buildStage() {
  _obstacles = std::make_shared<MapObstaclesLayer>(*_map);
  _overlay = std::make_shared<MapOverlayLayer>(*_map);
  _overlay->setSfx(_sfx.get());
  _stageSite = std::make_unique<StageSite>(*this);
  _stage = std::make_shared<YSortedStage>(*_map, _obstacles, _overlay.get(), *_stageSite);
}

// The simulation's bridge over the world's ports and hooks.
void SoloWorld::buildBridge() {
  _ports = std::make_unique<Ports>(*this);
  _ground = std::make_unique<WorldManagerGroundItems>(*_worldManager);
  GameWorldSimBridge::Ports p;
  p.character = _heroBridge.get();
  p.creatures = _creatures.get();
  p.shownMap = _ports.get();
  p.session = _ports.get();
  p.account = &_ports->account;
  p.save = _ports.get();
  p.hud = _ports.get();
  p.ground = _ground.get();
  p.ui = _ports->ui.get();
  // The burst plays where the hero leaves and again where it lands.
  p.world = _ports.get();
  _bridge = std::make_unique<GameWorldSimBridge>(p, _options.seed);
  _bridge->shareEntityIdAllocator();
  // The account's coins show from the start, not from the first 60 s refresh.
  _bridge->refreshAccountVyreWallet();
}

const BridgeHudOverrides SoloWorld::kHudOverridden = kBridgeHudOverridden<SoloWorld::Ports>;

}  // namespace vorthune
