/*
 * Joins a relay room and carries JSON frames between its members. open() connects, sends the hello
 * and waits on _handshake, which the relay's answer, a closed connection or the time-out
 * completes. Outgoing frames gather per destination until flush() makes one batch of them and
 * _emit() cuts it into numbered chunks; _receiveChunk() joins incoming chunks and _deliverBatch()
 * hands this peer's frames to the listener. A lost room and close() both end in _shutdown(), after
 * which _closed stops further sending. Callbacks hold _alive weakly because they may fire after
 * the link is gone.
 */
#include "net/client/coop_room_link.h"

#include <algorithm>
#include <random>

#include "core/error_text.h"
#include "core/json.h"

namespace vorthune {

namespace {

// Code point starts: chunks are cut between characters, never inside one.
bool isContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Counts characters, not bytes, and returns views into `text`, which must outlive them. With a
// limit of 2, "aéb" (4 bytes) becomes "aé" and "b": the cut falls at byte 3, where the third
// character starts. An empty text gives one empty chunk.
std::vector<std::string_view> cutIntoChunks(std::string_view text, size_t chunkCharacters) {
  std::vector<std::string_view> chunks;
  size_t start = 0, count = 0, i = 0;
  for (; i < text.size(); ++i) {
    if (isContinuationByte(text[i])) continue;
    if (count == chunkCharacters) {
      chunks.push_back(text.substr(start, i - start));
      start = i;
      count = 0;
    }
    ++count;
  }
  if (start < text.size() || chunks.empty()) chunks.push_back(text.substr(start));
  return chunks;
}

// None when the key is absent or not a number, so a caller can tell that from a real 0.
std::optional<int64_t> wholeNumber(const boost::json::object& o, const char* key) {
  const boost::json::value* v = o.if_contains(key);
  if (!v || !v->is_number()) return std::nullopt;
  return json::asInt(v);
}

}  // namespace

namespace {

// A room member as the relay lists it; none without a text "peerId".
std::optional<NetPeerInfo> peerOf(const boost::json::object& o) {
  if (!json::asString(json::field(o, "peerId"))) return std::nullopt;
  try {
    return NetPeerInfo::fromJson(o);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace

CoopRoomLink::CoopRoomLink(Options options)
    : _client(options.client ? std::move(options.client)
                             : std::make_shared<RelayClient>(options.services ? *options.services : relayServices())),
      _flushInterval(options.flushInterval),
      _handshakeTimeout(options.handshakeTimeout),
      _services(options.services ? options.services : &relayServices()),
      _friendRequests(options.friendRequests) {}

CoopRoomLink::~CoopRoomLink() {
  *_alive = false;
  _flushTimer.cancel();
  _keepAliveTimer.cancel();
  // The client may have been passed in and be shared, so it can outlive the link and must not keep
  // handlers that point to it.
  _client->onMessage = nullptr;
  _client->onClosed = nullptr;
}

std::string CoopRoomLink::_newPeerId() const {
  static std::mt19937_64 rng{std::random_device{}()};
  static const char* digits = "0123456789abcdef";
  std::string id;
  for (int i = 0; i < 16; ++i) id += digits[rng() % 16];
  return id;
}

// The first result wins; later ones are ignored. None means success, a text is the reason for the
// failure.
void CoopRoomLink::_completeHandshake(std::optional<std::string> result) {
  if (!_handshake || _handshake->isCompleted()) return;
  _handshake->complete(std::move(result));
}

engine::Future<std::optional<std::string>> CoopRoomLink::open(bool host, std::string name, std::string relayHost,
                                                              std::string room, std::string token) {
  _host = host;
  _handshake.emplace();
  std::weak_ptr<bool> alive = _alive;
  // Both handlers are set before connecting, so that no message or close is missed while the
  // connection comes up.
  _client->onMessage = [this, alive](const boost::json::object& m) {
    if (alive.lock()) _onRelayMessage(m);
  };
  _client->onClosed = [this, alive] {
    if (alive.lock()) _onRelayClosed();
  };
  std::exception_ptr failure;
  try {
    co_await _client->connectRelay(relayHost);
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) co_return "Could not reach relay at " + relayHost + ": " + errorText(failure);
  _client->send(relayFirstFrame(
      {{"t", "hello"}, {"role", host ? "host" : "guest"}, {"room", room}, {"name", name}, {"peerId", _newPeerId()}},
      token));
  // The copy shares its state with _handshake, so the timer can complete it without touching the
  // link.
  engine::Completer<std::optional<std::string>> handshake = *_handshake;
  engine::Timer timeout = engine::Executor::current().addTimer(_handshakeTimeout, [handshake] {
    if (!handshake.isCompleted()) handshake.complete(std::string("Relay timed out"));
  });
  const std::optional<std::string> result = co_await handshake.future();
  timeout.cancel();
  if (result) {
    co_await close();
    co_return result;
  }
  // The welcome has filled _peers by now; a guest whose list has no peer with the role "host" has
  // nobody to play with and leaves again.
  if (!host && !hostPeerId()) {
    co_await close();
    co_return std::string("No host for that room");
  }
  _flushTimer = engine::Executor::current().addPeriodicTimer(_flushInterval, [this, alive] {
    if (alive.lock()) flush();
  });
  _keepAliveTimer = engine::Executor::current().addPeriodicTimer(kRoomPingInterval, [this, alive] {
    if (alive.lock()) _client->send({{"t", "room_ping"}});
  });
  _direct = std::make_unique<WebRtcRoomTransport>();
  (void)_direct->start();
  co_return std::nullopt;
}

void CoopRoomLink::_onRelayMessage(const boost::json::object& message) {
  // Only a pending handshake takes "welcome" and "error"; once it is completed they fall through
  // to _handleMessage(), which ignores them. Other messages are handled even while it is pending.
  if (_handshake && !_handshake->isCompleted()) {
    const std::string t = json::getString(message, "t");
    if (t == "welcome") {
      _applyWelcome(message);
      _completeHandshake(std::nullopt);
      return;
    }
    if (t == "error") {
      _completeHandshake(json::asString(json::field(message, "message")).value_or("Connection failed"));
      return;
    }
  }
  _handleMessage(message);
}

void CoopRoomLink::_onRelayClosed() {
  // Releases an open() that is still waiting; after a finished handshake this does nothing and
  // only the next call counts.
  _completeHandshake(std::string("Disconnected from relay"));
  _handleClosed("Disconnected from relay", false);
}

void CoopRoomLink::_applyWelcome(const boost::json::object& welcome) {
  // The id the relay confirms is the one used, not the one sent in the hello. It is set before the
  // list is read so that this peer's own entry can be left out.
  if (auto id = json::asString(json::field(welcome, "peerId"))) _ownPeerId = std::move(*id);
  if (auto room = json::asString(json::field(welcome, "room"))) _roomName = std::move(*room);
  _peers.clear();
  if (const boost::json::array* list = json::getArray(welcome, "peers")) {
    for (const boost::json::value& entry : *list) {
      if (!entry.is_object()) continue;
      if (auto peer = peerOf(entry.as_object()); peer && peer->peerId != _ownPeerId) {
        _upsertPeer(std::move(*peer));
      }
    }
  }
}

// One entry per peer id: a repeated id replaces the old entry in place.
void CoopRoomLink::_upsertPeer(NetPeerInfo peer) {
  for (NetPeerInfo& p : _peers) {
    if (p.peerId == peer.peerId) {
      p = std::move(peer);
      return;
    }
  }
  _peers.push_back(std::move(peer));
}

void CoopRoomLink::_handleMessage(const boost::json::object& message) {
  const std::string t = json::getString(message, "t");
  if (t == "coop_frames") {
    _receiveChunk(message);
  } else if (t == "peer_joined") {
    const boost::json::object* o = json::getObject(message, "peer");
    if (!o) return;
    std::optional<NetPeerInfo> peer = peerOf(*o);
    if (!peer || peer->peerId == _ownPeerId) return;
    _upsertPeer(*peer);
    if (_listener) _listener->roomPeerJoined(*peer);
  } else if (t == "peer_left") {
    if (auto id = json::asString(json::field(message, "peerId"))) _dropPeer(*id);
  } else if (t == "host_left") {
    // The host is dropped first, so the listener hears that the peer left before it hears that the
    // room closed.
    if (auto id = json::asString(json::field(message, "peerId"))) _dropPeer(*id);
    _handleClosed("Host left the co-op world", true);
  } else if (t == "webrtc_offer" || t == "webrtc_answer" || t == "webrtc_ice") {
    if (_direct) (void)_direct->handleSignal(message);
  } else if (t == "friend_request") {
    if (_friendRequests) dispatchRelayFriendRequest(message, *_friendRequests);
  }
}

// Only queues; nothing goes out before the next flush(). Frames for one peer share one array and
// keep their order.
void CoopRoomLink::send(const std::string& peerId, boost::json::object frame) {
  if (_closed) return;
  for (auto& [destination, frames] : _outgoing) {
    if (destination == peerId) {
      frames.emplace_back(std::move(frame));
      return;
    }
  }
  _outgoing.emplace_back(peerId, boost::json::array{std::move(frame)});
}

void CoopRoomLink::flush() {
  // While the client is disconnected the queue is kept, not dropped.
  if (_closed || _outgoing.empty() || !_client->isConnected()) return;
  std::vector<std::pair<std::string, boost::json::array>> taken;
  // Swapping empties the queue before anything is sent, so a frame queued meanwhile goes into the
  // next batch. Frames a and b for p1 and c for p2 become {"p1":[a,b],"p2":[c]}.
  taken.swap(_outgoing);
  boost::json::object batch;
  batch.reserve(taken.size());
  for (auto& [destination, frames] : taken) batch[destination] = std::move(frames);
  _emit(batch);
}

void CoopRoomLink::_emit(const boost::json::object& batch) {
  const std::string text = json::serialize(batch);
  std::vector<std::string_view> chunks = cutIntoChunks(text, kChunkCharacters);
  if (static_cast<int64_t>(chunks.size()) > kMaxSentChunks) chunks.resize(kMaxSentChunks);
  const int64_t id = ++_messageCounter;
  const int64_t n = static_cast<int64_t>(chunks.size());
  for (int64_t i = 0; i < n; ++i) {
    // Checked before each chunk because the transport can go away in between; the rest of the
    // batch is then given up.
    if (!_client->hasTransport()) return;
    _client->send({{"t", "coop_frames"}, {"id", id}, {"i", i}, {"n", n}, {"d", chunks[size_t(i)]}});
  }
}

// A guest listens to the host alone, the host to listed guests alone. While no host is known
// hostPeerId() is none, which equals no sender, so a guest accepts nothing.
bool CoopRoomLink::_acceptsFramesFrom(const std::string& sender) const {
  if (!_host) return hostPeerId() == sender;
  return std::any_of(_peers.begin(), _peers.end(),
                     [&](const NetPeerInfo& p) { return p.peerId == sender && p.role == "guest"; });
}

// Called just before a new buffer is made. Buffers past their lifetime go first, whoever sent
// them; this is how messages with a chunk missing are cleaned up.
void CoopRoomLink::_expireChunkBuffers(const std::string& sender) {
  const engine::Duration now = engine::Executor::current().now();
  std::vector<std::map<std::string, ChunkBuffer>::iterator> ofSender;
  for (auto it = _incoming.begin(); it != _incoming.end();) {
    if (now - it->second.madeAt >= kChunkBufferLifetime) {
      it = _incoming.erase(it);
      continue;
    }
    // Keeping iterators is sound here: erasing from a std::map invalidates only the erased
    // element's iterator.
    if (it->second.sender == sender) ofSender.push_back(it);
    ++it;
  }
  // Room for one more: the oldest buffers of this sender go first.
  if (ofSender.size() < kMaxChunkBuffersPerSender) return;
  std::sort(ofSender.begin(), ofSender.end(), [](auto a, auto b) { return a->second.madeAt < b->second.madeAt; });
  // Leaves one place below the limit: with exactly the limit in use, k = 0 is the only round and
  // one buffer goes.
  for (size_t k = 0; k + kMaxChunkBuffersPerSender <= ofSender.size(); ++k) _incoming.erase(ofSender[k]);
}

void CoopRoomLink::_receiveChunk(const boost::json::object& message) {
  const std::optional<std::string> from = json::asString(json::field(message, "from"));
  const std::optional<int64_t> id = wholeNumber(message, "id");
  const std::optional<int64_t> i = wholeNumber(message, "i");
  const std::optional<int64_t> n = wholeNumber(message, "n");
  const boost::json::value* d = message.if_contains("d");
  if (!from || !id || !i || !n || !d || !d->is_string()) return;
  // The range checks come before any use: `n` sizes the slot vector and `i` indexes it.
  if (*n < 1 || *n > kMaxReceivedChunks || *i < 0 || *i >= *n) return;
  if (!_acceptsFramesFrom(*from)) return;
  const std::string_view chunk(d->as_string().data(), d->as_string().size());
  if (*n == 1) {
    _deliverBatch(*from, std::string(chunk));
    return;
  }
  // Each sender counts its own messages, so the id alone could clash between two of them.
  const std::string key = *from + ":" + std::to_string(*id);
  auto it = _incoming.find(key);
  if (it == _incoming.end()) {
    _expireChunkBuffers(*from);
    ChunkBuffer buffer{*from, std::vector<std::optional<std::string>>(size_t(*n)), engine::Executor::current().now()};
    it = _incoming.emplace(key, std::move(buffer)).first;
  } else if (static_cast<int64_t>(it->second.slots.size()) != *n) {
    _incoming.erase(it);
    return;
  }
  // Chunks may come in any order, and a repeated one overwrites its slot. With n = 3, arrivals 2,
  // 0, 1 are delivered at the third, joined as 0, 1, 2.
  it->second.slots[size_t(*i)] = std::string(chunk);
  for (const auto& slot : it->second.slots) {
    if (!slot) return;
  }
  std::string text;
  for (const auto& slot : it->second.slots) text += *slot;
  // Erased before delivery, because the listener may close the link and so clear _incoming.
  _incoming.erase(it);
  _deliverBatch(*from, text);
}

void CoopRoomLink::_deliverBatch(const std::string& from, const std::string& text) {
  if (!_ownPeerId) return;
  std::optional<boost::json::value> parsed = json::parse(text);
  if (!parsed || !parsed->is_object()) return;
  // A batch can hold frames for several peers; only the array under this peer's own id is read.
  const boost::json::value* mine = parsed->as_object().if_contains(*_ownPeerId);
  if (!mine || !mine->is_array()) return;
  std::weak_ptr<bool> alive = _alive;
  for (const boost::json::value& element : mine->as_array()) {
    if (!element.is_object() || !_listener) continue;
    try {
      _listener->roomFrame(*this, from, element.as_object());
    } catch (...) {
      _services->log("co-op frame from " + from + " failed: " + errorText(std::current_exception()));
    }
    // The listener may have closed or destroyed the link. _alive must be tested first, since
    // _closed is a member and may no longer exist.
    if (!alive.lock() || _closed) return;
  }
}

std::optional<std::string> CoopRoomLink::hostPeerId() const {
  if (_host) return _ownPeerId;
  for (const NetPeerInfo& p : _peers) {
    if (p.role == "host") return p.peerId;
  }
  return std::nullopt;
}

// Frames waiting for the peer and its half-received messages go with it. The listener is told
// last, when the lists no longer hold the peer.
void CoopRoomLink::_dropPeer(const std::string& peerId) {
  std::erase_if(_peers, [&](const NetPeerInfo& p) { return p.peerId == peerId; });
  std::erase_if(_outgoing, [&](const auto& entry) { return entry.first == peerId; });
  std::erase_if(_incoming, [&](const auto& entry) { return entry.second.sender == peerId; });
  if (_direct) _direct->peerLeft(peerId);
  if (_listener) _listener->roomPeerLeft(peerId);
}

// Still true while close() waits out its grace time, since _closed is set only by _shutdown().
bool CoopRoomLink::isOpen() const { return !_closed && _ownPeerId && _client->isConnected(); }

engine::Future<void> CoopRoomLink::close() {
  // A second call returns at once and does not wait for the first to finish.
  if (_closed || _closing) co_return;
  // From here the owner is leaving: a relay close meanwhile reports nothing.
  _closing = true;
  // Must come before the leave message, so that queued frames still go out, and before
  // _shutdown(), which clears the queue.
  flush();
  if (_client->isConnected() && _ownPeerId) {
    _client->send({{"t", "leave"}});
    engine::Completer<void> grace;
    engine::Executor::current().addTimer(kLeaveGrace, [grace] { grace.complete(); });
    std::weak_ptr<bool> alive = _alive;
    co_await grace.future();
    // The link may have been destroyed during the wait; no member may be touched before this test.
    if (!alive.lock()) co_return;
  }
  _shutdown();
  _client->onMessage = nullptr;
  _client->onClosed = nullptr;
  co_await _client->disconnect();
}

// May run twice, when the relay closes during the grace wait of close(). That does no harm: the
// containers are then empty and _direct was moved out.
void CoopRoomLink::_shutdown() {
  _closed = true;
  _flushTimer.cancel();
  _keepAliveTimer.cancel();
  _outgoing.clear();
  _incoming.clear();
  if (auto direct = std::move(_direct)) (void)direct->dispose();
}

void CoopRoomLink::_handleClosed(const std::string& reason, bool hostLeft) {
  if (_closed) return;
  _shutdown();
  // The clean-up above still runs when the owner is already leaving; only the report to the
  // listener is left out.
  if (_closing) return;
  if (_listener) _listener->roomClosed(reason, hostLeft);
}

}  // namespace vorthune
