/*
 * Keeps a fixed set of monster slots per floor and drives them from tick. The first tick that sees
 * a floor watched fills it and does nothing else there; later ticks look for dead monsters, count
 * down their waits and spawn them again at home. Each spawn goes through one helper that updates
 * the slot and appends a snapshot event, and tick returns those events. Floors that are not
 * watched stand still, timers included.
 */
#include "sim/monsters/wild_spawns.h"

#include <algorithm>
#include <cstdlib>

#include "core/world_sim_log.h"
#include "dungeon/dungeon_random.h"
#include "imports/creature_balance.h"
#include "sim/monsters/spawn_nodes.h"
#include "sim/world/headless_dungeon_state.h"

namespace vorthune {

void WildSpawns::setFloor(WildSpawnFloor floor) {
  // The id is copied out first because the next line moves the floor away.
  const int64_t id = floor.floorId;
  _floors[id] = Floor{.spec = std::move(floor)};
}

const SpawnZones* WildSpawns::zonesOf(int64_t floorId) const {
  auto it = _floors.find(floorId);
  return it == _floors.end() ? nullptr : &it->second.spec.zones;
}

// On failure the slot is left untouched, so the caller decides what happens: fill drops it, tick
// sets a retry. On success the slot holds the new entity id and -1, the mark for not waiting.
bool WildSpawns::spawnSlot(HeadlessDungeonState& world, const Floor& floor, Slot& slot, SimEvents& out) {
  const int64_t floorId = floor.spec.floorId;
  if (!world.canWalkTile(floorId, slot.home.x, slot.home.y)) return false;
  HeadlessDungeonState::MonsterSpawn s =
      HeadlessDungeonState::spawnFromBalance(CreatureBalanceData::entryFor(slot.creatureId), slot.creatureId);
  s.floorId = floorId;
  s.tileX = slot.home.x;
  s.tileY = slot.home.y;
  slot.entityId = world.spawnMonster(s);
  slot.respawnIn = -1;
  out.push_back(HeadlessDungeonState::entitySnapshotEvent(*world.monster(slot.entityId)));
  return true;
}

void WildSpawns::fill(HeadlessDungeonState& world, Floor& floor, TileXY arrival, SimEvents& out) {
  // Set before the early return, so a floor without a roster is not tried again on every tick.
  floor.filled = true;
  const WildSpawnFloor& spec = floor.spec;
  const int64_t k = int64_t(spec.roster.size());
  if (k == 0 || spec.monstersPerZone <= 0) return;
  std::set<std::pair<int64_t, int64_t>> reserved;
  for (const TileXY& t : spec.reserved) reserved.insert({t.x, t.y});
  std::vector<std::vector<TileXY>> candidates(static_cast<size_t>(k));
  for (int64_t y = 0; y < spec.zones.height; ++y)
    for (int64_t x = 0; x < spec.zones.width; ++x) {
      const int64_t z = spec.zones.zoneAt(x, y);
      if (z < 0 || z >= k || reserved.count({x, y})) continue;
      // The larger of the two axis distances counts, so a clearance of 4 keeps a 9 by 9 square
      // around the arrival empty.
      if (std::max(std::abs(x - arrival.x), std::abs(y - arrival.y)) <= spawn_node_rules::kWildSpawnClearance) continue;
      if (!world.canWalkTile(spec.floorId, x, y)) continue;
      candidates[size_t(z)].push_back({x, y});
    }
  // Its own sequence per floor: the same world fills the same way.
  RngDungeonRandom random(uint64_t(spec.floorId) * 104729u + 7919u);
  for (int64_t z = 0; z < k; ++z) {
    const int64_t creatureId = spec.roster[size_t(z)];
    if (!spawn_node_rules::spawnSpriteAllowedOnFloor(std::nullopt, spec.roster, spec.floorId, creatureId)) continue;
    std::vector<TileXY>& tiles = candidates[size_t(z)];
    // Shuffles the whole list before its head is taken, so the monsters scatter over the zone
    // instead of filling its first rows.
    for (size_t i = tiles.size(); i > 1; --i) std::swap(tiles[i - 1], tiles[size_t(random.intBelow(int64_t(i)))]);
    const size_t count = std::min(tiles.size(), size_t(spec.monstersPerZone));
    for (size_t i = 0; i < count; ++i) {
      Slot slot{.creatureId = creatureId, .home = tiles[i]};
      if (spawnSlot(world, floor, slot, out)) floor.slots.push_back(slot);
    }
  }
  WorldSimLog::info("wild spawns floor=" + std::to_string(spec.floorId) +
                    " monsters=" + std::to_string(floor.slots.size()));
}

SimEvents WildSpawns::tick(HeadlessDungeonState& world, const std::map<int64_t, TileXY>& watched, double dt) {
  SimEvents out;
  for (const auto& [floorId, arrival] : watched) {
    auto it = _floors.find(floorId);
    if (it == _floors.end()) continue;
    Floor& floor = it->second;
    if (!floor.filled) {
      fill(world, floor, arrival, out);
      continue;
    }
    for (Slot& slot : floor.slots) {
      if (slot.respawnIn < 0) {
        // A monster the world no longer knows counts as dead, just like one that is present but
        // not alive.
        const HeadlessMonsterSnapshot* m = world.monster(slot.entityId);
        if (m && m->alive) continue;
        // A fresh generator is seeded from the floor and its draw counter, so the nth wait on a
        // floor is the same in every run, whatever happens on other floors. The counter must
        // advance with each draw, or every wait would be equal.
        RngDungeonRandom draw(uint64_t(floorId) * 7919u + floor.draws++);
        slot.respawnIn = spawn_node_rules::wildRespawnCooldownSeconds(draw.real());
        continue;
      }
      // The wait may drop below 0 here, but that value does not survive the step: a spawn sets -1
      // and a blocked home tile sets kBlockedRetrySeconds. Otherwise the slot would pass for one
      // with a living monster.
      slot.respawnIn -= dt;
      if (slot.respawnIn > 0) continue;
      if (!spawnSlot(world, floor, slot, out)) slot.respawnIn = kBlockedRetrySeconds;
    }
  }
  return out;
}

}  // namespace vorthune
