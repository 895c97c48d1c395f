#pragma once
// The chip by the minimap that counts the players online in the world and
// opens their list; each other player's row starts a private message.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "net/client/sim_world_snapshot.h"
#include "platform/ui/element.h"
#include "sim/items/armor_looks.h"
#include "sim/protocol/event_records.h"

namespace vorthune {

// How a row's avatar draws a player: the look, the armour worn over it and
// the art of the weapon in the right hand.
struct OnlinePlayerLook {
  CharacterPieceAppearance appearance;
  std::optional<items::ArmorLayerSet> armor;
  std::optional<int64_t> weaponItemId;
  bool operator==(const OnlinePlayerLook&) const = default;
};

struct OnlinePlayerRow {
  std::string name;
  int64_t level = 1;
  std::optional<OnlinePlayerLook> look;
  bool operator==(const OnlinePlayerRow&) const = default;
};

// The local player first (with `localLook`), then the snapshot's roster
// (its visible players when the roster is empty), sorted by name in lower
// case; blank names read "Adventurer", missing levels 1. A roster entry's
// "appearance", "armorLayers" and "weaponItemId" give its look; an entry
// without a readable appearance has none.
std::vector<OnlinePlayerRow> onlinePlayerRows(const std::optional<SimWorldSnapshot>& snapshot,
                                              const std::string& localName, int64_t localLevel,
                                              const std::optional<OnlinePlayerLook>& localLook = std::nullopt);

// What the list reads of the running world: the bound hero's look, none
// without a hero.
class OnlinePlayersWorld {
 public:
  virtual ~OnlinePlayersWorld() = default;
  virtual std::optional<OnlinePlayerLook> localLook() const = 0;
};
// None before the world loads: the local row draws no figure.
struct OnlinePlayersPorts {
  const OnlinePlayersWorld* world = nullptr;
};
OnlinePlayersPorts& onlinePlayersPorts();
// The local hero's name, "You" when it has none.
std::string onlinePlayersLocalName();

// The chip; it asks the world for the roster every 2 s while it is shown.
engine::ui::V onlinePlayersButton();
// The list under the chip while it is open; nothing otherwise.
engine::ui::V onlinePlayersLayer();

}  // namespace vorthune
