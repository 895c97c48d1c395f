#pragma once
// The world model's player teleports: the friend teleport requests in
// flight, who a party holds and the port that answers where a friend is.
// HeadlessDungeonState holds it; the teleport rules reach it through the state.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "sim/friend_teleport.h"
#include "sim/teleport_stone_authority.h"

namespace vorthune {

// Who a party holds, the actor included: the world's social rules keep the
// parties, the same way in every way the game runs.
class WorldParties {
 public:
  virtual ~WorldParties() = default;
  virtual std::vector<std::string> partyMembersOf(const std::string& actorId) = 0;
};

struct WorldTeleportPart {
  explicit WorldTeleportPart(FriendTeleportRequests::Clock utcClock) : friendTeleportRequests(std::move(utcClock)) {}

  struct FriendTeleportPlan {
    std::optional<std::string> targetActorId;
    std::string friendName;
    std::optional<TeleportStoneLanding> landing;
    std::optional<std::string> reason;
  };
  // The parties (none: nobody is in a party), and a friend's presence on
  // the server, which only a world server knows.
  WorldParties* parties = nullptr;
  std::function<FriendPresence(const std::string& actorId, const std::string& friendId)> friendPresenceFor;
  FriendTeleportRequests friendTeleportRequests;
};

}  // namespace vorthune
