#pragma once
// The chip by the minimap that counts the players online in the world and
// opens their list; each other player's row starts a private message.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "net/client/sim_world_snapshot.h"
#include "platform/ui/element.h"

namespace vorthune {

struct OnlinePlayerRow {
  std::string name;
  int64_t level = 1;
  bool operator==(const OnlinePlayerRow&) const = default;
};

// The local player first, then the snapshot's roster (its visible players
// when the roster is empty), sorted by name in lower case; blank names read
// "Adventurer", missing levels 1. Only the name and level are read.
std::vector<OnlinePlayerRow> onlinePlayerRows(const std::optional<SimWorldSnapshot>& snapshot,
                                              const std::string& localName, int64_t localLevel);
// The local hero's name, "You" when it has none.
std::string onlinePlayersLocalName();

// The chip; it asks the world for the roster every 2 s while it is shown.
engine::ui::V onlinePlayersButton();
// The list under the chip while it is open; nothing otherwise.
engine::ui::V onlinePlayersLayer();

}  // namespace vorthune
