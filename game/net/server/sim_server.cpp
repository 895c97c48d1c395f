/*
 * Routes each client link's messages to the world shard it plays on, and steps, restarts and shuts
 * down those shards. Text comes in through a link, is size-checked and parsed, then dispatched by
 * its "t" field. A hello must first bind a connection to the link, and gameplay messages go to the
 * shard named by that connection. The registry keeps one shard per id and swaps in a fresh one
 * after a failure. Coroutines and link callbacks share a liveness flag with the server, so that
 * work resumed after its destruction stops before touching it.
 */
#include "net/server/sim_server.h"

#include <algorithm>
#include <boost/json.hpp>

#include "core/json.h"
#include "core/world_sim_log.h"
#include "sim/world/headless_dungeon_state.h"

namespace vorthune {

namespace bj = boost::json;

namespace sim_server_detail {

// Called from failure paths, so a transport that throws is swallowed here and the caller's own
// cleanup still runs. An empty `send` is a no-op.
void sendErrorFrame(const SimSend& send, const std::string& message) {
  if (!send) return;
  try {
    send(vorthune::json::serialize(bj::object{{"t", "sim_error"}, {"message", message}}));
  } catch (...) {
  }
}

}  // namespace sim_server_detail

using namespace sim_server_detail;

// --- the registry --------------------------------------------------------------

struct SimShardRegistry::Stores {
  // Shards built by `shardFor` are handed raw pointers to these stores, so they must outlive every
  // such shard. Only the allowlist is co-owned.
  MemoryCharacterSheetStore sheets;
  NullCharacterLeaseStore leases;
  UnavailableShardServices services;
  std::shared_ptr<ShardAllowlist> allowlist = std::make_shared<ShardAllowlist>();
};

SimShardRegistry::SimShardRegistry(AccountAuth& auth, const AccountConnections& server)
    : _auth(auth), _server(server), _stores(std::make_unique<Stores>()) {}
SimShardRegistry::~SimShardRegistry() = default;

// A shard with a known id takes over the existing entry, keeping its place in the order; otherwise
// it is appended. The shard must not be null.
void SimShardRegistry::registerShard(std::shared_ptr<SimShard> shard) {
  shard->joinServer(_server);
  for (auto& [id, s] : _shards) {
    if (id == shard->shardId()) {
      s = std::move(shard);
      return;
    }
  }
  _shards.emplace_back(shard->shardId(), std::move(shard));
}

std::shared_ptr<SimShard> SimShardRegistry::shardFor(const std::string& shardId) {
  // Tested before the lookup, so a refused id throws even when a shard is registered under it.
  // Callers must expect this from any lookup, not only from one that creates.
  if (!_stores->allowlist->allows(shardId)) throw std::logic_error("shard not allowed: " + shardId);
  for (auto& [id, s] : _shards) {
    if (id == shardId) return s;
  }
  // Reached only for an id without an entry: the shard is built on first request and shares its
  // sheets, leases and services with the others built here.
  SimShardConfig c;
  c.auth = &_auth;
  c.leases = &_stores->leases;
  c.capacity = 4;
  c.shardId = shardId;
  c.sheets = &_stores->sheets;
  c.services = &_stores->services;
  c.allowlist = _stores->allowlist;
  auto shard = SimShard::create(std::move(c));
  shard->joinServer(_server);
  _shards.emplace_back(shardId, shard);
  return shard;
}

// Restarts a failed shard at most once. If A1 was already replaced by A2, a second call with A1
// finds a different pointer under the id and returns A2, so late callers don't build another
// world.
std::shared_ptr<SimShard> SimShardRegistry::replaceShard(const std::shared_ptr<SimShard>& failed) {
  for (auto& [id, s] : _shards) {
    if (id != failed->shardId()) continue;
    if (s != failed) return s;
    s = failed->restarted();
    return s;
  }
  auto fresh = failed->restarted();
  _shards.emplace_back(failed->shardId(), fresh);
  return fresh;
}

// Returns a copy of the pointers, so callers can suspend or replace shards while looping over it.
std::vector<std::shared_ptr<SimShard>> SimShardRegistry::allShards() const {
  std::vector<std::shared_ptr<SimShard>> out;
  for (const auto& [id, s] : _shards) out.push_back(s);
  return out;
}

// --- links -------------------------------------------------------------------

void SimServer::LinkClient::closeSync() {
  if (closed) return;
  // Set before the callback, which may lead back here: a second close then returns at once and
  // `onClose` runs only once.
  closed = true;
  if (onClose) onClose();
}

void SimServer::Link::receive(const bj::object& message, size_t bytes) {
  // This also guards `_server`: the server's destructor marks its links closed, so a link that
  // outlives it returns here before using the pointer.
  if (_client->closed) return;
  _server->dispatch(*_client, message, bytes);
}

void SimServer::Link::receiveText(std::string_view text) {
  if (_client->closed) return;
  if (text.size() > kMaxMessageBytes) {
    // The first `kMaxOversizeMessages` oversize texts are dropped and the next one closes the
    // link. The size is tested before parsing, so a huge text costs no parse; one of exactly
    // `kMaxMessageBytes` still passes.
    const bool last = ++_client->oversize > kMaxOversizeMessages;
    WorldSimLog::warn(std::string(last ? "oversize message: link closed" : "oversize message dropped") +
                      " linkId=" + std::to_string(_client->id) + " bytes=" + std::to_string(text.size()));
    if (last) _client->closeSync();
    return;
  }
  bj::error_code ec;
  bj::value v = bj::parse(text, ec);
  // The error-code overload reports bad JSON without throwing. Arrays, numbers and other
  // non-object values are dropped too, as the dispatcher reads named fields.
  if (ec || !v.is_object()) {
    WorldSimLog::warn("malformed message dropped linkId=" + std::to_string(_client->id));
    return;
  }
  receive(v.as_object(), text.size());
}

void SimServer::Link::close() { _client->closeSync(); }

// --- the server --------------------------------------------------------------

SimServer::SimServer(AccountAuth& auth, std::shared_ptr<SimShard> shard) : _auth(auth), _registry(auth, *this) {
  // Without a shard, `_shard` stays empty and lookups go through the registry; `forWorlds` starts
  // from that state and fills in its worlds.
  if (shard) {
    _defaultShardId = shard->shardId();
    _shard = shard;
    _registry.registerShard(shard);
  }
}

std::unique_ptr<SimServer> SimServer::forWorlds(AccountAuth& auth, std::vector<std::shared_ptr<SimShard>> worlds) {
  if (worlds.empty()) throw std::invalid_argument("a world server needs at least one world");
  auto server = std::make_unique<SimServer>(auth, nullptr);
  for (auto& world : worlds) {
    // Registering a second shard under one id would silently replace the first, so a repeated id
    // is refused. The id is recorded before the pointer is moved away below.
    if (std::find(server->_worldIds.begin(), server->_worldIds.end(), world->shardId()) != server->_worldIds.end()) {
      throw std::invalid_argument("world listed twice: " + world->shardId());
    }
    server->_worldIds.push_back(world->shardId());
    server->_registry.registerShard(std::move(world));
  }
  server->_defaultShardId = server->_worldIds.front();
  return server;
}

// The flag falls first, so suspended coroutines see the server as gone when they resume.
SimServer::~SimServer() {
  *_alive = false;
  // A link that outlives its server is closed: nothing reaches a dead world.
  for (auto& link : _links) {
    // Clearing the callback means the transport's own `onClosed` isn't called for links closed
    // this way.
    link->onClose = nullptr;
    link->connection = nullptr;
    link->closed = true;
  }
}

std::shared_ptr<SimShard> SimServer::shard() const {
  if (_shard) return _shard;
  // The cast is needed because `shardFor` may create the shard it is asked for.
  if (!_worldIds.empty()) return const_cast<SimShardRegistry&>(_registry).shardFor(_worldIds.front());
  return const_cast<SimShardRegistry&>(_registry).shardFor("coop");
}

SimServer::Link SimServer::connectLink(std::function<void()> onClosed, SimSend send, std::string world,
                                       SimSendPieces sendPieces) {
  auto client = std::make_shared<LinkClient>();
  client->id = _nextLinkId++;
  client->send = std::move(send);
  client->sendPieces = std::move(sendPieces);
  client->world = std::move(world);
  // The client owns `onClose`, so capturing it strongly would make a cycle that keeps it alive
  // forever.
  std::weak_ptr<LinkClient> weak = client;
  std::weak_ptr<bool> alive = _alive;
  client->onClose = [this, weak, alive, onClosed = std::move(onClosed)] {
    // The link is taken out of the server before `onClosed` runs; if the server is gone, only
    // `onClosed` runs.
    if (auto a = alive.lock(); a && *a) {
      if (auto c = weak.lock()) removeLinkClient(c);
    }
    if (onClosed) onClosed();
  };
  _links.push_back(client);
  return Link(this, client);
}

void SimServer::removeLinkClient(const std::shared_ptr<LinkClient>& client) {
  if (client->connection) {
    // Detached before the shard is told, so anything that comes back to this link meanwhile finds
    // no connection to close again.
    auto conn = std::exchange(client->connection, nullptr);
    if (auto shard = _registry.shardFor(conn->shardId)) shard->handleTransportClosed(conn);
  }
  std::erase(_links, client);
}

std::shared_ptr<SimShard> SimServer::shardForClient(const LinkClient& client) {
  if (client.connection) return _registry.shardFor(client.connection->shardId);
  return _shard ? _shard : _registry.shardFor(_defaultShardId);
}

// The link's own world wins over the hello's "shardId", and the first served world is the
// fallback. A link for "a" whose hello asks for "b" joins "a", and the hello is rewritten to say
// so. An unserved id gives null, which the caller turns into a fatal error frame.
std::shared_ptr<SimShard> SimServer::shardForHello(const LinkClient& client, bj::object& hello) {
  if (_worldIds.empty()) {
    hello["shardId"] = "coop";  // every link joins the co-op shard
    return _shard && _shard->shardId() == "coop" ? _shard : _registry.shardFor("coop");
  }
  std::string id = client.world;
  if (id.empty()) {
    const auto* asked = hello.if_contains("shardId");
    if (asked && !asked->is_string()) throw std::invalid_argument("shardId is not text");
    id = asked ? std::string(asked->get_string()) : _worldIds.front();
  }
  if (std::find(_worldIds.begin(), _worldIds.end(), id) == _worldIds.end()) return nullptr;
  hello["shardId"] = id;
  return _registry.shardFor(id);
}

// Exceptions from handling a message end here, so one bad message can't unwind into the transport.
// With a connection, the shard handles the fault, labelled with the message type.
void SimServer::dispatch(LinkClient& client, const bj::object& message, size_t bytes) {
  try {
    dispatchMessage(client, message, bytes);
  } catch (const std::exception& e) {
    if (!client.connection) {
      WorldSimLog::error("message dispatch failed without connection", e.what());
      return;
    }
    // The cleanup can throw as well, for instance when the shard lookup refuses the id, so it has
    // its own handler.
    try {
      const auto* t = message.if_contains("t");
      const std::string op = t && t->is_string() ? std::string(t->get_string()) : "message";
      (void)shardForClient(client)->handlePlayerFaultFor(client.connection, e.what(), op);
    } catch (const std::exception& again) {
      WorldSimLog::error("message fault cleanup failed clientId=" + std::to_string(client.connection->clientId),
                         again.what());
    }
  }
}

void SimServer::dispatchMessage(LinkClient& client, const bj::object& message, size_t bytes) {
  const auto* tv = message.if_contains("t");
  if (tv && !tv->is_string()) throw std::invalid_argument("message type is not text");
  const std::string t = tv ? std::string(tv->get_string()) : std::string();
  SimConnectionPtr conn = client.connection;
  // Metered before any handling, so unknown types count too. The type is the client's text, so its
  // key is cut to 32 characters; a missing or empty one counts as "null".
  if (conn) conn->traffic.noteInbound(t.empty() ? "null" : t.substr(0, 32), int64_t(bytes));
  if (t == "sim_hello") {
    if (!conn) {
      // `connectHello` outlives this call, so it needs an owning pointer, which is looked up among
      // the links; a client no longer listed isn't connected.
      auto self = std::find_if(_links.begin(), _links.end(), [&](const auto& l) { return l.get() == &client; });
      if (self != _links.end()) (void)connectHello(*self, message);
      return;
    }
    shardForClient(client)->handleHello(conn, message);
    return;
  }
  const bool knownAfterHello = t == "sim_ready" || t == "sim_ack" || t == "sim_pose" || t == "sim_spell_fx" ||
                               t == "sim_refresh" || t == "sim_floor_interest" || t == "sim_checkpoint" ||
                               t == "sim_logout";
  if (t == "sim_intent" || t == "sim_social_request") {
    if (!conn) {
      sendErrorFrame(client.send, "send sim_hello first");
      return;
    }
    auto shard = shardForClient(client);
    if (t == "sim_intent") {
      shard->handleIntent(conn, message);
    } else {
      (void)shard->handleSocialRequest(conn, message);
    }
    return;
  }
  if (knownAfterHello) {
    // Dropped silently before a hello, whereas intents and social requests get an error frame
    // above.
    if (!conn) return;
    auto shard = shardForClient(client);
    if (t == "sim_ready") shard->handleReady(conn);
    else if (t == "sim_ack") shard->handleAck(conn, message);
    else if (t == "sim_pose") {
      // Measured on the size of the received text, not the parsed object; a larger pose is dropped
      // without an answer, as is a larger spell effect.
      if (bytes <= SimShard::kMaxPoseBytes) shard->handlePose(conn, message);
    } else if (t == "sim_spell_fx") {
      if (bytes <= SimShard::kMaxEffectBytes) shard->handleSpellFx(conn, message);
    } else if (t == "sim_refresh" || t == "sim_floor_interest") shard->handleSnapshotRequest(conn, message);
    else if (t == "sim_checkpoint") (void)shard->handleCheckpoint(conn);
    else if (t == "sim_logout") {
      // Only a literal boolean true counts as a closing page; a missing field or another type
      // means a plain logout.
      const auto* page = message.if_contains("pageClosing");
      (void)shard->handleLogout(conn, page && page->is_bool() && page->get_bool());
    }
    return;
  }
  sendErrorFrame(client.send, "unknown message: " + (tv ? t : std::string("null")));
}

// Both arguments are taken by value because the coroutine suspends while authenticating, after the
// caller's message may be gone.
engine::Future<void> SimServer::connectHello(std::shared_ptr<LinkClient> client, bj::object hello) {
  std::weak_ptr<bool> alive = _alive;
  SimConnectionPtr conn;
  std::shared_ptr<SimShard> shard;
  std::string error;
  try {
    shard = shardForHello(*client, hello);
    if (!shard) {
      // Only the served worlds exist here: nothing is created for a name.
      if (client->send) {
        client->send(vorthune::json::serialize(
            bj::object{{"t", "sim_error"}, {"message", "shard not allowed"}, {"fatal", true}}));
      }
      co_return;
    }
    std::weak_ptr<LinkClient> weak = client;
    // The connection is cleared before closing, so the close doesn't report a lost transport to
    // the shard that is itself rejecting it.
    auto reject = [weak] {
      if (auto c = weak.lock()) {
        c->connection = nullptr;
        c->closeSync();
      }
    };
    SimSend send = [weak](const std::string& text) {
      if (auto c = weak.lock(); c && !c->closed && c->send) c->send(text);
    };
    conn = co_await shard->connectAuthenticated(hello, reject, send);
    // The wait may have outlived the server, so this test comes before anything else is touched. A
    // null connection below means that no player was admitted.
    if (auto a = alive.lock(); !a || !*a) co_return;
    if (!conn) co_return;
    client->connection = conn;
    if (client->sendPieces) {
      conn->sendPieces = [weak](std::span<const engine::MessagePiece> pieces) {
        if (auto c = weak.lock(); c && !c->closed && c->sendPieces) c->sendPieces(pieces);
      };
    }
    // The link closed during the wait, when it had no connection yet, so its close told the shard
    // nothing. The new connection is unregistered here, or it would stay in the shard without a
    // transport.
    if (client->closed) {
      client->connection = nullptr;
      (void)shard->unregisterClient(conn->clientId);
      co_return;
    }
    shard->handleHello(conn, hello);
    co_return;
  } catch (const std::exception& e) {
    error = e.what();
  }
  WorldSimLog::error("hello failed", error);
  sendErrorFrame(client->send, "hello failed");
  // `conn` is null when authentication itself threw, and then the error frame is all that happens.
  // Otherwise a closed link is just unregistered, and an open one goes through the shard's fault
  // handling.
  if (conn && shard) {
    if (client->closed) {
      (void)shard->unregisterClient(conn->clientId);
    } else {
      (void)shard->handlePlayerFaultFor(conn, error, "hello");
    }
  }
}

// Replaced or closed connections are skipped, so an account that is only lingering gives null.
SimConnectionPtr SimServer::connectionForAccount(const std::string& accountId) const {
  for (const auto& shard : _registry.allShards()) {
    for (const auto& conn : shard->connections()) {
      if (conn->accountId == accountId && conn->live()) return conn;
    }
  }
  return nullptr;
}

void SimServer::tickActiveShards(double dt) {
  std::vector<std::shared_ptr<SimShard>> active;
  if (_shard) {
    if (!_failed.count(_shard->shardId())) active.push_back(_shard);
  } else {
    for (const auto& s : _registry.allShards()) {
      if (!_failed.count(s->shardId())) active.push_back(s);
    }
  }
  for (const auto& shard : active) {
    // Tested again because an earlier step in this pass may have put the shard's id into
    // quarantine.
    if (_failed.count(shard->shardId())) continue;
    try {
      shard->tickStep(dt);
    } catch (const std::exception& e) {
      recoverFailedShard(shard, e.what());
    }
  }
}

void SimServer::recoverFailedShard(const std::shared_ptr<SimShard>& shard, const std::string& error) {
  // The insert doubles as a re-entry guard: while an id is quarantined, another failure report for
  // it returns here.
  if (!_failed.insert(shard->shardId()).second) return;
  WorldSimLog::error("quarantining failed shard shardId=" + shard->shardId() + " tick=" + std::to_string(shard->tick()) +
                         " players=" + std::to_string(shard->connectedPlayerCount()),
                     error);
  try {
    auto replacement = _registry.replaceShard(shard);
    if (shard == _shard) _shard = replacement;
    // Reached only once the replacement exists, so the id ticks again from the next pass. If the
    // replacement threw, the id stays quarantined and isn't stepped. Clients are disconnected
    // last, so a reconnecting one finds the new world.
    _failed.erase(shard->shardId());
    (void)disconnectFailedShardClients(shard);
  } catch (const std::exception& e) {
    WorldSimLog::fatal("shard replacement failed shardId=" + shard->shardId(), e.what());
  }
}

// Holding the old shard by value keeps it alive through the waits, though the registry already
// points at its replacement.
engine::Future<void> SimServer::disconnectFailedShardClients(std::shared_ptr<SimShard> old) {
  auto conns = old->connections();
  WorldSimLog::warn("disconnecting " + std::to_string(conns.size()) + " clients after shard restart shardId=" +
                    old->shardId());
  for (const auto& conn : conns) co_await old->disconnectForShardRestart(conn);
}

engine::Future<void> SimServer::stop() { return stopNow(); }

engine::Future<void> SimServer::restartShards() {
  std::weak_ptr<bool> alive = _alive;
  std::vector<std::shared_ptr<SimShard>> old;
  if (_shard) old.push_back(_shard);
  else old = _registry.allShards();
  for (const auto& shard : old) {
    for (const auto& conn : shard->connections()) {
      // One sheet that fails to save is logged and doesn't stop the restart or the saving of the
      // others.
      try {
        (void)co_await shard->checkpoint(conn);
      } catch (const std::exception& e) {
        WorldSimLog::error("restart checkpoint failed characterId=" + conn->characterId, e.what());
      }
      if (auto a = alive.lock(); !a || !*a) co_return;
    }
    // The new world starts from the kept ground and parties: keep all of it first.
    shard->holdKeptParties();
    (void)co_await shard->keepGround();
    if (auto a = alive.lock(); !a || !*a) co_return;
    auto fresh = _registry.replaceShard(shard);
    if (shard == _shard) _shard = fresh;
    WorldSimLog::info("shard restarted shardId=" + fresh->shardId() + " simEpoch=" + fresh->simEpoch());
    // Awaited before the next shard is touched, so shards restart one after another.
    co_await disconnectFailedShardClients(shard);
    if (auto a = alive.lock(); !a || !*a) co_return;
  }
}

// The server must stay alive until the returned future completes. Outcomes other than success and
// a failed save are left out of both totals.
engine::Future<void> SimServer::stopNow() {
  int64_t saved = 0, failed = 0;
  auto count = [&](CheckpointOutcome o) {
    if (o == CheckpointOutcome::success) ++saved;
    if (o == CheckpointOutcome::persistenceFailed) ++failed;
  };
  // Everyone is taken out, nobody leaves a party: the next start finds them.
  if (_shard) _shard->holdKeptParties();
  for (const auto& shard : _registry.allShards()) shard->holdKeptParties();
  // Loops over a copy, since links may close and leave `_links` during the waits.
  for (auto client : std::vector<std::shared_ptr<LinkClient>>(_links)) {
    if (!client->connection) continue;
    auto conn = client->connection;
    auto shard = _registry.shardFor(conn->shardId);
    count(co_await shard->unregisterClient(conn->clientId, true));
  }
  std::vector<std::shared_ptr<SimShard>> active;
  if (_shard) active.push_back(_shard);
  else active = _registry.allShards();
  // The second pass takes out connections that no link held, then waits for leaves already under
  // way.
  for (const auto& shard : active) {
    for (const auto& conn : shard->connections()) count(co_await shard->unregisterClient(conn->clientId, true));
    // A leave begun before the stop (a client that just disconnected) ends
    // first: its checkpoint and lease use what the server's owner frees.
    co_await shard->waitForAllCleanups();
    // The piles nobody touched since the last commit stay on the ground too.
    (void)co_await shard->keepGround();
  }
  if (saved > 0 || failed > 0) {
    WorldSimLog::info("shutdown character sheets saved=" + std::to_string(saved) + " failed=" + std::to_string(failed));
  }
  for (auto client : std::vector<std::shared_ptr<LinkClient>>(_links)) {
    // Already unregistered above, so the connection is cleared first and closing the link doesn't
    // send the shard a second departure.
    client->connection = nullptr;
    client->closeSync();
  }
}

}  // namespace vorthune
