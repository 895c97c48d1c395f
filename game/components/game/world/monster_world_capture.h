#pragma once
// What survives a solo save of the monster world, and the per-floor inputs
// of the wild spawner. The world gathers its monsters into rows; the rules
// here decide what is written, what is restored and how a floor is filled.
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "sim/map_spawn_nodes.h"
#include "sim/monsters/saved_monster.h"
#include "sim/monsters/spawn_nodes.h"
#include "core/tile_geometry.h"

namespace vorthune {

struct DungeonClassDef;
struct DungeonFloor;
struct DungeonInstance;

// One monster the creature manager holds (parked ones included).
struct MonsterCaptureRow {
  int64_t creatureId = 0;
  int64_t floorId = 0;
  double x = 0, y = 0;
  int64_t hp = 0, maxHp = 0;
  std::optional<std::string> spawnNodeKey;
  bool dead = false;
  bool summon = false;  // its disposition has an owner and a summon id
};

// Living, non-summoned monsters with at least 1 hit point; the captured
// floors are the populated ones, the monsters' floors and the bridge's own,
// ascending.
SavedMonsterWorld captureMonsterWorld(const std::vector<MonsterCaptureRow>& monsters,
                                      const std::set<int64_t>& spawnedFloorIds,
                                      const std::vector<int64_t>& bridgeCapturedFloors,
                                      std::vector<SavedSpawnCooldown> pendingRespawns, int64_t nowEpochMs);

// The open instance as the spawner sees it.
struct SpawnInstanceView {
  const DungeonClassDef* dungeonClass = nullptr;
  std::vector<int64_t> floorIds;  // shallowest first
  int64_t levelCount = 0;
  std::vector<TileXY> startTiles, stairDownTiles;  // per depth
  std::vector<std::optional<TileXY>> stairUpTiles;
  std::optional<TileXY> bossEntryTile;
  std::optional<int64_t> depthOf(int64_t floorId) const;
};

// The spawner's view of an open instance; it points into `instance`.
SpawnInstanceView spawnInstanceViewOf(const DungeonInstance& instance);

// 6 without an instance; the class's depth rule on its floors; elsewhere
// half the class's count rounded up (at least 1), or the count itself when
// it is 0 or less.
int64_t monstersPerZoneForFloor(int64_t floorId, const SpawnInstanceView* instance);
double swarmTightnessForFloor(int64_t floorId, const SpawnInstanceView* instance);
// Start and stair tiles of the floor, then the instance's own tiles, then the
// boss entry on its deepest floor; each tile once.
std::vector<TileXY> spawnReserveTiles(int64_t floorId, const DungeonFloor* floor, const SpawnInstanceView* instance);

// Whether a saved monster comes back.
struct RestoreCheck {
  bool knownMonster = true;  // a catalogue creature that is a monster
  // The floor's spawn nodes; none when its zones file could not be read.
  const std::vector<MapSpawnNode>* nodes = nullptr;
  std::optional<int64_t> instanceBossId;
  // The floor's catalogue list of creatures (none: an unknown floor).
  const std::vector<int64_t>* allowedCreatures = nullptr;
  // The world's season test for event nodes; empty: every event is on.
  spawn_node_rules::SeasonTest inSeason;
};
bool restoreSavedMonster(const SavedMonsterSnapshot& snapshot, const RestoreCheck& check);
// The restored hit points: 1..maxHp, so that no monster comes back dead.
int64_t restoredHitPoints(const SavedMonsterSnapshot& snapshot);

}  // namespace vorthune
