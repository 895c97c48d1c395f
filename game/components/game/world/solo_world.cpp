#include "components/game/world/solo_world.h"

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
#include "components/game/creatures/wild_monster_spawner.h"
#include "components/game/ground_loot/ground_loot_projection.h"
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
#include "components/game/effects/arrow_projectile.h"
#include "components/game/effects/classic_effect.h"
#include "components/ui/controls/controls_wiring.h"
#include "components/ui/travel/altar_overlays.h"
#include "components/ui/travel/travel_overlay.h"
#include "components/game/sim/game_world_sim_bridge.h"
#include "sim/client_runtime.h"
#include "components/ui/shell_services.h"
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
#include "components/ui/inventory/inventory_overlays.h"
#include "sim/protocol/intent_items.h"
#include "components/game/world/offscreen_threats.h"
#include "components/ui/ingame/arena_panel.h"
#include "components/ui/ingame/celebration_cards.h"
#include "components/ui/ingame/death_overlay.h"
#include "components/ui/ingame/game_boot_state.h"
#include "components/ui/ingame/hud_info_popup.h"
#include "components/ui/ingame/status_chips.h"
#include "components/ui/shell_services.h"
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
#include "sim/cached_floor_map.h"
#include "sim/protocol/event_combat.h"
#include "sim/protocol/event_instance.h"
#include "sim/protocol/event_presence.h"
#include "components/game/items/equipment_state_manager.h"
#include "sim/protocol/event_items.h"
#include "sim/protocol/event_world.h"
#include "sim/protocol/intent_movement.h"
#include "sim/protocol/intent_quest.h"
#include "sim/protocol/intents.h"
#include "sim/tile_collision.h"
#include "sim/walk_speed.h"
#include "platform/runtime/frame_pacing.h"

namespace vorthune {

namespace {

// The catalogue loaders answer with their own one-shot result.
engine::Future<void> soloWorldAwaitCatalog(Async<void> load) {
  engine::Completer<void> done;
  load.then([done, load] {
    if (load.failed())
      done.completeError(load.error());
    else
      done.complete();
  });
  return done.future();
}

// Unique among floors with a map: the map the pool and the simulation share.
CachedFloorMapPtr soloWorldCachedMap(const DungeonFloor& floor) {
  auto& cache = GameMap::assetCache();
  auto it = cache.find(floor.map);
  return it == cache.end() ? nullptr : it->second;
}

// The world whose hero the process-wide HUD hooks below read.
const SoloWorld* soloWorldHudHooksOwner = nullptr;
// The bag's magic wall rune hook aims this world's spells; like the HUD's
// hooks, only the world that set it last may take it away.
const SoloWorld* soloWorldRuneHookOwner = nullptr;
void soloWorldReleaseRuneHook(const SoloWorld* world) {
  if (soloWorldRuneHookOwner != world) return;
  soloWorldRuneHookOwner = nullptr;
  equipmentStateManager().ports.useMagicWallRune = nullptr;
}

// What the HUD chips read of the hero at one build.
HudStatusReadout soloWorldHeroStatus(const Character& hero) {
  HudStatusReadout r;
  r.magicShieldActive = hero.magicShieldActive;
  r.denyDeathActive = hero.denyDeathActive;
  r.denyDeathImmunitySeconds = hero.denyDeathImmunitySeconds;
  r.fightStatusSeconds = hero.fightStatusRemainingSeconds;
  r.stunProtectionSeconds = hero.stunProtectionRemainingSeconds;
  r.stunSeconds = hero.stunSeconds();
  r.slowSeconds = hero.slowSeconds();
  r.snareSeconds = hero.snareSeconds();
  r.stalkActive = hero.stalkActive;
  r.nightDashSeconds = hero.nightDashRemainingSeconds;
  r.shadowStepBoostSeconds = hero.shadowStepRemainingSeconds;
  r.momentumStacks = hero.momentumStacks;
  r.momentumPercent = hero.momentumDamagePercent;
  r.momentumSeconds = hero.momentumRemainingSeconds;
  r.finalTrapActive = hero.finalTrapActive;
  r.finalTrapCharges = hero.finalTrapCharges;
  r.finalTrapSeconds = hero.finalTrapRemainingSeconds;
  r.stalkFocusBonus = hero.stalkFocusBonus;
  r.stalkFocusLingerSeconds = hero.stalkFocusLingerSeconds;
  if (auto* ammo = hero.equipment.ammo()) r.ammoCount = ammo->count();
  for (int64_t slot : {4, 5}) {
    auto ring = hero.equipment.at(slot);
    if (!ring) continue;
    const ItemData* def = ItemImport::byId(ring->classId);
    r.rings.push_back({std::nullopt, def ? double(def->row.wearDurationSeconds) : 0, ring->wearRemainingSeconds});
  }
  r.passiveCooldowns = hero.passiveCooldowns.active();
  if (auto logout = gamePorts().localCharacter ? gamePorts().localCharacter() : std::nullopt) {
    r.combatStatusSeconds = logout->blockSecondsLeft;
    r.combatStatusTargeted = logout->monsterTargetingNow;
  }
  return r;
}

}  // namespace

SoloWorldSources SoloWorldSources::bundle() {
  SoloWorldSources s;
  s.loadFloors = []() -> engine::Future<void> {
    // Items first: a new hero's starting kit is made from their rows.
    co_await soloWorldAwaitCatalog(CatalogBootstrap::ensureLoaded());
    co_await soloWorldAwaitCatalog(DungeonFloors::load());
    // The creatures the floors spawn, and their balance the simulation reads.
    co_await soloWorldAwaitCatalog(CreatureImport::load());
  };
  s.loadSprites = []() -> engine::Future<void> {
    co_await SpriteUtil::load();
    co_await WorldTileAnimations::loadAll();
  };
  s.loadTileSet = [] { return TileSet::initAsync(ItemImport::art()); };
  s.zoneText = [](const std::string& path) -> std::optional<std::string> {
    auto& bundle = engine::AssetBundle::root();
    if (!bundle.exists(path)) return std::nullopt;
    return bundle.readString(path);
  };
  return s;
}

// What the simulation's answers reach beyond the hero in solo play: the
// hero's spell layer (cooldowns, refusal texts, the cast's presentation) and
// the off-screen threat arrows.
class SoloWorld::SoloUi final : public BridgeUi {
 public:
  explicit SoloUi(SoloWorld& w) : _w(w) {}
  std::optional<std::string> storyActivityGiver(const std::string& classId) const override {
    auto story = _w._options.story->storyDungeon(classId);
    return story ? std::optional<std::string>(story->giverNpcId) : std::nullopt;
  }
  void applyLocalCast(const SpellCastEvent& e) override {
    if (!_w._spells) return;
    Spells::applySpellCastEvent(*_w._spells, e);
    presentAcceptedLocalCast(e);
  }
  // A monster's shot, drawn from the monster when it is on screen.
  void applyMonsterRangedCastFx(const MonsterRangedCastEvent& e) override {
    CreatureManager* c = _w._creatures.get();
    if (!_w._spellFx || !c) return;
    std::optional<Vector2> from;
    if (auto m = c->monsterCreature(e.entityId)) from = Spells::creatureCenter(*m);
    c->runFxOnFloor(e.floorId, [&] { Spells::applyMonsterRangedCastFx(e, *_w._spellFx, from); });
  }
  // The accepted casts of the world's virtual players.
  void applyVirtualPlayerCastFx(const SpellCastEvent& e) override {
    CreatureManager* c = _w._creatures.get();
    if (!_w._spellFx || !c || !c->shouldPresentFxOnFloor(e.floorId)) return;
    std::shared_ptr<Creature> caster;
    for (const auto& m : c->members())
      if (m->kind() == CreatureKind::remotePlayerSim && m->remoteActorId() == e.actorId) caster = m;
    if (!caster) return;
    const Vector2 from = Spells::creatureCenter(*caster);
    const Vector2 to = e.toTileX && e.toTileY ? Vector2((double(*e.toTileX) + 0.5) * 16, (double(*e.toTileY) + 0.5) * 16)
                                              : from;
    // A channel streams to whoever stands on the cast's tile.
    Creature* onTile = nullptr;
    if (e.toTileX && e.toTileY)
      for (const auto& m : c->members())
        if (m != caster && creatureIsOnPresentationFloor(*m, e.floorId) && m->gridPosition.x() == *e.toTileX &&
            m->gridPosition.y() == *e.toTileY)
          onTile = m.get();
    c->runFxOnFloor(e.floorId, [&] {
      if (!Spells::playAuthoritativeWornCastVfx(*_w._spellFx, e, *caster, onTile))
        Spells::playAuthoritativeSpellCastVfx(*_w._spellFx, e.spellId, from, to);
      // A challenge also marks the monsters it taunted.
      Spells::markTauntsOfAcceptedChallenge(*c, e, from);
    });
  }
  void applyLocalCastRejected(const SpellCastEvent& e) override {
    if (_w._spells) Spells::applySpellCastEvent(*_w._spells, e);
  }
  void applyAllSpellCooldown(double seconds) override {
    if (_w._spells) Spells::applyAuthoritativeAllSpellCooldown(seconds, _w._spells->ui);
  }
  void resetSpellCooldowns() override {
    if (_w._spells) Spells::resetAllCooldowns(_w._spells->ui);
  }
  void noteOffscreenThreat(int64_t entityId, double x, double y) override { offscreenThreats().note(entityId, x, y); }
  // The HUD's and the cards' states.
  std::optional<std::string> applyToState(const SimEvent& ev) override {
    stashStateManager().applyEvent(ev);
    // The simulation's cleaned hotbar wins over the local edit that asked
    // for it; applying it sends and stores nothing. The bridge passes only
    // the local actor's.
    applyHotbarUpdated(actionBarState(), ev, [](const std::string&) { return true; });
    // The bridge passes only the local actor's altar answers.
    if (ev.kind() == OfferAltairResultEvent::kKind)
      offerAltairOverlayState().applyResult(static_cast<const OfferAltairResultEvent&>(ev));
    if (ev.kind() == SummonAltairResultEvent::kKind)
      summonAltairOverlayState().apply(static_cast<const SummonAltairResultEvent&>(ev));
    if (ev.kind() == UniquePassiveCooldownEvent::kKind && _w._hero) {
      const auto& e = static_cast<const UniquePassiveCooldownEvent&>(ev);
      _w._hero->passiveCooldowns.apply(e.passive, e.remainingSeconds, e.totalSeconds);
    }
    return std::nullopt;
  }
  // What waits for the simulation's yes: the leap to the tile it names, and
  // the ground fields it places.
  void presentAcceptedLocalCast(const SpellCastEvent& e) {
    Character* hero = _w._hero.get();
    if (!hero || !e.toTileX || !e.toTileY) return;
    const Vector2 tile((double(*e.toTileX) + 0.5) * 16, (double(*e.toTileY) + 0.5) * 16);
    if (e.spellId == 9049 && !hero->leaping() && !hero->hopping()) {
      const std::optional<int64_t> face = hero->target() ? std::optional<int64_t>(hero->target()->gridPosition.x())
                                                         : std::nullopt;
      hero->startLeap(face, hero->gridPosition, {}, GridPosition::fromXY(*e.toTileX, *e.toTileY));
      return;
    }
    const SpellDef* spell = Spells::def(e.spellId);
    if (!spell || !_w._spellFx || !Spells::_isGroundAimSpell(e.spellId)) return;
    const double radius = (double(spell->areaRadius) + 0.5) * 16;
    const GroundFieldLook look = e.spellId == 9061 ? GroundFieldLook::frost
                                 : e.spellId == 9056 ? GroundFieldLook::bloodAura
                                                     : GroundFieldLook::challenge;
    _w._spellFx->groundField(look, tile, radius, spell->buffDurationSeconds > 0 ? spell->buffDurationSeconds : 1.5);
  }
  bool arenaTimerShown() const override { return arenaTimerState().remainingSeconds.has_value(); }
  void setArenaTimerSeconds(std::optional<double> s) override {
    if (s)
      arenaTimerState().remainingSeconds ? arenaTimerState().timer(*s) : arenaTimerState().start(*s);
    else
      arenaTimerState().clear();
  }
  void arenaCooldownCleared() override { arenaOverlayStateManager().cooldownCleared(); }
  void arenaStartRejected(const std::string& reason, std::optional<double> cooldown) override {
    arenaOverlayStateManager().startRejected(reason, cooldown);
  }
  void showArenaVictory(int64_t xp, int64_t gold, int64_t gem) override { arenaVictoryState().show({xp, gold, gem}); }
  void setDungeonTimer(std::optional<double> s) override { dungeonTimerState().show(s.value_or(0)); }
  void queueRebirthReward(int64_t amount) override { rebirthRewardState().grant("rebirth", amount); }
  void showClassUnlock(const std::string& id) override {
    auto c = hunter_class::fromId(id);
    if (!c) return;
    classUnlockState().show(*c);
    // The card holds the screen until its Continue is pressed: a driver of
    // the real window waits on this line to press it.
    _w.logLine("[play] card class " + id);
  }
  void showUpgradeSuccess(const SimEvent& ev) override {
    if (ev.kind() != ItemEnhancedEvent::kKind) return;
    const auto& e = static_cast<const ItemEnhancedEvent&>(ev);
    const items::CraftedItemData* crafted = nullptr;
    if (_w._hero && e.itemInstanceId) {
      auto match = [&](const ItemPtr& it) { return it && it->instanceId == e.itemInstanceId && it->craft(); };
      for (const auto& it : _w._hero->inventory.items)
        if (match(it)) crafted = &*it->craft();
      for (const auto& it : _w._hero->equipment.slots)
        if (match(it)) crafted = &*it->craft();
    }
    upgradeSuccessState().showFromEvent(e, crafted);
  }
  void showInfoPopup(const std::string& text, double seconds) override {
    hudInfoPopupState().show(text, engine::milliseconds(int64_t(std::max(0.0, seconds) * 1000)));
  }
  void teleportStoneUnlocked(const std::string& stoneId) override { showTeleportStoneUnlockFor(stoneId); }
  // The hit is the simulation's and already shown; the arrow only flies.
  void showLocalArrowShot(int64_t entityId) override {
    CreatureManager* c = _w._creatures.get();
    Character* hero = _w._hero.get();
    if (!c || !hero) return;
    std::shared_ptr<Creature> target = c->monsterCreature(entityId);
    if (!target) return;
    ArrowProjectile::Options o;
    o.target = target;
    c->addFx(std::make_shared<ArrowProjectile>(hero->position + hero->size / 2,
                                               _w._worldManager ? _w._worldManager->getObstaclesLayer() : nullptr,
                                               std::move(o)),
             _w.floorId());
  }

 private:
  SoloWorld& _w;
};

// The client objects the bridge talks to that solo play owns here: the
// session (always the authority, never connected), the save and the HUD in
// memory, the shown map through the world manager.
class SoloWorld::Ports final : public BridgeSession, public BridgeSave, public BridgeHud, public BridgeShownMap {
 public:
  explicit Ports(SoloWorld& w) : ui(w), _w(w) {}
  // The world session: solo play is the authority until a world connects.
  bool isSimAuthority() const override {
    auto& s = simSession();
    return !s.wanted && !s.isConnected() && !playingOnline();
  }
  bool isConnected() const override { return simSession().isConnected(); }
  std::optional<std::string> actorId() const override { return simSession().actorId; }
  void publishSpellFx(const NetSpellFx& fx) override { simSession().publishSpellFx(fx); }

  std::optional<AccountStashSnapshot> savedSoloStash() const override { return stash; }
  void persistSoloStash(const AccountStashSnapshot& s) override { stash = s; }

  void banner(const std::string& text, double) override {
    _w._banners.push_back(text);
    _w._chat.push_back(text);
  }
  void chat(const std::string& text) override { _w._chat.push_back(text); }
  // The docked gear and backpack panes, the bars and the chips rebuild on
  // these: without them a pane kept what it showed at the start of play.
  void notifyUI() override { equipmentStateManager().notifyUI(); }
  void notifyVitals() override { equipmentStateManager().notifyVitals(); }
  void notifyStatus() override { equipmentStateManager().notifyStatus(); }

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

  std::optional<AccountStashSnapshot> stash;
  BridgeAccount account;
  SoloUi ui;

 private:
  SoloWorld& _w;
};

SoloWorld::SoloWorld(SoloWorldOptions options) : _options(std::move(options)) {
  if (!_options.story) _options.story = std::make_shared<WorldStoryContent>();
}

SoloWorld::~SoloWorld() {
  *_alive = false;
  unbindSaveSession();
  if (_instancesInstalled) dropInstances();
  // The hero and the world manager hold hooks into this object.
  if (_hero) {
    _hero->onFloorStep = nullptr;
    _hero->visibleWorld = nullptr;
    _hero->ports = CharacterPorts{};
  }
  // An armed launch belongs to this world's hero, and so does the rune hook.
  Spells::_resetLaunchMode();
  // A world that opened after this one (a second play from the list) owns
  // the HUD's hooks by now: only the world that set them takes them away.
  if (soloWorldHudHooksOwner == this) {
    soloWorldHudHooksOwner = nullptr;
    hudStatusReader() = nullptr;
    deathOverlayRespawn() = nullptr;
    arenaStartMatchSubmit() = nullptr;
  }
  soloWorldReleaseRuneHook(this);
  if (_worldManager) {
    _worldManager->clientRuntime = nullptr;
    _worldManager->publishSimMoveStart = nullptr;
  }
}

int64_t SoloWorld::floorId() const { return _world ? _world->floorId() : 0; }

void SoloWorld::logLine(const std::string& line) {
  // Under the fixed frame step each line carries its frame (frame_pacing.h).
  const std::string tagged = engine::FramePacing::logPrefix() + line;
  if (_options.logLine)
    _options.logLine(tagged);
  else
    std::cerr << tagged << '\n';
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
    boot->begin(name, defaultGameBootPlan());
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

namespace {

void bootEnter(GameBootState* boot, GameBootStage stage, int steps, std::optional<std::string> detail = {}) {
  if (boot) boot->enter(stage, detail, steps);
}
void bootStep(GameBootState* boot) {
  if (boot) boot->step();
}

}  // namespace

engine::Future<void> SoloWorld::loadStages(MyWorld& world, GameBootState* boot) {
  _world = &world;
  playerDeath().clear();
  auto alive = _alive;
  bootEnter(boot, GameBootStage::catalogs, 4);
  if (_options.sources.loadFloors) co_await _options.sources.loadFloors();
  bootStep(boot);
  co_await _options.story->loadQuests();
  if (!*alive) co_return;
  bootStep(boot);
  installInstanceRegistries();
  _instancesInstalled = true;
  bootStep(boot);
  SaveSession* session = _options.saveSession;
  // A character saved inside a dungeon finds its floors built again before
  // its floor is looked up.
  if (session && session->save()) restoreSavedInstance(*session->save());
  bootStep(boot);

  bootEnter(boot, GameBootStage::sprites, 2);
  if (_options.sources.loadSprites) co_await _options.sources.loadSprites();
  bootStep(boot);
  // Dead players' art loads once for all.
  if (!co_await ensurePlayerCorpseLoaded())
    logLine(std::string("corpse art ") + PlayerCorpse::kAsset + " is missing: fallen players are not drawn");
  if (!*alive) co_return;
  bootStep(boot);

  WorldFloorRegistry registry;
  registry.isRegistered = [this](int64_t id) { return floorById(id) != nullptr; };
  registry.migrate = [this](int64_t id) { return migrateFloorId(id); };
  registry.cityFloorId = DungeonFloors::cityFloorId();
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
  if (!DungeonFloors::floors().empty()) registry.firstRegistered = DungeonFloors::floors().front().id;
  const WorldStartFloor startFloor = resolveWorldStartFloor(_options.save, registry);
  const DungeonFloor* floor = floorById(startFloor.floorId);
  if (!floor) throw std::runtime_error("no floor to start on: the floor list is empty");
  world.travel().setFloorId(floor->id);
  _start = resolveWorldStartCharacter(_options.save, startFloor);

  bootEnter(boot, GameBootStage::map, 4, "Building " + floor->name + "\u2026");
  if (_options.sources.loadTileSet) _tileSet = co_await _options.sources.loadTileSet();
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
    bindSaveSession();
    // Saved monsters return before the floor's first population, which
    // then only tops the floors they were saved on up.
    if (isSavedMonsterWorldCompatible(save.world.monsterWorld ? &*save.world.monsterWorld : nullptr))
      restoreMonsterWorld(*save.world.monsterWorld);
  }
  bootStep(boot);
  _chat.push_back(worldChatGreeting(false));
  syncCityNpcs();
  _bootstrapped = true;
}

void SoloWorld::syncCityNpcs() {
  // Proxies for the NPCs come with the quest and NPC content; until then
  // only the decision of who stands here is kept.
  _shownCityNpcs.clear();
  const std::vector<CityNpcEntry> npcs = _options.story->cityNpcs();
  if (npcs.empty()) return;
  const WorldStoryContent* story = _options.story.get();
  auto active = [story](const std::string& id) { return story->seasonalEventActive(id); };
  for (const std::string& id : cityNpcMountOrder(npcs)) {
    auto npc = std::find_if(npcs.begin(), npcs.end(), [&](const CityNpcEntry& n) { return n.id == id; });
    if (npc != npcs.end() && cityNpcShown(*npc, floorId(), active)) _shownCityNpcs.push_back(id);
  }
}

engine::Future<void> SoloWorld::buildManagers(MyWorld& world, const DungeonFloor& floor, GameBootState* boot) {
  // The map and its floor pool.
  _map = std::make_shared<GameMap>(_tileSet);
  GameCamera* camera = world.camera;
  MapCameraView view = [camera]() -> std::optional<std::pair<engine::gfx::Rect, double>> {
    if (!camera) return std::nullopt;
    return std::make_pair(camera->visibleWorldRect(), camera->zoom());
  };
  _map->cameraView = view;
  _map->lowerFloorStyle = [](int64_t, int64_t) { return LowerFloorVisualStyle::neutral(); };
  co_await world.add(_map);
  bootStep(boot);

  _worldManager = std::make_shared<WorldManager>(*_map, &_sfx);
  _map->hasItemObjectAt = [wm = _worldManager.get()](int64_t x, int64_t y) { return wm->hasItemObjectAt(x, y); };
  FloorRuntimeHost host;
  host.loadMap = [](const std::string& path) { return GameMap::loadCacheEntry(path); };
  host.bindMap = [map = _map.get()](ClientFloorRuntime& rt) { map->bindRuntime(rt); };
  host.obstacleChangeHandler = _map->obstacleTileChangedHandler();
  host.tileSet = _tileSet;
  host.detachItemsTo = [wm = _worldManager.get()](ClientFloorRuntime& rt) { wm->detachGroundItemsTo(rt); };
  host.restoreItemsFrom = [wm = _worldManager.get()](ClientFloorRuntime& rt) { wm->restoreDetachedGroundItems(rt); };
  host.reloadItemsFromMap = [wm = _worldManager.get()] { wm->reloadItemsFromMap(); };
  _pool = std::make_unique<FloorRuntimePool>(std::move(host));
  auto runtime = co_await _pool->activateFloor(floor, false, {}, false);
  bootStep(boot);
  co_await world.add(_worldManager);
  if (runtime) runtime->mapItemsHydrated = true;
  bootStep(boot);

  // The creatures and the hero.
  _pathFinder = std::make_shared<PathFinder>(_worldManager->getObstaclesLayer());
  _creatures = std::make_shared<CreatureManager>(_pathFinder, &_sfx);
  _creatures->viewFloorId = [this]() -> std::optional<int64_t> { return floorId(); };
  _creatures->floorChangeInFlightHook = [this] { return _world && _world->floorChangeInFlight(); };
  _creatures->isSimAuthority = [] { return true; };
  // A generated instance's monsters are placed by the simulation, not by the
  // wild spawner: the client draws each from the world's snapshot, under the
  // world's entity id. Other floors' monsters are the spawner's alone.
  _creatures->monsterFromSnapshot = [this](const SimEvent& event) -> std::shared_ptr<Creature> {
    const auto* e = eventAs<EntitySnapshotEvent>(event);
    if (!e || !e->alive || e->hp < 1 || !_worldManager) return nullptr;
    if (!DungeonInstanceService::ownsFloor(e->floorId)) return nullptr;
    const CreatureData* data = CreatureImport::byId(e->spriteId);
    if (!data || !data->isMonster) return nullptr;
    const int64_t tx = int64_t(std::floor(e->worldX / 16)), ty = int64_t(std::floor(e->worldY / 16));
    const int64_t maxHp = std::max<int64_t>(1, e->maxHp);
    auto monster = monsterAt(*data, e->floorId, tx, ty, e->worldX, e->worldY, std::clamp<int64_t>(e->hp, 1, maxHp), maxHp);
    if (!monster) return nullptr;
    monster->netEntityId = e->entityId;
    monster->stats.disposition = e->disposition;
    return monster;
  };
  _worldManager->viewFloorId = [this]() -> std::optional<int64_t> { return floorId(); };
  _worldManager->isStairTile = [c = _creatures.get()](int64_t x, int64_t y) { return c->isStairTile(x, y); };
  _worldManager->simInputBlocked = [this] { return _world && _world->floorChangeInFlight(); };

  const TileXY tile = walkableStartTile(_worldManager->getObstaclesLayer().get(), _start.tile,
                                        TileXY{floor.startX, floor.startY});
  _start.tile = tile;
  _start.worldX = double(tile.x) * 16;
  _start.worldY = double(tile.y) * 16;
  // Worn wings draw from the bundled sheets until the wings catalogue lands.
  WingSprites::useCatalog(standInWingsSheetPath);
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
      _creatures.get(), [wm = _worldManager.get()]() -> std::shared_ptr<const MapLayer> {
        return wm->getObstaclesLayer();
      });
  _spellFx->waveCaster = [h = _hero.get()]() -> const Creature* { return h; };
  _spells = std::make_unique<CharacterSpells>(*_hero, _spellFx.get());
  _spells->ui.showBanner = _hero->ports.banner;
  _hero->ports.spells = _spells.get();
  // A magic wall rune used from the bag or the bar aims the wall.
  soloWorldRuneHookOwner = this;
  equipmentStateManager().ports.useMagicWallRune = [s = _spells.get()](int64_t runeClassId) {
    return Spells::useMagicWallRune(*s, runeClassId);
  };
  _creatures->setCharacter(_hero.get(), _hero.get());
  _creatures->addCreature(_hero);
  _heroBat = std::make_shared<LootBat>();
  _heroBat->ownerPosition = [h = _hero.get()]() -> std::optional<Vector2> { return h->position; };
  _heroBat->ownerShowsBody = [h = _hero.get()] { return h->showsBody(); };
  _hero->add(_heroBat);

  // The stage draws the obstacle rows with the creatures between them.
  _obstacles = std::make_shared<MapObstaclesLayer>(*_map);
  _overlay = std::make_shared<MapOverlayLayer>(*_map);
  _overlay->cameraView = view;
  _overlay->setSfx(&_sfx);
  StageActors actors;
  actors.viewedFloor = [this]() -> std::optional<int64_t> { return floorId(); };
  // The ground marks (blood) lie under every actor of the floor on view.
  actors.paintEffects = [c = _creatures.get()](engine::gfx::Canvas& canvas, std::optional<int64_t> floor) {
    for (const auto& child : c->children()) {
      auto* fx = dynamic_cast<FxComponent*>(child.get());
      if (!fx || !fx->isGroundMark() || !fx->isMounted()) continue;
      if (floor && fx->fxFloor && *fx->fxFloor != *floor) continue;
      fx->renderTree(canvas);
    }
  };
  actors.creatures = [c = _creatures.get()](const std::optional<engine::gfx::Rect>&, std::vector<StageActor*>& out) {
    for (const auto& m : c->members()) out.push_back(m.get());
  };
  _stage = std::make_shared<YSortedStage>(*_map, _obstacles, _overlay.get(), std::move(actors));
  _stage->cameraView = view;
  co_await world.add(_stage);
  co_await _stage->add(_obstacles);
  co_await _stage->add(_creatures);
  co_await world.add(_overlay);
  bootEnter(boot, GameBootStage::lighting, 3);
  _overlay->rebuildLights();
  applyFloorAtmosphere(floor);
  bootStep(boot);
  // Dead players lie beneath the living.
  _corpses = std::make_shared<PlayerCorpseLayer>();
  co_await world.add(_corpses);
  HudViewRect hudView = [camera]() -> std::optional<engine::gfx::Rect> {
    if (!camera) return std::nullopt;
    return camera->visibleWorldRect();
  };
  _hpUnderlay = std::make_shared<MonsterHudUnderlay>(*_creatures);
  _hpUnderlay->viewRect = hudView;
  co_await world.add(_hpUnderlay);
  _hud = std::make_shared<CreatureHudOverlay>(*_creatures, nullptr);
  _hud->viewRect = hudView;
  co_await world.add(_hud);
  bootStep(boot);
  // Most effects hang here, above the lighting and below the creature HUD.
  _combatFx = std::make_shared<CombatFxLayer>();
  _creatures->combatFxLayer = _combatFx.get();
  co_await world.add(_combatFx);
  bootStep(boot);

  // The simulation and its bridge, and the floor's monsters.
  bootEnter(boot, GameBootStage::creatures, 2);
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
  p.ui = &_ports->ui;
  p.currentFloorId = [this] { return floorId(); };
  auto alive = _alive;
  p.changeFloor = [this, alive](int64_t f, int64_t x, int64_t y) {
    if (*alive && _world) _world->travel().changeFloor(f, x, y).onComplete([] {});
  };
  p.nowMicros = [this] { return nowMicros(); };
  // The burst plays where the hero leaves and again where it lands.
  p.hooks.teleportStoneWarp = [this, alive](int64_t f, int64_t x, int64_t y) {
    presentTeleportBurst();
    if (!*alive || !_world) return;
    _world->travel().changeFloor(f, x, y).onComplete([this, alive] {
      if (*alive) presentTeleportBurst();
    });
  };
  p.hooks.instanceClosed = [this, alive](std::optional<std::string> id) {
    if (*alive) disposeDungeonInstance(id);
  };
  // A finished run starts the class's reopen cooldown, which its entrance shows.
  p.hooks.instanceCapacity = [this, alive](const SimEvent& ev) {
    if (!*alive || ev.kind() != InstanceCapacityChangedEvent::kKind) return;
    const auto& e = static_cast<const InstanceCapacityChangedEvent&>(ev);
    DungeonInstanceService::updateCapacity(e.classId, e.maxCapacity, e.playersInside, e.cooldownRemainingSeconds);
    if (_fixtures) syncStones(floorId()).onComplete([] {});
  };
  // The boss's death also comes from the dying monster; the exit opens once.
  p.hooks.instanceBossKilled = [this, alive] {
    if (*alive && _bossExit) _bossExit->onInstanceBossKilled();
  };
  p.hooks.dungeonRewardGranted = [](const SimEvent& ev) {
    if (ev.kind() != DungeonRewardGrantedEvent::kKind) return;
    const auto& e = static_cast<const DungeonRewardGrantedEvent&>(ev);
    const DungeonClassDef* def = DungeonClasses::byId(e.classId);
    DungeonCompletionReward r{def ? def->name : e.classId, e.gainedExperience, e.itemClassIds};
    // One turn later, as the world shows it.
    engine::Executor::current().post([r] { showDungeonCompletionReward(r); });
  };
  p.hooks.batPetFetch = [this](const SimEvent& e) {
    if (e.kind() != BatPetFetchEvent::kKind) return;
    const auto& fetch = static_cast<const BatPetFetchEvent&>(e);
    LootBatRoute route;
    route.isOwnActor = [this](const std::string& id) { return _bridge && _bridge->isOwnActor(id); };
    route.localBat = [this] { return _heroBat.get(); };
    if (LootBat* bat = lootBatFor(fetch, floorId(), route)) bat->fetch(fetch.tileX, fetch.tileY);
  };
  // The moments the effects show, then one line for each milestone of play
  // that a driver of the real window waits on: kills, piles, pickups and
  // instance openings. Ids and tiles only.
  p.hooks.localEvents = [this](const std::vector<SimEventPtr>& events) {
    presentLocalEvents(events);
    for (const auto& e : events) {
      if (!e) continue;
      if (e->kind() == EntityKilledEvent::kKind) {
        const auto& k = static_cast<const EntityKilledEvent&>(*e);
        logLine("[play] kill entity " + std::to_string(k.entityId) + " on floor " + std::to_string(floorId()));
      } else if (e->kind() == GroundLootSpawnedEvent::kKind) {
        const auto& g = static_cast<const GroundLootSpawnedEvent&>(*e);
        logLine("[play] pile on floor " + std::to_string(g.floorId) + " at " + std::to_string(g.tileX) + "," +
                std::to_string(g.tileY));
      } else if (e->kind() == LootGrantedEvent::kKind) {
        const auto& g = static_cast<const LootGrantedEvent&>(*e);
        if (_bridge && !_bridge->isLocalActor(g.actorId)) continue;
        logLine("[play] pickup item " + std::to_string(g.itemClassId) + " x" + std::to_string(g.count) + " gold " +
                std::to_string(g.gold));
      } else if (e->kind() == InstanceOpenedEvent::kKind) {
        const auto& o = static_cast<const InstanceOpenedEvent&>(*e);
        std::string floors;
        for (int64_t f : o.floorIds) floors += (floors.empty() ? "" : ",") + std::to_string(f);
        logLine("[play] instance " + o.classId + " seed " + std::to_string(o.seed) + " floors " + floors);
      }
    }
  };
  _bridge = std::make_unique<GameWorldSimBridge>(p, _options.seed);
  _bridge->shareEntityIdAllocator();
  bootStep(boot);
  // The hero's casts, pulses and bursts go to the other players through the
  // bridge's session; solo's is never connected, so nothing leaves.
  if (_spells)
    _spells->relaySpellFx = [this](const NetSpellFx& fx) {
      if (_bridge) _bridge->broadcastSpellFx(fx);
    };
  wireBossExit();
  restoreSimInstance();
  // Solo play is the authority and runs every intent here; while the world
  // session connects or plays, intents go to that world instead.
  ClientRuntime::WorldSession remote;
  remote.worldMode = [] { return simSession().wanted; };
  remote.connected = [] { return simSession().isConnected(); };
  remote.serverCharacter = [] { return playingOnline(); };
  remote.send = [](const SimIntentPtr& i) { simSession().remoteSender()(i); };
  _runtime = ClientRuntime::following(
      [this](const SimIntentPtr& i) {
        if (!_bridge) return;
        if (onIntent) onIntent(i);
        _bridge->submitAndApply(i);
      },
      [this](const std::vector<SimEventPtr>& events) {
        if (_bridge) _bridge->applyEvents(events);
      },
      std::move(remote));
  // The world's events reach this world through the runtime's one door.
  // Snapshots, poses and relayed effects wait for the replication.
  simSession().onEvents = [runtime = std::weak_ptr<ClientRuntime>(_runtime)](const std::vector<SimEventPtr>& events) {
    if (auto r = runtime.lock()) r->reconcile(events);
  };
  _worldManager->clientRuntime = _runtime;
  _worldManager->localActorId = "local";
  _worldManager->dynamicCollisionIndex = &_bridge->collisionIndex();
  // A tap reads an altar tile as an altar only where the world keeps one.
  auto altarTiles = [this](auto list) {
    std::vector<WorldManager::TileEntry> out;
    if (_bridge)
      for (const auto& a : list(_bridge->world(), floorId())) out.push_back({a.x, a.y});
    return out;
  };
  _worldManager->offerAltairs = [altarTiles] {
    return altarTiles([](SoloWorldHost& h, int64_t f) { return h.offerAltairsOn(f); });
  };
  _worldManager->summonAltairs = [altarTiles] {
    return altarTiles([](SoloWorldHost& h, int64_t f) { return h.summonAltairsOn(f); });
  };

  wireHero();
  wireFixtures();
  wireFloorSim();
  bootStep(boot);

  bootEnter(boot, GameBootStage::joining, 3);
  handSimTheFloor(floor);
  _bridge->applyLiveDoorsToCurrentMap();
  bindChestTaps();
  bootStep(boot);
  co_await syncStones(floor.id);
  bootStep(boot);
}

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
  return inventory_ui::openGivingChestOverlay(bag, take);
}

engine::Future<void> SoloWorld::syncStones(int64_t floorId) {
  // Missing stone art leaves the stones unmarked; the floor is still played.
  try {
    if (_fixtures) co_await _fixtures->syncTeleportPads(floorId);
    if (_fixtures) co_await _fixtures->syncTeleportStones(floorId);
  } catch (const std::exception& e) {
    logLine(std::string("teleport stones of floor ") + std::to_string(floorId) + " not shown: " + e.what());
  }
}

CharacterPorts SoloWorld::heroPorts() {
  CharacterPorts p;
  // This world runs the simulation: what it counts (stalk focus) the bridge copies.
  p.isSimAuthority = [] { return true; };
  p.enhanceGlowShown = [] { return gameUiSettings().showEnhanceGlow; };
  p.barkSkin = [this] { return _spells && _spells->skillLoadout().barkSkin(); };
  p.relaySpellFx = [this](const NetSpellFx& fx) {
    if (_spells) _spells->broadcastSpellFx(fx);
  };
  p.banner = [this](const std::string& text) {
    _banners.push_back(text);
    _chat.push_back(text);
  };
  p.hotbarPress = [this](int64_t slot, std::function<bool()>) {
    if (slot < 0 || slot >= int64_t(actionBar.size()) || !actionBar[size_t(slot)] || !_spells) return;
    _spells->cast(*actionBar[size_t(slot)]);
  };
  return p;
}

void SoloWorld::wireHero() {
  // Each step the hero starts is one move start of the local actor, its
  // moveSeq counted by the hero's rejection filter (1, 2, ...).
  _worldManager->publishSimMoveStart =
      makeMoveStartPublisher(*_worldManager, [this] { return _world && _world->floorChangeInFlight(); });
  GameCamera* camera = _world ? _world->camera : nullptr;
  _hero->visibleWorld = [camera]() -> std::optional<engine::gfx::Rect> {
    if (!camera) return std::nullopt;
    return camera->visibleWorldRect();
  };
  // The HUD chips read the hero; the death screen's "Start over" asks the simulation.
  soloWorldHudHooksOwner = this;
  hudStatusReader() = [this] {
    if (!_hero) throw std::logic_error("EquipmentStateManager.character used before world init");
    return soloWorldHeroStatus(*_hero);
  };
  // The respawn at the home entrance: the client travels home first and
  // the simulation then revives the hero there. Asking the simulation alone
  // left the client on the floor of the death, at the home tile's numbers.
  _hero->onRespawnRequest = [this] {
    if (_fixtures) _fixtures->respawnAtEntrance().onComplete([] {});
  };
  deathOverlayRespawn() = [this] {
    if (_hero) _hero->respawn();
  };
  arenaStartMatchSubmit() = [this] {
    auto i = std::make_shared<StartArenaMatchIntent>();
    i->actorId = "local";
    if (_runtime) _runtime->submitIntent(i);
    return true;
  };
  _hero->onFloorStep = [this](int64_t x, int64_t y) {
    if (!_fixtures) return;
    _fixtures->tryStairsAt(x, y).onComplete([] {});
    _fixtures->tryActivateNearbyTeleportStone({x, y});
  };
}

void SoloWorld::wireFixtures() {
  TravelFixtures::Ports f;
  f.floorById = [this](int64_t id) { return floorById(id); };
  f.migrateFloorId = [this](int64_t id) { return migrateFloorId(id); };
  f.currentFloorId = [this] { return floorId(); };
  f.floorChangeInFlight = [this] { return _world && _world->floorChangeInFlight(); };
  f.changeFloor = [this](int64_t id, int64_t x, int64_t y, FloorTravel::Options o) {
    if (o.fromDungeonExit) return leaveThroughDungeonExit(id, x, y, o);
    return _world->travel().changeFloor(id, x, y, o);
  };
  f.isDungeonExitStair = [this](const DungeonStair& s) { return isDungeonExitStair(s); };
  f.finishDungeonExit = [this] { return finishDungeonExit(); };
  f.characterDead = [this] { return _hero && _hero->dead(); };
  f.fightStatusRemainingSeconds = [this] { return _hero ? _hero->fightStatusRemainingSeconds : 0.0; };
  f.mountedInWorld = [this] { return _world != nullptr; };
  f.playTeleportBurst = [this] { presentTeleportBurst(); };
  f.clearActionQueue = [] {};
  f.stopHeldWalk = [this] {
    if (_hero) _hero->stopHeldWalk();
  };
  f.respawnAt = [this](int64_t x, int64_t y) { placeCharacterAt(x, y); };
  f.isNonPvpTile = [this](int64_t floor, int64_t x, int64_t y) {
    return _worldManager && _worldManager->isNonPvpTileOnFloor(floor, x, y);
  };
  f.meetsEntryLevel = [](const std::string&) { return true; };
  f.enterProceduralInstance = [this](const std::string& classId) { return enterDungeonInstance(classId); };
  f.instanceOwnsFloor = [](int64_t id) { return DungeonInstanceService::ownsFloor(id); };
  f.simConnected = [] { return false; };
  f.simInputBlocked = [this] { return _worldManager && _worldManager->inputBlocked(); };
  f.runtime = _runtime.get();
  f.submitIntentActorId = [] { return std::string("local"); };
  f.sessionActorId = [] { return std::optional<std::string>(); };
  f.publishSimTravel = [this](int64_t id, int64_t x, int64_t y) { publishSimTravel(id, x, y); };
  f.banner = [this](const std::string& text) {
    _banners.push_back(text);
    _chat.push_back(text);
  };
  f.logLine = [this](const std::string& line) { logLine(line); };
  f.itemsLayer = [this]() -> MapLayer* { return _worldManager ? _worldManager->getItemsMapLayer().get() : nullptr; };
  f.hasTileSprite = [this](int64_t gid) { return _tileSet && _tileSet->tileSprites.count(gid) != 0; };
  f.obstaclesLayer = [this]() -> MapLayer* {
    return _worldManager ? _worldManager->getObstaclesLayer().get() : nullptr;
  };
  wireTravelProps(f);
  _fixtures = std::make_unique<TravelFixtures>(std::move(f));
}

void SoloWorld::wireFloorSim() {
  ClientFloorSim::Ports s;
  s.isSimAuthority = [] { return true; };
  s.floorById = [this](int64_t id) { return floorById(id); };
  s.currentFloorId = [this] { return floorId(); };
  s.floorChangeInFlight = [this] { return _world && _world->floorChangeInFlight(); };
  // A static floor a saved monster world captured is topped up, not refilled.
  s.populationTopUp = [this](int64_t id) { return id >= -999 && _restoredMonsterFloors.contains(id); };
  s.loadMapIntoSim = [this](const DungeonFloor& f) -> engine::Future<void> {
    if (!soloWorldCachedMap(f)) co_await GameMap::loadCacheEntry(f.map);
    handSimTheFloor(f);
  };
  s.characterPosition = [this] {
    return _hero ? SpawnCentre{_hero->position.x, _hero->position.y} : SpawnCentre{};
  };
  // The floor's monsters come from the wild spawner; the bridge registers
  // them with the simulation, which moves and fights them from then on.
  if (_options.sources.zoneText) ZoneCache::setTextLoader(_options.sources.zoneText);
  _spawner = std::make_unique<WildMonsterSpawner>(_worldManager.get(), *_creatures, &_spawnRandom);
  _spawner->isSimAuthority = [] { return true; };
  _spawner->nowEpochMs = [] {
    return int64_t(engine::FramePacing::epochMillis());
  };
  s.loadZones = [this](const std::string& path) -> engine::Future<void> {
    if (_spawner && !path.empty()) _spawner->loadZones(path);
    co_return;
  };
  // The floor's altars come with its zone document, read once per prepared floor.
  s.syncFloorSigns = [this](int64_t id) { handSimTheAltars(id); };
  s.spawnGroup = [this](int64_t floorId, SpawnCentre at, bool topUp) -> engine::Future<void> {
    if (!_spawner) co_return;
    // An open instance thins the wild floors out; the floor's start and
    // stair tiles stay free.
    const auto inst = DungeonInstanceService::current();
    const std::optional<SpawnInstanceView> view =
        inst ? std::optional<SpawnInstanceView>(spawnInstanceViewOf(*inst)) : std::nullopt;
    const SpawnInstanceView* v = view ? &*view : nullptr;
    std::set<std::pair<int64_t, int64_t>> reserved;
    for (const TileXY& t : spawnReserveTiles(floorId, floorById(floorId), v)) reserved.insert({t.x, t.y});
    _spawner->spawnProgressive({at.x, at.y}, monstersPerZoneForFloor(floorId, v), reserved, floorId, topUp,
                               swarmTightnessForFloor(floorId, v));
    _spawner->drainQueueNow();
    _spawner->spawnFromNodes(floorId);
  };
  // Monsters of floors out of view stay with the manager, out of the scene.
  ParkedMonsters::Sim sim;
  sim.holdsAlive = [this](int64_t entityId) { return _bridge && _bridge->world().monsterAlive(entityId); };
  // Once the bridge has registered the client's monsters, the simulation
  // answers for every one of them.
  sim.clientPopulated = [this] { return _bridge && _bridge->monsterRegistrations() > 0; };
  _parked = std::make_unique<ParkedMonsters>(*_creatures, std::move(sim));
  s.detachMonstersOf = [this](int64_t id) {
    if (_parked) _parked->parkFloor(id);
  };
  _floorSim = std::make_unique<ClientFloorSim>(std::move(s));
}

void SoloWorld::handSimTheFloor(const DungeonFloor& floor) {
  CachedFloorMapPtr map = soloWorldCachedMap(floor);
  if (!map || !_bridge) return;
  auto table = TileCollision::instance();
  _bridge->world().ensureFloorMap(floor.id, *map, floor.levelGates, table.get());
  _bridge->world().setEntranceStairs(floor.id, floor.stairs);
}

void SoloWorld::handSimTheAltars(int64_t id) {
  const DungeonFloor* floor = floorById(id);
  if (!floor || floor->zones.empty() || !_bridge || !_options.sources.zoneText) return;
  const std::optional<std::string> text = _options.sources.zoneText(floor->zones);
  if (!text) return;
  boost::system::error_code ec;
  boost::json::value doc = boost::json::parse(*text, ec);
  if (ec || !doc.is_object()) return;  // the spawner reports a broken zone file
  try {
    _bridge->world().setFloorAltars(id, doc.as_object());
  } catch (const std::exception& e) {
    logLine(std::string("[play] altars not loaded: ") + e.what());
  }
}

void SoloWorld::applyFloorAtmosphere(const DungeonFloor& floor) {
  FloorKindInputs in;
  in.floorId = floor.id;
  in.underwaterLightingFlag = floor.underwaterLighting;
  _floorKind = classifyFloor(in);
  if (!_map) return;
  _map->waterEffects = !_floorKind.underwater;
  _map->surfaceDaylight = _floorKind.surface ? 1.0 : 0.0;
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
}

void SoloWorld::tickOffViewFloors(double dt) {
  if (_floorSim && _bootstrapped) _floorSim->tickOffViewFloors(dt);
}

void SoloWorld::syncNight(int64_t) {}

void SoloWorld::tickBridge(double dt) {
  if (_bridge && _bootstrapped) _bridge->tick(dt);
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

void SoloWorld::characterTap(Vector2 world) {
  if (!_hero || (_worldManager && _worldManager->inputBlocked())) return;
  _hero->onTap(world);
}

// ---- floor travel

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
  travelState().begin(floorName);
}
void SoloWorld::endTravelVeil() {
  _veiled = false;
  travelState().end();
}

bool SoloWorld::isMaterialized(const DungeonFloor& floor) const { return _pool && _pool->isMaterialized(floor); }

void SoloWorld::leaveFloor(int64_t previousFloorId) {
  if (_hero) _hero->stopHeldWalk();
  if (_worldManager)
    stashFloorLoot(*_worldManager, _bridge ? &_bridge->groundLootProjection() : nullptr, _loot, previousFloorId);
  // The simulation keeps the left floor's monsters; the client keeps them parked.
  if (_parked) _parked->parkFloor(previousFloorId);
  clearBloodStains({_creatures.get(), _world});
}

engine::Future<void> SoloWorld::loadFloor(const DungeonFloor& floor) {
  if (!_pool) throw std::runtime_error("the world is not loaded");
  co_await _pool->activateFloor(floor, true);
  if (_pathFinder && _worldManager) _pathFinder->setLayer(_worldManager->getObstaclesLayer());
  handSimTheFloor(floor);
  if (_bridge) _bridge->applyLiveDoorsToCurrentMap(floor.id);
}

void SoloWorld::enteredFloor(int64_t id, TileXY landing) {
  // The landing, not the hero's tile: it still stands where it left.
  logLine("[play] floor " + std::to_string(id) + " at " + std::to_string(landing.x) + "," + std::to_string(landing.y));
}

engine::Future<void> SoloWorld::presentFloor(const DungeonFloor& floor, TileXY) {
  if (_worldManager)
    restoreFloorLoot(*_worldManager, _bridge ? &_bridge->groundLootProjection() : nullptr, _loot, floor.id);
  applyFloorAtmosphere(floor);
  bindChestTaps();
  if (_bossExit) _bossExit->refreshBossFloorStairVisual();
  if (_overlay) _overlay->rebuildLights();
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

void SoloWorld::bindSaveSession() {
  SaveSession* session = _options.saveSession;
  if (!session || !_hero) return;
  _savePort = std::make_unique<CharacterSavePort>(*_hero, &actionBar);
  session->setCharacter(_savePort.get());
  session->captureMonsterWorld = [this]() -> std::optional<SavedMonsterWorld> { return captureMonsterWorld(); };
  session->captureActiveInstance = [this] { return activeInstanceRecord(); };
  session->captureTakenChestItems = [this, session] {
    if (_bridge) return _bridge->world().takenMapChestItems();
    return session->save() ? session->save()->world.takenChestItems : std::vector<std::string>{};
  };
  // Every save's place and hit points, as it took them (a leave saves
  // through the session directly): what a driver checks a restart against.
  session->onCaptured = [this](const CharacterWorldState& w) {
    logLine("[play] captured floor " + std::to_string(w.floorId) + " at " + std::to_string(w.gridX) + "," +
            std::to_string(w.gridY) + " hp " + std::to_string(w.hitPoints));
  };
  // The save's place, vitals, bag and gear become the hero's; the resolved
  // start tile (walkable, the arena and dead floors replaced) wins over the
  // saved one.
  session->applyToCharacter();
  for (const SavedItem& lost : session->unplacedItems)
    logLine("restored item " + std::to_string(lost.classId) + " found no place in bag, slots or stash");
  placeCharacterAt(_start.tile.x, _start.tile.y);
  _start.name = _hero->displayName;
  // What the save gave back, before any bite: a driver checks it against
  // the last capture.
  logLine("[play] restored floor " + std::to_string(floorId()) + " at " + std::to_string(_start.tile.x) + "," +
          std::to_string(_start.tile.y) + " hp " + std::to_string(_hero->hitPoints));
}

void SoloWorld::unbindSaveSession() {
  SaveSession* session = _options.saveSession;
  if (!session || !_savePort) return;
  session->setCharacter(nullptr);
  session->captureMonsterWorld = nullptr;
  session->captureActiveInstance = nullptr;
  session->captureTakenChestItems = nullptr;
  session->onCaptured = nullptr;
  _savePort.reset();
}

void SoloWorld::persistSave() {
  ++_saves;
  SaveSession* session = _options.saveSession;
  if (!session || !session->save() || !_bootstrapped) return;
  // The capture keeps the save's floor: the world writes the floor it stands on.
  session->save()->world.floorId = floorId();
  auto alive = _alive;
  auto saved = session->persist();
  saved.onComplete([this, alive, saved] {
    if (!*alive) return;
    if (saved.hasError()) {
      std::string why = errorText(saved.exception());
      logLine("save failed: " + why);
      _saveFailure.setValue(std::move(why));
    } else {
      _saveFailure.setValue(std::nullopt);
      if (_hero)
        logLine("[play] saved floor " + std::to_string(floorId()) + " at " + std::to_string(_hero->gridPosition.x()) +
                "," + std::to_string(_hero->gridPosition.y()));
    }
  });
}

SavedMonsterWorld SoloWorld::captureMonsterWorld() const {
  std::vector<MonsterCaptureRow> rows;
  if (_creatures) {
    for (const auto& c : _creatures->members()) {
      if (!c || c->kind() != CreatureKind::monster) continue;
      const auto& m = static_cast<const Monster&>(*c);
      MonsterCaptureRow r;
      r.creatureId = m.creatureId;
      r.floorId = m.simFloor();
      r.x = m.position.x;
      r.y = m.position.y;
      r.hp = m.hitPoints;
      r.maxHp = m.maxHitPoints;
      r.spawnNodeKey = m.spawnNodeKey;
      r.dead = m.dead();
      r.summon = m.isOwnedSummon() || m.talkNpcId().has_value();
      rows.push_back(std::move(r));
    }
  }
  std::set<int64_t> spawned = _floorSim ? _floorSim->spawnedFloorIds() : std::set<int64_t>{};
  spawned.insert(_restoredMonsterFloors.begin(), _restoredMonsterFloors.end());
  const int64_t now = int64_t(engine::FramePacing::epochMillis());
  std::vector<SavedSpawnCooldown> pending = _spawner ? _spawner->pendingNodeCooldowns(now) : std::vector<SavedSpawnCooldown>{};
  return vorthune::captureMonsterWorld(rows, spawned, {}, std::move(pending), now);
}

std::shared_ptr<Monster> SoloWorld::monsterAt(const CreatureData& data, int64_t floorId, int64_t tileX, int64_t tileY,
                                               double worldX, double worldY, int64_t hp, int64_t maxHp) {
  auto monster = Monster::fromData(data, _creatures.get(), _worldManager.get(), tileX, tileY);
  if (!monster) return nullptr;
  monster->simFloorId(floorId);
  monster->maxHitPoints = maxHp;
  monster->hitPoints = hp;
  monster->setGridPositionAndWorldPosition(GridPosition::fromXY(tileX, tileY), {worldX, worldY});
  return monster;
}

void SoloWorld::restoreMonsterWorld(const SavedMonsterWorld& saved) {
  if (!_creatures || !_worldManager) return;
  const int64_t now = int64_t(engine::FramePacing::epochMillis());
  for (int64_t f : saved.floorsCaptured) {
    _restoredMonsterFloors.insert(f);
    // A restored instance floor is never populated again.
    if (f <= -1000 && _floorSim) _floorSim->markSpawned(f);
  }
  if (_spawner) _spawner->carryover.load(saved, now);
  const int64_t current = floorId();
  for (const SavedMonsterSnapshot& s : saved.live) {
    const CreatureData* data = CreatureImport::byId(s.spriteId);
    const DungeonFloor* floor = floorById(s.floorId);
    RestoreCheck check;
    check.knownMonster = data && data->isMonster;
    check.allowedCreatures = floor ? &floor->creatures : nullptr;
    if (auto inst = DungeonInstanceService::instanceOwningFloor(s.floorId)) check.instanceBossId = inst->bossCreatureId;
    if (!restoreSavedMonster(s, check)) continue;
    // A node's monster comes back through its node, which the floor's
    // population spawns again with the carried-over cooldown.
    if (s.spawnNodeKey) continue;
    auto monster = monsterAt(*data, s.floorId, s.worldX / 16, s.worldY / 16, double(s.worldX), double(s.worldY),
                             restoredHitPoints(s), std::max<int64_t>(1, s.maxHp));
    if (!monster) continue;
    _creatures->addCreature(monster);
    // Parked: kept by the manager, out of the scene until its floor shows.
    if (s.floorId != current && _parked) _parked->park(*monster);
  }
}

void SoloWorld::unloadWorld(MyWorld&) {
  _bootstrapped = false;
  soloWorldReleaseRuneHook(this);
  if (_creatures) _creatures->combatFxLayer = nullptr;
  _travelPads.clear();
  _stonePads.clear();
  // A veil left up by a change the unload cut short would cover the next screen.
  if (_veiled) endTravelVeil();
}

}  // namespace vorthune
