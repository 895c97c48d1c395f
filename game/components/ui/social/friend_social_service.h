#pragma once
// The friends the social panel shows and what it does with them: the last
// account snapshot of the world server, the relay's friend requests waiting
// for an answer, and the last error and success texts. Account friendships
// are asked of the server; friends by code go over the relay; the device's
// own list (`FriendsRepository`) follows every snapshot.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "components/ui/social/friends_repository.h"
#include "net/client/presence_service.h"
#include "net/client/sim_session.h"
#include "platform/runtime/future.h"
#include "save/social_snapshot.h"
#include "utils/change_notifier.h"

namespace vorthune {

struct RelayFriendRequest {
  std::string requestId, fromName, fromCode;
  bool operator==(const RelayFriendRequest&) const = default;
};

// The doors the service goes through; tests give their own.
struct FriendSocialPorts {
  std::function<bool()> connected;
  // One social request of the simulation session; none or its error text.
  std::function<engine::Future<std::optional<std::string>>(std::string action, std::string clientRequestId,
                                                           SimSession::SocialTarget target)>
      sendSocial;
  // The presence service's answer to a relay request.
  std::function<engine::Future<std::optional<std::string>>(bool accept, std::string requestId)> respondRelay;
  // The relay's friend-add by code.
  std::function<engine::Future<FriendAddResult>(std::string code, std::string ownCode, std::string ownName)>
      addByCode;
  // 12 lower-case hexadecimal digits; unset: from the secure source.
  std::function<std::string()> newClientRequestId;
};

class FriendSocialService : public ChangeNotifier {
 public:
  FriendSocialService(FriendsRepository& repository, FriendSocialPorts ports);

  SocialSnapshot social;
  std::vector<RelayFriendRequest> relayRequests;  // in arrival order
  std::optional<std::string> message, notice;

  // ---- operations: each gives its error text, or none
  engine::Future<std::optional<std::string>> acceptRelay(RelayFriendRequest request);
  engine::Future<std::optional<std::string>> declineRelay(RelayFriendRequest request);
  engine::Future<std::optional<std::string>> acceptRequest(FriendRequest request);
  engine::Future<std::optional<std::string>> declineRequest(FriendRequest request);
  engine::Future<std::optional<std::string>> sendByFriendCode(std::string code, std::string myCode,
                                                              std::string fromName, std::string nickname);
  engine::Future<std::optional<std::string>> sendToActorId(std::string actorId, std::string displayName);
  engine::Future<std::optional<std::string>> removeFriend(SocialFriend friendRow);
  void ingestRelayRequest(const std::string& fromCode, const std::string& fromName, const std::string& requestId);
  // The snapshot friend whose trimmed name matches without case, else such
  // a local entry; none for a blank name.
  std::optional<SocialFriend> friendMatchingName(const std::string& name) const;
  int64_t pendingIncomingCount() const;
  bool hasPendingIncoming() const { return pendingIncomingCount() > 0; }

  // ---- from the session: a snapshot or push, and an error without request
  void applyMmoSnapshot(const boost::json::object& json);
  void applyMmoSnapshot(SocialSnapshot snapshot);
  void handleMmoSocialError(const std::string& text);

  FriendsRepository& repository() { return _repo; }
  FriendSocialPorts& ports() { return _ports; }

 private:
  engine::Future<std::optional<std::string>> respond(FriendRequest request, bool accept);
  bool connected() const { return _ports.connected && _ports.connected(); }
  std::string clientRequestId() const;
  engine::Future<std::optional<std::string>> send(std::string action, SimSession::SocialTarget target);
  FriendsRepository& _repo;
  FriendSocialPorts _ports;
};

// The process-wide device list and service, bound to the simulation session
// and the relay's presence on first use.
FriendsRepository& friendsRepository();
FriendSocialService& friendSocialService();

}  // namespace vorthune
