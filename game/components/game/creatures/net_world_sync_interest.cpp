// The hub's share of floor interest: the window of floors the world server
// keeps this client told of, and what the client drops of floors outside it.
#include "components/game/creatures/creature_manager.h"
#include "components/game/creatures/net_monster_proxy.h"
#include "components/game/creatures/net_presence_layer.h"
#include "components/game/creatures/net_world_sync.h"
#include "components/game/map/client_floor_runtime.h"
#include "core/codec/wire_values.h"
#include "net/client/sim_session.h"
#include "sim/protocol/event_instance.h"

namespace vorthune {

void NetWorldSync::refreshFloorInterestWindow(int64_t floorId, const std::vector<int64_t>& neighbourFloorIds) {
  _interestFloorIds.clear();
  _interestFloorIds.insert(floorId);
  _interestFloorIds.insert(neighbourFloorIds.begin(), neighbourFloorIds.end());
  pruneStaleFloorProjections();
}

void NetWorldSync::pruneStaleFloorProjections() {
  // Solo play keeps every floor's parked loot: only a world forgets floors.
  _world->pruneFloorLoot(_interestFloorIds, sessionActive());
  const int64_t local = _world->currentFloorId();
  _pruneScratch.clear();
  for (const auto& [id, proxy] : _monsterProxies)
    if (proxy->floorId != local && !_interestFloorIds.count(proxy->floorId)) _pruneScratch.push_back(id);
  for (int64_t id : _pruneScratch) removeMonsterProxy(id);
}

void NetWorldSync::beginFloorInterestReconciliation(int64_t floorId, const std::string& mapPath,
                                                    int64_t runtimeRevision) {
  if (!connected()) return;
  _reconcileFloorId = floorId;
  _interestAskedFor = floorId;
  _ports.session->requestFloorInterest(floorId, mapPath, runtimeRevision);
}

void NetWorldSync::requestFloorInterestForLocalMap() {
  if (!connected()) return;
  const int64_t local = _world->currentFloorId();
  std::optional<std::string> path = _world->floorMapPath(local);
  if (!path) return;
  _ports.session->requestFloorInterest(local, *path);
}

void NetWorldSync::onLocalFloorChanged() {
  _presence->refreshLocalFloorVisibility();
  if (_layer) _layer->refreshLocalFloorVisibility();
  if (connected()) {
    resyncMmoMonstersForFloor();
    // The reconciliation of this change asked already; each further request
    // would make the server send the floor once more.
    const int64_t local = _world->currentFloorId();
    if (_interestAskedFor != local) requestFloorInterestForLocalMap();
  }
  _interestAskedFor.reset();
}

// ---- a snapshot's instance and doors ---------------------------------------------------

void NetWorldSync::applySnapshotInstance(const SimWorldSnapshot& snapshot) {
  const bool inside = _world->hasCurrentInstance();
  if (!snapshot.instance) {
    // The world no longer holds the client in an instance: the one still open here closes.
    if (inside) _world->applyEvents({std::make_shared<InstanceClosedEvent>()});
    return;
  }
  // Every snapshot repeats the instance; only the first one opens it here, a
  // repeat would build the instance's floors again under the player.
  if (inside) return;
  const boost::json::object& m = *snapshot.instance;
  auto num = [&m](std::string_view key, int64_t def) {
    auto it = m.find(key);
    return codec::readInt(it == m.end() ? nullptr : &it->value(), def, key);
  };
  auto e = std::make_shared<InstanceOpenedEvent>();
  auto cls = m.find("classId");
  e->classId = codec::readString(cls == m.end() ? nullptr : &cls->value(), "", "classId");
  e->seed = num("seed", 0);
  e->cityFloorId = num("cityFloorId", 100);
  e->cityX = num("cityX", 12);
  e->cityY = num("cityY", 14);
  e->levelCount = num("levelCount", 3);
  e->playersInside = num("playersInside", 0);
  e->maxCapacity = num("maxCapacity", 5);
  _world->applyEvents({e});
}

void NetWorldSync::applyFloorDynamicsFromSnapshot(const SimWorldSnapshot& snapshot) {
  if (snapshot.floorDynamics.empty()) return;
  const int64_t local = _world->currentFloorId();
  std::optional<int64_t> actorFloor;
  if (snapshot.actor)
    if (auto it = snapshot.actor->find("floorId"); it != snapshot.actor->end() && !it->value().is_null())
      actorFloor = codec::readInt(&it->value(), local, "floorId");
  const bool actorOnViewedFloor = !actorFloor || *actorFloor == local;
  const MapLayer::ChangeHook obstacleChanged = [this](int64_t x, int64_t y, int64_t oldGid, int64_t newGid) {
    _world->obstacleTileChanged(x, y, oldGid, newGid);
  };
  for (const FloorDynamicDelta& delta : snapshot.floorDynamics) {
    ClientFloorRuntime* runtime = _world->floorRuntime(delta.floorId);
    // Floors the client holds no ready copy of take their doors when loaded.
    if (!runtime || !runtime->materialized) continue;
    const FloorDynamicApplyDecision d =
        runtime->applyDynamicDelta(delta, delta.floorId == local, obstacleChanged, actorOnViewedFloor);
    // A gap in the revisions: the floor is asked again from the revision held.
    if (d == FloorDynamicApplyDecision::needsRecovery && connected())
      _ports.session->requestFloorInterest(runtime->key.floorId, runtime->key.mapPath, runtime->revision);
  }
}

}  // namespace vorthune
