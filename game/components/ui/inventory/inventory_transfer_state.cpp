/*
 * Defines the accessor for the transfer panel's open flag through the world-state macro.
 */
#include "components/ui/inventory/inventory_transfer_state.h"

#include "components/game/scheduler/world_states.h"
#include "components/ui/overlay_state.h"

namespace vorthune {

VORTHUNE_WORLD_STATE(OverlayOpenState, inventoryTransferStateManager)

}  // namespace vorthune
