/*
 * Defines the accessor through which the panel reaches its shared state.
 */
#include "components/ui/chronicle_state.h"

#include "components/game/scheduler/world_states.h"

namespace vorthune {

VORTHUNE_WORLD_STATE(ChronicleOverlayState, chronicleOverlayStateManager)

}  // namespace vorthune
