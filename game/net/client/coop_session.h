#pragma once
// The program's co-op state. A player hosts a world that runs in this
// program, or joins a friend's, and the relay room is the only connection
// between them: the host answers its guests' registrations over the room's
// account channel, and each guest's simulation session speaks through a
// tunnel whose messages travel as room frames. While playing, the host's
// world saves sheets: the host's own goes to its local save, each guest's is
// sent to that guest, which writes it into its own.
#include <boost/json/object.hpp>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "net/client/coop_login.h"
#include "net/client/coop_room_link.h"
#include "net/client/in_process_sim_transport.h"
#include "net/server/coop_world_host.h"
#include "platform/ui/notifier.h"
#include "save/character_save.h"
#include "sim/world_rates.h"

namespace vorthune {

// What a co-op session asks of the client program around it: the content a
// hosted world starts from, the repository the player's saves go to, and the
// file a host's world is kept in. The client's composition implements it.
class CoopSessionClient {
 public:
  virtual engine::Future<CoopWorldContent> loadContent() = 0;
  virtual engine::Future<void> writeSave(const CharacterSave& save) = 0;
  // The file the world a host's save hosts is kept in (its sheets, ground,
  // stashes and market); empty keeps them in memory.
  virtual std::string worldFile(const CharacterSave& host) = 0;

 protected:
  ~CoopSessionClient() = default;
};

class CoopSession : public engine::ui::ChangeNotifier, private CoopRoomListener {
 public:
  static constexpr engine::Duration kAccountWaitTimeout = engine::milliseconds(15000);

  // UTC milliseconds of the session and of the world it hosts (none: the
  // system clock); tests pin it.
  struct Options {
    std::function<int64_t()> nowMs;
  };
  struct RoomInfo {
    std::string name, relayHost, room;
  };

  // Its rooms reach the relay through `relay` and pass the friend requests
  // they hear to `friendRequests`. Without a `client` nothing can be hosted
  // and no save is written.
  CoopSession(RelayServices& relay, RelayFriendRequestHandlers& friendRequests, CoopSessionClient* client,
              Options options = {});
  ~CoopSession() override;
  // The process's session is made before the client it serves: the
  // composition names it once it has built the save repository.
  void useClient(CoopSessionClient& client) { _client = &client; }
  CoopSessionClient* client() const { return _client; }

  // Nothing on success, else the error text (also kept in `lastError`).
  engine::Future<std::optional<std::string>> openRoom(std::string name, std::string relayHost, CoopRole role,
                                                      std::string room);
  // Both fail with std::logic_error carrying the text for the player.
  engine::Future<CoopLogin> startHost(CharacterSave save);
  engine::Future<CoopLogin> startGuest(CharacterSave save);
  engine::Future<void> leave();

  int64_t playerCount() const;
  bool roomOnline() const { return roomLink && roomLink->isOpen(); }
  static WorldRates hostWorldRatesFor(const CharacterSave& save);
  // The hosted world saved a character's sheet.
  void _onWorldSheetSaved(const std::string& characterId, const boost::json::object& sheet);

  std::shared_ptr<CoopRoomLink> roomLink;
  std::shared_ptr<CoopWorldHost> hostedWorld;
  std::optional<CoopRole> role;
  std::optional<std::string> lastError;
  std::optional<CharacterSave> save;
  std::optional<RoomInfo> roomInfo;
  bool hostLeft = false;
  // Completes once every queued save write has run.
  engine::Future<void> persistence() const { return _persistence; }

 private:
  struct GuestConnection {
    int64_t key = 0;
    std::shared_ptr<CoopClientLink> link;
  };
  struct Registered {
    std::string characterId, shardId, token;
  };
  using AccountWait = engine::Completer<boost::json::object>;

  engine::Future<std::optional<std::string>> _openRoomLink(CoopRole role, const RoomInfo& info);
  engine::Future<void> _migrateCrystalSlots(CharacterSave& save);
  engine::Future<Registered> _register(bool resume);
  engine::Future<RelayConnection> _hostConnect(engine::Duration timeout);
  engine::Future<RelayConnection> _guestConnect(engine::Duration timeout);
  engine::Future<void> _ensureGuestRoom();
  std::shared_ptr<CoopTunnelSimTransport> _openTunnel();
  void _onHostFrame(const std::string& from, const boost::json::object& frame);
  void _onGuestFrame(const std::string& from, const boost::json::object& frame);
  void _handleAccountRequest(const std::string& from, const boost::json::object& message);
  std::shared_ptr<CoopClientLink> _guestLink(const std::string& guest, int64_t key);
  void _onPeerLeft(const std::string& peerId);
  // What the room link tells (nothing once the session is going).
  void roomFrame(const CoopRoomLink& link, const std::string& from, const boost::json::object& frame) override;
  void roomPeerJoined(const NetPeerInfo&) override;
  void roomPeerLeft(const std::string& peerId) override;
  void roomClosed(const std::string& reason, bool hostLeft) override;
  void _onRoomClosed(const std::string& reason, bool hostLeft);
  void _failAccountWaits(const std::string& message);
  // `worldId`: the world the sheet comes from (empty: unknown).
  void _queuePersist(const std::string& characterId, boost::json::object sheet, std::string worldId);
  engine::Future<void> _persistStep(engine::Future<void> previous, std::string characterId, boost::json::object sheet,
                                    std::string worldId);
  void _queueTo(const std::string& peerId, boost::json::object frame);
  codec::WireTime _now() const;

  RelayServices& _relay;
  RelayFriendRequestHandlers& _friendRequests;
  CoopSessionClient* _client;
  Options _options;
  engine::Future<void> _persistence = engine::Future<void>::value();
  std::map<std::string, GuestConnection> _guests;
  std::vector<std::pair<std::string, boost::json::object>> _pendingAccountRequests;
  std::shared_ptr<CoopTunnelSimTransport> _tunnel;
  // What the guest's tunnels hold weakly; made with the first.
  class TunnelSite;
  std::shared_ptr<TunnelSite> _tunnelSite;
  int64_t _tunnelCounter = 0;
  int64_t _requestCounter = 0;
  std::map<std::string, AccountWait> _accountWaits;
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

// The program's one co-op state: the social card opens its rooms.
CoopSession& coopSession();

// The file of the co-op world a host's save `saveId` hosts, in `folder`
// (made, closed to other users): one world per hosting character. An id
// that is no plain name is named by its hash, so a save never steers the path.
std::string coopWorldFileIn(const std::string& folder, const std::string& saveId);

}  // namespace vorthune
