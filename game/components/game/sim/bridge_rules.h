#pragma once
// The client's own rules that the bridge rows apply and the panels share:
// where the client moves its character out of the arena, and the chat line
// that greets a newly given class.
#include <optional>
#include <string>

#include "imports/item_services.h"
#include "sim/respawn_destinations.h"

namespace vorthune {

// Nowhere when a remote world is connected (its server moves it), else the city.
std::optional<RespawnDestination> arenaExitClientTravel(bool remoteWorldConnected);

std::string classUnlockChatLine(HunterClass c);

}  // namespace vorthune
