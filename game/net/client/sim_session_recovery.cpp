// How the session survives and ends connections: the heartbeat's verdicts,
// reconnect attempts and their back-off, world failover, the fatal endings,
// logout, checkpoint and disconnect, and the withdrawal of a queued login.
#include <algorithm>
#include <cmath>

#include "net/client/sim_session.h"
#include "core/error_text.h"
#include "net/client/sim_session_waits.h"
#include "sim/protocol/intent_movement.h"

namespace vorthune {

namespace bj = boost::json;
using namespace sim_waits;

// ---------------------------------------------------------------- heartbeat

void SimSession::startHeartbeat() {
  // The old monitor goes first, so that two never report to this session at once.
  stopHeartbeat();
  _heartbeat = std::make_shared<SimHeartbeatMonitor>(static_cast<SimHeartbeatSink&>(*this));
  // Holds the monitor through start(), should a callback from it clear _heartbeat.
  auto hb = _heartbeat;
  hb->start();
}

void SimSession::heartbeatPing() {
  if (!*_alive || !actorId) return;
  auto ping = std::make_shared<HeartbeatIntent>();
  ping->actorId = *actorId;
  sendIntent(ping);
}

void SimSession::heartbeatFrozenChanged(bool value) {
  if (!*_alive) return;
  frozen = value;
  // The counterpart of scheduleAttempt, which leaves the recovery open when it finds a connection
  // that is still frozen. The thaw is what completes it.
  if (!value && recovering && isConnected() && !fatal) recoverySucceeded(_recoveryEpoch);
  notify();
}

// Both verdicts, dead and unresponsive, force a teardown, because the transport may still look
// open although nothing comes through it.
void SimSession::heartbeatDead() {
  if (*_alive) beginRecovery("sim server unreachable", true);
}

void SimSession::heartbeatUnresponsive() {
  if (*_alive) beginRecovery("no response from server", true);
}

void SimSession::heartbeatRoundTrip(int64_t ms) {
  if (!*_alive) return;
  lastPingMs = ms;
  notify();
}

void SimSession::stopHeartbeat() {
  // Emptied before stop() is called, so that a nested call finds nothing left to stop. The frozen
  // flag and the ping are the monitor's readings and go with it.
  if (auto hb = std::exchange(_heartbeat, nullptr)) hb->stop();
  frozen = false;
  lastPingMs.reset();
}

// Looks at the connection at once instead of waiting for the next beat. Without a monitor it cuts
// a running back-off short, so an 8 s wait after the fourth failure ends here; the attempt still
// counts toward the limit.
void SimSession::checkConnectionNow() {
  if (!wanted || fatal) return;
  if (auto hb = _heartbeat) {
    hb->checkNow();
    return;
  }
  if (recovering && _reconnectTimer.isActive()) {
    _reconnectTimer.cancel();
    scheduleAttempt();
  }
}

// ---------------------------------------------------------------- transports

void SimSession::discardTransport(const std::shared_ptr<RelayTransport>& transport) {
  if (!transport) return;
  // The handlers go first, so that a late message or the close itself no longer reaches this
  // session.
  transport->onMessage(nullptr);
  transport->onClosed(nullptr);
  try {
    // The empty callback holds the transport until the close has finished or its wait has run out;
    // the caller need not wait for either.
    quietly(transport->disconnect(), kCloseWait).onComplete([transport] {});
  } catch (...) {
  }
}

// Drops what belonged to this one connection. lastAckedTick, lastAckedBatchSeq and the batch
// consumer are left alone, since a reconnect attempt may resume from them.
void SimSession::detachTransport() {
  auto t = std::exchange(_transport, nullptr);
  // The welcomed actor stays: a recovery may bring the player back as it.
  actorId.reset();
  welcomeTile.reset();
  shardId.reset();
  lastSnapshot.reset();
  discardTransport(t);
}

// The world is gone for good, and so is the actor it knew the player as.
void SimSession::callDisconnected() {
  welcomedActorId.reset();
  tell("disconnect", [](SimSessionListener& l) { l.worldDisconnected(); });
}

void SimSession::transportClosed() {
  // A planned ending or a failover closes the transport itself and must not set off a recovery.
  if (_closing) return;
  failHello(std::make_exception_ptr(SimSessionStateError("disconnected")));
  stopHeartbeat();
  detachTransport();
  if (!wanted || fatal) {
    callDisconnected();
    notify();
    return;
  }
  // No forced teardown is asked for, as the heartbeat and the transport were already dropped
  // above.
  beginRecovery("transport closed", false);
}

// ---------------------------------------------------------------- recovery

engine::Duration SimSession::reconnectBackoff(int64_t attempt) {
  const int64_t exponent = std::clamp<int64_t>(attempt - 1, 0, 3);
  return engine::milliseconds(1000LL << exponent);
}

void SimSession::beginRecovery(const std::string& reason, bool forceTransportTeardown) {
  if (!wanted || _closing || fatal) return;
  if (forceTransportTeardown) {
    stopHeartbeat();
    detachTransport();
  }
  message = reason;
  log("SimSession recovery: " + reason);
  // A recovery already under way keeps its epoch, its attempt count and its first recorded reason;
  // a further cause only replaces the message. Restarting the count here would let a flapping
  // connection evade the attempt limit.
  if (!recovering) {
    _reconnectReason = routeLabel ? reason + " via " + *routeLabel : reason;
    ++_recoveryEpoch;
    recovering = true;
    reconnectAttempt = 0;
    scheduleAttempt();
  }
  notify();
}

// Runs one attempt under the epoch current at its start. The guard keeps attempts from
// overlapping, and the result is used only if neither the epoch nor the session's state moved on
// during the wait.
engine::Future<void> SimSession::scheduleAttempt() {
  if (!recovering || fatal || _attemptInFlight) co_return;
  if (isConnected()) {
    if (!frozen) recoverySucceeded(_recoveryEpoch);
    co_return;
  }
  if (reconnectAttempt >= kReconnectAttemptLimit) {
    recoveryExpired();
    co_return;
  }
  auto alive = _alive;
  const int64_t epoch = _recoveryEpoch;
  ++reconnectAttempt;
  // After a silence of actorHoldWindow or more, or when nothing was ever received, the old
  // progress is given up. This stands before the acked values are copied below, so that the
  // attempt sends what remains of them.
  if (!_lastMessageAt || now() - *_lastMessageAt >= actorHoldWindow) forgetReplication();
  _attemptInFlight = true;
  _inFlightAttemptEpoch = epoch;
  notify();
  OpenArgs a;
  a.characterId = _characterId;
  a.endpoint = _endpoint;
  a.name = _name.value_or("Adventurer");
  a.ackedBatchSeq = lastAckedBatchSeq;
  a.ackedTick = lastAckedTick;
  a.shardId = _requestedShardId.value_or("world-1");
  a.token = _token;
  a.connector = _connector;
  a.attemptEpoch = epoch;
  a.connectorTimeout = kConnectorTimeout;
  std::exception_ptr failure;
  try {
    auto opened = openTransport(std::move(a));
    co_await opened;
  } catch (...) {
    failure = std::current_exception();
  }
  if (!*alive) co_return;
  // Cancelling or expiring a recovery raises the epoch, and a fatal error sets its flag, so an
  // attempt that outlived either is recognised here even if its connect succeeded.
  const bool stale = _closing || fatal || !recovering || epoch != _recoveryEpoch;
  if (stale) {
    detachTransport();
  } else if (!failure) {
    recoverySucceeded(epoch);
  } else {
    stopHeartbeat();
    detachTransport();
    message = errorText(failure);
    queueNextAttempt();
    notify();
  }
  // Only the attempt that set the flag may clear it. If this one ran under epoch 4, was cancelled
  // (5) and a new recovery began (6), the flag now belongs to the attempt of epoch 6 and stays.
  if (_inFlightAttemptEpoch == epoch) {
    _attemptInFlight = false;
    _inFlightAttemptEpoch.reset();
  }
}

void SimSession::queueNextAttempt() {
  _reconnectTimer.cancel();
  // After the last allowed attempt the recovery ends at once, without another back-off.
  if (reconnectAttempt >= kReconnectAttemptLimit) {
    recoveryExpired();
    return;
  }
  std::weak_ptr<bool> alive = _alive;
  _reconnectTimer = engine::Executor::current().addTimer(reconnectBackoff(reconnectAttempt), [this, alive] {
    if (alive.expired()) return;
    _reconnectTimer = engine::Timer();
    // The attempt that just failed is still in flight until its coroutine
    // finishes; the timer runs later, after it has.
    scheduleAttempt();
  });
}

void SimSession::recoverySucceeded(int64_t epoch) {
  // A success that comes too late leaves no connection behind: the session has ended or belongs to
  // a newer recovery.
  if (_closing || fatal || !recovering || epoch != _recoveryEpoch) {
    detachTransport();
    return;
  }
  recovering = false;
  reconnectAttempt = 0;
  _reconnectTimer.cancel();
  frozen = false;
  message.reset();
  // The world moved on during the break, so its current state is asked for before play resumes.
  requestSnapshotRefresh();
  sendReadyIfNeeded();
  notify();
}

// Raising the epoch is what makes a running attempt stale; the coroutine itself is not stopped.
// Failing the hello wakes it if it waits there, and clearing the flag lets a new attempt start
// without waiting for the old one to finish.
void SimSession::invalidateAttempts() {
  ++_recoveryEpoch;
  failHello(std::make_exception_ptr(SimSessionStateError("recovery invalidated")));
  _attemptInFlight = false;
  _inFlightAttemptEpoch.reset();
}

void SimSession::cancelRecovery() {
  recovering = false;
  reconnectAttempt = 0;
  _reconnectTimer.cancel();
  invalidateAttempts();
}

void SimSession::recoveryExpired() {
  // Nothing is left to expire once the session neither recovers nor is wanted; this keeps a late
  // call from reporting a disconnect.
  if (!recovering && !wanted) return;
  recovering = false;
  fatal = true;
  invalidateAttempts();
  _reconnectTimer.cancel();
  stopHeartbeat();
  detachTransport();
  callDisconnected();
  notify();
}

// ---------------------------------------------------------------- endings

void SimSession::fatalServerError(const std::string& text) {
  log("SimSession fatal kick: " + text);
  message = text;
  failHello(std::make_exception_ptr(SimSessionStateError(text)));
  recovering = false;
  // No epoch is raised here: an attempt still in flight sees the fatal flag and drops its
  // transport.
  fatal = true;
  _reconnectTimer.cancel();
  stopHeartbeat();
  detachTransport();
  callDisconnected();
  notify();
}

void SimSession::clientUpdateRequired() {
  const std::string text = ClientUpdateRequired().what();
  message = text;
  recovering = false;
  fatal = true;
  _reconnectTimer.cancel();
  // Goes before fatalServerError, which fails the hello with a plain SimSessionStateError; the
  // caller of the connect needs this type to tell the case apart.
  failHello(std::make_exception_ptr(ClientUpdateRequired()));
  fatalServerError(text);
}

// ---------------------------------------------------------------- failover

std::vector<WorldSummary> selectDrainDestinations(const std::string& currentShardId, std::vector<WorldSummary> worlds,
                                                  const std::function<int(const WorldSummary&)>& releaseRank) {
  std::erase_if(worlds, [&](const WorldSummary& w) {
    return w.id.empty() || w.id == currentShardId || w.playerCount >= w.maxPlayers;
  });
  auto rank = [&](const WorldSummary& w) { return releaseRank ? releaseRank(w) : 0; };
  std::stable_sort(worlds.begin(), worlds.end(), [&](const WorldSummary& a, const WorldSummary& b) {
    if (rank(a) != rank(b)) return rank(a) < rank(b);
    const int64_t freeA = a.maxPlayers - a.playerCount, freeB = b.maxPlayers - b.playerCount;
    if (freeA != freeB) return freeA > freeB;
    return a.id < b.id;
  });
  return worlds;
}

void SimSession::failoverExhausted(const std::string& text) {
  _closing = false;
  _failoverRunning = false;
  message = text;
  recovering = false;
  fatal = true;
  // Wanted and fatal together: the session is over, but the caller has not left it yet. Recovery
  // and connection checks stop at the fatal flag, and disconnectNow clears both.
  wanted = true;
  stopHeartbeat();
  detachTransport();
  callDisconnected();
  notify();
}

engine::Future<void> SimSession::worldFailover() {
  if (_failoverRunning || fatal) co_return;
  auto alive = _alive;
  _failoverRunning = true;
  // Keeps transportClosed and beginRecovery out while the old world goes away; otherwise its close
  // would start reconnecting to the world being left.
  _closing = true;
  cancelRecovery();
  // Ticks and batch numbers count within one world and would mislead the next one.
  lastAckedTick = 0;
  lastAckedBatchSeq = 0;
  batchConsumer.reset();
  lastSnapshot.reset();
  stopHeartbeat();
  // A session opened through a connector is not moved to a world from the directory, so the
  // failover ends here.
  if (_connector) {
    failoverExhausted("The world closed");
    co_return;
  }
  // Read before detachTransport, which clears shardId.
  const std::string leaving = _requestedShardId ? *_requestedShardId : shardId.value_or("");
  const std::string name = _name.value_or("Adventurer");
  const auto token = _token;
  const auto characterId = _characterId;
  detachTransport();
  std::optional<std::vector<WorldSummary>> worlds;
  // Held through the wait: a composition may put another in meanwhile.
  const std::shared_ptr<SimWorldDirectory> directory = _ports.worlds;
  try {
    if (directory) {
      auto listed = directory->listWorlds();
      worlds = co_await listed;
    }
  } catch (...) {
  }
  if (!*alive) co_return;
  if (!worlds) {
    failoverExhausted("No other world is available");
    co_return;
  }
  // Only reached with a list in hand, and a list only comes from a directory, so the pointer is
  // not null here.
  const auto rank = [&directory](const WorldSummary& w) { return directory->releaseRank(w); };
  for (const auto& world : selectDrainDestinations(leaving, *worlds, rank)) {
    // The host is stored before the connect, and again for each candidate, so that it matches the
    // world being tried.
    auto stored = setSimHost(world.host);
    co_await stored;
    if (!*alive) co_return;
    OpenArgs a;
    a.characterId = characterId;
    a.endpoint = world.endpoint();
    a.name = name;
    a.shardId = world.id;
    a.token = token;
    bool opened = false;
    try {
      auto opening = openTransport(a);
      co_await opening;
      opened = true;
    } catch (...) {
    }
    if (!*alive) co_return;
    if (!opened) {
      detachTransport();
      continue;
    }
    // Recorded only once the world has accepted the login. Later reconnect attempts read these
    // fields, so from here on they go to the new world.
    _characterId = characterId;
    _name = name;
    _requestedShardId = world.id;
    _token = token;
    _endpoint = world.endpoint();
    wanted = true;
    recovering = false;
    fatal = false;
    message.reset();
    _closing = false;
    _failoverRunning = false;
    notify();
    co_return;
  }
  failoverExhausted("No other world is available");
}

// ---------------------------------------------------------------- logout and disconnect

engine::Future<std::optional<std::string>> SimSession::requestLogout() {
  if (!_transport || !actorId || !wanted) co_return std::nullopt;
  // A second caller shares the running wait and sends no second request.
  if (_logoutWait) {
    auto shared = _logoutWait->future();
    auto answer = co_await shared;
    co_return answer;
  }
  auto alive = _alive;
  _logoutWait.emplace();
  auto waiting = within(_logoutWait->future(), kLogoutWait,
                        [] { return std::make_exception_ptr(SimTimeoutError("logout")); });
  send(bj::object{{"t", "sim_logout"}});
  std::optional<std::string> answer;
  bool answered = false;
  try {
    answer = co_await waiting;
    answered = true;
  } catch (...) {
  }
  if (!*alive) co_return std::nullopt;
  if (!answered) {
    // Taken as accepted so that the player can leave; the line records it.
    log("SimSession logout not answered within 5 s");
    // Completing it releases the callers who share this wait; they get the same answer as the one
    // who timed out.
    if (_logoutWait && !_logoutWait->isCompleted()) _logoutWait->complete(std::nullopt);
  }
  _logoutWait.reset();
  co_return answer;
}

engine::Future<void> SimSession::requestCheckpoint() {
  if (!_transport || !actorId) co_return;
  auto alive = _alive;
  // Callers that overlap share one completion, so a single ack or nack answers them all. This wait
  // has no time limit of its own; disconnectNow sets one around it.
  if (!_checkpointWait || _checkpointWait->isCompleted()) _checkpointWait.emplace();
  auto answered = _checkpointWait->future();
  send(bj::object{{"t", "sim_checkpoint"}});
  co_await answered;
  if (!*alive) co_return;
  _checkpointWait.reset();
}

engine::Future<void> SimSession::disconnect() {
  // A second call returns at once and does not wait for the first; endConnection is there for
  // callers who must.
  if (_disconnecting) co_return;
  auto alive = _alive;
  engine::Completer<void> finished;
  _disconnectFinished = finished.future();
  std::exception_ptr error;
  try {
    auto running = disconnectNow();
    co_await running;
  } catch (...) {
    error = std::current_exception();
  }
  // Completed on failure too, before the error goes up, or an endConnection waiting for it would
  // never continue. It is a local, so it can be completed even if the session is gone.
  finished.complete();
  if (error) std::rethrow_exception(error);
}

engine::Future<void> SimSession::endConnection() {
  auto alive = _alive;
  // A disconnect already running (the game view's) finishes first, so that
  // it cannot end the connection this caller is about to open.
  if (_disconnecting) {
    auto running = _disconnectFinished.then([] {});
    co_await running;
    if (!*alive) co_return;
  }
  try {
    auto ended = disconnect();
    co_await ended;
  } catch (...) {
  }
}

engine::Future<void> SimSession::disconnectNow() {
  auto alive = _alive;
  _disconnecting = true;
  _closing = true;
  failHello(std::make_exception_ptr(SimSessionStateError("disconnected")));
  cancelRecovery();
  stopHeartbeat();
  // Taken out of the member first, because completing an entry can resume a sender that uses the
  // map.
  auto social = std::exchange(_pendingSocial, {});
  for (auto& [rid, pending] : social)
    if (!pending.isCompleted()) pending.complete(SocialActionResult{std::nullopt, std::string("Disconnected from sim server")});
  // Noted now, since the fields it is read from are cleared below, and both the farewell and the
  // final disconnect report depend on it.
  const bool loggedIn = _transport && actorId;
  if (_logoutWait) {
    if (!_logoutWait->isCompleted()) _logoutWait->complete(std::nullopt);
    _logoutWait.reset();
  }
  const bool acknowledged = std::exchange(_logoutAcknowledged, false);
  // The checkpoint goes before the logout, while the actor is still logged in. Both are skipped
  // when the world has already acknowledged a logout. The checkpoint's time limit keeps a silent
  // world from holding the player back.
  if (loggedIn && wanted && !acknowledged) {
    auto checkpoint = quietly(requestCheckpoint(), kCheckpointWait);
    co_await checkpoint;
    if (!*alive) co_return;
    if (_checkpointWait && !_checkpointWait->isCompleted()) log("SimSession checkpoint not answered within 2 s");
    _checkpointWait.reset();
    send(bj::object{{"t", "sim_logout"}});
  }
  auto transport = std::exchange(_transport, nullptr);
  actorId.reset();
  welcomedActorId.reset();
  welcomeTile.reset();
  shardId.reset();
  lastSnapshot.reset();
  simEpoch.reset();
  _lastMessageAt.reset();
  lastPingMs.reset();
  worldRates = WorldRates();
  batchConsumer.reset();
  floorInterestBaseline.reset();
  frozen = false;
  _failoverRunning = false;
  _gameplayReady = false;
  wanted = false;
  fatal = false;
  _name.reset();
  _token.reset();
  _characterId.reset();
  _requestedShardId.reset();
  _endpoint.reset();
  _connector = nullptr;
  if (transport) {
    transport->onMessage(nullptr);
    transport->onClosed(nullptr);
    std::exception_ptr closeError;
    try {
      auto closing = within(transport->disconnect(), kCloseWait,
                            [] { return std::make_exception_ptr(SimTimeoutError("close")); });
      co_await closing;
    } catch (const SimTimeoutError&) {
    } catch (...) {
      closeError = std::current_exception();
    }
    if (!*alive) co_return;
    if (closeError) {
      // The player still leaves: the session counts as disconnected and the
      // replication hears of it before the error goes up.
      log("SimSession close failed: " + errorText(closeError));
      _disconnecting = false;
      _closing = false;
      if (loggedIn) callDisconnected();
      notify();
      std::rethrow_exception(closeError);
    }
  }
  if (loggedIn) callDisconnected();
  notify();
  _disconnecting = false;
  _closing = false;
}

engine::Future<void> SimSession::leaveLoginQueue(SimLogin login) {
  auto alive = _alive;
  auto ready = _simHostReady;
  // Waits for the stored host to be ready before a connection is opened.
  co_await ready;
  if (!*alive) co_return;
  auto first = endConnection();
  co_await first;
  if (!*alive) co_return;
  // Set only after endConnection, since disconnectNow clears the connector.
  _connector = login.connector;
  OpenArgs a = openArgsOf(login);
  // The queue is left with a plain hello: a starting land belongs to a login.
  a.startingLandId.reset();
  a.leaveQueue = true;
  try {
    // How this hello ends makes no difference: the connection is closed again either way, and an
    // error only means there is nothing more to do.
    auto opened = openTransport(std::move(a));
    co_await opened;
  } catch (...) {
  }
  if (!*alive) co_return;
  try {
    auto second = disconnect();
    co_await second;
  } catch (...) {
  }
  if (!*alive) co_return;
  // Removes what the short connection left as a message, so that the player is not shown an error
  // for leaving the queue.
  message.reset();
  notify();
}

}  // namespace vorthune
