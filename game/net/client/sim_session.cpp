/*
 * Logs a player into a simulation world. A connect waits for the stored host, ends any earlier
 * connection and has openTransport open a route or connector and send the hello; onWelcome then
 * checks the reply, keeps it, tells the listeners and releases the waiting connect. Other calls
 * can run during each co_await, so resumed code rechecks what may have changed: the _alive flag,
 * the connect generation and, for recovery attempts, the epoch. The process-wide session is kept
 * here too, created when first asked for.
 */
#include "net/client/sim_session.h"

#include <boost/json/array.hpp>
#include <boost/json/value.hpp>
#include <algorithm>
#include <iostream>

#include "core/codec/wire_error.h"
#include "core/codec/wire_values.h"
#include "core/error_text.h"
#include "net/client/sim_session_waits.h"
#include "platform/store/preferences.h"
#include "sim/day_night_cycle.h"

namespace vorthune {

namespace bj = boost::json;
using namespace sim_waits;

const char* simClientPlatformName() { return "linux"; }

namespace {

// The host and port of a URI such as "wss://h:1/sim?world=w"; port 0 when
// none is written.
std::pair<std::string, int64_t> uriHostPort(const std::string& uri) {
  auto rest = uri;
  if (auto s = rest.find("://"); s != std::string::npos) rest = rest.substr(s + 3);
  if (auto slash = rest.find_first_of("/?#"); slash != std::string::npos) rest = rest.substr(0, slash);
  if (auto at = rest.rfind('@'); at != std::string::npos) rest = rest.substr(at + 1);
  std::string host = rest;
  int64_t port = 0;
  // A bracketed IPv6 host has colons of its own, so the port is looked for only after the bracket:
  // "[::1]:8771" gives "::1" and 8771.
  if (!rest.empty() && rest.front() == '[') {
    auto close = rest.find(']');
    host = rest.substr(1, close == std::string::npos ? std::string::npos : close - 1);
    if (close != std::string::npos && close + 1 < rest.size() && rest[close + 1] == ':')
      port = std::atoll(rest.c_str() + close + 2);
  } else if (auto colon = rest.rfind(':'); colon != std::string::npos) {
    host = rest.substr(0, colon);
    port = std::atoll(rest.c_str() + colon + 1);
  }
  return {host, port};
}

// The program's own store: the player's preferences.
class PreferencesSimHostStore final : public SimHostStore {
 public:
  engine::Future<std::optional<std::string>> load() override {
    return engine::Preferences::getInstance().then([](engine::Preferences* prefs) -> std::optional<std::string> {
      // Without preferences the answer is the same as for nothing stored, and the session keeps
      // its default host.
      if (!prefs) return std::nullopt;
      return prefs->getString(kSimHostPreference);
    });
  }
  void store(const std::string& host) override {
    // The host is captured by value because the write may run after the caller's string is gone.
    engine::Preferences::getInstance().then([host](engine::Preferences* prefs) {
      if (prefs) prefs->setString(kSimHostPreference, host);
    });
  }
};

// Fills the empty ports so the session can call them unchecked. The default route returns a failed
// future rather than throwing, so a login without a route fails the way a network error does. The
// world directory is left as given and may stay null.
SimSessionPorts withDefaults(SimSessionPorts p) {
  if (!p.openRoute) {
    p.openRoute = [](const SimRouteRequest&) {
      return engine::Future<SimConnected>::error(
          std::make_exception_ptr(std::runtime_error("No route to the world server")));
    };
  }
  if (!p.hostStore) p.hostStore = std::make_shared<PreferencesSimHostStore>();
  if (!p.log) p.log = [](const std::string& line) { std::cerr << line << "\n"; };
  return p;
}

}  // namespace

std::string simRouteLabel(const std::string& connectedUri, const std::optional<DirectSimEndpoint>& direct) {
  if (direct) {
    auto [host, port] = uriHostPort(connectedUri);
    if (host == direct->host && port == direct->port) return "direct";
  }
  return connectedUri.rfind("wss:", 0) == 0 ? "origin" : "local";
}

SimSession::SimSession(SimSessionPorts ports) : _ports(withDefaults(std::move(ports))) {
  engine::Completer<void> ready;
  _simHostReady = ready.future();
  std::weak_ptr<bool> alive = _alive;
  auto load = _ports.hostStore->load();
  load.onComplete([this, alive, load, ready] {
    if (!alive.expired() && !load.hasError()) {
      // The bare host: a world list or an account host setting may carry a
      // scheme or a port, which the world's own ports replace.
      if (auto stored = load.get()) simHost = parseSimHost(*stored);
    }
    // Completes even when the load failed or found nothing; otherwise connect and setSimHost,
    // which wait on this, would hang.
    ready.complete();
  });
}

// Coroutines still suspended hold their own share of the flag and read false when they resume. The
// transport is shared and may outlive the session, so its callbacks, which capture this, are
// cleared.
SimSession::~SimSession() {
  *_alive = false;
  _reconnectTimer.cancel();
  if (_heartbeat) _heartbeat->stop();
  if (_transport) {
    _transport->onMessage(nullptr);
    _transport->onClosed(nullptr);
  }
}

engine::Duration SimSession::now() const { return engine::Executor::current().now(); }

void SimSession::log(const std::string& line) const { _ports.log(line); }

void SimSession::listen(SimSessionListener& listener) {
  if (std::find(_listeners.begin(), _listeners.end(), &listener) == _listeners.end()) _listeners.push_back(&listener);
}

void SimSession::unlisten(SimSessionListener& listener) {
  auto it = std::find(_listeners.begin(), _listeners.end(), &listener);
  if (it == _listeners.end()) return;
  // Erasing during a telling would shift the entries tell is indexing, and a listener would be
  // skipped.
  if (_telling > 0) *it = nullptr;
  else _listeners.erase(it);
}

void SimSession::tell(const char* what, const std::function<void(SimSessionListener&)>& call) {
  // The count is fixed first, so a listener added during the call waits for the next telling.
  // Indexing is used because such an addition may reallocate the vector and invalidate iterators.
  const size_t count = _listeners.size();
  ++_telling;
  for (size_t i = 0; i < count; ++i) {
    SimSessionListener* listener = _listeners[i];
    if (!listener) continue;
    try {
      call(*listener);
    } catch (...) {
      log(std::string("SimSession listener failed on ") + what + ": " + describeCurrentException());
    }
  }
  // Tellings can nest when a listener triggers another one; only the outermost removes the holes,
  // as the outer loops still rely on their positions.
  if (--_telling == 0) std::erase(_listeners, nullptr);
}

// Without a transport the message is dropped, not queued.
void SimSession::send(const bj::object& message) {
  if (_transport) _transport->send(message);
}

engine::Future<void> SimSession::setSimHost(std::string host) {
  auto alive = _alive;
  auto ready = _simHostReady;
  // Waiting for the stored host first keeps a late load from overwriting the one chosen here.
  co_await ready;
  if (!*alive) co_return;
  simHost = parseSimHost(host);
  _ports.hostStore->store(simHost);
  notify();
}

// An open transport is not enough: between hello and welcome there is no actor id, and this is
// still false.
bool SimSession::isConnected() const { return _transport && _transport->isConnected() && actorId.has_value(); }

engine::Future<void> SimSession::connect(SimLogin login) {
  auto alive = _alive;
  // Taken before the first wait, so a newer connect supersedes this one even while both are still
  // waiting for the host.
  const int64_t generation = ++_connectGeneration;
  auto ready = _simHostReady;
  co_await ready;
  if (!*alive) co_return;
  auto ended = endConnection();
  co_await ended;
  if (!*alive) co_return;
  _characterId = login.characterId;
  _name = login.name;
  _requestedShardId = login.shardId;
  _token = login.token;
  _endpoint = login.endpoint;
  _connector = login.connector;
  wanted = true;
  fatal = false;
  reconnectAttempt = 0;
  message.reset();
  notify();
  OpenArgs args = openArgsOf(login);
  // The error is carried out of the handler because C++ forbids co_await inside a catch block, and
  // the cleanup below has to wait.
  std::exception_ptr failure;
  try {
    auto opened = openTransport(std::move(args));
    co_await opened;
  } catch (...) {
    failure = std::current_exception();
  }
  if (!*alive) co_return;
  if (!failure) {
    if (generation == _connectGeneration) notify();
    co_return;
  }
  // A newer login now owns the message, the wanted flag and the transport, so this one leaves
  // without touching them.
  if (generation != _connectGeneration) throw SimLoginSuperseded();
  message = errorText(failure);
  wanted = false;
  // An error while disconnecting is swallowed so that the caller receives the original failure.
  try {
    auto closed = disconnect();
    co_await closed;
  } catch (...) {
  }
  if (!*alive) co_return;
  // Checked again because another connect may have started during the disconnect.
  if (generation == _connectGeneration) notify();
  std::rethrow_exception(failure);
}

// Leaves the acknowledged tick and batch at 0 and the attempt epoch empty, which makes the hello a
// fresh login rather than a resumption.
SimSession::OpenArgs SimSession::openArgsOf(const SimLogin& login) {
  OpenArgs a;
  a.characterId = login.characterId;
  a.endpoint = login.endpoint;
  a.name = login.name;
  a.shardId = login.shardId;
  a.token = login.token;
  a.connector = login.connector;
  a.startingLandId = login.startingLandId;
  return a;
}

// True only while the recovery that started the attempt still runs. A changed epoch marks an older
// attempt even if another recovery is under way.
bool SimSession::attemptCurrent(int64_t epoch) const {
  return !_closing && !fatal && recovering && _recoveryEpoch == epoch;
}

// Serves both logins and recovery attempts; args.attemptEpoch is set only for the latter. An
// attempt outdated before its transport is adopted returns quietly, while one outdated after the
// welcome throws.
engine::Future<void> SimSession::openTransport(OpenArgs args) {
  auto alive = _alive;
  if (_transport) detachTransport();
  if (args.attemptEpoch && !attemptCurrent(*args.attemptEpoch)) co_return;
  engine::Future<SimConnected> opening;
  // A connector takes precedence: with one, the endpoint's host and ports are not used for
  // opening.
  if (args.connector) {
    opening = args.connector(simHost, args.connectorTimeout.value_or(kConnectorTimeout));
  } else {
    SimRouteRequest route;
    route.host = args.endpoint ? args.endpoint->host : simHost;
    if (args.endpoint) route.direct = args.endpoint->direct;
    route.worldId = args.endpoint ? args.endpoint->id : args.shardId;
    route.tcpPort = args.endpoint ? args.endpoint->tcpPort : kDefaultSimTcpPort;
    route.wsPort = args.endpoint ? args.endpoint->wsPort : kDefaultSimWsPort;
    opening = _ports.openRoute(route);
  }
  SimConnected connected = co_await opening;
  if (!*alive) co_return;
  // The route may have taken seconds to open. The new transport belongs to this call and has not
  // been adopted, so it must be discarded here.
  if (args.attemptEpoch && !attemptCurrent(*args.attemptEpoch)) {
    discardTransport(connected.transport);
    co_return;
  }
  if (!connected.transport) throw SimSessionStateError("disconnected");
  // A newer open detached this one's predecessor; this one's wait is its own.
  if (_transport) detachTransport();
  _transport = connected.transport;
  routeLabel = simRouteLabel(connected.connectedUri, args.endpoint ? args.endpoint->direct : std::nullopt);
  // The wait and both callbacks are in place before the hello goes out, so even an immediate
  // welcome or close finds them.
  _helloWait.emplace();
  auto welcomed = within(_helloWait->future(), kWelcomeWait,
                         [] { return std::make_exception_ptr(SimTimeoutError("No welcome from the world within 8 s")); });
  auto transport = _transport;
  std::weak_ptr<bool> weak = _alive;
  // Comparing with the current transport ignores late calls from a replaced one. The raw pointer
  // serves only for that comparison; capturing the shared pointer would make the transport own
  // itself through its callback.
  transport->onClosed([this, weak, t = transport.get()] {
    if (weak.expired() || _transport.get() != t) return;
    transportClosed();
  });
  transport->onMessage([this, weak, t = transport.get()](const bj::object& m) {
    if (weak.expired() || _transport.get() != t) return;
    handleMessage(m);
  });
  sendHello(args);
  co_await welcomed;
  if (!*alive) co_return;
  sendReadyIfNeeded();
  if (args.attemptEpoch) {
    if (attemptCurrent(*args.attemptEpoch)) {
      startHeartbeat();
      co_return;
    }
    detachTransport();
    throw SimSessionStateError("recovery invalidated");
  }
  // Another open may have replaced the transport during the wait; the heartbeat then belongs to
  // that one.
  if (_transport == transport) startHeartbeat();
}

// Optional fields are left out rather than sent as null, and acknowledgements only appear above 0:
// batch 41 adds "lastAckedBatchSeq": 41, batch 0 adds nothing. A reconnect reason goes only with a
// recovery attempt.
void SimSession::sendHello(const OpenArgs& a) {
  bj::object hello;
  hello["t"] = "sim_hello";
  hello["clientSimVersion"] = kClientSimVersion;
  hello["name"] = a.name;
  hello["shardId"] = a.shardId;
  if (a.token) hello["token"] = *a.token;
  if (a.characterId) hello["characterId"] = *a.characterId;
  if (a.ackedBatchSeq > 0) hello["lastAckedBatchSeq"] = a.ackedBatchSeq;
  if (a.ackedTick > 0) hello["lastAckedTick"] = a.ackedTick;
  if (a.leaveQueue) hello["leaveLoginQueue"] = true;
  if (a.startingLandId) hello["startingLandId"] = *a.startingLandId;
  hello["clientPlatform"] = simClientPlatformName();
  if (a.attemptEpoch && _reconnectReason) hello["reconnectReason"] = *_reconnectReason;
  send(hello);
}

// The wait may be absent or already settled by a welcome or an earlier failure; a completer must
// be completed only once.
void SimSession::failHello(std::exception_ptr error) {
  if (_helloWait && !_helloWait->isCompleted()) _helloWait->completeError(std::move(error));
}

// Needs both the game's readiness and a welcome, which can come in either order, so
// markGameplayReady and the welcome path both call it.
void SimSession::sendReadyIfNeeded() {
  if (!_gameplayReady || !isConnected()) return;
  send(bj::object{{"t", "sim_ready"}});
  if (actorId) {
    const std::string actor = *actorId;
    tell("ready", [&](SimSessionListener& l) { l.worldReady(actor); });
  }
}

void SimSession::markGameplayReady() {
  _gameplayReady = true;
  sendReadyIfNeeded();
}

void SimSession::onWelcome(const bj::object& m) {
  // A session ended for good must not be revived by a welcome already on its way.
  if (fatal) {
    failHello(std::make_exception_ptr(SimSessionStateError("stale welcome")));
    return;
  }
  const int64_t minVersion = codec::readInt(m.if_contains("minClientSimVersion"), 0, "minClientSimVersion");
  // With client version 1, a minimum of 0 or 1 passes and 2 ends the login with an update request.
  if (minVersion > 0 && minVersion > kClientSimVersion) {
    clientUpdateRequired();
    return;
  }
  const auto epoch = codec::readOptionalString(m.if_contains("simEpoch"), "simEpoch");
  const int64_t tick = codec::readInt(m.if_contains("tick"), 0, "tick");
  // Every field is read before any is kept: a mistyped welcome changes nothing.
  auto versions = ContentVersionSet::fromJson(m.contains("contentVersions") ? m.at("contentVersions") : bj::value());
  auto actor = codec::readOptionalString(m.if_contains("actorId"), "actorId");
  (void)codec::readOptionalString(m.if_contains("characterId"), "characterId");
  auto shard = codec::readOptionalString(m.if_contains("shardId"), "shardId");
  auto rates = WorldRates::fromJson(m.contains("worldRates") ? m.at("worldRates") : bj::value());
  SimWelcomeWorld world;
  world.worldRates = rates;
  world.dayNightOriginMs = codec::readInt(m.if_contains("dayNightOriginMs"), 0, "dayNightOriginMs");
  if (auto* rain = m.if_contains("rainingLands"); rain && !rain->is_null()) {
    if (!rain->is_array()) throw codec::WireError("rainingLands", "a list");
    // Entries that are not strings are skipped, whereas a value that is not a list rejects the
    // whole welcome.
    for (const auto& land : rain->get_array())
      if (land.is_string()) world.rainingLands.emplace_back(land.get_string());
  }
  const auto* floor = m.if_contains("floorId");
  // The floor decides whether there is a tile at all; once it is present, a missing coordinate
  // reads as 0.
  if (floor && !floor->is_null()) {
    SimWelcomeWorld::Tile t;
    t.floorId = codec::readInt(floor, 0, "floorId");
    t.x = codec::readInt(m.if_contains("tileX"), 0, "tileX");
    t.y = codec::readInt(m.if_contains("tileY"), 0, "tileY");
    world.tile = t;
  }
  // Must run before simEpoch is overwritten, since it compares the remembered epoch and tick with
  // the new ones. Numbering kept from before a restart would not fit the new server's batches.
  if (simWelcomeFromRestartedServer(lastAckedTick, simEpoch, epoch, tick)) forgetReplication();
  simEpoch = epoch;
  contentVersions = versions;
  actorId = actor;
  welcomedActorId = actor;
  ++welcomeCount;
  shardId = shard;
  worldRates = rates;
  welcomeTile = world.tile;
  serverTick = tick;
  DayNightCycle::setOriginMs(world.dayNightOriginMs);
  // Listeners hear of the world after the session's fields are set and before the waiting connect
  // is released, so they can read the new state and its caller finds them informed.
  tell("welcome", [&](SimSessionListener& l) { l.worldWelcomed(world); });
  if (_helloWait && !_helloWait->isCompleted()) _helloWait->complete();
  sendReadyIfNeeded();
  notify();
}

// These go together: the acknowledged numbers, the consumers that check against them and the last
// snapshot all describe one server run.
void SimSession::forgetReplication() {
  lastAckedTick = 0;
  lastAckedBatchSeq = 0;
  batchConsumer.reset();
  floorInterestBaseline.reset();
  lastSnapshot.reset();
}

namespace {
std::shared_ptr<SimSession>& simSlot() {
  static std::shared_ptr<SimSession> s;
  return s;
}
}  // namespace

// Installing a null session empties the slot, and the next call makes a new default one. A
// reference from here should not be kept across setSimSession, which drops the slot's share of the
// old session.
SimSession& simSession() {
  if (!simSlot()) simSlot() = std::make_shared<SimSession>();
  return *simSlot();
}
void setSimSession(std::shared_ptr<SimSession> session) { simSlot() = std::move(session); }

// Returned by reference so that callers set and clear the id in place; playingOnline reads the
// same value.
std::optional<std::string>& serverPlaySession() {
  static std::optional<std::string> id;
  return id;
}

}  // namespace vorthune
