// Solo play: the save session and the monster world kept in the save.
#include "components/game/world/solo_world.h"
#include "components/game/world/solo_world_parts.h"

#include "components/game/appearance/worn_figure_gear.h"

#include <boost/json/parse.hpp>
#include <boost/json/value.hpp>
#include <algorithm>
#include <cmath>
#include <exception>
#include <iostream>
#include <map>
#include <stdexcept>
#include <tuple>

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

// Without a bridge (before the world's rules run) each answer is none and
// the save keeps what it holds.
class SoloWorld::SaveSite final : public SaveCaptureWorld {
 public:
  explicit SaveSite(SoloWorld& w) : _w(w) {}
  std::optional<boost::json::object> activeInstance() const override { return _w.activeInstanceRecord(); }
  std::optional<std::vector<std::string>> takenChestItems() const override {
    if (!_w._bridge) return std::nullopt;
    return _w._bridge->world().takenMapChestItems();
  }
  std::optional<int64_t> nightReignGoldHeld() const override {
    if (!_w._bridge) return std::nullopt;
    return _w._bridge->world().nightReignGoldHeld();
  }
  std::optional<MarketplaceState> soloMarket() const override {
    if (!_w._bridge) return std::nullopt;
    return _w._bridge->world().marketplace().copy();
  }
  // The stash as the world's rules last left it (none before its first use).
  std::optional<AccountStashSnapshot> soloStash() const override {
    return _w._bridge ? _w._bridge->soloStashSnapshot() : std::nullopt;
  }
  // Every save's place and hit points, as it took them (a leave saves
  // through the session directly): what a driver checks a restart against.
  void captured(const CharacterWorldState& w) override {
    _w.logLine("[play] captured floor " + std::to_string(w.floorId) + " at " + std::to_string(w.gridX) + "," +
               std::to_string(w.gridY) + " hp " + std::to_string(w.hitPoints));
  }

 private:
  SoloWorld& _w;
};

void SoloWorld::bindSaveSession() {
  SaveSession* session = _options.saveSession;
  if (!session || !_hero) return;
  _savePort = std::make_unique<CharacterSavePort>(*_hero, &actionBar);
  session->setCharacter(_savePort.get());
  session->captureMonsterWorld = [this]() -> std::optional<SavedMonsterWorld> {
    SavedMonsterWorld saved = captureMonsterWorld();
    // A wounded node monster goes into the save as wounded: what a driver
    // checks a restart against.
    for (const SavedMonsterSnapshot& m : saved.live)
      if (m.spawnNodeKey && m.hp < m.maxHp)
        logLine("[play] wounded node monster " + *m.spawnNodeKey + " hp " + std::to_string(m.hp) + "/" +
                std::to_string(m.maxHp));
    return saved;
  };
  _saveSite = std::make_unique<SaveSite>(*this);
  session->setCaptureWorld(_saveSite.get());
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
  session->setCaptureWorld(nullptr);
  _saveSite.reset();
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
      // The world's record is the one that fights (a hit on a monster that
      // stands still may never reach its figure): its hit points are saved.
      if (_bridge && m.netEntityId)
        if (const auto held = _bridge->world().monsterHitPoints(*m.netEntityId)) std::tie(r.hp, r.maxHp) = *held;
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
  const std::vector<int64_t> worldFloors = _bridge ? _bridge->world().capturedMonsterFloors() : std::vector<int64_t>{};
  return vorthune::captureMonsterWorld(rows, spawned, worldFloors, std::move(pending), now);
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
  // The world keeps the same monsters: each one the client registers finds
  // its saved record there, hit points and all.
  if (_bridge) {
    _bridge->world().restoreMonsterWorld(saved);
    // The next sync registers the restored monsters with the world afresh.
    _bridge->restoreMonsterWorldForgetRegistrations();
  }
  const int64_t current = floorId();
  // Each floor's spawn nodes, read once: none when the floor is unknown or
  // its zones file does not load (its monsters then skip the node checks).
  std::map<int64_t, std::optional<std::vector<MapSpawnNode>>> nodesOf;
  for (const SavedMonsterSnapshot& s : saved.live) {
    const CreatureData* data = CreatureImport::byId(s.spriteId);
    const DungeonFloor* floor = floorById(s.floorId);
    auto [nodes, fresh] = nodesOf.try_emplace(s.floorId);
    if (fresh && floor) nodes->second = WildMonsterSpawner::spawnNodesForZones(floor->zones);
    RestoreCheck check;
    check.knownMonster = data && data->isMonster;
    check.nodes = nodes->second ? &*nodes->second : nullptr;
    check.allowedCreatures = floor ? &floor->creatures : nullptr;
    if (auto inst = DungeonInstanceService::instanceOwningFloor(s.floorId)) check.instanceBossId = inst->bossCreatureId;
    if (const WildSpawnWorld* seasons = _spawnSite.get())
      check.inSeason = [seasons](const std::optional<std::string>& event) { return seasons->inSeason(event); };
    if (!restoreSavedMonster(s, check)) continue;
    auto monster = monsterAt(*data, s.floorId, s.worldX / 16, s.worldY / 16, double(s.worldX), double(s.worldY),
                             restoredHitPoints(s), std::max<int64_t>(1, s.maxHp));
    if (!monster) continue;
    monster->spawnNodeKey = s.spawnNodeKey;
    // A node's monster stands where it stood, its node's group bringing it
    // back after it dies; the floor's population leaves that node alone.
    if (!s.spawnNodeKey) {
      _creatures->addCreature(monster);
    } else if (!_spawner || !_spawner->restoreNodeMonster(monster, check.nodes, floor ? floor->zones : std::string())) {
      continue;
    }
    // Parked: kept by the manager, out of the scene until its floor shows.
    if (s.floorId != current && _parked) _parked->park(*monster);
  }
}

}  // namespace vorthune
