#pragma once
// The world model's player teleports: the friend teleport requests in
// flight and the ports that answer who a party holds and where a friend is.
// HeadlessDungeonState holds it; the teleport rules reach it through the state.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "sim/friend_teleport.h"
#include "sim/teleport_stone_authority.h"

namespace vorthune {

struct WorldTeleportPart {
  explicit WorldTeleportPart(FriendTeleportRequests::Clock utcClock) : friendTeleportRequests(std::move(utcClock)) {}

  struct FriendTeleportPlan {
    std::optional<std::string> targetActorId;
    std::string friendName;
    std::optional<TeleportStoneLanding> landing;
    std::optional<std::string> reason;
  };
  // Ports the host installs: party members (the actor included) and a
  // friend's presence on the server.
  std::function<std::vector<std::string>(const std::string& actorId)> partyMembersOf;
  std::function<FriendPresence(const std::string& actorId, const std::string& friendId)> friendPresenceFor;
  FriendTeleportRequests friendTeleportRequests;
};

}  // namespace vorthune
