#pragma once
// The program's one room session. Co-op goes through the co-op session and
// online play through world servers, so this session never joins a room: it
// stays offline, its publishing sends nothing and its room callbacks are
// never called. What it does do: hold the relay host setting that presence,
// friend requests and co-op rooms use, and answer whether this program runs
// the simulation itself.
#include <boost/json/object.hpp>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "platform/runtime/future.h"
#include "platform/store/preferences.h"
#include "platform/ui/notifier.h"

namespace vorthune {

struct NetSpellFx;

// One chat line as rooms carry it.
struct NetChat {
  std::string channel = "say";
  std::string text;
  std::string fromName = "Adventurer";
  int64_t floorId = 0;
  double x = 0, y = 0;
  std::optional<std::string> toPeerId, toName, entityBubbleKey;

  // A key of the wrong type fails with std::invalid_argument.
  static NetChat fromJson(const boost::json::object& o);
  boost::json::object toJson() const;
};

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

enum class SessionMode { offline };

class NetSession : public engine::ui::ChangeNotifier {
 public:
  static constexpr const char* kRelayHostKey = "net_relay_host_v1";
  static constexpr const char* kLegacyRelayUrlKey = "net_relay_url_v1";

  // Starts loading the relay host from the store once it is there; a store
  // of nullptr keeps the default.
  explicit NetSession(engine::Future<engine::Preferences*> prefs);

  // What `isSimAuthority` asks: whether the simulation session is connected
  // or wanted, and the character the server play marker holds.
  std::function<bool()> simSessionConnectedOrActive;
  std::function<std::optional<std::string>()> serverPlayCharacter;

  std::string relayHost = "127.0.0.1";
  engine::Future<void> relayUrlReady;
  SessionMode mode = SessionMode::offline;

  // True while no world session is connected or wanted and no character is
  // in world play: this program runs the simulation.
  bool isSimAuthority() const;
  bool isRoomOnline() const { return false; }
  std::optional<std::string> hostPeerId() const { return std::nullopt; }
  void publishSpellFx(const NetSpellFx&) {}
  void publishChat(const NetChat&) {}
  engine::Future<void> leave();

  // Room callback slots that the game world fills; none is ever called.
  std::function<void(const NetChat&)> onChat;
  std::function<void(const std::string&)> onPeerLeft;
  std::function<void()> onDisconnected, onSessionOnline;

 private:
  engine::Future<void> _loadRelayHost(engine::Future<engine::Preferences*> prefs);
};

// The process-wide session, made on first use with the process preferences.
NetSession& netSession();

}  // namespace vorthune
