/*
 * Prepares a floor once for the local simulation and works out which floors lie in view below it.
 * The tick asks for the current floor until it is marked as spawned; preparation then loads its
 * map, navigation and zones, spawns its population and sets the mark last. One flag lets a single
 * preparation run at a time, and the player may change floor at any await.
 */
#include "components/game/world/floor_sim.h"

#include <exception>

#include "sim/lower_floors.h"

namespace vorthune {

std::vector<int64_t> persistentFloorStackIds(const std::vector<DungeonFloor>& floors, int64_t cityFloorId) {
  std::vector<int64_t> ids;
  // Instance floor ids start at -1000 and go down, so -999 is the lowest id that passes.
  for (const DungeonFloor& f : floors)
    if (f.id >= -999) ids.push_back(f.id);
  return LowerFloors::sortPersistentStackDescending(std::move(ids), cityFloorId);
}

std::vector<int64_t> lowerGhostFloorIds(int64_t floorId, const std::vector<int64_t>& instanceFloorIds,
                                        const std::vector<int64_t>& persistentIds,
                                        const std::function<bool(int64_t)>& known) {
  std::vector<int64_t> candidates = LowerFloors::seeThroughLowerFloorIds(floorId, instanceFloorIds, persistentIds);
  // The cut comes before the `known` filter, so an unknown floor uses up a place and the result
  // can be shorter than the limit.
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
  // Tiles are 16 pixels wide: start tile (10, 4) gives (160, 64).
  return {double(floor.startX) * 16, double(floor.startY) * 16};
}

engine::Future<void> ClientFloorSim::ensureFloorSim(int64_t floorId) {
  if (!_world.isSimAuthority()) return engine::Future<void>::value();
  // A request made during another preparation returns at once, finished but with nothing prepared;
  // the caller has to ask again, as the tick does.
  if (_spawnedFloorIds.contains(floorId) || _ensuringFloorSim) return engine::Future<void>::value();
  const DungeonFloor* floor = _world.floorById(floorId);
  if (!floor) return engine::Future<void>::value();
  return prepare(*floor);
}

// The floor is taken by value, so the coroutine holds its own copy across the awaits.
engine::Future<void> ClientFloorSim::prepare(DungeonFloor floor) {
  const bool topUp = _world.populationTopUp(floor.id);
  _ensuringFloorSim = true;
  std::exception_ptr failure;
  try {
    co_await _world.loadMapIntoSim(floor);
    co_await _world.ensureNavLoaded(floor.id);
    // The player may change floor during the loads; the spawner goes back
    // to the floor that is current now once this floor is populated.
    const DungeonFloor* current = _world.floorById(_world.currentFloorId());
    std::optional<DungeonFloor> restore;
    if (current) restore = *current;
    co_await _world.loadZones(floor.zones);
    _world.syncFloorSigns(floor.id);
    // Read again after the loads, as the floor may have been left since the start.
    const bool shown = _world.currentFloorId() == floor.id;
    SpawnCentre at = spawnCentreFor(shown, _world.characterPosition(),
                                    shown ? std::nullopt : _world.remotePoseOnFloor(floor.id), floor);
    if (shown) {
      co_await _world.spawnGroup(floor.id, at, topUp);
    } else {
      _world.bindNav(floor.id);
      // The exception is held back so that the navigation is unbound on failure too, then thrown
      // on.
      std::exception_ptr spawnFailure;
      try {
        co_await _world.spawnGroup(floor.id, at, topUp);
        _world.detachMonstersOf(floor.id);
      } catch (...) {
        spawnFailure = std::current_exception();
      }
      _world.unbindNav();
      if (spawnFailure) std::rethrow_exception(spawnFailure);
    }
    if (restore) {
      co_await _world.loadZones(restore->zones);
      _world.syncFloorSigns(restore->id);
    }
    // Reached only when every step succeeded; a failed floor stays unmarked and can be tried
    // again.
    _spawnedFloorIds.insert(floor.id);
  } catch (...) {
    failure = std::current_exception();
  }
  // Cleared before the rethrow, otherwise one failure would block every later preparation.
  _ensuringFloorSim = false;
  if (failure) std::rethrow_exception(failure);
}

void ClientFloorSim::tickOffViewFloors() {
  if (!_world.isSimAuthority() || _world.floorChangeInFlight()) return;
  // The one floor kept active: the one on view.
  const int64_t id = _world.currentFloorId();
  if (_spawnedFloorIds.contains(id)) return;
  // Not awaited: a failure leaves the floor unmarked for the next tick.
  auto started = ensureFloorSim(id);
  started.onComplete([] {});
}

}  // namespace vorthune
