#pragma once
// The container transfer panel's open flag.
#include "components/ui/overlay_state.h"

namespace vorthune {

OverlayOpenState& inventoryTransferStateManager();

}  // namespace vorthune
