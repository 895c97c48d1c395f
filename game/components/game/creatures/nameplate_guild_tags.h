#pragma once
// The guild tags the nameplates show: another player's, by its actor id, and
// the hero's own guild's. The guild's state answers them, so its room
// defines these (components/ui/guild/guild_state.cpp) and the figures
// include none of it.
#include <optional>
#include <string>

namespace vorthune {

std::optional<std::string> peerGuildTag(const std::string& actorId);
std::optional<std::string> ownGuildTag();

}  // namespace vorthune
