#pragma once
// Friend presence over the relay: a long-lived connection announces the
// player's friend code so others can send friend requests, passes incoming
// requests on and sends the player's answers. `FriendNet.addFriend` opens a
// short connection of its own for one request by code. An "unauthorized"
// refusal on either signs the account out locally.
#include <boost/json/object.hpp>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "net/client/relay_client.h"
#include "platform/runtime/future.h"
#include "platform/store/preferences.h"
#include "platform/ui/notifier.h"

namespace vorthune {

// Trimmed, upper case, a leading "QX-" removed, only A-Z and 0-9 kept, and
// a 6-character result that starts "QX" loses those two letters.
std::string normalizeFriendCode(std::string_view code);

// This device's own friend code, made once and kept in the preferences.
class DeviceFriendCodeStore {
 public:
  static constexpr const char* kKey = "friends_my_code_v1";
  explicit DeviceFriendCodeStore(engine::Preferences& prefs) : _prefs(prefs) {}
  // The stored code, or a fresh 4-character one that is stored first.
  engine::Future<std::string> myCode();

 private:
  engine::Preferences& _prefs;
};

class PresenceService : public engine::ui::ChangeNotifier {
 public:
  static constexpr engine::Duration kAnswerTimeout = engine::milliseconds(6000);
  static constexpr engine::Duration kPingInterval = engine::milliseconds(20000);

  explicit PresenceService(RelayServices& services = relayServices()) : _services(services) {}
  ~PresenceService() override;

  engine::Future<void> start(std::string ownCode, std::string name, std::string relayHost);
  engine::Future<void> stop();
  // Nothing, or "Relay not connected"; no answer is awaited.
  engine::Future<std::optional<std::string>> respondRelayRequest(bool accept, std::string requestId);
  bool isConnected() const { return _transport != nullptr; }

  std::optional<std::string> lastError;
  // Also handed to co-op room links, which pass their requests on the same way.
  RelayFriendRequestHandlers friendRequests;

 private:
  void _onMessage(const boost::json::object& message);
  void _onClosed();
  void _stopNow();
  void _completeAnswer(std::optional<std::string> answer);

  RelayServices& _services;
  std::shared_ptr<RelayTransport> _transport;
  engine::Timer _pingTimer;
  std::optional<engine::Completer<std::optional<std::string>>> _answer;
  std::shared_ptr<int> _generation = std::make_shared<int>(0);
};

PresenceService& presenceService();

struct FriendAddResult {
  bool ok = false;
  std::optional<std::string> name, friendCode, message;
};

// One friend request by code, each on its own relay connection to
// `relayHost` (the room session's setting when the request is made). A
// request runs on after the FriendNet that made it is gone.
class FriendNet {
 public:
  static constexpr engine::Duration kAnswerTimeout = engine::milliseconds(10000);
  FriendNet(RelayServices& services, std::string relayHost) : _services(services), _relayHost(std::move(relayHost)) {}
  engine::Future<FriendAddResult> addFriend(std::string friendCode, std::string ownCode, std::string ownName);

 private:
  RelayServices& _services;
  std::string _relayHost;
};

}  // namespace vorthune
