// The saved monster world of a solo save: capture from the world model,
// restore into a fresh one, and the registration of the client's live
// monsters, which take over the restored monsters that stand for them.
#include <algorithm>
#include <cmath>
#include <set>
#include <stdexcept>

#include "core/numbers.h"
#include "core/world_sim_log.h"
#include "imports/creature_balance.h"
#include "sim/world/headless_dungeon_state.h"
#include "sim/monsters/saved_monster.h"
#include "sim/monsters/spawn_nodes.h"

namespace vorthune {

namespace {
// Rebuilds monsters and respawn timers from a save, then brings them into line with the monsters
// the client reports. restoreMonsterWorld works once and gives each saved monster a new entity id.
// registerLiveMonsters then looks for the restored record behind each reported monster, carries
// its state over to the reported id, and removes records nobody reported on the floors concerned.
// New records on both paths go through spawnMonster, and its logic_error is caught for each
// monster so that one bad entry does not stop the rest.
constexpr int64_t kMonsterEventFloorId = 104;

// Takes the longer of the two timers, so a live report can extend a stun or freeze but not cut it
// short: 2.5 seconds here and 1 in the seed stay 2.5.
void mergeTimers(HeadlessMonsterSnapshot& m, const LiveMonsterSeed& seed) {
  m.stunRemainingSeconds = std::max(m.stunRemainingSeconds, seed.stunSeconds);
  m.freezeRemainingSeconds = std::max(m.freezeRemainingSeconds, seed.freezeSeconds);
}
}  // namespace

// Floors from -999 upward accept any sprite. A floor below that belongs to an instance, which must
// exist and have the sprite as its boss or in its creature list for that floor.
bool HeadlessDungeonState::spriteFitsFloor(int64_t floorId, int64_t spriteId) const {
  if (floorId >= -999) return true;
  const HeadlessInstanceShard* shard = const_cast<HeadlessDungeonState*>(this)->shardForFloor(floorId);
  if (!shard) return false;
  if (shard->state().bossCreatureId && *shard->state().bossCreatureId == spriteId) return true;
  auto it = shard->shard.creatureIdsByFloor.find(floorId);
  return it != shard->shard.creatureIdsByFloor.end() &&
         std::find(it->second.begin(), it->second.end(), spriteId) != it->second.end();
}

// Live monsters are restored before respawn timers, because a timer is dropped when its node
// already has a living monster.
void HeadlessDungeonState::restoreMonsterWorld(const SavedMonsterWorld& world, std::optional<int64_t> nowEpochMs) {
  // A second restore would add every saved monster again under fresh ids.
  if (monsterWorldRestored) {
    WorldSimLog::warn("monster world already restored; the second restore is ignored");
    return;
  }
  // Set before any work is done, so even a restore that skipped entries cannot be repeated.
  monsterWorldRestored = true;
  const int64_t now = nowEpochMs ? *nowEpochMs : utcNowMs();
  for (int64_t floorId : world.floorsCaptured) {
    if (floorId < -999) bootstrappedSpawnFloors.add(floorId);
  }
  // With an empty catalogue a missing balance row says nothing about a creature, so the monster is
  // kept. With a filled one, a missing row means the creature is unknown and it is skipped.
  const bool catalogueEmpty = CreatureBalanceData::byId().empty();
  for (const SavedMonsterSnapshot& saved : world.live) {
    if (!spriteFitsFloor(saved.floorId, saved.spriteId)) continue;
    const std::vector<MapSpawnNode>* nodes = spawnNodesByFloor.find(saved.floorId);
    // The node is checked only if the floor has a node list. It must still spawn the same creature
    // and be in season, or the saved monster is left out.
    if (saved.spawnNodeKey && nodes) {
      const MapSpawnNode* node = spawn_node_rules::spawnNodeForKey(saved.spawnNodeKey, nodes);
      if (!node || node->creatureId != saved.spriteId) continue;
      if (!spawn_node_rules::spawnNodeInSeason(*node)) continue;
    }
    if (saved.maxHp < 1) continue;  // never written by a capture
    const CreatureBalanceEntry* row = CreatureBalanceData::entryFor(saved.spriteId);
    if (!row && !catalogueEmpty) continue;
    MonsterSpawn s = spawnFromBalance(row, saved.spriteId);
    // The check above guarantees a maximum of at least 1, which clamp needs for a valid range.
    // With a maximum of 50, a saved 0 becomes 1 and a saved 70 becomes 50.
    s.hp = std::clamp<int64_t>(saved.hp, 1, saved.maxHp);
    s.maxHp = saved.maxHp;
    s.spriteId = saved.spriteId;
    s.floorId = saved.floorId;
    s.tileX = saved.worldX / kTileSize;
    s.tileY = saved.worldY / kTileSize;
    s.spawnNodeKey = saved.spawnNodeKey;
    if (saved.spawnWorldX) s.homeWorldX = double(*saved.spawnWorldX);
    if (saved.spawnWorldY) s.homeWorldY = double(*saved.spawnWorldY);
    s.noTargetSeconds = saved.noTargetSeconds;
    s.roamIdleSeconds = saved.roamIdleSeconds;
    s.targetSwitchRemainingSeconds = saved.targetSwitchRemainingSeconds;
    int64_t id = 0;
    try {
      id = spawnMonster(s);
    } catch (const std::logic_error& e) {
      WorldSimLog::warn(std::string("saved monster skipped: ") + e.what());
      continue;
    }
    HeadlessMonsterSnapshot* m = monsters.find(id);
    // spawnMonster places a record on the corner of its tile, so the exact saved position is
    // written afterwards. The occupancy call has to follow, because the table and the tile claim
    // do not notice a direct write.
    m->worldX = double(saved.worldX);
    m->worldY = double(saved.worldY);
    reconcileMonsterOccupancy(id);
    if (saved.spawnNodeKey) spawnNodeOccupants.set(*saved.spawnNodeKey, id);
  }
  SpawnNodeRespawnCarryover carry;
  carry.load(world, now);
  for (const SavedSpawnCooldown& c : world.pendingRespawns) {
    const auto parsed = spawn_node_rules::parseSpawnNodeKey(c.nodeKey);
    if (!parsed) continue;
    std::optional<double> nodeCooldown;
    if (const MapSpawnNode* node = spawnNodeForKey(c.nodeKey)) nodeCooldown = double(node->cooldownSeconds);
    const auto deadline = carry.take(c.nodeKey);
    if (!deadline) continue;
    // The deadline is in milliseconds and the timer in seconds. A deadline 90000 ms ahead gives
    // 90, which a node cooldown of 60 cuts to 60. One already past gives 0 and is not queued.
    double remaining = std::max(double(*deadline - now) / 1000, 0.0);
    if (nodeCooldown) remaining = std::min(remaining, *nodeCooldown);
    if (!(remaining > 0)) continue;
    // Keeps a node from having two timers, or a timer beside a living monster.
    if (hasPendingSpawnNodeRespawn(c.nodeKey) || spawnNodeHasLiveMonster(c.nodeKey)) continue;
    pendingSpawnNodeRespawns.push_back({c.nodeKey, parsed->first, parsed->second, remaining});
  }
}

// Finds the restored record a reported monster stands for. Records already claimed, and ids that a
// seed names itself, are passed over, so no record is handed out twice. The pointer refers into
// the monster table and is invalid once that monster is unregistered.
const HeadlessMonsterSnapshot* HeadlessDungeonState::findRestoredMatch(const LiveMonsterSeed& seed,
                                                                       const std::set<int64_t>& claimed,
                                                                       const std::set<int64_t>& seedIds) const {
  if (seed.spawnNodeKey) {
    // The node key index finds the candidates without a scan.
    const HeadlessMonsterSnapshot* found = nullptr;
    monsters.forEachWithNodeKey(*seed.spawnNodeKey, [&](const HeadlessMonsterSnapshot& m) {
      // The walk cannot be stopped from the callback, so the first match is kept by ignoring the
      // rest.
      if (found || !m.alive || claimed.count(m.entityId) || seedIds.count(m.entityId) || m.entityId == seed.entityId) {
        return;
      }
      found = &m;
    });
    // A seed with a node key ends here even without a match; the sprite and tile comparison below
    // is only for monsters without a node.
    return found;
  }
  const int64_t tx = tileOfPixel(seed.worldX), ty = tileOfPixel(seed.worldY);
  const HeadlessMonsterSnapshot* found = nullptr;
  monsters.forEachOnFloor(seed.floorId, [&](const HeadlessMonsterSnapshot& m) {
    if (found || claimed.count(m.entityId) || seedIds.count(m.entityId) || m.entityId == seed.entityId) return;
    if (m.spriteId == seed.spriteId && m.tileX() == tx && m.tileY() == ty) found = &m;
  });
  return found;
}

// Moves a restored monster to the id the client uses. The old record goes first, so its tile claim
// is released before the new one is placed. Health, position, home and running timers come from
// the restored record; id, floor, node and disposition come from the seed.
void HeadlessDungeonState::replaceRestoredMonster(const HeadlessMonsterSnapshot& restoredRef,
                                                  const LiveMonsterSeed& seed, const CreatureBalanceEntry* row) {
  const HeadlessMonsterSnapshot restored = restoredRef;  // unregistering frees the record
  unregisterMonster(restored.entityId);
  MonsterSpawn s = spawnFromBalance(row, seed.spriteId);
  s.hp = restored.hp;
  s.maxHp = row ? row->hp : restored.maxHp;
  s.floorId = seed.floorId;
  s.spriteId = seed.spriteId;
  s.spawnNodeKey = seed.spawnNodeKey;
  s.disposition = seed.disposition.value_or(MonsterDisposition{});
  s.entityId = seed.entityId;
  s.tileX = restored.tileX();
  s.tileY = restored.tileY();
  s.homeWorldX = restored.spawnWorldX;
  s.homeWorldY = restored.spawnWorldY;
  s.noTargetSeconds = restored.noTargetSeconds;
  int64_t id = 0;
  try {
    id = spawnMonster(s);
  } catch (const std::logic_error& e) {
    WorldSimLog::warn(std::string("live monster skipped: ") + e.what());
    // The restored record is already gone at this point. The caller noted its id beforehand, so
    // its despawn is still announced.
    return;
  }
  HeadlessMonsterSnapshot& m = *monsters.find(id);
  m.worldX = restored.worldX;
  m.worldY = restored.worldY;
  m.roamIdleSeconds = restored.roamIdleSeconds;
  // spawnMonster marks each record alive, so a dead monster's state has to be put back here. The
  // occupancy call at the end then claims no tile for it.
  m.alive = restored.alive;
  m.targetEntityId = restored.targetEntityId;
  m.stepCooldown = restored.stepCooldown;
  m.stepFromWorldX = restored.stepFromWorldX;
  m.stepFromWorldY = restored.stepFromWorldY;
  m.chaseReplanCooldown = restored.chaseReplanCooldown;
  m.targetSwitchRemainingSeconds = restored.targetSwitchRemainingSeconds;
  m.attackCooldown = restored.attackCooldown;
  m.rangedCooldown = restored.rangedCooldown;
  m.stuckMoveFails = restored.stuckMoveFails;
  m.lastDroppedTargetId = restored.lastDroppedTargetId;
  m.bleeding = restored.bleeding;
  m.burning = restored.burning;
  m.freezeRemainingSeconds = restored.freezeRemainingSeconds;
  m.slowRemainingSeconds = restored.slowRemainingSeconds;
  m.slowFactor = restored.slowFactor;
  m.shardIceSlowSeconds = restored.shardIceSlowSeconds;
  m.shardIceSlowFactor = restored.shardIceSlowFactor;
  m.stunRemainingSeconds = restored.stunRemainingSeconds;
  m.confusionLocked = restored.confusionLocked;
  m.rangedAttackIndex = restored.rangedAttackIndex;
  m.healCooldown = restored.healCooldown;
  m.healSpellIndex = restored.healSpellIndex;
  // The target is set through the table and not written to the record like the fields above,
  // because the table also answers who targets a given actor.
  monsters.setTarget(id, restored.targetActorId);
  reconcileMonsterOccupancy(id);
}

// Runs in three steps: match or create a record for each seed, remove unreported monsters on the
// seeds' floors, then queue the despawns. Floors that no seed mentions are left alone, so an empty
// list removes nothing.
void HeadlessDungeonState::registerLiveMonsters(const std::vector<LiveMonsterSeed>& seeds) {
  liveMonstersRegistered = true;
  std::set<int64_t> seedIds, seen, claimed;
  std::set<int64_t> seedFloors;
  InsertionOrderedSet<int64_t> replaced;
  // Every id is collected before the first match, so an early seed cannot claim a record that a
  // later seed names directly.
  for (const LiveMonsterSeed& s : seeds) seedIds.insert(s.entityId);
  for (const LiveMonsterSeed& seed : seeds) {
    const CreatureBalanceEntry* row = CreatureBalanceData::entryFor(seed.spriteId);
    HeadlessMonsterSnapshot* existing = monsters.find(seed.entityId);
    // Without a balance row no new record can be made, but one that exists is kept, and its floor
    // still takes part in the removal below.
    if (!row) {
      if (existing) {
        seen.insert(seed.entityId);
        seedFloors.insert(seed.floorId);
        mergeTimers(*existing, seed);
      }
      continue;
    }
    seen.insert(seed.entityId);
    seedFloors.insert(seed.floorId);
    if (existing) {
      // For a monster already in the table only the timers are merged; its health and position
      // stay as the world model has them.
      mergeTimers(*existing, seed);
      continue;
    }
    if (seed.floorId == kMonsterEventFloorId) continue;
    if (const HeadlessMonsterSnapshot* match = findRestoredMatch(seed, claimed, seedIds)) {
      // The id has to be noted before the replacement, which frees the record match points to.
      claimed.insert(match->entityId);
      replaced.add(match->entityId);
      replaceRestoredMonster(*match, seed, row);
      continue;
    }
    MonsterSpawn s = spawnFromBalance(row, seed.spriteId);
    s.hp = seed.alive ? row->hp : 0;
    s.maxHp = row->hp;
    s.spriteId = seed.spriteId;
    s.floorId = seed.floorId;
    s.spawnNodeKey = seed.spawnNodeKey;
    s.disposition = seed.disposition.value_or(MonsterDisposition{});
    s.tileX = tileOfPixel(seed.worldX);
    s.tileY = tileOfPixel(seed.worldY);
    s.homeWorldX = seed.worldX;
    s.homeWorldY = seed.worldY;
    s.entityId = seed.entityId;
    try {
      const int64_t id = spawnMonster(s);
      HeadlessMonsterSnapshot& m = *monsters.find(id);
      m.worldX = seed.worldX;
      m.worldY = seed.worldY;
      // spawnMonster marks the record alive even with 0 health. Clearing the flag before the
      // occupancy call keeps a corpse from claiming its tile.
      if (!seed.alive) m.alive = false;
      reconcileMonsterOccupancy(id);
      mergeTimers(m, seed);
    } catch (const std::logic_error& e) {
      WorldSimLog::warn(std::string("live monster skipped: ") + e.what());
    }
  }
  for (int64_t floorId : seedFloors) {
    if (floorId == kMonsterEventFloorId) continue;
    // Ids are gathered first, since unregistering changes the table being walked.
    std::vector<int64_t> stale;
    monsters.forEachOnFloorAll(floorId, [&](const HeadlessMonsterSnapshot& m) {
      if (!seen.count(m.entityId)) stale.push_back(m.entityId);
    });
    for (int64_t id : stale) {
      unregisterMonster(id);
      replaced.add(id);
    }
  }
  replaced.forEach([&](int64_t id) {
    // An id that is in use again by now is not announced, because the event would remove a monster
    // that exists.
    if (monsters.contains(id)) return;
    EntityDespawnedEvent e;
    e.entityId = id;
    pendingDespawnEvents.push_back(makeEvent(std::move(e)));
  });
}

}  // namespace vorthune
