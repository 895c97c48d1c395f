#pragma once
// One client's membership of one relay room: opened as host or guest, the
// other peers of the room, and co-op frames (JSON objects addressed to one
// peer) carried between the host and its guests. Frames queued within a
// flush interval go out as one batch: one JSON text cut into chunks, put back
// together by the receiver. The link never looks inside a frame.
//
// Only two senders are heard: a guest hears the host alone, the host hears
// only peers whose role is "guest". Unfinished chunk buffers expire after
// 30 s and a sender holds at most 8 of them, so a peer that never finishes
// its batches cannot grow the receiver's memory.
#include <boost/json/object.hpp>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "net/client/net_records.h"
#include "net/client/net_session.h"
#include "net/client/relay_client.h"
#include "platform/runtime/executor.h"
#include "platform/runtime/future.h"

namespace vorthune {

class CoopRoomLink;

// What a room link tells the one who opened it (the co-op session).
class CoopRoomListener {
 public:
  // A frame of `link`'s room from `from` (the host, or one of its guests).
  virtual void roomFrame(const CoopRoomLink& link, const std::string& from, const boost::json::object& frame) = 0;
  virtual void roomPeerJoined(const NetPeerInfo& peer) = 0;
  virtual void roomPeerLeft(const std::string& peerId) = 0;
  // The relay ended the room (never after the owner's own close).
  virtual void roomClosed(const std::string& reason, bool hostLeft) = 0;

 protected:
  ~CoopRoomListener() = default;
};

class CoopRoomLink {
 public:
  static constexpr size_t kChunkCharacters = 262144;
  static constexpr int64_t kMaxSentChunks = 1048576;
  static constexpr int64_t kMaxReceivedChunks = 128;
  static constexpr engine::Duration kChunkBufferLifetime = engine::milliseconds(30000);
  static constexpr size_t kMaxChunkBuffersPerSender = 8;
  static constexpr engine::Duration kRoomPingInterval = engine::milliseconds(30000);
  static constexpr engine::Duration kLeaveGrace = engine::milliseconds(40);

  struct Options {
    std::shared_ptr<RelayClient> client;  // none: a new one
    engine::Duration flushInterval = engine::milliseconds(50);
    engine::Duration handshakeTimeout = engine::milliseconds(8000);
    RelayServices* services = nullptr;  // none: the process-wide ones
    // Where "friend_request" messages go; none: nowhere.
    RelayFriendRequestHandlers* friendRequests = nullptr;
  };

  explicit CoopRoomLink(Options options);
  CoopRoomLink() : CoopRoomLink(Options{}) {}
  ~CoopRoomLink();
  CoopRoomLink(const CoopRoomLink&) = delete;
  CoopRoomLink& operator=(const CoopRoomLink&) = delete;

  // Nothing on success, else the error text.
  engine::Future<std::optional<std::string>> open(bool host, std::string name, std::string relayHost,
                                                  std::string room, std::string token);
  void send(const std::string& peerId, boost::json::object frame);
  void flush();
  engine::Future<void> close();

  std::optional<std::string> hostPeerId() const;
  bool isOpen() const;
  bool isHost() const { return _host; }
  bool isClosed() const { return _closed; }
  const std::vector<NetPeerInfo>& peers() const { return _peers; }
  const std::optional<std::string>& ownPeerId() const { return _ownPeerId; }
  const std::optional<std::string>& roomName() const { return _roomName; }
  RelayClient& client() { return *_client; }
  size_t pendingChunkBuffers() const { return _incoming.size(); }

  // Who hears the room from now on; none: nobody (what is heard is dropped).
  void listen(CoopRoomListener* listener) { _listener = listener; }

  // The relay's side of the link, for the message reader's fuzz target.
  void _handleMessage(const boost::json::object& message);

 private:
  CoopRoomListener* _listener = nullptr;
  struct ChunkBuffer {
    std::string sender;
    std::vector<std::optional<std::string>> slots;
    engine::Duration madeAt{0};
  };

  void _onRelayMessage(const boost::json::object& message);
  void _onRelayClosed();
  void _applyWelcome(const boost::json::object& welcome);
  void _emit(const boost::json::object& batch);
  void _receiveChunk(const boost::json::object& message);
  void _deliverBatch(const std::string& from, const std::string& text);
  bool _acceptsFramesFrom(const std::string& sender) const;
  void _dropPeer(const std::string& peerId);
  void _expireChunkBuffers(const std::string& sender);
  void _upsertPeer(NetPeerInfo peer);
  void _shutdown();
  void _handleClosed(const std::string& reason, bool hostLeft);
  void _completeHandshake(std::optional<std::string> result);
  std::string _newPeerId() const;

  std::shared_ptr<RelayClient> _client;
  engine::Duration _flushInterval, _handshakeTimeout;
  RelayServices* _services;
  RelayFriendRequestHandlers* _friendRequests;
  std::unique_ptr<WebRtcRoomTransport> _direct;
  engine::Timer _flushTimer, _keepAliveTimer;
  std::vector<std::pair<std::string, boost::json::array>> _outgoing;  // in insertion order
  std::map<std::string, ChunkBuffer> _incoming;                        // "sender:id"
  int64_t _messageCounter = 0;
  bool _closed = false, _closing = false;
  std::vector<NetPeerInfo> _peers;  // in insertion order
  std::optional<std::string> _ownPeerId, _roomName;
  bool _host = false;
  std::optional<engine::Completer<std::optional<std::string>>> _handshake;
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace vorthune
