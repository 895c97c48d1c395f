#pragma once
// The player text of every refusal of a teleport to a friend or a party
// member, as the client shows it (the rules are in sim/friend_teleport.h).
#include <string>

namespace vorthune {

struct FriendTeleportMessages {
  // The friend is "Your friend" when the name is blank; a code without a
  // text of its own reads "You cannot teleport to <name> right now.".
  static std::string messageFor(const std::string& reason, const std::string& friendName);
};

}  // namespace vorthune
