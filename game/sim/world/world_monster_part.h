#pragma once
// The world model's monsters: the table, what a spawn is made of, the spawn
// nodes and their respawns, the monsters' runtimes (heals, ranged shots,
// special spells) and the hooks that fence them in. HeadlessDungeonState
// holds it; the rules reach it through the state.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/ordered_map.h"
#include "imports/monster_services.h"
#include "sim/map_spawn_nodes.h"
#include "sim/monsters/monster_world_records.h"
#include "sim/monsters/ward_glyphs.h"
#include "sim/monsters/wild_spawns.h"
#include "sim/protocol/event_records.h"
#include "sim/world/monster_table.h"
#include "sim/world/per_floor.h"

namespace vorthune {

struct GeneratedFloorData;
class QuestMasterTable;

struct WorldMonsterPart {
  struct MonsterSpawn {
    MonsterAiType ai = MonsterAiType::melee;
    int64_t armor = 0;
    int64_t attackRangeTiles = 1;
    int64_t damage = 0;
    int64_t experienceReward = 0;
    double speed = 0;
    int64_t floorId = 0;
    std::vector<MonsterHealingSpell> healingSpells;
    int64_t hp = 1;
    std::optional<int64_t> kiteDistanceTiles;
    std::string name;
    std::vector<MonsterRangedAttack> rangedAttacks;
    CreatureResistanceSheet resistances;
    int64_t spriteId = 0;
    std::optional<double> targetSwitchIntervalSeconds;
    int64_t tileX = 0, tileY = 0;
    MonsterDisposition disposition;
    std::optional<int64_t> entityId;
    std::optional<double> homeWorldX, homeWorldY;
    std::optional<int64_t> maxHp;
    double noTargetSeconds = 0, roamIdleSeconds = 0, targetSwitchRemainingSeconds = 0;
    std::optional<std::string> spawnNodeKey;
    std::optional<std::vector<int64_t>> specialSpellIds;
  };

  // The ward rings monsters may not enter: the shipped ones in every world
  // (a test lays its own before the world runs). A fixed table: its answers
  // never change, so remembered line tests stay true.
  const std::vector<WardRing>* wardRings = &WardGlyphs::all();
  bool wardBlocksMonster(int64_t floorId, int64_t x, int64_t y) const {
    return WardGlyphs::blocksMonster(*wardRings, floorId, x, y);
  }
  // Whether a ring lies on the floor: a crowd's walk and line tests ask the
  // wards of every tile they look at, and most floors have none.
  bool wardsMayBlockOn(int64_t floorId) const { return WardGlyphs::anyOnFloor(*wardRings, floorId); }
  // The quest masters whose ground is a sanctuary (none: none). A fixed
  // table: its answers never change, so remembered line tests stay true.
  const QuestMasterTable* questMasters = nullptr;

  struct PendingSpawnNodeRespawn {
    std::string nodeKey;
    int64_t floorId = 0;
    int64_t nodeIndex = 0;
    double remainingSeconds = 0;
  };

  // Quest-master hints: a living monster of the creature on the floor, else
  // the seconds until the soonest pending respawn of its nodes there (none
  // when no node of it waits).
  struct SpawnStatus {
    bool alive = false;
    std::optional<double> secondsUntilRespawn;
    friend bool operator==(const SpawnStatus&, const SpawnStatus&) = default;
  };

  // Generated floors are planned once, when their instance opens.
  struct PlannedInstanceFloor {
    int64_t floorId = 0;
    const GeneratedFloorData* data = nullptr;
    std::vector<int64_t> creatureIds;
    int64_t monstersPerZone = 0;
  };

  InsertionOrderedSet<int64_t> bootstrappedSpawnFloors;
  std::vector<PendingSpawnNodeRespawn> pendingSpawnNodeRespawns;
  InsertionOrderedMap<std::string, int64_t> spawnNodeOccupants;
  double outOfSeasonSweepAccumulator = 0;
  InsertionOrderedSet<int64_t> instanceBossEntityIds;

  bool monsterWorldRestored = false;

  MonsterTable monsters;
  std::vector<PendingMonsterRangedImpact> pendingMonsterRangedImpacts;
  InsertionOrderedMap<int64_t, double> monsterDeathSeenAt;
  double deadMonsterSweepAccumulator = 0;
  InsertionOrderedMap<int64_t, MonsterHealRuntime> monsterHealRuntimes;
  // Monster special spells: per-monster cooldowns, spells in flight, who
  // summoned which minions, and damage over time on players.
  InsertionOrderedMap<int64_t, MonsterSpecialSpellRuntime> monsterSpecialSpellRuntimes;
  std::vector<PendingMonsterSpecialImpact> pendingMonsterSpecialImpacts;
  MonsterSpellSummonRegistry monsterSpellSummons;
  MonsterDotBook monsterDots;

  PerFloor<MapSpawnNode> spawnNodesByFloor;
  // Zone spawns of a world that no client spawner fills (a world server).
  WildSpawns wildSpawns;

  bool liveMonstersRegistered = false;
};

}  // namespace vorthune
