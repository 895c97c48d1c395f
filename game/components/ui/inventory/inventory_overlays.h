#pragma once
// The ways into the chest panels of the running game (the stash's are in
// ui/stash/stash_overlay.h). The world calls the openers (a chest); they open
// the feature state and raise the in-game overlay's flag. The overlay builds
// the panels with the panel functions and hides them through `onClosed`.
#include <cstdint>
#include <functional>
#include <memory>

#include "components/game/items/client_bag.h"
#include "platform/ui/element.h"

namespace vorthune {
class ClientItem;
class WorldManager;
}  // namespace vorthune

namespace vorthune::inventory_ui {

// A chest the simulation holds: `take` asks for the item at a position.
// False, and nothing opens, while a session owns the bag (see the manager).
bool openGivingChestOverlay(std::shared_ptr<vorthune::Inventory> container, std::function<bool(int64_t)> take);

// The panels over the game; null while their state is closed or no world
// character is bound.
engine::ui::V containerTransferOverlayPanel(std::function<void()> onClosed);
// A bag panel over the game: whatever hides it (its own close, Escape,
// another panel) runs `closeState` after the frame that removed it.
engine::ui::V inventoryOverlayHost(engine::ui::V panel, std::function<void()> closeState);
// Whether the bag panels take the touch scheme's layout.
bool inventoryOverlayMobile();

}  // namespace vorthune::inventory_ui
