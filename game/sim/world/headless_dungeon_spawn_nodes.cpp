// Spawn nodes in the world model: one monster alive per node of a
// hand-made floor, its respawn a cooldown after death, seasonal nodes
// emptied out of season; and the single placement pass of a generated
// instance's monsters with its boss next to the deepest stair.
#include <stdexcept>

#include "core/world_sim_log.h"
#include "imports/creature_balance.h"
#include "imports/stairs.h"
#include "sim/world/headless_dungeon_state.h"
#include "sim/monsters/spawn_nodes.h"

namespace vorthune {

namespace {
// Drives monsters that belong to map nodes and places those of a generated instance.
// tickSpawnNodes is the entry point for nodes: it fills floors not yet in bootstrappedSpawnFloors,
// counts the pending waits down, then runs the season sweep. A text key built from floor and node
// index ties a monster to its node, and the live-monster and pending checks on that key keep a
// node from being filled twice. Instance monsters take the separate path through
// spawnInstanceMonsters and carry no key, so the respawn queue ignores them.
constexpr double kOutOfSeasonRetrySeconds = 60;
// Wait for a node that is due and in season but could not spawn, for instance because its tile
// cannot be walked.
constexpr double kBlockedRetrySeconds = 1;
constexpr double kOutOfSeasonSweepSeconds = 60;

}  // namespace

// Without a row the creature still spawns with the plain values below, and its experience is
// looked up by id either way. Floor, tile and node key are left for the caller to fill in before
// spawnMonster.
HeadlessDungeonState::MonsterSpawn HeadlessDungeonState::spawnFromBalance(const CreatureBalanceEntry* row,
                                                                         int64_t creatureId) {
  MonsterSpawn s;
  s.spriteId = creatureId;
  s.experienceReward = CreatureBalanceData::experienceFor(creatureId);
  if (!row) {
    s.hp = 30;
    s.damage = 10;
    s.speed = 40;
    s.name = "Monster";
    return s;
  }
  s.ai = row->ai;
  s.armor = row->armor;
  s.attackRangeTiles = row->attackRangeTiles;
  s.damage = row->damage;
  s.speed = row->speed;
  s.healingSpells = row->healingSpells;
  s.hp = row->hp;
  s.kiteDistanceTiles = row->kiteDistanceTiles;
  s.name = row->displayName;
  s.rangedAttacks = row->rangedAttacks;
  s.resistances = row->resistances;
  s.targetSwitchIntervalSeconds = row->targetSwitchIntervalSeconds;
  return s;
}

// Clearing the bootstrap mark makes the next tick go through the floor again. Live monsters and
// pending waits are kept and matched by key, so an index already occupied or waiting is not filled
// a second time by the new list.
void HeadlessDungeonState::setSpawnNodes(int64_t floorId, std::vector<MapSpawnNode> nodes) {
  spawnNodesByFloor.set(floorId, std::move(nodes));
  bootstrappedSpawnFloors.remove(floorId);
}

bool HeadlessDungeonState::hasPendingSpawnNodeRespawn(const std::string& key) const {
  for (const PendingSpawnNodeRespawn& p : pendingSpawnNodeRespawns)
    if (p.nodeKey == key) return true;
  return false;
}

// A live creature of this kind anywhere on the floor answers first, whether or not it came from a
// node. Otherwise the shortest pending wait counts: nodes waiting 40 and 12 seconds give 12. With
// neither, the status stays at its defaults.
HeadlessDungeonState::SpawnStatus HeadlessDungeonState::spawnStatusOf(int64_t floorId, int64_t creatureId) const {
  bool alive = false;
  monsters.forEachOnFloor(floorId,
                          [&](const HeadlessMonsterSnapshot& m) { alive = alive || m.spriteId == creatureId; });
  if (alive) return {true, std::nullopt};
  const std::vector<MapSpawnNode>* nodes = spawnNodesByFloor.find(floorId);
  SpawnStatus status;
  if (!nodes) return status;
  for (const PendingSpawnNodeRespawn& p : pendingSpawnNodeRespawns) {
    // A pending entry can outlast the node list it was made from, so its index is checked against
    // the current list before use.
    if (p.floorId != floorId || p.nodeIndex < 0 || p.nodeIndex >= static_cast<int64_t>(nodes->size())) continue;
    if ((*nodes)[static_cast<size_t>(p.nodeIndex)].creatureId != creatureId) continue;
    if (!status.secondsUntilRespawn || p.remainingSeconds < *status.secondsUntilRespawn) {
      status.secondsUntilRespawn = p.remainingSeconds;
    }
  }
  return status;
}

// Null for a key that does not parse, a floor without nodes or an index past the list. The pointer
// leads into the floor's stored list, so do not keep it across setSpawnNodes.
const MapSpawnNode* HeadlessDungeonState::spawnNodeForKey(const std::string& key) const {
  const auto parsed = spawn_node_rules::parseSpawnNodeKey(key);
  if (!parsed) return nullptr;
  const std::vector<MapSpawnNode>* nodes = spawnNodesByFloor.find(parsed->first);
  if (!nodes || parsed->second < 0 || parsed->second >= int64_t(nodes->size())) return nullptr;
  return &(*nodes)[size_t(parsed->second)];
}

// The monster must no longer count as live under its key when this is called, or nothing is
// queued. The wait is the node's full cooldown, counted from this call.
void HeadlessDungeonState::queueSpawnNodeRespawn(const HeadlessMonsterSnapshot& m) {
  if (!m.spawnNodeKey) return;
  const std::string key = *m.spawnNodeKey;
  spawnNodeOccupants.erase(key);
  // A second entry for the same node would find it occupied, retry every second, and then refill
  // it right after the next death without the cooldown.
  if (spawnNodeHasLiveMonster(key) || hasPendingSpawnNodeRespawn(key)) return;
  const auto parsed = spawn_node_rules::parseSpawnNodeKey(key);
  const MapSpawnNode* node = spawnNodeForKey(key);
  if (!parsed || !node) return;
  pendingSpawnNodeRespawns.push_back({key, parsed->first, parsed->second, double(node->cooldownSeconds)});
}

// Null means nothing was spawned: no balance row, a live occupant, a tile that cannot be walked,
// or a refused entity id. Unlike a planned monster, a node creature without a balance row is not
// spawned with default values.
SimEventPtr HeadlessDungeonState::trySpawnSpawnNode(int64_t floorId, int64_t index, const MapSpawnNode& node) {
  const CreatureBalanceEntry* row = CreatureBalanceData::entryFor(node.creatureId);
  if (!row) return nullptr;
  std::string key = spawn_node_rules::spawnNodeKey(floorId, index);
  if (spawnNodeHasLiveMonster(key) || !canWalkTile(floorId, node.x, node.y)) return nullptr;
  MonsterSpawn s = spawnFromBalance(row, node.creatureId);
  s.floorId = floorId;
  s.tileX = node.x;
  s.tileY = node.y;
  s.spawnNodeKey = key;
  int64_t id = 0;
  try {
    id = spawnMonster(s);
  } catch (const std::logic_error& e) {
    // An id some other rule registered: this node waits for its retry.
    WorldSimLog::warn(std::string("spawn node ") + key + " skipped: " + e.what());
    return nullptr;
  }
  // Recorded only once the spawn has succeeded, so a refused one leaves no occupant behind.
  spawnNodeOccupants.set(key, id);
  return entitySnapshotEvent(*monsters.find(id));
}

SimEvents HeadlessDungeonState::bootstrapFloorSpawnNodes(int64_t floorId) {
  SimEvents out;
  if (!spawn_node_rules::spawnNodesAllowedOnFloor(floorId)) return out;
  const std::vector<MapSpawnNode>* nodes = spawnNodesByFloor.find(floorId);
  if (!nodes) return out;
  for (size_t i = 0; i < nodes->size(); ++i) {
    const MapSpawnNode node = (*nodes)[i];
    const std::string key = spawn_node_rules::spawnNodeKey(floorId, int64_t(i));
    // Makes a repeated run harmless for nodes that are occupied or already waiting, which matters
    // because setSpawnNodes causes one.
    if (spawnNodeHasLiveMonster(key) || hasPendingSpawnNodeRespawn(key)) continue;
    if (spawn_node_rules::spawnNodeInSeason(node)) {
      if (SimEventPtr e = trySpawnSpawnNode(floorId, int64_t(i), node)) out.push_back(std::move(e));
    } else {
      // An out-of-season node is queued for a season check, not for its own cooldown.
      pendingSpawnNodeRespawns.push_back({key, floorId, int64_t(i), kOutOfSeasonRetrySeconds});
    }
  }
  return out;
}

// Bootstrapping comes first, so a wait it queues already loses this tick's dt: 60 seconds with a
// dt of 0.5 becomes 59.5. The sweep comes last, so waits it queues keep their full cooldown until
// the next tick.
SimEvents HeadlessDungeonState::tickSpawnNodes(double dt) {
  SimEvents out;
  for (const auto& [floorId, nodes] : spawnNodesByFloor) {
    if (!spawn_node_rules::spawnNodesAllowedOnFloor(floorId) || bootstrappedSpawnFloors.contains(floorId)) continue;
    SimEvents more = bootstrapFloorSpawnNodes(floorId);
    out.insert(out.end(), more.begin(), more.end());
    bootstrappedSpawnFloors.add(floorId);
  }
  // In place: a spawn queues nothing, so the list only shrinks here.
  size_t keep = 0;
  // Each entry is moved out and, if kept, written back at `keep`, which never passes `i`. With
  // three entries and the middle one dropped, the third lands at index 1 and the list is cut to
  // two.
  for (size_t i = 0; i < pendingSpawnNodeRespawns.size(); ++i) {
    PendingSpawnNodeRespawn p = std::move(pendingSpawnNodeRespawns[i]);
    bool drop = false;
    p.remainingSeconds -= dt;
    // Exactly zero counts as due.
    if (!(p.remainingSeconds > 0)) {
      const std::vector<MapSpawnNode>* nodes = spawnNodesByFloor.find(p.floorId);
      if (!nodes || p.nodeIndex < 0 || p.nodeIndex >= int64_t(nodes->size())) {
        // The floor's list was replaced by a shorter one, so this node no longer exists and its
        // wait ends here.
        drop = true;
      } else if (!spawn_node_rules::spawnNodeInSeason((*nodes)[size_t(p.nodeIndex)])) {
        // The season is looked at again after this wait, so a node whose season opens fills within
        // about a minute and not at once.
        p.remainingSeconds = kOutOfSeasonRetrySeconds;
      } else if (SimEventPtr e = trySpawnSpawnNode(p.floorId, p.nodeIndex, (*nodes)[size_t(p.nodeIndex)])) {
        out.push_back(std::move(e));
        drop = true;
      } else {
        p.remainingSeconds = kBlockedRetrySeconds;
      }
    }
    if (!drop) pendingSpawnNodeRespawns[keep++] = std::move(p);
  }
  pendingSpawnNodeRespawns.resize(keep);
  SimEvents swept = despawnOutOfSeasonSpawnNodes(dt);
  out.insert(out.end(), swept.begin(), swept.end());
  return out;
}

SimEvents HeadlessDungeonState::despawnOutOfSeasonSpawnNodes(double dt) {
  outOfSeasonSweepAccumulator -= dt;
  if (outOfSeasonSweepAccumulator > 0) return {};
  // Set afresh rather than added to, so an overshoot is not carried over: with 0.5 seconds left
  // and a dt of 2, the next sweep is still 60 seconds away.
  outOfSeasonSweepAccumulator = kOutOfSeasonSweepSeconds;
  // Copies are gathered first because unregistering changes the monster table this loop walks; the
  // copies also still hold the node key afterwards.
  std::vector<HeadlessMonsterSnapshot> gone;
  for (const auto& [id, m] : monsters) {
    if (!m.alive || !m.spawnNodeKey) continue;
    const MapSpawnNode* node = spawnNodeForKey(*m.spawnNodeKey);
    if (node && !spawn_node_rules::spawnNodeInSeason(*node)) gone.push_back(m);
  }
  SimEvents out;
  for (const HeadlessMonsterSnapshot& m : gone) {
    // Must come before queueSpawnNodeRespawn, which returns without queueing while a live monster
    // holds the key.
    unregisterMonster(m.entityId);
    queueSpawnNodeRespawn(m);
    EntityDespawnedEvent e;
    e.entityId = m.entityId;
    out.push_back(makeEvent(std::move(e)));
  }
  return out;
}

// Boss and roster come from the active shard that owns the floor; without one the sprite rule gets
// no boss and an empty roster. Both a refused sprite and an entity id already taken surface as
// std::logic_error, which spawnInstanceMonsters catches for each monster.
SimEventPtr HeadlessDungeonState::spawnPlannedMonster(int64_t floorId, const PlannedMonster& plan) {
  const HeadlessInstanceShard* shard = shardForFloor(floorId);
  std::vector<int64_t> roster;
  std::optional<int64_t> boss;
  if (shard) {
    boss = shard->state().bossCreatureId;
    auto it = shard->shard.creatureIdsByFloor.find(floorId);
    if (it != shard->shard.creatureIdsByFloor.end()) roster = it->second;
  }
  if (!spawn_node_rules::spawnSpriteAllowedOnFloor(boss, roster, floorId, plan.creatureId)) {
    throw std::logic_error("Planned spawn sprite " + std::to_string(plan.creatureId) + " not allowed on floor " +
                           std::to_string(floorId));
  }
  MonsterSpawn s = spawnFromBalance(CreatureBalanceData::entryFor(plan.creatureId), plan.creatureId);
  s.floorId = floorId;
  s.tileX = plan.tileX;
  s.tileY = plan.tileY;
  const int64_t id = spawnMonster(s);
  return entitySnapshotEvent(*monsters.find(id));
}

// The shard must already be activated: the roster check finds it by floor and does not use the one
// passed here.
SimEvents HeadlessDungeonState::spawnInstanceMonsters(const HeadlessInstanceShard& shard,
                                                      const std::vector<PlannedInstanceFloor>& floors, int64_t seed) {
  SimEvents out;
  // Depth is part of each floor's random seed, so it counts floors without data too. With seed 5,
  // depth 0 draws from 7924 and depth 1 from 112653.
  for (size_t depth = 0; depth < floors.size(); ++depth) {
    const PlannedInstanceFloor& f = floors[depth];
    if (!f.data) continue;
    std::vector<TileXY> reserved{{f.data->startX, f.data->startY}, {f.data->stairDownX, f.data->stairDownY}};
    if (f.data->stairUpX && f.data->stairUpY) reserved.push_back({*f.data->stairUpX, *f.data->stairUpY});
    // Modular by design, in unsigned arithmetic: any seed a client sends is valid.
    RngDungeonRandom random(uint64_t(depth) * 104729u + uint64_t(seed) + 7919u);
    SpawnPlanFloor plan;
    plan.width = f.data->width;
    plan.height = f.data->height;
    const LayerMatrix& obstacles = f.data->obstacles;
    plan.obstacleAt = [&obstacles](int64_t x, int64_t y) -> std::optional<int64_t> {
      // Outside the matrix the answer is "no value", which keeps `at` from being called with a bad
      // index.
      if (x < 0 || y < 0 || x >= obstacles.width() || y >= obstacles.height()) return std::nullopt;
      return obstacles.at(x, y);
    };
    plan.zoneMap = &f.data->zoneMap;
    plan.startX = f.data->startX;
    plan.startY = f.data->startY;
    for (const PlannedMonster& m : planFloor(f.creatureIds, plan, f.monstersPerZone, reserved, random)) {
      // A plan entry the floor may not hold is skipped with a warning, never a crash.
      try {
        out.push_back(spawnPlannedMonster(f.floorId, m));
      } catch (const std::logic_error& e) {
        WorldSimLog::warn(std::string("Skipped a planned monster: ") + e.what());
      }
    }
  }
  // The boss goes in after the ordinary monsters, so its walk test sees the tiles they occupy. If
  // the last floor has no data, no boss is placed.
  const auto boss = shard.state().bossCreatureId;
  if (boss && !floors.empty() && floors.back().data) {
    const PlannedInstanceFloor& deepest = floors.back();
    const int64_t floorId = deepest.floorId;
    auto free = [&](int64_t x, int64_t y) {
      return inBoundsTile(floorId, x, y) && canWalkTile(floorId, x, y, WalkExceptions{.allowStairs = false});
    };
    const TileXY landing = stairAdjacentLanding(free, deepest.data->stairDownX, deepest.data->stairDownY);
    try {
      SimEventPtr e = spawnPlannedMonster(floorId, {*boss, landing.x, landing.y});
      // The entity id must be read before the event is moved into `out` on the next line.
      if (auto snap = eventAs<EntitySnapshotEvent>(e)) instanceBossEntityIds.add(snap->entityId);
      out.push_back(std::move(e));
    } catch (const std::logic_error& e) {
      WorldSimLog::warn(std::string("Skipped the instance boss: ") + e.what());
    }
  }
  return out;
}

}  // namespace vorthune
