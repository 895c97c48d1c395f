#pragma once
// Teleports to another player: who may go (the refusal facts in their fixed
// order), finding an online friend by name, and the pending requests a friend
// answers within a minute.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/ordered_map.h"

namespace vorthune {

struct FriendPresence {
  enum class Status { notFriends, offline, otherWorld, online };
  Status status = Status::offline;
  std::optional<std::string> actorId;  // when online
  friend bool operator==(const FriendPresence&, const FriendPresence&) = default;
};

struct FriendTeleportContext {
  bool actorAlive = false;
  bool actorFightStatus = false;
  bool actorEngaged = false;
  bool targetAlive = false;
  bool targetFightStatus = false;
  bool targetEngaged = false;
  bool targetInArena = false;
  bool targetOnEventFloor = false;
  bool targetInInstance = false;
  bool targetInHiddenPocket = false;
  std::string actorLandId;   // a floor of no land counts as the mainland
  std::string targetLandId;
};

struct FriendTeleport {
  static constexpr int64_t kRequestSeconds = 60;
  // The first refusal that applies, in the order the checks are listed.
  static std::optional<std::string> rejectionFor(const FriendTeleportContext& c);
  // Online with the first other actor whose trimmed name equals the name
  // ignoring case; offline otherwise (an empty name included).
  static FriendPresence presenceByName(const std::string& actorId, const std::string& friendName,
                                       const std::vector<std::pair<std::string, std::string>>& actorNames);
};

// Requests by requester id; a newer request of the same requester replaces
// the older one. The clock is UTC milliseconds, injectable for tests.
class FriendTeleportRequests {
 public:
  using Clock = std::function<int64_t()>;
  // The system's UTC clock in milliseconds (the default clock).
  static int64_t systemUtcMs();
  struct Request {
    std::string requesterActorId;
    std::string targetActorId;
    std::string friendId;
    int64_t openedAtMs = 0;
  };
  struct Taken {
    std::optional<Request> request;
    std::string reason;  // "request_expired" or "no_request" when none
  };

  explicit FriendTeleportRequests(Clock clock = {});
  void open(const std::string& targetActorId, const std::string& friendId, const std::string& requesterActorId);
  // Only the addressed responder takes a request; anyone else gets "no_request"
  // and the request stays for its addressee.
  Taken take(const std::string& responderId, const std::string& requesterId);
  size_t size() const { return _requests.size(); }

 private:
  bool expired(const Request& r, int64_t now) const { return now - r.openedAtMs > kExpiryMs; }
  static constexpr int64_t kExpiryMs = FriendTeleport::kRequestSeconds * 1000;
  Clock _clock;
  InsertionOrderedMap<std::string, Request> _requests;
};

}  // namespace vorthune
