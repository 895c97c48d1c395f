// The hub's share of floor interest: the window of floors the world server
// keeps this client told of, and what the client drops of floors outside it.
#include "components/game/creatures/creature_manager.h"
#include "components/game/creatures/net_monster_proxy.h"
#include "components/game/creatures/net_presence_layer.h"
#include "components/game/creatures/net_world_sync.h"
#include "net/client/sim_session.h"

namespace vorthune {

void NetWorldSync::refreshFloorInterestWindow(int64_t floorId, const std::vector<int64_t>& neighbourFloorIds) {
  _interestFloorIds.clear();
  _interestFloorIds.insert(floorId);
  _interestFloorIds.insert(neighbourFloorIds.begin(), neighbourFloorIds.end());
  pruneStaleFloorProjections();
}

void NetWorldSync::pruneStaleFloorProjections() {
  // Solo play keeps every floor's parked loot: only a world forgets floors.
  if (_ports.pruneFloorLoot) _ports.pruneFloorLoot(_interestFloorIds, sessionActive());
  const int64_t local = _ports.currentFloorId ? _ports.currentFloorId() : 0;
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
  if (!connected() || !_ports.floorMapPath || !_ports.currentFloorId) return;
  const int64_t local = _ports.currentFloorId();
  std::optional<std::string> path = _ports.floorMapPath(local);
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
    const int64_t local = _ports.currentFloorId ? _ports.currentFloorId() : 0;
    if (_interestAskedFor != local) requestFloorInterestForLocalMap();
  }
  _interestAskedFor.reset();
}

}  // namespace vorthune
