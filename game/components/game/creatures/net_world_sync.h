#pragma once
// The client's replication hub, one per loaded world: it builds the client
// runtime that routes every intent to this program's simulation or to the
// world server, owns the presence sync and connects it to the presence
// layer, installs the world session's hooks (event batches, snapshots,
// poses, the disconnect), and keeps the combat counterparts of the other
// players, indexed by actor id.
//
// Session hooks it replaces are kept: its own hook runs the one it found
// (also when its own part throws), and removal puts the old one back.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "components/game/creatures/mmo_client_presence.h"
#include "net/client/sim_world_snapshot.h"
#include "platform/ui/notifier.h"
#include "sim/client_runtime.h"

namespace vorthune {

class SimSession;
class CreatureManager;
class WorldManager;
class NetPresenceLayer;
class RemotePlayerSim;

struct NetWorldSyncPorts {
  SimSession* session = nullptr;
  // A server or co-op character's play session is held.
  std::function<bool()> serverCharacterHeld;
  // This program's simulation: run an intent, apply a batch of events.
  ClientRuntime::Submit submitLocal;
  ClientRuntime::Reconcile applyEvents;
  std::function<int64_t()> currentFloorId;
  CreatureManager* creatures = nullptr;
  WorldManager* world = nullptr;
  // The settings' arena PvP: still forced on, and leaving it (the arena
  // countdown with it). Unset reads false and does nothing.
  std::function<bool()> arenaPvpForced;
  std::function<bool()> arenaCountdownRunning;
  std::function<void()> leaveArenaPvp;
  // The session's heartbeat says the link froze: the hero stops.
  std::function<void()> cancelLocalMovement;
  // The bridge forgets an actor's tiles, or every remote actor's.
  std::function<void(const std::string&)> removeActorOccupancy;
  std::function<void()> clearAllActorOccupancy;
  // The rest of a disconnect's clean-up the world owns (combat display, walk speed).
  std::function<void()> onDisconnectCleanup;
};

class NetWorldSync {
 public:
  explicit NetWorldSync(NetWorldSyncPorts ports);
  ~NetWorldSync();
  NetWorldSync(const NetWorldSync&) = delete;
  NetWorldSync& operator=(const NetWorldSync&) = delete;

  // Builds the runtime and the presence sync and installs the hooks; once.
  void load();
  // Clears what load installed, restoring the session's earlier hooks.
  void remove();
  void wireNetPresence(NetPresenceLayer* layer);

  const std::shared_ptr<ClientRuntime>& clientRuntime() const { return _runtime; }
  MmoClientPresenceSync& presence() { return *_presence; }
  NetPresenceLayer* netPresence() const { return _layer; }

  // ---- combat counterparts
  void syncRemotePose(const NetPose& pose);
  void ensureRemoteSim(const std::string& actorId);
  void removeRemotePeer(const std::string& actorId);
  RemotePlayerSim* remoteSim(const std::string& actorId) const;
  size_t remoteSimCount() const { return _remoteSims.size(); }

  // ---- session inputs (the installed hooks call these)
  void onEventBatch(const std::vector<SimEventPtr>& events);
  void onSimSnapshot(const SimWorldSnapshot& snapshot);
  void onDisconnected();
  void onSessionChanged();

  bool localTravelPublished = false;
  bool wasConnected = false;

 private:
  bool connected() const;
  bool sessionActive() const;
  std::optional<std::string> sessionActorId() const;
  void releaseArenaPvpIfOffline();
  void clearMmoPlayers();
  void clearRemoteSims();
  void onTravel(const TravelEvent& e);
  void publishLocalPresence();

  NetWorldSyncPorts _ports;
  std::shared_ptr<ClientRuntime> _runtime;
  std::unique_ptr<MmoClientPresenceSync> _presence;
  NetPresenceLayer* _layer = nullptr;
  std::map<std::string, std::shared_ptr<RemotePlayerSim>> _remoteSims;
  bool _loaded = false;
  // What the session held before this hub's hooks went in.
  std::function<void(const std::vector<SimEventPtr>&)> _priorEvents;
  std::function<void(const SimWorldSnapshot&)> _priorSnapshot;
  std::function<void(const boost::json::object&)> _priorPose;
  std::function<void()> _priorDisconnected;
  std::optional<engine::ui::ListenerId> _listener;
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace vorthune
