#pragma once
// The program's one room session. Co-op goes through the co-op session and
// online play through world servers, so this session never joins a room.
// What it does do: hold the relay host setting that presence, friend
// requests and co-op rooms use.
#include <boost/json/object.hpp>
#include <string>

#include "platform/runtime/future.h"
#include "platform/store/preferences.h"
#include "platform/ui/notifier.h"

namespace vorthune {

// The direct peer-to-peer room link: an inert stub, nothing ever adds a peer.
class WebRtcRoomTransport {
 public:
  engine::Future<void> start() { return engine::Future<void>::value(); }
  engine::Future<void> handleSignal(const boost::json::object&) { return engine::Future<void>::value(); }
  void peerLeft(const std::string&) {}
  engine::Future<void> dispose() {
    _disposed = true;
    return engine::Future<void>::value();
  }
  bool disposed() const { return _disposed; }

 private:
  bool _disposed = false;
};

class NetSession : public engine::ui::ChangeNotifier {
 public:
  static constexpr const char* kRelayHostKey = "net_relay_host_v1";
  static constexpr const char* kLegacyRelayUrlKey = "net_relay_url_v1";

  // Starts loading the relay host from the store once it is there; a store
  // of nullptr keeps the default.
  explicit NetSession(engine::Future<engine::Preferences*> prefs);

  std::string relayHost = "127.0.0.1";
  engine::Future<void> relayUrlReady;
  // Sign-out: tells the listeners; there is no room to leave.
  engine::Future<void> leave();

 private:
  engine::Future<void> _loadRelayHost(engine::Future<engine::Preferences*> prefs);
};

// The process-wide session, made on first use with the process preferences.
NetSession& netSession();

}  // namespace vorthune
