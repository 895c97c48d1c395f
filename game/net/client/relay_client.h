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

class AccountSession;

// What the relay code asks of the rest of the program. The program's are
// `relayServices()`; tests hand their own.
class RelayServices {
 public:
  // The public game origin of the selected cluster, if one is selected.
  virtual std::optional<std::string> publicOrigin() = 0;
  // A fresh, unconnected transport for "tcp", "ws" or "wss"; none for another scheme.
  virtual std::shared_ptr<RelayTransport> transportFor(const std::string& scheme) = 0;
  // The signed-in account's token once the account session has loaded; none when signed out.
  virtual engine::Future<std::optional<std::string>> accountToken() = 0;
  // An "unauthorized" refusal: the account session's revoked-login handling.
  virtual void revokeLogin() = 0;
  // Diagnostic lines of the relay's connections and the co-op session over them.
  virtual void log(const std::string& line) = 0;

 protected:
  ~RelayServices() = default;
};

// The program's own transport for a scheme, as the program's services hand it.
std::shared_ptr<RelayTransport> relayTransportFor(const std::string& scheme);

// The program's relay services, the same in every way the game runs: its
// own transports, the selected cluster's origin, the token of the account
// session the composition names, and standard error for the log.
class ProgramRelayServices final : public RelayServices {
 public:
  // The account session the relay speaks for; none, or once it is gone: signed out.
  void useAccount(std::weak_ptr<AccountSession> account) { _account = std::move(account); }
  std::optional<std::string> publicOrigin() override;
  std::shared_ptr<RelayTransport> transportFor(const std::string& scheme) override { return relayTransportFor(scheme); }
  engine::Future<std::optional<std::string>> accountToken() override;
  void revokeLogin() override;
  void log(const std::string& line) override;

 private:
  std::weak_ptr<AccountSession> _account;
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
ProgramRelayServices& relayServices();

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
