/*
 * Opens the stash state at a tile and raises the overlay's flag, then builds the panel for that
 * overlay as long as the equipment is bound and the stash is open.
 */
#include "components/ui/stash/stash_overlay.h"

#include "components/game/items/equipment_state_manager.h"
#include "components/game/items/stash_state_manager.h"
#include "components/ui/inventory/inventory_overlays.h"
#include "components/ui/stash/stash_panel.h"
#include "components/ui/stash/stash_state.h"

namespace vorthune::inventory_ui {

using namespace engine::ui;

void openStashOverlayAt(int64_t floorId, int64_t tileX, int64_t tileY) {
  stashStateManager().openAt(floorId, tileX, tileY);
  stashOverlayState().open();
}

V stashOverlayPanel(std::function<void()> onClosed) {
  EquipmentStateManager& equipment = equipmentStateManager();
  if (!equipment.bound() || !stashStateManager().isOpen) return nullptr;
  return inventoryOverlayHost(
      make<StashPanel>(equipment, stashStateManager(), std::move(onClosed), inventoryOverlayMobile()), [] {
        // The panel may have closed the stash already, and then close is not called twice.
        if (stashStateManager().isOpen) stashStateManager().close();
      });
}

}  // namespace vorthune::inventory_ui
