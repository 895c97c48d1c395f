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

// The doors the service goes through: the world server's session for
// account friendships, the relay for friends by code. The process-wide
// service goes through the process's own session, presence and relay.
class FriendSocialDoors {
 public:
  virtual ~FriendSocialDoors() = default;
  // Whether the world server's session is up.
  virtual bool connected() const = 0;
  // One social request of the simulation session; none or its error text.
  virtual engine::Future<std::optional<std::string>> sendSocial(std::string action, std::string clientRequestId,
                                                                SimSession::SocialTarget target) = 0;
  // The presence service's answer to a relay request; none or its error.
  virtual engine::Future<std::optional<std::string>> respondRelay(bool accept, std::string requestId) = 0;
  // The relay's friend-add by code.
  virtual engine::Future<FriendAddResult> addByCode(std::string code, std::string ownCode, std::string ownName) = 0;
  // 12 lower-case hexadecimal digits from the secure source.
  virtual std::string newClientRequestId() = 0;
};

class FriendSocialService : public ChangeNotifier {
 public:
  // `doors` outlive the service.
  FriendSocialService(FriendsRepository& repository, FriendSocialDoors& doors);
  // Never null; a test may put its own in and give these back.
  FriendSocialDoors* doors;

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

 private:
  engine::Future<std::optional<std::string>> respond(FriendRequest request, bool accept);
  bool connected() const { return doors->connected(); }
  engine::Future<std::optional<std::string>> send(std::string action, SimSession::SocialTarget target);
  FriendsRepository& _repo;
};

// The process-wide device list and service, bound to the simulation session
// and the relay's presence on first use.
FriendsRepository& friendsRepository();
FriendSocialService& friendSocialService();

}  // namespace vorthune
