#pragma once
// The one door for client intents: per intent, at the moment it is
// submitted, the runtime drops it (gate shut), runs it in this program's own
// world step (while it is the authority) or hands it to a remote world. It is
// also the door through which a remote world's events reach the client world.
//
// Both classes hold only the callbacks they are built with; the owners of
// the bridge and the sessions outlive every call.
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "core/int_pair_hash.h"
#include "core/ordered_map.h"
#include "sim/protocol/event.h"
#include "sim/protocol/intent.h"

namespace vorthune {

class ClientRuntime {
 public:
  using Test = std::function<bool()>;
  using Submit = std::function<void(const SimIntentPtr&)>;
  using Reconcile = std::function<void(const std::vector<SimEventPtr>&)>;

  ClientRuntime(Test runsAuthority, Submit submitLocal, Submit submitRemote, Reconcile reconcileLocal, Test canSubmit)
      : _runsAuthority(std::move(runsAuthority)),
        _submitLocal(std::move(submitLocal)),
        _submitRemote(std::move(submitRemote)),
        _reconcileLocal(std::move(reconcileLocal)),
        _canSubmit(std::move(canSubmit)) {}

  // What the runtime reads of the world session on every submission.
  struct WorldSession {
    Test worldMode;        // a connect to a world is in force
    Test connected;        // the world welcomed this client
    Test serverCharacter;  // a server or co-op character is in play
    Submit send;           // stamps the session's actor and sends
  };
  // A runtime that follows the world session: the authority while no world
  // is connecting or connected and no server character plays; a connecting
  // world shuts the gate; a connected one takes every intent through a
  // remote transport. A remote submission without a session sends nothing.
  static std::shared_ptr<ClientRuntime> following(Submit submitLocal, Reconcile reconcileLocal, WorldSession session);

  // Gate first, then the authority test, both asked on every call: an
  // intent submitted while the gate is shut is lost, never queued.
  void submitIntent(const SimIntentPtr& intent) const;
  bool runsAuthority() const { return _runsAuthority && _runsAuthority(); }
  bool canSubmitIntent() const { return _canSubmit && _canSubmit(); }
  void reconcile(const std::vector<SimEventPtr>& events) const {
    if (_reconcileLocal) _reconcileLocal(events);
  }

 private:
  const Test _runsAuthority;
  const Submit _submitLocal;
  const Submit _submitRemote;
  const Reconcile _reconcileLocal;
  const Test _canSubmit;
};

// The sender between the runtime's remote path and a session.
class RemoteIntentTransport {
 public:
  using Tile = std::pair<int64_t, int64_t>;
  using TileSet = InsertionOrderedSet<Tile, IntPairHash>;
  using NearbyTiles = std::function<TileSet()>;

  explicit RemoteIntentTransport(ClientRuntime::Submit send, NearbyTiles nearbyTiles = nullptr)
      : _send(std::move(send)), _nearbyTiles(std::move(nearbyTiles)) {}

  // Heartbeats, experience grants and combat sheets never go to a remote
  // world; a nearby pickup becomes one pickup per nearby tile when a tile
  // source exists. The actor id is never changed here.
  void submit(const SimIntentPtr& intent) const;

 private:
  const ClientRuntime::Submit _send;
  const NearbyTiles _nearbyTiles;
};

}  // namespace vorthune
