#include "components/game/world/monster_world_capture.h"

#include <algorithm>
#include <cmath>

#include "dungeon/dungeon_classes.h"
#include "dungeon/dungeon_depth.h"
#include "imports/dungeon_class_import.h"
#include "components/catalogs/dungeon_floors.h"

namespace vorthune {

SavedMonsterWorld captureMonsterWorld(const std::vector<MonsterCaptureRow>& monsters,
                                      const std::set<int64_t>& spawnedFloorIds,
                                      const std::vector<int64_t>& bridgeCapturedFloors,
                                      std::vector<SavedSpawnCooldown> pendingRespawns, int64_t nowEpochMs) {
  SavedMonsterWorld out;
  std::set<int64_t> floors = spawnedFloorIds;
  for (const MonsterCaptureRow& m : monsters) {
    if (m.dead || m.hp < 1 || m.summon) continue;
    SavedMonsterSnapshot s;
    s.spriteId = m.creatureId;
    s.floorId = m.floorId;
    s.worldX = int64_t(std::round(m.x));
    s.worldY = int64_t(std::round(m.y));
    s.hp = m.hp;
    s.maxHp = m.maxHp;
    s.spawnNodeKey = m.spawnNodeKey;
    out.live.push_back(std::move(s));
    floors.insert(m.floorId);
  }
  floors.insert(bridgeCapturedFloors.begin(), bridgeCapturedFloors.end());
  out.floorsCaptured.assign(floors.begin(), floors.end());
  out.pendingRespawns = std::move(pendingRespawns);
  out.spawnContentVersion = SavedMonsterWorld::kSpawnContentVersion;
  out.savedAtEpochMs = nowEpochMs;
  return out;
}

std::optional<int64_t> SpawnInstanceView::depthOf(int64_t floorId) const {
  auto it = std::find(floorIds.begin(), floorIds.end(), floorId);
  if (it == floorIds.end()) return std::nullopt;
  return int64_t(it - floorIds.begin());
}

int64_t monstersPerZoneForFloor(int64_t floorId, const SpawnInstanceView* instance) {
  if (!instance || !instance->dungeonClass) return 6;
  const DungeonClassDef& c = *instance->dungeonClass;
  if (auto depth = instance->depthOf(floorId))
    return DungeonClassDepth::monstersPerZoneAtDepth(c, *depth, instance->levelCount);
  if (c.monstersPerZone <= 0) return c.monstersPerZone;
  return std::max<int64_t>(1, (c.monstersPerZone + 1) / 2);
}

double swarmTightnessForFloor(int64_t floorId, const SpawnInstanceView* instance) {
  if (!instance) return 0;
  auto depth = instance->depthOf(floorId);
  return depth ? DungeonDepth::swarmTightness(instance->levelCount, *depth) : 0;
}

std::vector<TileXY> spawnReserveTiles(int64_t floorId, const DungeonFloor* floor, const SpawnInstanceView* instance) {
  std::vector<TileXY> out;
  auto add = [&](TileXY t) {
    if (std::find(out.begin(), out.end(), t) == out.end()) out.push_back(t);
  };
  if (floor) {
    add({floor->startX, floor->startY});
    for (const auto& s : floor->stairs) add({s.x, s.y});
  }
  if (instance) {
    if (auto depth = instance->depthOf(floorId)) {
      const size_t d = size_t(*depth);
      if (d < instance->startTiles.size()) add(instance->startTiles[d]);
      if (d < instance->stairDownTiles.size()) add(instance->stairDownTiles[d]);
      if (d < instance->stairUpTiles.size() && instance->stairUpTiles[d]) add(*instance->stairUpTiles[d]);
      const bool deepest = d + 1 == instance->floorIds.size();
      if (deepest && instance->dungeonClass && instance->dungeonClass->bossCreatureId && instance->bossEntryTile)
        add(*instance->bossEntryTile);
    }
  }
  return out;
}

bool restoreSavedMonster(const SavedMonsterSnapshot& s, const RestoreCheck& check) {
  if (!check.knownMonster) return false;
  if (s.spawnNodeKey && check.nodes) {
    std::optional<int64_t> index = spawn_node_rules::spawnNodeIndexFromKey(*s.spawnNodeKey);
    if (!index || *index < 0 || *index >= int64_t(check.nodes->size())) return false;
    if ((*check.nodes)[size_t(*index)].creatureId != s.spriteId) return false;
    const MapSpawnNode* node = spawn_node_rules::spawnNodeForKey(s.spawnNodeKey, check.nodes);
    if (node && !spawn_node_rules::spawnNodeInSeason(*node, check.inSeason)) return false;
  }
  if (s.floorId >= -999) return true;
  if (check.instanceBossId && *check.instanceBossId == s.spriteId) return true;
  return check.allowedCreatures &&
         std::find(check.allowedCreatures->begin(), check.allowedCreatures->end(), s.spriteId) !=
             check.allowedCreatures->end();
}

int64_t restoredHitPoints(const SavedMonsterSnapshot& s) {
  const int64_t maxHp = std::max<int64_t>(1, s.maxHp);
  return std::clamp<int64_t>(s.hp, 1, maxHp);
}

}  // namespace vorthune
