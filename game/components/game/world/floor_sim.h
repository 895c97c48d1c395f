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

class ClientFloorSim {
 public:
  struct Ports {
    std::function<bool()> isSimAuthority;
    std::function<const DungeonFloor*(int64_t)> floorById = [](int64_t id) { return DungeonFloors::byId(id); };
    std::function<int64_t()> currentFloorId;
    std::function<bool()> floorChangeInFlight;
    std::function<bool(int64_t)> populationTopUp;
    // The map, then its collision handed to the simulation with the gates.
    std::function<engine::Future<void>(const DungeonFloor&)> loadMapIntoSim;
    std::function<engine::Future<void>(int64_t)> ensureNavLoaded;
    std::function<engine::Future<void>(const std::string& zonesPath)> loadZones;
    std::function<void(int64_t)> syncFloorSigns;
    std::function<SpawnCentre()> characterPosition;
    std::function<std::optional<SpawnCentre>(int64_t)> remotePoseOnFloor;
    // Progressive spawn, queue drain, spawn nodes and boss, around a centre.
    std::function<engine::Future<void>(int64_t floorId, SpawnCentre at, bool topUp)> spawnGroup;
    std::function<void(int64_t)> bindNav;
    std::function<void()> unbindNav;
    // The floor's monsters stop and leave the drawn tree; they stay simulated.
    std::function<void(int64_t)> detachMonstersOf;
  };

  explicit ClientFloorSim(Ports ports) : _ports(std::move(ports)) {}
  const Ports& ports() const { return _ports; }

  engine::Future<void> ensureFloorSim(int64_t floorId);
  void tickOffViewFloors();
  std::set<int64_t> activeFloorIds() const { return {_ports.currentFloorId()}; }

  bool spawned(int64_t floorId) const { return _spawnedFloorIds.contains(floorId); }
  const std::set<int64_t>& spawnedFloorIds() const { return _spawnedFloorIds; }
  // Floors restored from a saved monster world count as prepared.
  void markSpawned(int64_t floorId) { _spawnedFloorIds.insert(floorId); }
  void forget(int64_t floorId) { _spawnedFloorIds.erase(floorId); }
  bool ensuring() const { return _ensuringFloorSim; }

 private:
  engine::Future<void> prepare(DungeonFloor floor);
  Ports _ports;
  std::set<int64_t> _spawnedFloorIds;
  bool _ensuringFloorSim = false;
};

}  // namespace vorthune
