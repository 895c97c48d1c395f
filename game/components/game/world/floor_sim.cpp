#include "components/game/world/floor_sim.h"

#include <exception>

#include "sim/lower_floors.h"

namespace vorthune {

std::vector<int64_t> persistentFloorStackIds(const std::vector<DungeonFloor>& floors, int64_t cityFloorId) {
  std::vector<int64_t> ids;
  for (const DungeonFloor& f : floors)
    if (f.id >= -999) ids.push_back(f.id);
  return LowerFloors::sortPersistentStackDescending(std::move(ids), cityFloorId);
}

std::vector<int64_t> lowerGhostFloorIds(int64_t floorId, const std::vector<int64_t>& instanceFloorIds,
                                        const std::vector<int64_t>& persistentIds,
                                        const std::function<bool(int64_t)>& known) {
  std::vector<int64_t> candidates = LowerFloors::seeThroughLowerFloorIds(floorId, instanceFloorIds, persistentIds);
  if (int64_t(candidates.size()) > LowerFloors::kMaxLowerFloors) candidates.resize(LowerFloors::kMaxLowerFloors);
  std::vector<int64_t> out;
  for (int64_t id : candidates)
    if (!known || known(id)) out.push_back(id);
  return out;
}

SpawnCentre spawnCentreFor(bool stillShown, SpawnCentre character, std::optional<SpawnCentre> remoteOnFloor,
                           const DungeonFloor& floor) {
  if (stillShown) return character;
  if (remoteOnFloor) return *remoteOnFloor;
  return {double(floor.startX) * 16, double(floor.startY) * 16};
}

engine::Future<void> ClientFloorSim::ensureFloorSim(int64_t floorId) {
  if (!_ports.isSimAuthority || !_ports.isSimAuthority()) return engine::Future<void>::value();
  if (_spawnedFloorIds.contains(floorId) || _ensuringFloorSim) return engine::Future<void>::value();
  const DungeonFloor* floor = _ports.floorById(floorId);
  if (!floor) return engine::Future<void>::value();
  return prepare(*floor);
}

engine::Future<void> ClientFloorSim::prepare(DungeonFloor floor) {
  const bool topUp = _ports.populationTopUp && _ports.populationTopUp(floor.id);
  _ensuringFloorSim = true;
  std::exception_ptr failure;
  try {
    if (_ports.loadMapIntoSim) co_await _ports.loadMapIntoSim(floor);
    if (_ports.ensureNavLoaded) co_await _ports.ensureNavLoaded(floor.id);
    // The player may change floor during the loads; the spawner goes back
    // to the floor that is current now once this floor is populated.
    const DungeonFloor* current = _ports.floorById(_ports.currentFloorId());
    std::optional<DungeonFloor> restore;
    if (current) restore = *current;
    if (_ports.loadZones) co_await _ports.loadZones(floor.zones);
    if (_ports.syncFloorSigns) _ports.syncFloorSigns(floor.id);
    const bool shown = _ports.currentFloorId() == floor.id;
    SpawnCentre at = spawnCentreFor(shown, _ports.characterPosition ? _ports.characterPosition() : SpawnCentre{},
                                    shown || !_ports.remotePoseOnFloor ? std::nullopt : _ports.remotePoseOnFloor(floor.id),
                                    floor);
    if (shown) {
      if (_ports.spawnGroup) co_await _ports.spawnGroup(floor.id, at, topUp);
    } else {
      if (_ports.bindNav) _ports.bindNav(floor.id);
      std::exception_ptr spawnFailure;
      try {
        if (_ports.spawnGroup) co_await _ports.spawnGroup(floor.id, at, topUp);
        if (_ports.detachMonstersOf) _ports.detachMonstersOf(floor.id);
      } catch (...) {
        spawnFailure = std::current_exception();
      }
      if (_ports.unbindNav) _ports.unbindNav();
      if (spawnFailure) std::rethrow_exception(spawnFailure);
    }
    if (restore) {
      if (_ports.loadZones) co_await _ports.loadZones(restore->zones);
      if (_ports.syncFloorSigns) _ports.syncFloorSigns(restore->id);
    }
    _spawnedFloorIds.insert(floor.id);
  } catch (...) {
    failure = std::current_exception();
  }
  _ensuringFloorSim = false;
  if (failure) std::rethrow_exception(failure);
}

void ClientFloorSim::tickOffViewFloors() {
  if (!_ports.isSimAuthority || !_ports.isSimAuthority()) return;
  if (_ports.floorChangeInFlight && _ports.floorChangeInFlight()) return;
  // The one active floor (`activeFloorIds`), without a set made every tick.
  const int64_t id = _ports.currentFloorId();
  if (_spawnedFloorIds.contains(id)) return;
  // Not awaited: a failure leaves the floor unmarked for the next tick.
  auto started = ensureFloorSim(id);
  started.onComplete([] {});
}

}  // namespace vorthune
