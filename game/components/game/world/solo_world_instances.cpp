// The dungeon instances of solo play: entering one through its entrance
// stair, keeping it in the save, reopening it when a saved character comes
// back inside it, and leaving when the simulation closes it.
#include <algorithm>
#include <cstdlib>
#include <stdexcept>

#include "imports/dungeon_class_import.h"
#include "components/catalogs/dungeon_floors.h"
#include "components/catalogs/item_import.h"
#include "components/game/creatures/creature_manager.h"
#include "components/game/creatures/monster.h"
#include "components/game/creatures/wild_monster_spawner.h"
#include "components/game/map/game_map.h"
#include "components/game/map/client_floor_runtime.h"
#include "components/game/map/map_layer.h"
#include "components/game/map/minimap_cache.h"
#include "components/game/map/path_finder.h"
#include "components/game/map/world_manager.h"
#include "components/game/player/character.h"
#include "components/game/items/ground_loot_projection.h"
#include "components/game/sim/game_world_sim_bridge.h"
#include "components/game/sim/net_instance_open_json.h"
#include "components/game/world/dungeon_instance.h"
#include "components/game/world/instance_entry.h"
#include "components/game/world/solo_world.h"
#include "components/game/items/equipment_state_manager.h"
#include "net/client/sim_session.h"
#include "components/ui/game_ui_settings.h"
#include "dungeon/dungeon_classes.h"
#include "platform/runtime/executor.h"
#include "platform/runtime/frame_pacing.h"
#include "save/save_session.h"
#include "sim/client_runtime.h"
#include "sim/protocol/intent_movement.h"
#include "sim/protocol/intents.h"
#include "sim/npcs/npc_catalog.h"
#include "sim/quests/quest_catalog.h"
#include "sim/story_activities.h"

namespace vorthune {

namespace {

// The process-wide instance caches, and the client map cache beside them:
// a generated floor is loaded by the floor pool like any other map.
class SoloWorldInstanceRegistries final : public DefaultDungeonInstanceRegistries {
 public:
  // The world's floor pool, asked for at each close: the pool is built after these.
  explicit SoloWorldInstanceRegistries(std::function<FloorRuntimePool*()> pool) : _pool(std::move(pool)) {}
  void registerMinimapFloor(int64_t floorId, const CachedFloorMap& map, const std::string& name) override {
    MinimapCache::instance().registerFloor(floorId, map, name);
  }
  void removeMinimapFloor(int64_t floorId) override { MinimapCache::instance().removeFloors({floorId}); }
  // A closed instance's floors keep no path finder and no materialised copy.
  void evictFloorNav(int64_t floorId) override {
    FloorNav::evict(floorId);
    if (FloorRuntimePool* pool = _pool ? _pool() : nullptr) pool->evictFloors({floorId});
  }
  void putMap(const std::string& path, const CachedFloorMap& map) override {
    DefaultDungeonInstanceRegistries::putMap(path, map);
    GameMap::assetCache().put(path, DefaultDungeonInstanceRegistries::cachedMap(path));
  }
  void removeMap(const std::string& path) override {
    DefaultDungeonInstanceRegistries::removeMap(path);
    GameMap::assetCache().erase(path);
  }
  void patchCachedItemsTile(const std::string& path, int64_t x, int64_t y, int64_t gid) override {
    DefaultDungeonInstanceRegistries::patchCachedItemsTile(path, x, y, gid);
    GameMap::patchCachedItemsTile(path, x, y, gid);
  }
  // A new instance's seed is the clock's, except in a build with test seams given
  // VORTHUNE_SIM_SEED: scripted roads then meet the same floors every run.
  int64_t nowMicrosSinceEpoch() override {
#ifdef VORTHUNE_TEST_SEAMS
    if (const char* fixed = std::getenv("VORTHUNE_SIM_SEED"); fixed && *fixed) {
      char* end = nullptr;
      const long long seed = std::strtoll(fixed, &end, 10);
      if (end && *end == '\0' && seed > 0) return int64_t(uint64_t(seed) + uint64_t(_opened++));  // wraps, never overflows
    }
#endif
    return DefaultDungeonInstanceRegistries::nowMicrosSinceEpoch();
  }

 private:
  std::function<FloorRuntimePool*()> _pool;
  int64_t _opened = 0;
};

}  // namespace

void SoloWorld::installInstanceRegistries() {
  DungeonInstanceService::reset();
  DungeonInstanceService::setRegistries(std::make_shared<SoloWorldInstanceRegistries>([this] { return _pool.get(); }));
}

void SoloWorld::dropInstances() {
  // The instances are this world's; their floors must not outlive it.
  for (const auto& inst : DungeonInstanceService::instances())
    if (inst) DungeonInstanceService::closeInstance(inst->instanceId);
  if (auto cur = DungeonInstanceService::current()) DungeonInstanceService::closeInstance(cur->instanceId);
  DungeonInstanceService::reset();
  DungeonInstanceService::setRegistries(nullptr);
}

std::optional<boost::json::object> SoloWorld::activeInstanceRecord() const {
  auto cur = DungeonInstanceService::current();
  if (!cur || cur->floorIds.empty()) return std::nullopt;
  NetInstanceOpen r;
  r.classId = cur->classDef.id;
  r.seed = cur->seed;
  r.instanceId = cur->instanceId;
  r.floorIds = cur->floorIds;
  r.levelCount = cur->levelCount;
  r.bossKilled = cur->exitRevealed && cur->bossCreatureId.has_value();
  r.bossFightStarted = cur->bossFightStarted;
  r.playersInside = 0;
  r.maxCapacity = 5;
  // The exit leads back to where the instance was entered: the city's
  // portal into it, else the stair or tile it was opened from.
  r.cityFloorId = cur->cityFloorId;
  r.cityX = cur->cityX;
  r.cityY = cur->cityY;
  if (const DungeonFloor* city = floorById(DungeonFloors::cityFloorId())) {
    for (const DungeonStair& s : city->stairs)
      if (s.isTeleport() && s.toFloor == cur->floorIds.front()) {
        r.cityFloorId = city->id;
        r.cityX = s.x;
        r.cityY = s.y;
        break;
      }
  }
  if (_bridge)
    if (auto sim = _bridge->world().activeInstance()) r.timeoutRemainingSeconds = sim->remainingSeconds;
  return netInstanceOpenToJson(r);
}

void SoloWorld::syncActiveInstanceSave() {
  SaveSession* session = _options.saveSession;
  if (!session || !session->save()) return;
  session->save()->world.activeInstance = activeInstanceRecord();
}

void SoloWorld::restoreSavedInstance(CharacterSave& save) {
  if (!save.world.activeInstance) return;
  std::string why;
  auto record = netInstanceOpenFromJson(*save.world.activeInstance, &why);
  if (record && record->classId.empty()) record.reset(), why = "it names no dungeon class";
  if (record)
    if (auto refusal = netInstanceOpenRefusal(*record)) record.reset(), why = *refusal;
  if (record && !record->floorIds.empty()) {
    // The simulation starts empty and gives a reopened instance the first
    // block of floor ids; the client uses the same block, and the saved
    // floor moves with its level.
    try {
      const std::vector<int64_t> fresh = nextExclusiveInstanceFloorIds(int64_t(record->floorIds.size()), {});
      for (size_t i = 0; i < record->floorIds.size(); ++i)
        if (save.world.floorId == record->floorIds[i]) save.world.floorId = fresh[i];
      record->floorIds = fresh;
    } catch (const std::exception& e) {
      record.reset();
      why = e.what();
    }
  }
  if (record) {
    try {
      auto inst = DungeonInstanceService::open(record->classId, record->cityFloorId, record->cityX, record->cityY,
                                               record->levelCount, record->floorIds, record->instanceId, record->seed);
      if (record->bossFightStarted) DungeonInstanceService::beginBossFight();
      if (record->bossKilled) DungeonInstanceService::revealExitPortal();
      _restoredInstance = *record;
      _restoredInstance->floorIds = inst->floorIds;
      return;
    } catch (const std::exception& e) {
      why = e.what();
    }
  }
  // The world starts without it: a floor of the lost instance is then
  // unknown and the hero starts at home.
  logLine("saved dungeon instance not reopened: " + why);
  save.world.activeInstance.reset();
}

void SoloWorld::restoreSimInstance() {
  if (!_restoredInstance || !_bridge) return;
  const NetInstanceOpen& r = *_restoredInstance;
  SoloRestoredInstance in;
  in.classId = r.classId;
  in.seed = r.seed;
  in.levelCount = r.levelCount;
  in.originFloorId = r.cityFloorId;
  in.originX = r.cityX;
  in.originY = r.cityY;
  in.bossKilled = r.bossKilled;
  in.timeoutRemainingSeconds = r.timeoutRemainingSeconds;
  try {
    const std::vector<int64_t> ids = _bridge->world().restoreInstance(in);
    if (ids != r.floorIds) logLine("restored dungeon instance " + r.classId + " has other floor ids in the simulation");
  } catch (const std::exception& e) {
    logLine("restored dungeon instance " + r.classId + " not rebuilt in the simulation: " + e.what());
  }
  // Its monsters come back from the saved monster world, never afresh.
  if (auto cur = DungeonInstanceService::current())
    for (int64_t f : cur->floorIds)
      if (_floorSim) _floorSim->markSpawned(f);
}

namespace {

// The intent that asks the simulation for its copy of the instance.
std::shared_ptr<OpenInstanceIntent> soloOpenIntent(const DungeonInstance& inst, int64_t originFloorId,
                                                   TileXY originTile, int64_t goldCost,
                                                   std::optional<int64_t> scrollItemClassId = {}) {
  auto open = std::make_shared<OpenInstanceIntent>();
  open->actorId = "local";
  open->classId = inst.classDef.id;
  open->seed = inst.seed;
  open->cityFloorId = originFloorId;
  open->cityX = originTile.x;
  open->cityY = originTile.y;
  open->levelCount = inst.levelCount;
  open->goldCost = goldCost;
  open->scrollItemClassId = scrollItemClassId;
  return open;
}

// Asks the simulation to open its copy of the instance. The simulation
// holds the floor ids: an earlier instance that nobody entered (the hero
// fell on its way in) it drops on this open without a word and reuses its
// ids, where the copy here still held them and took the next block. The
// stale copies then go and this one is built again over the simulation's
// ids. None (and the copy here closed) when the simulation refused.
DungeonInstanceService::InstancePtr soloSubmitInstanceOpen(SoloWorld& world, DungeonInstanceService::InstancePtr inst,
                                                           int64_t originFloorId, TileXY originTile, int64_t goldCost,
                                                           std::optional<int64_t> scrollItemClassId = {}) {
  auto open = soloOpenIntent(*inst, originFloorId, originTile, goldCost, scrollItemClassId);
  if (world.runtime()) world.runtime()->submitIntent(open);
  // A world server answers later, with the record the copy here is then
  // reconciled with; only this program's own simulation answers at once.
  if (world.bridge() && world.isSimAuthority()) {
    auto sim = world.bridge()->world().activeInstance();
    if (!sim || sim->instanceId != inst->instanceId || sim->floorIds.size() != inst->floorIds.size()) {
      // A refused open leaves nothing to walk into.
      world.logLine("dungeon " + inst->classDef.id + " was not opened by the simulation");
      DungeonInstanceService::closeInstance(inst->instanceId);
      return nullptr;
    }
    if (sim->floorIds != inst->floorIds) {
      auto taken = [&](const DungeonInstance& other) {
        return std::any_of(other.floorIds.begin(), other.floorIds.end(), [&](int64_t f) {
          return std::find(sim->floorIds.begin(), sim->floorIds.end(), f) != sim->floorIds.end();
        });
      };
      std::vector<DungeonInstanceService::InstancePtr> stale;
      for (const auto& other : DungeonInstanceService::instances())
        if (other && other->instanceId != inst->instanceId && taken(*other)) stale.push_back(other);
      if (auto cur = DungeonInstanceService::current())
        if (cur->instanceId != inst->instanceId && taken(*cur) &&
            std::find(stale.begin(), stale.end(), cur) == stale.end())
          stale.push_back(cur);
      for (const auto& old : stale) {
        for (int64_t f : old->floorIds)
          if (world.floorSim()) world.floorSim()->forget(f);
        DungeonInstanceService::closeInstance(old->instanceId);
      }
      const std::string id = inst->instanceId;
      DungeonInstanceService::closeInstance(id);
      try {
        inst = DungeonInstanceService::open(inst->classDef.id, inst->cityFloorId, inst->cityX, inst->cityY,
                                            inst->levelCount, sim->floorIds, id, inst->seed);
      } catch (const std::exception& e) {
        world.logLine("dungeon " + open->classId + " not rebuilt over the simulation's floors: " + e.what());
        return nullptr;
      }
    }
  }
  for (int64_t f : inst->floorIds)
    if (world.floorSim()) world.floorSim()->markSpawned(f);
  return inst;
}

void soloPlaceCityEntryPortal(const DungeonInstance& inst, TileXY portalTile) {
  // Every class without a static entrance gets the city portal.
  if (!DungeonFloors::hasStaticInstanceEntry(inst.classDef.id))
    DungeonFloors::setCityEntryPortal(inst.classDef.id, inst.floorIds.front(), inst.startX(), inst.startY(),
                                      portalTile.x, portalTile.y);
  else
    DungeonFloors::clearCityEntryPortal();
}

}  // namespace

namespace {
// The world refuses an opening it cannot pay for without a word: the hero
// is told here, never left waiting beside a portal that is not there.
std::string dungeonNotOpenedText(int64_t gold) {
  const int64_t cost = QuestCatalog::portalGoldCost();
  if (gold < cost) return "You need " + std::to_string(cost) + " gold to open a portal.";
  return "The dungeon did not open.";
}
}  // namespace

engine::Future<bool> SoloWorld::enterDungeonInstance(std::string classId, bool leavePortalAtPlayer, bool toBoss,
                                                     std::optional<int64_t> scrollItemClassId) {
  if (!_hero || !_world || _enteringInstance) co_return false;
  InstanceEntryState st;
  st.floorChangeInFlight = _world->floorChangeInFlight();
  st.characterDead = _hero->dead();
  st.characterLevel = _hero->level;
  st.requiredLevel = DungeonClasses::requiredLevel(classId);  // the entrance rule's level
  st.cooldownRemaining = DungeonInstanceService::cooldownRemainingFor(classId);
  const InstanceEntryVerdict verdict = checkInstanceEntry(st);
  if (verdict != InstanceEntryVerdict::allowed) {
    if (std::string text = instanceEntryBanner(verdict, st); !text.empty()) showBanner(text);
    co_return false;
  }
  if (!DungeonClasses::byId(classId)) co_return false;

  // The portal origin: the stair under the hero when it opens this class.
  PortalOriginInputs in;
  in.cityFloorId = DungeonFloors::cityFloorId();
  if (const DungeonFloor* city = floorById(in.cityFloorId)) {
    in.cityStart = {city->startX, city->startY};
    for (const DungeonStair& s : city->stairs)
      if (s.isTeleport() && s.toFloor < -999) {
        in.standingCityEntrance = TileXY{s.x, s.y};
        break;
      }
  }
  in.currentFloorId = floorId();
  in.characterTile = {_hero->gridPosition.x(), _hero->gridPosition.y()};
  in.currentFloorInInstance = DungeonInstanceService::ownsFloor(floorId());
  in.leavePortalAtPlayer = leavePortalAtPlayer;
  if (const DungeonFloor* here = floorById(floorId()))
    for (const DungeonStair& s : here->stairs)
      if (s.x == in.characterTile.x && s.y == in.characterTile.y) {
        in.stairUnderCharacterOpens = s.opensInstance;
        in.stairUnderCharacterTile = TileXY{s.x, s.y};
        break;
      }
  const PortalOrigin origin = resolvePortalOrigin(classId, in);

  _enteringInstance = true;
  struct Clear {
    bool& flag;
    ~Clear() { flag = false; }
  } clear{_enteringInstance};
  auto alive = _alive;
  // A world server's party shares one instance of a class: the hero joins it.
  if (auto shared = DungeonInstanceService::current(); shared && shared->classDef.id == classId &&
                                                       simSession().isConnected()) {
    if (_runtime) _runtime->submitIntent(soloOpenIntent(*shared, origin.floorId, origin.tile, 0, scrollItemClassId));
    const TileXY landing = toBoss ? shared->deepestBossEntry() : TileXY{shared->startX(), shared->startY()};
    // The open intent told the world where the hero goes: the travel is not
    // reported again.
    FloorTravel::Options join;
    join.publishSimTravel = false;
    co_await _world->travel().changeFloor(toBoss ? shared->deepestFloorId() : shared->floorIds.front(), landing.x,
                                          landing.y, join);
    co_return *alive;
  }
  // The world charges a portal opened off the class's own entrance stair (a
  // scroll pays for its own) and refuses, without a word, one the hero
  // cannot pay for: a world server's refusal would leave the hero waiting,
  // so it is told here first.
  if (!scrollItemClassId && _hero->gold < QuestCatalog::portalGoldCostFor(classId)) {
    bool onEntranceStair = false;
    if (const DungeonFloor* here = floorById(floorId()))
      for (const DungeonStair& s : here->stairs)
        onEntranceStair = onEntranceStair || (s.opensInstance && *s.opensInstance == classId &&
                                              std::max(std::abs(s.x - in.characterTile.x),
                                                       std::abs(s.y - in.characterTile.y)) <= 1);
    if (!onEntranceStair) {
      showBanner(dungeonNotOpenedText(_hero->gold));
      co_return false;
    }
  }
  DungeonInstanceService::InstancePtr inst;
  try {
    inst = DungeonInstanceService::open(classId, origin.floorId, origin.tile.x, origin.tile.y,
                                        gameUiSettings().dungeonDepthLevels);
  } catch (const std::exception& e) {
    logLine("dungeon " + classId + " not opened: " + e.what());
    co_return false;
  }
  inst = soloSubmitInstanceOpen(*this, inst, origin.floorId, origin.tile, 0, scrollItemClassId);
  if (!inst) {
    showBanner(dungeonNotOpenedText(_hero->gold));
    co_return false;
  }
  co_await placeCityEntryPortal(*inst, origin.tile, true);
  if (!*alive) co_return false;
  // The portal's burst where the hero steps in, and again on arrival.
  const TileXY landing = toBoss ? inst->deepestBossEntry() : TileXY{inst->startX(), inst->startY()};
  co_await warpWithBurst(toBoss ? inst->deepestFloorId() : inst->floorIds.front(), landing.x, landing.y);
  if (!*alive) co_return false;
  syncActiveInstanceSave();
  co_return true;
}

namespace {

// The bag reads a scroll through the world's checks; a world gone opens
// nothing (the bag outlives it).
class WorldScrollDoor final : public DungeonScrollDoor {
 public:
  WorldScrollDoor(SoloWorld& world, std::shared_ptr<bool> alive) : _world(world), _alive(std::move(alive)) {}
  bool canOpen(const std::string& classId) const override {
    return *_alive && _world.canOpenInstanceFromScroll(classId);
  }
  engine::Future<bool> open(const std::string& classId, bool toBoss, int64_t scrollItemClassId) override {
    return *_alive ? _world.openInstanceFromScroll(classId, toBoss, scrollItemClassId)
                   : engine::Future<bool>::value(false);
  }

 private:
  SoloWorld& _world;
  std::shared_ptr<bool> _alive;
};

}  // namespace

bool SoloWorld::canOpenInstanceFromScroll(const std::string& classId) {
  if (!_hero || !_world || _world->floorChangeInFlight() || _hero->dead()) return false;
  if (!DungeonClasses::byId(classId)) return false;
  const int64_t required = DungeonClasses::requiredLevel(classId);
  if (_hero->level < required) {
    showBanner(levelRequiredText(required));
    return false;
  }
  // A world server holds one instance per party: the scroll waits for it to close.
  return !(DungeonInstanceService::current() && simSession().isConnected());
}

engine::Future<bool> SoloWorld::openInstanceFromScroll(const std::string& classId, bool toBoss,
                                                       int64_t scrollItemClassId) {
  if (!canOpenInstanceFromScroll(classId)) return engine::Future<bool>::value(false);
  return enterDungeonInstance(classId, true, toBoss, scrollItemClassId);
}

void SoloWorld::wireDungeonScrolls() {
  equipmentStateManager().ports.scrolls = std::make_shared<WorldScrollDoor>(*this, _alive);
}

engine::Future<void> SoloWorld::placeCityEntryPortal(const DungeonInstance& inst, TileXY portalTile,
                                                     bool syncVisualPads) {
  // A story activity opens beside its giver with no portal in the square.
  if (!_options.story->storyDungeon(inst.classDef.id)) soloPlaceCityEntryPortal(inst, portalTile);
  const int64_t city = DungeonFloors::cityFloorId();
  if (syncVisualPads && floorId() == city) co_await syncStones(city);
}

engine::Future<void> SoloWorld::warpWithBurst(int64_t floorId, int64_t x, int64_t y) {
  presentTeleportBurst();
  if (!_world) co_return;
  auto alive = _alive;
  co_await _world->travel().changeFloor(floorId, x, y);
  if (*alive) presentTeleportBurst();
}

void SoloWorld::purgeInstanceFloors(const std::vector<int64_t>& floorIds) {
  // No spawn group of a gone floor brings its monsters back.
  if (_spawner && !floorIds.empty()) {
    _spawner->clearQueue();
    _spawner->removeSpawnersOnFloors({floorIds.begin(), floorIds.end()});
  }
  for (int64_t f : floorIds)
    if (_floorSim) _floorSim->forget(f);
  // Nor do the closed run's monsters stay among the creatures: a later run
  // on the same floor ids would hand them back to the simulation, the old
  // boss beside the new one on another layout.
  if (_creatures) {
    for (int64_t f : floorIds) {
      const std::vector<Monster*> gone = _creatures->monstersOnFloor(f);
      for (Monster* m : gone) _creatures->removeCreature(*m);
    }
  }
  dropParkedLoot(floorIds);
}

engine::Future<void> SoloWorld::applyInstanceOpen(NetInstanceOpen record) {
  if (record.classId.empty()) co_return;
  if (auto refusal = netInstanceOpenRefusal(record)) {
    logLine("instance record of " + record.classId + " not applied: " + *refusal);
    co_return;
  }
  auto match = DungeonInstanceService::matching(record.classId, record.instanceId, record.seed);
  if (match && sameFloorIds(record.floorIds, match->floorIds)) {
    // The copy here is that instance already: only its portal and capacity follow.
    co_await placeCityEntryPortal(*match, {record.cityX, record.cityY}, true);
    DungeonInstanceService::updateCapacity(record.classId, record.maxCapacity, record.playersInside);
    co_return;
  }
  try {
    co_await openInstanceFromRecord(record, true, true);
  } catch (const std::exception& e) {
    // A class this client's catalogue does not know, or floors it cannot build.
    logLine("instance record of " + record.classId + " not opened: " + e.what());
  }
}

engine::Future<void> SoloWorld::openInstanceFromRecord(const NetInstanceOpen& record, bool purgeRuntime,
                                                       bool syncVisualPads) {
  auto match = DungeonInstanceService::matching(record.classId, record.instanceId, record.seed);
  if (purgeRuntime && match && !record.floorIds.empty() && record.floorIds != match->floorIds)
    purgeInstanceFloors(match->floorIds);
  auto inst = DungeonInstanceService::open(
      record.classId, record.cityFloorId, record.cityX, record.cityY, record.levelCount,
      record.floorIds.empty() ? std::nullopt : std::optional<std::vector<int64_t>>(record.floorIds), record.instanceId,
      record.seed);
  DungeonInstanceService::updateCapacity(record.classId, record.maxCapacity, record.playersInside);
  auto alive = _alive;
  co_await placeCityEntryPortal(*inst, {record.cityX, record.cityY}, syncVisualPads);
  if (!*alive) co_return;
  if (record.bossKilled) DungeonInstanceService::revealExitPortal();
  if (record.bossFightStarted) DungeonInstanceService::beginBossFight();
  // The world that opened it places its monsters: none are spawned here.
  for (int64_t f : inst->floorIds)
    if (_floorSim) _floorSim->markSpawned(f);
  syncActiveInstanceSave();
}

void SoloWorld::refreshCooldownEntryVisuals(double dt) {
  _cooldownEntryRefreshElapsed += dt;
  if (!(_cooldownEntryRefreshElapsed >= 1)) return;
  _cooldownEntryRefreshElapsed = 0;
  if (_fixtures) _fixtures->refreshCooldownPads(floorId()).onComplete([] {});
}

engine::Future<void> SoloWorld::applyActivitySummonAccepted(NetInstanceOpen record, int64_t floorId, int64_t x,
                                                            int64_t y) {
  auto alive = _alive;
  co_await applyInstanceOpen(std::move(record));
  if (!*alive) co_return;
  co_await warpWithBurst(floorId, x, y);
}

engine::Future<std::string> SoloWorld::openDungeonActivity(const std::string& classId, int64_t goldCost,
                                                           int64_t levelCount, bool teleportPlayer) {
  if (!_hero || !_world) co_return std::string();
  const int64_t cityId = DungeonFloors::cityFloorId();
  const DungeonFloor* city = floorById(cityId);
  // A story dungeon opens beside its giver with its own level count; any
  // other class is a regular entrance at the ritual site.
  const std::optional<StoryDungeon> story = _options.story->storyDungeon(classId);
  ActivityEntranceState st;
  st.cityPortal = !story;
  st.cityEntranceStanding = city && std::any_of(city->stairs.begin(), city->stairs.end(), [](const DungeonStair& s) {
                              return s.isTeleport() && s.toFloor < -999;
                            });
  st.onInstanceFloor = DungeonInstanceService::ownsFloor(floorId());
  if (auto cur = DungeonInstanceService::current())
    st.someoneAliveInside = _hero->isLivingOccupant() &&
                            std::find(cur->floorIds.begin(), cur->floorIds.end(), floorId()) != cur->floorIds.end();
  st.classKnown = DungeonClasses::byId(classId) != nullptr;
  st.characterLevel = _hero->level;
  st.requiredLevel = DungeonClasses::requiredLevel(classId);
  if (story) {
    const codec::WireTime now = codec::WireTime::fromEpochMs(int64_t(engine::FramePacing::epochMillis()));
    st.storyCooldownRemaining =
        ZezavuActivityCooldown::remainingSecondsForClass(classId, now, _hero->records.activityStartedAtByGiver);
    if (const std::optional<int64_t> item = ZezavuActivityEntryItem::requiredItemIdFor(classId)) {
      st.entryItemName = ItemImport::byId(*item) ? ItemDisplay::nameForId(*item) : std::string();
      st.holdsEntryItem = std::any_of(_hero->inventory.items.begin(), _hero->inventory.items.end(),
                                      [&](const ItemPtr& i) { return i && i->classId == *item && i->count() > 0; });
    }
  }
  st.floorChangeInFlight = _world->floorChangeInFlight();
  st.characterDead = _hero->dead();
  // Nothing opens that the world would not take the player into: the giver
  // may have roamed a step, or the board stayed open while the player
  // walked off.
  if (story) {
    const GridPosition at = _hero->gridPosition;
    const bool near = floorId() == story->floorId &&
                      std::max(std::llabs(at.x() - story->giverSpawn.x), std::llabs(at.y() - story->giverSpawn.y)) <=
                          ZezavuStoryActivities::kEntryReachTiles;
    if (!near) {
      const NpcCatalogEntry* giver = NpcCatalog::byId(story->giverNpcId);
      st.awayFromGiver = giver ? giver->name : std::string("the quest giver");
    }
  }
  st.goldCost = std::max<int64_t>(0, goldCost);
  st.gold = _hero->gold;
  if (floorId() == cityId)
    if (const MapLayer* obstacles = obstaclesLayer(); obstacles && obstacles->inBounds(kRitualSite.x, kRitualSite.y))
      st.ritualSiteBlocked = obstacles->valueAt(kRitualSite.x, kRitualSite.y) != 0;
  if (auto refusal = activityEntranceRefusal(st)) {
    if (st.classKnown && st.characterLevel < st.requiredLevel) showBanner(*refusal);
    co_return *refusal;
  }

  const int64_t originFloor = story ? story->floorId : cityId;
  const TileXY origin = story ? story->giverSpawn : kRitualSite;
  DungeonInstanceService::InstancePtr inst;
  try {
    inst = DungeonInstanceService::open(classId, originFloor, origin.x, origin.y, story ? story->levelCount : levelCount);
  } catch (const std::exception& e) {
    logLine("dungeon " + classId + " not opened: " + e.what());
    co_return std::string("I cannot reach that place from here.");
  }
  if (!story) soloPlaceCityEntryPortal(*inst, origin);
  auto alive = _alive;
  if (floorId() == cityId) co_await syncStones(cityId);
  if (!*alive) co_return std::string();
  // The simulation prices the entrance and charges it.
  const int64_t portalTo = inst->floorIds.front();
  inst = soloSubmitInstanceOpen(*this, inst, originFloor, origin, st.goldCost);
  if (!inst) {
    if (!DungeonInstanceService::current()) DungeonFloors::clearCityEntryPortal();
    if (floorId() == cityId) co_await syncStones(cityId);
    co_return std::string("I cannot reach that place from here.");
  }
  if (inst->floorIds.front() != portalTo) {
    // Built again over the simulation's floor ids: the portal follows.
    if (!story) soloPlaceCityEntryPortal(*inst, origin);
    if (floorId() == cityId) co_await syncStones(cityId);
    if (!*alive) co_return std::string();
  }
  if (teleportPlayer) {
    presentTeleportBurst();
    co_await _world->travel().changeFloor(inst->floorIds.front(), inst->startX(), inst->startY());
    if (!*alive) co_return std::string();
    presentTeleportBurst();
  }
  syncActiveInstanceSave();
  if (story) {
    showBanner(story->title);
    co_return std::string();
  }
  const DungeonClassDef* def = DungeonClasses::byId(classId);
  // The banner names the class that opened.
  showBanner((def ? def->name : classId) + " entrance opened!");
  co_return std::string("The entrance has been opened beside me. Step onto the portal when you are ready, hunter.");
}

// The ground items parked for a closed instance's floors go with them: the
// floors are never entered again, and an id a later instance reuses must
// not bring back the old run's loot.
void SoloWorld::dropParkedLoot(const std::vector<int64_t>& floorIds) {
  _loot.drop(std::set<int64_t>(floorIds.begin(), floorIds.end()));
  if (_bridge) _bridge->groundLootProjection().dropVaultFloors(floorIds);
}

size_t SoloWorld::parkedLootCount(int64_t floorId) const {
  return _loot.keptCount(floorId) + (_bridge ? _bridge->groundLootProjection().vaultKeys(floorId).size() : 0);
}

void SoloWorld::disposeDungeonInstance(const std::optional<std::string>& instanceId) {
  DungeonInstanceService::InstancePtr inst = DungeonInstanceService::byInstanceId(instanceId);
  if (!inst) inst = DungeonInstanceService::instanceOwningFloor(floorId());
  if (!inst) inst = DungeonInstanceService::current();
  if (!inst) return;
  // A hero on its way out through the exit is not sent home as well.
  const bool inside = !_leavingThroughExit &&
                      std::find(inst->floorIds.begin(), inst->floorIds.end(), floorId()) != inst->floorIds.end();
  purgeInstanceFloors(inst->floorIds);
  DungeonInstanceService::closeInstance(inst->instanceId);
  if (!DungeonInstanceService::current()) DungeonFloors::clearCityEntryPortal();
  syncActiveInstanceSave();
  showBanner("Dungeon has been closed");
  if (inside && _world && _fixtures) {
    const RespawnDestination home = _fixtures->home();
    auto alive = _alive;
    _world->travel().changeFloor(home.floorId, home.x, home.y).onComplete([this, alive] {
      if (*alive) nudgeOffInstancePortal();
    });
  } else if (!inside && _fixtures && floorId() == _fixtures->home().floorId) {
    nudgeOffInstancePortal();
  }
}

// ---- the boss and the exit portal

// The solo world as the boss exit sees it: the process's instance service,
// the floor and map on view, the banner and the pads. Every way the game runs
// answers the same.
class SoloWorld::BossExitSite final : public InstanceBossExit::World {
 public:
  explicit BossExitSite(SoloWorld& w) : _w(w) {}
  DungeonInstanceService::InstancePtr current() const override { return DungeonInstanceService::current(); }
  bool tryRevealOnKill(int64_t creatureId) override {
    return DungeonInstanceService::tryRevealExitOnBossKill(creatureId);
  }
  bool revealExit() override { return DungeonInstanceService::revealExitPortal(); }
  int64_t currentFloorId() const override { return _w.floorId(); }
  MapLayer* itemsLayer() const override {
    return _w._worldManager ? _w._worldManager->getItemsMapLayer().get() : nullptr;
  }
  void banner(const std::string& text) override { _w.showBanner(text); }
  void syncPadsAndStones(int64_t floorId) override {
    if (*_w._alive) _w.syncStones(floorId).onComplete([] {});
  }

 private:
  SoloWorld& _w;
};

void SoloWorld::wireBossExit() {
  if (!_bossExitSite) _bossExitSite = std::make_unique<BossExitSite>(*this);
  _bossExit = std::make_unique<InstanceBossExit>(*_bossExitSite);
}

bool SoloWorld::isDungeonExitStair(const DungeonStair& stair) const {
  auto cur = DungeonInstanceService::current();
  if (!cur || !cur->exitRevealed || cur->floorIds.empty() || floorId() != cur->deepestFloorId()) return false;
  // The exit returns to the instance's origin: the city portal's floor, or
  // the floor of the stair it was entered by.
  return stair.isTeleport() && stair.toFloor == cur->cityFloorId;
}

bool SoloWorld::shouldCompleteDungeonRun(int64_t previousFloorId) const {
  auto inst = DungeonInstanceService::instanceOwningFloor(previousFloorId);
  if (!inst) inst = DungeonInstanceService::current();
  return inst && DungeonInstanceService::shouldCompleteRun(inst->cityFloorId, floorId(), previousFloorId);
}

engine::Future<void> SoloWorld::finishDungeonExit() {
  auto inst = DungeonInstanceService::instanceOwningFloor(floorId());
  if (!inst) inst = DungeonInstanceService::current();
  if (!inst || !inst->exitRevealed) co_return;
  nudgeOffInstancePortal();
  // The simulation closes a finished run itself once nobody is left inside;
  // an instance it still holds is asked to close.
  if (!DungeonInstanceService::byInstanceId(inst->instanceId)) co_return;
  auto close = std::make_shared<CloseInstanceIntent>();
  close->actorId = "local";
  close->instanceId = inst->instanceId;
  if (_runtime) _runtime->submitIntent(close);
}

engine::Future<void> SoloWorld::leaveThroughDungeonExit(int64_t toFloorId, int64_t x, int64_t y,
                                                        FloorTravel::Options options) {
  if (!_world) co_return;
  auto alive = _alive;
  {
    // The local world's actor follows the hero's floor as soon as the veil
    // lifts, which would carry it off the exit unnoticed: the travel goes to
    // the simulation first, from the exit tile, and completes the run there.
    _leavingThroughExit = true;
    struct Clear {
      bool& flag;
      ~Clear() { flag = false; }
    } clear{_leavingThroughExit};
    publishSimTravel(toFloorId, x, y);
  }
  co_await _world->travel().changeFloor(toFloorId, x, y, options);
  if (!*alive) co_return;
  if (floorId() == migrateFloorId(toFloorId)) nudgeOffInstancePortal();
}

void SoloWorld::nudgeOffInstancePortal() {
  if (!_hero || !_worldManager) return;
  const int64_t here = floorId();
  // The city, or the floor of a stair into a dungeon, where the exit lands.
  bool portalFloor = here == DungeonFloors::cityFloorId();
  if (const DungeonFloor* f = floorById(here); f && !portalFloor) {
    const int64_t x = _hero->gridPosition.x(), y = _hero->gridPosition.y();
    portalFloor = std::any_of(f->stairs.begin(), f->stairs.end(),
                              [&](const DungeonStair& s) { return s.opensInstance && s.x == x && s.y == y; });
  }
  if (!portalFloor) return;
  const MapLayer* obstacles = obstaclesLayer();
  if (!obstacles) return;
  const int64_t x = _hero->gridPosition.x(), y = _hero->gridPosition.y();
  for (const TileXY n : {TileXY{x, y - 1}, TileXY{x, y + 1}, TileXY{x - 1, y}, TileXY{x + 1, y}}) {
    if (!obstacles->isWalkable(n.x, n.y)) continue;
    placeCharacterAt(n.x, n.y);
    return;
  }
}

}  // namespace vorthune
