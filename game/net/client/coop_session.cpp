/*
 * Runs both ends of a co-op room for one player: a host serves a world to its own game and to
 * guests, and a guest tunnels its game to the host. openRoom must succeed before startHost or
 * startGuest, whose logins carry a connector that opens the actual connection later. Room frames
 * are sorted by their "c" field: "a" for registration and saved sheets, "s" for sim messages and
 * "x" for closing the tunnel numbered "k". Sheets the world saves come back through one chain of
 * writes into the player's save. Callbacks that may outlive the session check _alive first.
 */
#include "net/client/coop_session.h"

#include <cstdio>
#include <filesystem>
#include <stdexcept>

#include "core/error_text.h"
#include "core/json.h"
#include "net/client/presence_service.h"
#include "platform/store/preferences.h"
#include "save/save_migrations.h"
#include "save/server_character_mapper.h"
#include "sim/items/item_row.h"

namespace vorthune {

namespace bj = boost::json;

namespace {

// Refusals travel as std::logic_error, so a coroutine that calls this fails its future with the
// text as the message.
[[noreturn]] void refuse(const std::string& text) { throw std::logic_error(text); }

// Built in the form of a sim message, so the game at the far end reads the refusal from its normal
// message stream instead of seeing only a dropped connection.
bj::object fatalSimError(const std::string& message) {
  return {{"t", "sim_error"}, {"message", message}, {"fatal", true}};
}

// A missing or non-numeric "k" gives nothing, and nothing never equals a tunnel's key, so callers
// that compare the result drop such frames without a separate check.
std::optional<int64_t> keyOf(const bj::object& frame) {
  const bj::value* k = frame.if_contains("k");
  if (!k || !k->is_number()) return std::nullopt;
  return json::asInt(k);
}

}  // namespace

CoopSession::CoopSession(RelayServices& relay, RelayFriendRequestHandlers& friendRequests, CoopSessionClient* client,
                         Options options)
    : _relay(relay), _friendRequests(friendRequests), _client(client), _options(std::move(options)) {}

// The flag and the detached listener cover different holders: the link is shared and may live on,
// while connectors and world callbacks hold only a weak pointer to the flag.
CoopSession::~CoopSession() {
  *_alive = false;
  if (roomLink) roomLink->listen(nullptr);
}

codec::WireTime CoopSession::_now() const {
  return _options.nowMs ? codec::WireTime::fromEpochMs(_options.nowMs()) : wallClockNow();
}

engine::Future<std::optional<std::string>> CoopSession::openRoom(std::string name, std::string relayHost,
                                                                 CoopRole newRole, std::string room) {
  // Any earlier room and world is torn down first, so role, save and roomInfo cannot mix two
  // rooms. After a failed open the role stays empty, and startHost and startGuest refuse.
  co_await leave();
  RoomInfo info{std::move(name), std::move(relayHost), std::move(room)};
  const std::optional<std::string> error = co_await _openRoomLink(newRole, info);
  if (error) {
    lastError = error;
    notifyListeners();
    co_return error;
  }
  role = newRole;
  roomInfo = std::move(info);
  notifyListeners();
  co_return std::nullopt;
}

engine::Future<std::optional<std::string>> CoopSession::_openRoomLink(CoopRole linkRole, const RoomInfo& info) {
  // The token is fetched on every open, including a guest's automatic rejoin, so a player who has
  // logged out gets this text rather than a relay error.
  const std::optional<std::string> token = co_await resolveRelayAccountToken(_relay);
  if (!token) co_return std::string("Log in to use co-op");
  auto link =
      std::make_shared<CoopRoomLink>(CoopRoomLink::Options{.services = &_relay, .friendRequests = &_friendRequests});
  const std::optional<std::string> error =
      co_await link->open(linkRole == CoopRole::host, info.name, info.relayHost, info.room, *token);
  if (error) co_return error;
  link->listen(this);
  // The member is set only after a successful open; on failure the new link is dropped and
  // roomLink keeps its value.
  roomLink = std::move(link);
  co_return std::nullopt;
}

// The order matters: the world stops while the room link still exists to carry its last frames,
// then queued save writes finish while save is still set, then the link closes. Clearing save
// earlier would make the remaining persist steps skip their sheets.
engine::Future<void> CoopSession::leave() {
  if (std::shared_ptr<CoopWorldHost> world = std::move(hostedWorld)) {
    hostedWorld.reset();
    // Stopping closes every guest's link; each queues its guest the fatal
    // error and the tunnel close, which the link's closing flush sends.
    co_await world->stop();
  }
  co_await _persistence;
  if (std::shared_ptr<CoopRoomLink> link = std::move(roomLink)) {
    roomLink.reset();
    co_await link->close();
  }
  // A registration still waiting for the host is woken with a rejection now instead of running
  // into its timeout.
  _failAccountWaits("Left the co-op world");
  _guests.clear();
  _pendingAccountRequests.clear();
  _tunnel.reset();
  save.reset();
  roomInfo.reset();
  hostLeft = false;
  role.reset();
  notifyListeners();
}

void CoopSession::_failAccountWaits(const std::string& message) {
  // The map is emptied before any wait completes, because a woken _register erases its own id from
  // _accountWaits and must not disturb this loop.
  std::map<std::string, AccountWait> waits;
  waits.swap(_accountWaits);
  for (auto& [rid, wait] : waits) {
    if (!wait.isCompleted()) wait.complete(bj::object{{"op", "rejected"}, {"message", message}});
  }
}

WorldRates CoopSession::hostWorldRatesFor(const CharacterSave& save) {
  WorldRates::Parts parts;
  parts.xpMultiplier = save.world.xpMultiplier;
  parts.dropRateMultiplier = save.world.dropRateMultiplier;
  parts.difficulty = save.world.difficulty;
  return WorldRates::sanitized(parts);
}

engine::Future<void> CoopSession::_migrateCrystalSlots(CharacterSave& target) {
  // The save is written only when the migration returns true, so a save that needs no change
  // causes no write.
  if (migrateCrystalSlotsInSave(target) && _client) co_await _client->writeSave(target);
}

// Builds and starts the world from the host's save, registers the host's own character, then
// answers the guests that asked too early. The returned login connects in process and never
// touches the relay.
engine::Future<CoopLogin> CoopSession::startHost(CharacterSave hostSave) {
  if (role != CoopRole::host || !roomLink) refuse("Host a co-op room first");
  // Runs before the save is used for the world and the registration, so both see the migrated
  // slots.
  co_await _migrateCrystalSlots(hostSave);
  if (!_client) refuse("No co-op world content");
  CoopWorldContent content = co_await _client->loadContent();
  std::weak_ptr<bool> alive = _alive;
  CoopWorldHost::Options options{.sheetFile = _client->worldFile(hostSave), .now = _options.nowMs};
  std::shared_ptr<CoopWorldHost> world;
  try {
    world = std::make_shared<CoopWorldHost>(
        std::move(content),
        [this, alive](const std::string& id, const bj::object& sheet) {
          if (alive.lock()) _onWorldSheetSaved(id, sheet);
        },
        hostWorldRatesFor(hostSave), std::move(options));
  } catch (const SheetStoreException& e) {
    refuse(e.message());  // the world's file is open elsewhere or cannot be read
  }
  world->start();
  hostedWorld = world;
  save = hostSave;
  // The revision counts only for the world it came from: a save that mirrored world A at revision
  // 7 passes 7 when this is world A, and nothing when it is world B.
  const std::optional<int64_t> mirrored =
      hostSave.coopMirror && hostSave.coopMirror->worldId == world->accounts().worldId()
          ? std::optional<int64_t>(hostSave.coopMirror->sheetRevision)
          : std::nullopt;
  const CoopRegistration registration =
      world->registerCharacter(hostSave.id, hostSave.name, std::string(CoopWorldHost::kHostOwnerId),
                               worldSheetFromCharacterSave(hostSave), false, mirrored);
  // Guests may have asked to register before the world existed; _onHostFrame kept those requests.
  // They are replayed after the host's own character is registered, from a moved-out list so that
  // the member is already empty.
  auto pending = std::move(_pendingAccountRequests);
  _pendingAccountRequests.clear();
  for (const auto& [from, message] : pending) _handleAccountRequest(from, message);
  notifyListeners();
  CoopLogin login{hostSave.name, registration.token, registration.characterId, "coop", nullptr};
  login.connector = std::make_shared<CoopConnector>(
      [this, alive](const std::string&, engine::Duration timeout) -> engine::Future<RelayConnection> {
        if (!alive.lock()) {
          return engine::Future<RelayConnection>::error(
              std::make_exception_ptr(std::logic_error("The host closed the co-op world")));
        }
        return _hostConnect(timeout);
      });
  co_return login;
}

engine::Future<RelayConnection> CoopSession::_hostConnect(engine::Duration timeout) {
  // The local pointer, captured by the transport as well, keeps the world object alive for this
  // connection even if leave() clears hostedWorld.
  std::shared_ptr<CoopWorldHost> world = hostedWorld;
  if (!world || !world->running()) refuse("The host closed the co-op world");
  auto transport = std::make_shared<InProcessSimTransport>([world](SimSend send, std::function<void()> onClosed) {
    return world->connect(std::move(onClosed), std::string(CoopWorldHost::kHostOwnerId), std::move(send));
  });
  const std::string uri = "coop://local";
  co_await transport->connect(uri, timeout);
  co_return RelayConnection{uri, transport};
}

engine::Future<CoopLogin> CoopSession::startGuest(CharacterSave guestSave) {
  if (role != CoopRole::guest || !roomLink) refuse("Join a co-op room first");
  save = std::move(guestSave);
  // A first registration, not a resume: crystal slots are migrated and the host must answer before
  // a login exists. A refusal or timeout fails the returned future.
  const Registered registered = co_await _register(false);
  std::weak_ptr<bool> alive = _alive;
  CoopLogin login{save ? save->name : std::string(), registered.token, registered.characterId, registered.shardId,
                  nullptr};
  login.connector = std::make_shared<CoopConnector>(
      [this, alive](const std::string&, engine::Duration timeout) -> engine::Future<RelayConnection> {
        if (!alive.lock()) {
          return engine::Future<RelayConnection>::error(
              std::make_exception_ptr(std::logic_error("Not in a co-op room")));
        }
        return _guestConnect(timeout);
      });
  co_return login;
}

// Sends one register request and waits for the reply with the same rid. The wait ends in one of
// three ways: the host's answer, the timeout, or _failAccountWaits when the room closes or the
// player leaves.
engine::Future<CoopSession::Registered> CoopSession::_register(bool resume) {
  const std::optional<std::string> host = roomLink ? roomLink->hostPeerId() : std::nullopt;
  if (!host || !save) refuse("The host is not in the room");
  if (!resume) co_await _migrateCrystalSlots(*save);
  const std::string rid = std::to_string(++_requestCounter);
  AccountWait wait;
  // Entered before the request is sent, so that the answer always finds its wait.
  _accountWaits.emplace(rid, wait);
  const std::string characterId = save->id;
  bj::object message{{"op", "register"},
                     {"rid", rid},
                     {"characterId", characterId},
                     {"name", save->name},
                     {"sheet", worldSheetFromCharacterSave(*save)}};
  if (resume) message["resume"] = true;
  if (save->coopMirror) {
    message["mirror"] = {{"worldId", save->coopMirror->worldId}, {"sheetRevision", save->coopMirror->sheetRevision}};
  }
  // The room may have closed while the migration was awaited; then nothing is sent and the timeout
  // ends the wait.
  if (roomLink) {
    roomLink->send(*host, {{"c", "a"}, {"m", std::move(message)}});
    // Sends the request at once instead of letting it sit for the link's flush interval.
    roomLink->flush();
  }
  // The timeout completes the wait with an empty object, which alone would look like a malformed
  // reply; the flag tells the two apart.
  auto timedOut = std::make_shared<bool>(false);
  engine::Timer timer = engine::Executor::current().addTimer(kAccountWaitTimeout, [wait, timedOut] {
    if (wait.isCompleted()) return;
    *timedOut = true;
    wait.complete(bj::object{});
  });
  const bj::object reply = co_await wait.future();
  timer.cancel();
  _accountWaits.erase(rid);
  if (*timedOut) refuse("The host did not answer");
  const std::string op = json::getString(reply, "op");
  if (op == "registered") {
    const std::optional<std::string> token = json::asString(json::field(reply, "token"));
    // The answer must name the character that was sent, or the login would belong to another one.
    if (!token || json::getString(reply, "characterId") != characterId) refuse("The host sent an invalid login");
    co_return Registered{characterId, json::getString(reply, "shardId", "coop"), *token};
  }
  refuse(json::asString(json::field(reply, "message")).value_or("The host rejected this character"));
}

// Called for each connection attempt, so a reconnect after a lost room first rejoins and registers
// again, then opens a tunnel with a fresh key.
engine::Future<RelayConnection> CoopSession::_guestConnect(engine::Duration timeout) {
  co_await _ensureGuestRoom();
  std::shared_ptr<CoopTunnelSimTransport> tunnel = _openTunnel();
  const std::string uri = "coop://" + (roomInfo ? roomInfo->room : std::string("room"));
  co_await tunnel->connect(uri, timeout);
  co_return RelayConnection{uri, tunnel};
}

engine::Future<void> CoopSession::_ensureGuestRoom() {
  // Once the host itself has left there is nothing to rejoin, so reconnects fail here until
  // leave() clears the flag.
  if (hostLeft) refuse("Host left the co-op world");
  // An open link is reused without a new registration; only the tunnel is new.
  if (roomLink && roomLink->isOpen()) co_return;
  if (!roomInfo || !save) refuse("Not in a co-op room");
  // A copy, because leave() may clear roomInfo while the rejoin is being awaited.
  const RoomInfo info = *roomInfo;
  // The link's own handshake limit bounds the wait.
  const std::optional<std::string> error = co_await _openRoomLink(CoopRole::guest, info);
  if (error) refuse(*error);
  (void)co_await _register(true);
}

// A guest's tunnels reach the room through this while the session lives.
class CoopSession::TunnelSite final : public CoopTunnelHost {
 public:
  explicit TunnelSite(CoopSession& session) : _session(session) {}
  void tunnelSend(int64_t key, const bj::object& message) override {
    const std::shared_ptr<CoopRoomLink>& link = _session.roomLink;
    if (!link) return;
    if (auto host = link->hostPeerId()) link->send(*host, {{"c", "s"}, {"k", key}, {"m", message}});
  }
  void tunnelClosed(CoopTunnelSimTransport& closing) override {
    // Only the current tunnel is forgotten. If tunnel 4 has already replaced tunnel 3, the late
    // close of 3 leaves 4 in place, and the frame below still names key 3.
    if (_session._tunnel.get() == &closing) _session._tunnel.reset();
    const std::shared_ptr<CoopRoomLink>& link = _session.roomLink;
    if (!link) return;
    if (auto host = link->hostPeerId()) link->send(*host, {{"c", "x"}, {"k", closing.key()}});
  }

 private:
  CoopSession& _session;
};

std::shared_ptr<CoopTunnelSimTransport> CoopSession::_openTunnel() {
  if (!roomLink || !roomLink->hostPeerId()) refuse("The host is not in the room");
  if (!_tunnelSite) _tunnelSite = std::make_shared<TunnelSite>(*this);
  // Keys only grow and leave() does not reset the counter; the host relies on this to tell a newer
  // tunnel from an old one.
  auto tunnel = std::make_shared<CoopTunnelSimTransport>(++_tunnelCounter, _tunnelSite);
  _tunnel = tunnel;
  return tunnel;
}

void CoopSession::_onGuestFrame(const std::string&, const bj::object& frame) {
  const std::string channel = json::getString(frame, "c");
  if (channel == "s") {
    const bj::object* m = json::getObject(frame, "m");
    // Messages for an earlier tunnel carry a smaller key and are dropped here, so they cannot leak
    // into the new connection.
    if (_tunnel && m && keyOf(frame) == _tunnel->key()) _tunnel->deliver(*m);
  } else if (channel == "x") {
    if (_tunnel && keyOf(frame) == _tunnel->key()) {
      // Moved to a local first: the tunnel stays alive through its own close, and the session no
      // longer points at it when callbacks run.
      std::shared_ptr<CoopTunnelSimTransport> tunnel = std::move(_tunnel);
      _tunnel.reset();
      tunnel->closeRemote();
    }
  } else if (channel == "a") {
    const bj::object* m = json::getObject(frame, "m");
    if (!m) return;
    const std::string op = json::getString(*m, "op");
    if (op == "registered" || op == "rejected") {
      const bj::value* rid = m->if_contains("rid");
      std::string key;
      // A rid may come back as text or as a number; 5 and "5" both find the wait stored under "5".
      if (rid && rid->is_string()) key = std::string(rid->as_string());
      else if (auto n = rid && rid->is_number() ? json::asInt(rid) : std::nullopt) key = std::to_string(*n);
      auto it = _accountWaits.find(key);
      if (it == _accountWaits.end()) return;
      AccountWait wait = it->second;
      // Removed before completing, so a second answer with the same rid finds nothing and is
      // ignored.
      _accountWaits.erase(it);
      if (!wait.isCompleted()) wait.complete(*m);
    } else if (op == "sheet") {
      const bj::object* sheet = json::getObject(*m, "sheet");
      const std::optional<std::string> id = json::asString(json::field(*m, "characterId"));
      // A sheet for another character than the one being played is dropped.
      if (save && sheet && id == save->id) _queuePersist(*id, *sheet, json::getString(*m, "worldId"));
    }
  }
}

void CoopSession::_queueTo(const std::string& peerId, bj::object frame) {
  if (roomLink) roomLink->send(peerId, std::move(frame));
}

void CoopSession::_onHostFrame(const std::string& from, const bj::object& frame) {
  const std::string channel = json::getString(frame, "c");
  if (channel == "a") {
    const bj::object* m = json::getObject(frame, "m");
    if (!m) return;
    // Until startHost has built the world, requests are kept in arrival order and not rejected, so
    // a guest may join first.
    if (!hostedWorld) _pendingAccountRequests.emplace_back(from, *m);
    else _handleAccountRequest(from, *m);
  } else if (channel == "s") {
    const std::optional<int64_t> key = keyOf(frame);
    const bj::object* m = json::getObject(frame, "m");
    if (!key || !m) return;
    if (std::shared_ptr<CoopClientLink> link = _guestLink(from, *key)) link->receive(*m);
  } else if (channel == "x") {
    auto it = _guests.find(from);
    // The key must match, so a late close of an old tunnel cannot end its successor. The entry
    // stays in _guests with a closed link, which keeps that key from being opened again.
    if (it != _guests.end() && keyOf(frame) == it->second.key && it->second.link) it->second.link->close();
  }
}

// Finds or opens the world connection for a guest's tunnel. With key 3 on record, key 3 gives its
// link unless it is closed, key 2 gives nothing, and key 4 closes 3 and connects anew. A guest
// without a registered character gets a fatal error and no entry, so the same key can still work
// once it has registered.
std::shared_ptr<CoopClientLink> CoopSession::_guestLink(const std::string& guest, int64_t key) {
  if (auto it = _guests.find(guest); it != _guests.end()) {
    if (it->second.key == key) return it->second.link && !it->second.link->isClosed() ? it->second.link : nullptr;
    if (it->second.key > key) return nullptr;  // an old tunnel's message
    std::shared_ptr<CoopClientLink> older = std::move(it->second.link);
    _guests.erase(it);
    if (older) older->close();  // a newer tunnel replaces it
  }
  if (!roomLink) return nullptr;
  if (hostedWorld && hostedWorld->running() && hostedWorld->characterFor(guest)) {
    std::weak_ptr<bool> alive = _alive;
    auto link = hostedWorld->connect(
        [this, alive, guest, key] {
          if (alive.lock()) _queueTo(guest, {{"c", "x"}, {"k", key}});
        },
        guest,
        [this, alive, guest, key](const std::string& text) {
          if (!alive.lock()) return;
          std::optional<bj::value> decoded = json::parse(text);
          // The world speaks JSON text while frames carry objects; text that does not parse to an
          // object is not forwarded.
          if (decoded && decoded->is_object()) _queueTo(guest, {{"c", "s"}, {"k", key}, {"m", decoded->as_object()}});
        });
    _guests[guest] = GuestConnection{key, link};
    return link;
  }
  _queueTo(guest, {{"c", "s"}, {"k", key}, {"m", fatalSimError("Register with the host first")}});
  return nullptr;
}

// Answers with either "registered" or "rejected", and the guest's _register wakes on both. The
// owner is the peer id the link reports, never a field of the message, so a guest registers under
// its own id only.
void CoopSession::_handleAccountRequest(const std::string& from, const bj::object& message) {
  if (json::getString(message, "op") != "register" || !hostedWorld) return;
  bj::object answer;
  const bj::object* sheet = json::getObject(message, "sheet");
  if (!sheet) {
    answer = {{"op", "rejected"}, {"message", "Missing character sheet"}};
  } else {
    // The revision of this world's sheet the guest's save last took.
    std::optional<int64_t> mirrored;
    if (const bj::object* mirror = json::getObject(message, "mirror");
        mirror && json::getString(*mirror, "worldId") == hostedWorld->accounts().worldId()) {
      mirrored = json::asInt(json::field(*mirror, "sheetRevision"));
    }
    try {
      const CoopRegistration r = hostedWorld->registerCharacter(
          json::getString(message, "characterId"), json::getString(message, "name"), from, *sheet,
          json::asBool(json::field(message, "resume")).value_or(false), mirrored);
      answer = {{"op", "registered"}, {"token", r.token}, {"characterId", r.characterId}, {"shardId", "coop"}};
    } catch (const CoopRegistrationException& e) {
      answer = {{"op", "rejected"}, {"message", e.what()}};
    }
  }
  if (roomLink) {
    bj::object withRid;
    const bj::value* rid = message.if_contains("rid");
    // The rid goes back exactly as it came, or as null when there was none, since the guest finds
    // its wait by it.
    withRid["rid"] = rid ? *rid : bj::value(nullptr);
    for (auto& [k, v] : answer) withRid[k] = v;
    _queueTo(from, {{"c", "a"}, {"m", std::move(withRid)}});
  }
  notifyListeners();
}

// The host's own sheet goes straight into the local save; a guest's sheet is sent to its owner,
// whose _onGuestFrame queues the same persist step there. A character without an owner has nobody
// to receive it.
void CoopSession::_onWorldSheetSaved(const std::string& characterId, const bj::object& sheet) {
  if (!hostedWorld) return;
  const std::optional<std::string> owner = hostedWorld->ownerOf(characterId);
  if (!owner) return;
  const std::string& worldId = hostedWorld->accounts().worldId();
  if (*owner == CoopWorldHost::kHostOwnerId) {
    _queuePersist(characterId, sheet, worldId);
    return;
  }
  _queueTo(*owner, {{"c", "a"},
                    {"m", bj::object{{"op", "sheet"}, {"characterId", characterId}, {"sheet", sheet},
                                     {"worldId", worldId}}}});
}

void CoopSession::_queuePersist(const std::string& characterId, bj::object sheet, std::string worldId) {
  // Each step awaits the one before it, so writes happen in the order the sheets were saved and an
  // older sheet cannot overwrite a newer one.
  _persistence = _persistStep(_persistence, characterId, std::move(sheet), std::move(worldId));
}

// The arguments are taken by value because the coroutine runs on after its caller's frame data is
// gone.
engine::Future<void> CoopSession::_persistStep(engine::Future<void> previous, std::string characterId,
                                               bj::object sheet, std::string worldId) {
  try {
    co_await previous;
  } catch (...) {
    // Each step logged its own failure; the chain goes on.
  }
  // Checked after the wait, since the save may have been cleared or replaced while earlier steps
  // ran.
  if (!save || save->id != characterId) co_return;
  std::exception_ptr failure;
  try {
    CharacterSave next = applyWorldSheetToSave(*save, sheet, _now());
    // Records which world and revision this save now reflects; registration sends it back as the
    // mirror. Without a world id the previous mirror stays.
    if (!worldId.empty()) next.coopMirror = CharacterSave::CoopMirror{worldId, items::sheetRevisionFrom(sheet)};
    // Updated before the write, so the next step builds on this sheet even if writing fails.
    save = next;
    if (_client) co_await _client->writeSave(next);
  } catch (...) {
    failure = std::current_exception();
  }
  // The failure is logged and not rethrown, so leave() can await the chain without failing over a
  // bad write.
  if (failure) _relay.log("co-op save failed: " + errorText(failure));
}

void CoopSession::_onPeerLeft(const std::string& peerId) {
  if (auto it = _guests.find(peerId); it != _guests.end()) {
    std::shared_ptr<CoopClientLink> link = std::move(it->second.link);
    // The entry goes before the link is closed, so code called back from close() no longer finds
    // this guest.
    _guests.erase(it);
    if (link) link->close();
  }
  if (hostedWorld) hostedWorld->releaseOwner(peerId);
  notifyListeners();
}

// Handles the relay ending the room. A guest keeps role, roomInfo and save, which lets its
// connector rejoin unless the host left. A host keeps its world running for its own game and drops
// only the guests.
void CoopSession::_onRoomClosed(const std::string& reason, bool left) {
  lastError = reason;
  std::shared_ptr<CoopRoomLink> closedLink = std::move(roomLink);
  roomLink.reset();
  if (role == CoopRole::guest) {
    if (left) hostLeft = true;
    _failAccountWaits(reason);
    if (std::shared_ptr<CoopTunnelSimTransport> tunnel = std::move(_tunnel)) {
      _tunnel.reset();
      // The fatal message must precede the close, since a closed tunnel could no longer show the
      // player why. Without it the game sees a plain disconnect.
      if (left) tunnel->deliver(fatalSimError(reason));
      tunnel->closeRemote();
    }
  } else {
    auto guests = std::move(_guests);
    _guests.clear();
    for (auto& [peerId, connection] : guests) {
      if (connection.link) connection.link->close();
      if (hostedWorld) hostedWorld->releaseOwner(peerId);
    }
  }
  notifyListeners();
  // The link is in the middle of its own close report: it goes after that.
  if (closedLink) engine::Executor::current().scheduleMicrotask([closedLink] {});
}

void CoopSession::roomFrame(const CoopRoomLink& link, const std::string& from, const bj::object& frame) {
  if (!*_alive) return;
  if (link.isHost()) _onHostFrame(from, frame);
  else _onGuestFrame(from, frame);
}

void CoopSession::roomPeerJoined(const NetPeerInfo&) {
  if (*_alive) notifyListeners();
}

void CoopSession::roomPeerLeft(const std::string& peerId) {
  if (*_alive) _onPeerLeft(peerId);
}

void CoopSession::roomClosed(const std::string& reason, bool hostLeft) {
  if (*_alive) _onRoomClosed(reason, hostLeft);
}

// Peers do not include this player, hence the extra one: a host with two guests counts 3, a hosted
// world whose room has closed counts 1, and no room and no world counts 0.
int64_t CoopSession::playerCount() const {
  const int64_t others = roomLink ? static_cast<int64_t>(roomLink->peers().size()) : 0;
  return others + ((roomLink || hostedWorld) ? 1 : 0);
}

CoopSession& coopSession() {
  // Built on first use and without a client: as long as none is set, startHost refuses and
  // persisted sheets change only the save in memory.
  static CoopSession session{relayServices(), presenceService().friendRequests, nullptr};
  return session;
}

// Gives the path of the world file for a save and prepares its folder on the way. The name depends
// on the id alone, so a save finds its world again in every session.
std::string coopWorldFileIn(const std::string& folder, const std::string& saveId) {
  namespace fs = std::filesystem;
  std::error_code ec;
  engine::Preferences::makePrivateFolder(folder);
  // The error code overload keeps a file system that refuses the change from throwing; the path is
  // returned either way.
  fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace, ec);
  // Only ids of 1 to 64 listed characters go into the file name as they are, so separators and
  // dots never reach the path: "hero_1" gives world-hero_1.sqlite, while "a/b" is replaced by a
  // hash.
  const bool plain = !saveId.empty() && saveId.size() <= 64 &&
                     saveId.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-") ==
                         std::string::npos;
  std::string name = saveId;
  if (!plain) {
    uint64_t h = 1469598103934665603ULL;  // FNV-1a: the same id, the same file
    for (unsigned char ch : saveId) h = (h ^ ch) * 1099511628211ULL;
    // Sixteen hex digits and the terminating zero.
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
    name = std::string("h") + hex;
  }
  return (fs::path(folder) / ("world-" + name + ".sqlite")).string();
}

}  // namespace vorthune
