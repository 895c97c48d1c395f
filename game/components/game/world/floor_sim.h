#pragma once
// On the simulation authority (solo play) the local simulation must know the
// world's static floors, and each floor the player visits is prepared for it
// once: collision, navigation, zones and signs, and its first population.
// Floors that are not shown keep finishing their dying monsters, and the
// floors seen through the shown one are chosen here.
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "components/catalogs/dungeon_floors.h"
#include "platform/runtime/future.h"

namespace vorthune {

// The catalogue floors that are not instance floors (ids from -999 up),
// ordered for the persistent stack around the city floor.
std::vector<int64_t> persistentFloorStackIds(const std::vector<DungeonFloor>& floors, int64_t cityFloorId);

// The floors seen through `floorId`, nearest first, at most six, each with a
// catalogue entry (`known`); an open instance's floors take part.
std::vector<int64_t> lowerGhostFloorIds(int64_t floorId, const std::vector<int64_t>& instanceFloorIds,
                                        const std::vector<int64_t>& persistentIds,
                                        const std::function<bool(int64_t)>& known);

struct SpawnCentre {
  double x = 0, y = 0;  // world pixels
  bool operator==(const SpawnCentre&) const = default;
};
// The shown floor spawns around the character; a floor left meanwhile around
// the first remote player on it, else around its start tile.
SpawnCentre spawnCentreFor(bool stillShown, SpawnCentre character, std::optional<SpawnCentre> remoteOnFloor,
                           const DungeonFloor& floor);

// What the floor preparation asks of the world it prepares floors for. One
// world answers in every way the game runs (`SoloWorld::FloorSimSite`); off
// the simulation authority nothing is prepared.
class FloorSimWorld {
 public:
  virtual ~FloorSimWorld() = default;
  virtual bool isSimAuthority() const = 0;
  virtual const DungeonFloor* floorById(int64_t id) const = 0;
  virtual int64_t currentFloorId() const = 0;
  virtual bool floorChangeInFlight() const = 0;
  // A floor a saved monster world captured is topped up, not refilled.
  virtual bool populationTopUp(int64_t floorId) const = 0;
  // The map, then its collision handed to the simulation with the gates.
  virtual engine::Future<void> loadMapIntoSim(const DungeonFloor& floor) = 0;
  virtual engine::Future<void> ensureNavLoaded(int64_t floorId) = 0;
  virtual engine::Future<void> loadZones(const std::string& zonesPath) = 0;
  virtual void syncFloorSigns(int64_t floorId) = 0;
  virtual SpawnCentre characterPosition() const = 0;
  virtual std::optional<SpawnCentre> remotePoseOnFloor(int64_t floorId) const = 0;
  // Progressive spawn, queue drain, spawn nodes and boss, around a centre.
  virtual engine::Future<void> spawnGroup(int64_t floorId, SpawnCentre at, bool topUp) = 0;
  virtual void bindNav(int64_t floorId) = 0;
  virtual void unbindNav() = 0;
  // The floor's monsters stop and leave the drawn tree; they stay simulated.
  virtual void detachMonstersOf(int64_t floorId) = 0;
};

class ClientFloorSim {
 public:
  explicit ClientFloorSim(FloorSimWorld& world) : _world(world) {}

  engine::Future<void> ensureFloorSim(int64_t floorId);
  void tickOffViewFloors();

  bool spawned(int64_t floorId) const { return _spawnedFloorIds.contains(floorId); }
  const std::set<int64_t>& spawnedFloorIds() const { return _spawnedFloorIds; }
  // Floors restored from a saved monster world count as prepared.
  void markSpawned(int64_t floorId) { _spawnedFloorIds.insert(floorId); }
  void forget(int64_t floorId) { _spawnedFloorIds.erase(floorId); }
  bool ensuring() const { return _ensuringFloorSim; }

 private:
  engine::Future<void> prepare(DungeonFloor floor);
  FloorSimWorld& _world;
  std::set<int64_t> _spawnedFloorIds;
  bool _ensuringFloorSim = false;
};

}  // namespace vorthune
