/*
 * Answers two stateless questions for the client: where the hero goes on leaving the arena
 * offline, and how a new class is announced.
 */
#include "components/game/sim/bridge_rules.h"

namespace vorthune {

std::optional<RespawnDestination> arenaExitClientTravel(bool connected) {
  if (connected) return std::nullopt;
  return RespawnDestinationAuthority::mainlandDefault();
}

std::string classUnlockChatLine(HunterClass c) {
  return "You have become a " + std::string(hunter_class::displayName(hunter_class::id(c))) + "!";
}

}  // namespace vorthune
