#pragma once
// The client's one session with a simulation world: a world server reached
// over a route, or a co-op world inside a player's program reached through a
// connector. It opens the transport, says hello, waits for the welcome,
// applies numbered event batches strictly in order and acknowledges them,
// watches the heartbeat, recovers lost connections, follows a world's
// failover, and logs out. Everything runs on the one UI thread; late
// completions are fenced by the connect generation and the recovery epoch.
//
// The session owns its transport and heartbeat. What it hears it tells its
// listeners, in the order they registered; each registers and unregisters
// itself and is not owned.
#include <boost/json/object.hpp>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "imports/content_versions.h"
#include "net/account/account_records.h"
#include "net/client/net_spell_fx.h"
#include "net/client/relay_transport.h"
#include "net/client/sim_routes.h"
#include "net/client/sim_heartbeat.h"
#include "net/client/sim_session_errors.h"
#include "net/client/sim_world_snapshot.h"
#include "platform/runtime/future.h"
#include "platform/ui/notifier.h"
#include "sim/protocol/event.h"
#include "sim/protocol/intent.h"
#include "sim/server/replication_delta.h"
#include "sim/world_rates.h"

namespace vorthune {

inline constexpr const char* kSimHostPreference = "net_sim_host_v1";
inline constexpr const char* kDefaultSimHost = "127.0.0.1";

// The name of the platform sent in every hello.
const char* simClientPlatformName();

// Where a route is to be opened.
struct SimRouteRequest {
  std::string host;
  std::optional<DirectSimEndpoint> direct;
  std::string worldId;
  int64_t tcpPort = kDefaultSimTcpPort;
  int64_t wsPort = kDefaultSimWsPort;
};
// An opened route: the URI reached and the transport, now the caller's.
using SimConnected = RelayConnection;
using SimRouteOpener = std::function<engine::Future<SimConnected>(const SimRouteRequest&)>;
// Co-op play's own way to its world: the sim host and a time-out in.
using SimConnector = std::function<engine::Future<SimConnected>(const std::string& simHost, engine::Duration timeout)>;

// "direct" when the URI reaches the direct endpoint's host and port, else
// "origin" for a "wss" URI, else "local".
std::string simRouteLabel(const std::string& connectedUri, const std::optional<DirectSimEndpoint>& direct);

// The other worlds to move to when the current one drains: not the current
// one, not full; this client's release (rank 0) first, then the most free
// places, then the id. Without a rank every world counts as rank 0.
std::vector<WorldSummary> selectDrainDestinations(const std::string& currentShardId, std::vector<WorldSummary> worlds,
                                                  const std::function<int(const WorldSummary&)>& releaseRank = {});

// One login: who, where, with which token.
struct SimLogin {
  std::optional<std::string> characterId;
  std::string name;
  std::string shardId;
  std::optional<std::string> token;
  SimConnector connector;
  std::optional<SimEndpoint> endpoint;
  std::optional<std::string> startingLandId;
};

// What a welcome tells the client world beyond the session.
struct SimWelcomeWorld {
  // The actor's floor and tile on the server (none from an older server).
  struct Tile {
    int64_t floorId = 0, x = 0, y = 0;
  };
  std::optional<Tile> tile;
  WorldRates worldRates;
  int64_t dayNightOriginMs = 0;
  std::vector<std::string> rainingLands;
};

// The answer to one social request; a message means it failed. The social
// snapshot stays JSON until the friend service reads it.
struct SocialActionResult {
  std::optional<boost::json::object> social;
  std::optional<std::string> message;
};

// The cluster's worlds a session moves to when its own drains: the account
// service's list, and how near each runs to this client's release.
class SimWorldDirectory {
 public:
  virtual ~SimWorldDirectory() = default;
  virtual engine::Future<std::vector<WorldSummary>> listWorlds() = 0;
  // 0 when a world runs this client's release (or it is unknown), else 1.
  virtual int releaseRank(const WorldSummary& world) = 0;
};

// The seam where the sim host the player chose is kept: the preferences in
// the program, memory in a test (which never touches the player's settings).
class SimHostStore {
 public:
  virtual ~SimHostStore() = default;
  // None: nothing stored yet.
  virtual engine::Future<std::optional<std::string>> load() = 0;
  virtual void store(const std::string& host) = 0;
};

// What the session hears from its world, told to each listener in the order
// they registered. A listener overrides what it hears; a failing one is
// logged and the next is still told.
class SimSessionListener {
 public:
  // A numbered batch applied in order (or a catch-up), never empty.
  virtual void worldEvents(const std::vector<SimEventPtr>& /*events*/) {}
  // A snapshot the floor interest lets through (a roster merges silently).
  virtual void worldSnapshot(const SimWorldSnapshot& /*snapshot*/) {}
  // Another player's pose as the world relayed it, and a relayed spell.
  virtual void worldPose(const boost::json::object& /*pose*/) {}
  virtual void worldSpellFx(const NetSpellFx& /*fx*/) {}
  // A welcome was kept, before the connect completes.
  virtual void worldWelcomed(const SimWelcomeWorld& /*world*/) {}
  // "sim_ready" went out: what the world must learn again with each welcome
  // goes now (through the session's sendIntent).
  virtual void worldReady(const std::string& /*actorId*/) {}
  // The transport went away; the session may be recovering.
  virtual void worldDisconnected() {}
  // A non-fatal "sim_error", after it was stored and before the session
  // notifies.
  virtual void worldError(const std::string& /*text*/) {}
  // The friends and requests as the world has them now (a snapshot, an
  // update, or the answer to a request), and a social failure not tied to one.
  virtual void socialChanged(const boost::json::object& /*social*/) {}
  virtual void socialError(const std::string& /*text*/) {}

 protected:
  ~SimSessionListener() = default;
};

// What the session reaches outside itself; tests replace each.
struct SimSessionPorts {
  // The transport seam: opens a route to a world server; by default there is
  // none (co-op play reaches its world through the login's connector).
  SimRouteOpener openRoute;
  // The cluster's worlds, for a failover; none: there is no other world.
  std::shared_ptr<SimWorldDirectory> worlds;
  // The stored sim host; none: the preferences.
  std::shared_ptr<SimHostStore> hostStore;
  // Diagnostic lines ("SimSession ..."); standard error by default.
  std::function<void(const std::string&)> log;
};

class SimSession : private SimHeartbeatSink {
 public:
  static constexpr int64_t kReconnectAttemptLimit = 6;
  static constexpr int64_t kClientSimVersion = 1;
  static constexpr engine::Duration kWelcomeWait = engine::milliseconds(8000);
  static constexpr engine::Duration kConnectorTimeout = engine::milliseconds(8000);
  static constexpr engine::Duration kCloseWait = engine::milliseconds(2000);
  static constexpr engine::Duration kCheckpointWait = engine::milliseconds(2000);
  static constexpr engine::Duration kLogoutWait = engine::milliseconds(5000);
  static constexpr engine::Duration kSocialWait = engine::milliseconds(8000);

  explicit SimSession(SimSessionPorts ports = {});
  virtual ~SimSession();
  SimSession(const SimSession&) = delete;
  SimSession& operator=(const SimSession&) = delete;

  // ---- state read by the screens and the replication
  // The player wants to be connected: set by connect, cleared by disconnect.
  bool wanted = false;
  // Ended for good: kicked, failover exhausted, recovery expired or an update
  // required; the game returns to character selection.
  bool fatal = false;
  // The last error or server message shown to the player.
  std::optional<std::string> message;
  // No message from the server for 2 s.
  bool frozen = false;
  // Smoothed round trip in milliseconds.
  std::optional<int64_t> lastPingMs;
  bool recovering = false;
  // 1 to 6 while a reconnect attempt runs; the overlay counts it.
  int64_t reconnectAttempt = 0;
  // `actorId` is there only while the world has the player welcomed: intents
  // wait for it.
  std::optional<std::string> actorId, shardId, routeLabel, simEpoch;
  // The actor the last welcome named, kept while the session recovers (the
  // panels still take the player for it) and forgotten once it ends for good.
  std::optional<std::string> welcomedActorId;
  int64_t welcomeCount = 0;
  // Where the last welcome said the actor stands.
  std::optional<SimWelcomeWorld::Tile> welcomeTile;
  WorldRates worldRates;
  ContentVersionSet contentVersions;
  int64_t serverTick = 0, lastAckedTick = 0, lastAckedBatchSeq = 0;
  std::optional<SimWorldSnapshot> lastSnapshot;
  ReplicationBatchConsumer batchConsumer;
  FloorInterestBaselineConsumer floorInterestBaseline;
  std::string simHost = kDefaultSimHost;
  // The server is taken to hold the player's actor this long after its last
  // message: a reconnect within it keeps the replication state.
  engine::Duration actorHoldWindow = engine::milliseconds(30000);

  // ---- listeners
  // From the next message on, until unlisten; registering twice is once.
  // A listener may unregister while it is told.
  void listen(SimSessionListener& listener);
  void unlisten(SimSessionListener& listener);

  engine::ui::ChangeNotifier& changes() { return _changes; }
  // The client fills the ports it owns (routes, world list, release rank)
  // once it has built them.
  SimSessionPorts& ports() { return _ports; }

  // ---- connecting
  // Completes once the stored host has been read.
  engine::Future<void> simHostReady() const { return _simHostReady; }
  engine::Future<void> setSimHost(std::string host);
  // Ends what there was, then opens a transport and waits for the welcome.
  // Fails with SimLoginSuperseded, ClientUpdateRequired, LoginQueuedException,
  // SimSessionStateError, SimTimeoutError or the route's error.
  engine::Future<void> connect(SimLogin login);
  // Withdraws a queued login; never fails for network or server reasons.
  engine::Future<void> leaveLoginQueue(SimLogin login);
  virtual bool isConnected() const;
  SimPingLevel pingLevel() const { return simPingLevelFor(frozen, lastPingMs); }
  bool ended() const { return fatal; }
  void markGameplayReady();

  // ---- the connection's life
  virtual engine::Future<void> disconnect();
  // None when the world accepted (or did not answer within 5 s), else its refusal.
  virtual engine::Future<std::optional<std::string>> requestLogout();
  // Asks the world to store the character; waits for its answer.
  engine::Future<void> requestCheckpoint();
  // The app came back: look at the heartbeat now, or run a waiting attempt.
  virtual void checkConnectionNow();
  static engine::Duration reconnectBackoff(int64_t attempt);

  // ---- outgoing requests (each does nothing when its guard fails)
  void sendIntent(const SimIntentPtr& intent);
  void requestFloorInterest(int64_t floorId, const std::string& mapPath, int64_t runtimeRevision = 0);
  void requestCombatState();
  void publishPose(const boost::json::object& poseJson);
  void setPvpEnabled(bool enabled);
  void requestSnapshotRefresh(const std::string& reason = "manual_refresh");
  void requestOnlineRoster() { requestSnapshotRefresh("online_roster"); }
  void publishSpellFx(const NetSpellFx& fx);
  struct SocialTarget {
    std::optional<std::string> requestId, targetAccountId, targetActorId;
  };
  engine::Future<std::optional<std::string>> sendSocialRequest(std::string action, std::string clientRequestId,
                                                               SocialTarget target = {});
  void ackEvents(int64_t tick, std::optional<int64_t> batchSeq);
  bool canProjectSnapshotOccupancy(int64_t baselineSeq) const;

  // ---- incoming: every message the transport delivers
  void handleMessage(const boost::json::object& message);

  // The session's sender for the client runtime's remote path: the actor id
  // this session has now (else "local") replaces each intent's.
  std::function<void(const SimIntentPtr&)> remoteSender();

 protected:
  engine::ui::ChangeNotifier _changes;

 private:
  struct OpenArgs {
    std::optional<std::string> characterId;
    std::optional<SimEndpoint> endpoint;
    std::string name;
    int64_t ackedBatchSeq = 0, ackedTick = 0;
    std::string shardId;
    std::optional<std::string> token;
    SimConnector connector;
    std::optional<int64_t> attemptEpoch;
    std::optional<engine::Duration> connectorTimeout;
    bool leaveQueue = false;
    std::optional<std::string> startingLandId;
  };

  static OpenArgs openArgsOf(const SimLogin& login);
  engine::Duration now() const;
  void log(const std::string& line) const;
  void notify() { _changes.notifyListeners(); }
  // Tells every listener registered when the telling began; `what` names the
  // call in the line a failing listener leaves.
  void tell(const char* what, const std::function<void(SimSessionListener&)>& call);
  void send(const boost::json::object& message);

  // connect and hello
  engine::Future<void> openTransport(OpenArgs args);
  bool attemptCurrent(int64_t epoch) const;
  void sendHello(const OpenArgs& args);
  void sendReadyIfNeeded();
  void failHello(std::exception_ptr error);

  // dispatch
  void dispatch(const boost::json::object& message);
  void onWelcome(const boost::json::object& message);
  void onEventsMessage(const boost::json::object& message);
  void onCatchup(const boost::json::object& message);
  void onSnapshotMessage(const boost::json::object& message);
  void onError(const boost::json::object& message);
  void onSocial(const boost::json::object& message);
  void deliverEvents(const boost::json::object& message);
  void forgetReplication();

  // heartbeat: what the monitor tells (nothing once the session is going)
  void startHeartbeat();
  void stopHeartbeat();
  void heartbeatPing() override;
  void heartbeatFrozenChanged(bool frozen) override;
  void heartbeatDead() override;
  void heartbeatUnresponsive() override;
  void heartbeatRoundTrip(int64_t smoothedMs) override;

  // recovery, failover, endings
  void detachTransport();
  static void discardTransport(const std::shared_ptr<RelayTransport>& transport);
  void transportClosed();
  void beginRecovery(const std::string& reason, bool forceTransportTeardown);
  engine::Future<void> scheduleAttempt();
  void queueNextAttempt();
  void recoverySucceeded(int64_t epoch);
  void recoveryExpired();
  void invalidateAttempts();
  void cancelRecovery();
  void fatalServerError(const std::string& text);
  void clientUpdateRequired();
  engine::Future<void> worldFailover();
  void failoverExhausted(const std::string& text);
  void callDisconnected();
  engine::Future<void> disconnectNow();
  // Disconnects, after waiting for a disconnect that is already running.
  engine::Future<void> endConnection();

  SimSessionPorts _ports;
  // A listener unregistered while the session tells leaves a hole, closed
  // once the outermost telling ends.
  std::vector<SimSessionListener*> _listeners;
  int _telling = 0;
  std::shared_ptr<RelayTransport> _transport;
  std::optional<engine::Completer<void>> _helloWait, _checkpointWait;
  std::optional<engine::Completer<std::optional<std::string>>> _logoutWait;
  bool _logoutAcknowledged = false;
  bool _disconnecting = false;
  bool _closing = false;
  bool _attemptInFlight = false;
  bool _failoverRunning = false;
  std::optional<std::string> _reconnectReason;
  bool _gameplayReady = false;
  int64_t _recoveryEpoch = 0;
  std::optional<int64_t> _inFlightAttemptEpoch;
  int64_t _connectGeneration = 0;
  engine::Future<void> _simHostReady;
  engine::Future<void> _disconnectFinished = engine::Future<void>::value();
  std::shared_ptr<SimHeartbeatMonitor> _heartbeat;
  std::optional<std::string> _name, _token, _characterId, _requestedShardId;
  std::optional<SimEndpoint> _endpoint;
  SimConnector _connector;
  std::optional<engine::Duration> _lastMessageAt;
  engine::Timer _reconnectTimer;
  std::map<std::string, engine::Completer<SocialActionResult>> _pendingSocial;
  // Cleared by the destructor so that a late completion touches nothing.
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

// The process-wide session, created on first use; tests may install another.
SimSession& simSession();
void setSimSession(std::shared_ptr<SimSession> session);

// The id of the server character being played; set means "online".
std::optional<std::string>& serverPlaySession();
inline bool playingOnline() { return serverPlaySession().has_value(); }

}  // namespace vorthune
