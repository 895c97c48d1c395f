#pragma once
// The wild monsters of a world without a client spawner (a world server):
// each hand-made floor with a roster is filled from its zones when a player
// first stands on it, by the same rules as the client's spawner (scattered,
// `monstersPerZone` per zone, clear of the arrival, start and stairs); a
// slot whose monster died waits its respawn cooldown, counted only while a
// player stands on the floor, and brings it back on its home tile.
#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "sim/monsters/spawn_zones.h"
#include "sim/protocol/event.h"
#include "core/tile_geometry.h"

namespace vorthune {

class HeadlessDungeonState;
using SimEvents = std::vector<SimEventPtr>;

struct WildSpawnFloor {
  int64_t floorId = 0;
  SpawnZones zones;
  std::vector<int64_t> roster;  // creature id by zone index
  int64_t monstersPerZone = 6;
  std::vector<TileXY> reserved;  // start and stair tiles
};

class WildSpawns {
 public:
  static constexpr double kBlockedRetrySeconds = 1;

  // Replaces a floor's spawns; it is filled afresh when next watched.
  void setFloor(WildSpawnFloor floor);
  bool empty() const { return _floors.empty(); }
  // One step over the floors in `watched` (the floors players stand on,
  // with the tile of the first player on each): fills the new ones and
  // counts down and respawns the dead. Linear in the slots of those floors.
  SimEvents tick(HeadlessDungeonState& world, const std::map<int64_t, TileXY>& watched, double dt);
  // The zones of a floor filled from them; none for any other floor.
  const SpawnZones* zonesOf(int64_t floorId) const;

 private:
  struct Slot {
    int64_t creatureId = 0;
    TileXY home;
    int64_t entityId = 0;
    double respawnIn = -1;  // below 0: not waiting
  };
  struct Floor {
    WildSpawnFloor spec;
    bool filled = false;
    std::vector<Slot> slots;
    uint64_t draws = 0;  // respawn draws so far: the floor's own sequence
  };
  void fill(HeadlessDungeonState& world, Floor& floor, TileXY arrival, SimEvents& out);
  bool spawnSlot(HeadlessDungeonState& world, const Floor& floor, Slot& slot, SimEvents& out);

  std::map<int64_t, Floor> _floors;
};

}  // namespace vorthune
