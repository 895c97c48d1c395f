/*
 * Routes each intent to the local world step or to a remote session, and filters what goes remote.
 * The routing tests read the session anew on each call, so one runtime follows a session as it
 * connects and drops.
 */
#include "sim/client_runtime.h"

#include "sim/protocol/intents.h"

namespace vorthune {

std::shared_ptr<ClientRuntime> ClientRuntime::following(Submit submitLocal, Reconcile reconcileLocal,
                                                       WorldSession session) {
  // An unset test counts as false, so a session with no tests set makes this program the
  // authority.
  auto ask = [](const Test& t) { return t && t(); };
  auto runsAuthority = [session, ask] {
    return !ask(session.worldMode) && !ask(session.connected) && !ask(session.serverCharacter);
  };
  auto canSubmit = [session, ask] { return !ask(session.worldMode) || ask(session.connected); };
  auto submitRemote = [session, ask](const SimIntentPtr& intent) {
    // A server character outside world mode passes the gate without being the authority; while
    // unconnected, its intents end here.
    if (!ask(session.connected) || !session.send) return;
    RemoteIntentTransport(session.send).submit(intent);
  };
  return std::make_shared<ClientRuntime>(std::move(runsAuthority), std::move(submitLocal), std::move(submitRemote),
                                         std::move(reconcileLocal), std::move(canSubmit));
}

void ClientRuntime::submitIntent(const SimIntentPtr& intent) const {
  if (!intent || !canSubmitIntent()) return;
  if (runsAuthority()) {
    if (_submitLocal) _submitLocal(intent);
  } else if (_submitRemote) {
    _submitRemote(intent);
  }
}

void RemoteIntentTransport::submit(const SimIntentPtr& intent) const {
  if (!intent || !_send) return;
  switch (intent->kind()) {
    case SimIntentKind::heartbeat:
    case SimIntentKind::grantExperience:
    case SimIntentKind::syncCombatSheet:
      return;
    case SimIntentKind::pickupNearbyLoot: {
      // Without a tile source the nearby pickup goes out as it is; with one that returns no tiles,
      // nothing is sent.
      if (!_nearbyTiles) break;
      const auto& nearby = static_cast<const PickupNearbyLootIntent&>(*intent);
      _nearbyTiles().forEach([&](const Tile& t) {
        _send(makeIntent(PickupLootIntent{.actorId = nearby.actorId, .tileX = t.first, .tileY = t.second}));
      });
      return;
    }
    default:
      break;
  }
  _send(intent);
}

}  // namespace vorthune
