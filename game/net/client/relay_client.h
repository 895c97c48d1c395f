#pragma once
// What the three kinds of relay connection share (a co-op room, presence, a
// one-shot friend request by code): the bare relay host of a setting, the
// ordered connection candidates, the connect that tries them, the account
// token that only ever travels in a connection's first frame, the test for
// an "unauthorized" refusal, and `RelayClient`, the reusable connection a
// co-op room link owns.
#include <boost/json/object.hpp>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "net/client/relay_transport.h"
#include "platform/runtime/future.h"

namespace vorthune {

inline constexpr const char* kDefaultRelayHost = "127.0.0.1";
inline constexpr int kRelayTcpPort = 8765;
inline constexpr int kRelayWebSocketPort = 8767;
inline constexpr engine::Duration kRelayConnectTimeout = engine::milliseconds(8000);

// A connected transport and the candidate that reached it; the caller owns
// the transport and disconnects it.
// What the relay code asks of the rest of the program; the composition root
// fills the process-wide one, tests their own.
struct RelayServices {
  // The public game origin in use (selected cluster, else built in), if any.
  std::function<std::optional<std::string>()> publicOrigin;
  // A fresh, unconnected transport for "tcp", "ws" or "wss".
  std::function<std::shared_ptr<RelayTransport>(const std::string& scheme)> transportFor;
  // The signed-in account's token once the account session has loaded.
  std::function<engine::Future<std::optional<std::string>>()> accountToken;
  // An "unauthorized" refusal: the account session's revoked-login handling.
  std::function<void()> revokeLogin;
  // Diagnostic lines (the debug console); none writes them to stderr.
  std::function<void(const std::string&)> log;
  void writeLog(const std::string& line) const;
};

// Where the relay's "friend_request" messages go, from the presence
// connection or a co-op room: the friend service's list first, then the
// social panel.
struct RelayFriendRequestHandlers {
  std::function<void(const std::string& requestId, const std::string& fromName, const std::string& fromCode)>
      onRelayRequest;
  std::function<void(const std::string& fromName, const std::string& fromCode)> onFriendRequest;
};
// A "friend_request" without a text "requestId" reaches neither handler.
void dispatchRelayFriendRequest(const boost::json::object& message, const RelayFriendRequestHandlers& handlers);
RelayServices& relayServices();

// The bare host of a relay host setting (host, host:port or a URI).
std::string parseRelayHost(std::string_view text);
// The relay URLs in the order they are tried; plain "tcp" and "ws" only to
// development hosts (loopback names, loopback or private IP literals).
std::vector<std::string> relayConnectCandidatesForHost(std::string_view hostText,
                                                       const std::optional<std::string>& publicOrigin);
// Tries each candidate in order (8 s each); fails with a std::logic_error
// naming the host, the candidates and the last error.
engine::Future<RelayConnection> connectRelayTransport(std::string hostText, RelayServices& services);
// The trimmed token, or none when signed out.
engine::Future<std::optional<std::string>> resolveRelayAccountToken(RelayServices& services);
// A copy of the message with "token" added.
boost::json::object relayFirstFrame(const boost::json::object& message, const std::string& token);
bool isRelayUnauthorizedMessage(const boost::json::object& message);

class RelayClient {
 public:
  explicit RelayClient(RelayServices& services = relayServices()) : _services(services) {}
  ~RelayClient();
  RelayClient(const RelayClient&) = delete;
  RelayClient& operator=(const RelayClient&) = delete;

  RelayTransport::MessageHandler onMessage;
  std::function<void()> onClosed;

  engine::Future<void> connectRelay(std::string hostText);
  // Dropped silently without a transport.
  void send(const boost::json::object& message);
  engine::Future<void> disconnect();
  bool isConnected() const { return _transport && _transport->isConnected(); }
  bool hasTransport() const { return _transport != nullptr; }

 private:
  RelayServices& _services;
  std::shared_ptr<RelayTransport> _transport;
  std::shared_ptr<int> _generation = std::make_shared<int>(0);
};

}  // namespace vorthune
