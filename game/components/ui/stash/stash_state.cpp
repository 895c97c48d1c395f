/*
 * Defines the stash panel's open flag as an OverlayOpenState world state.
 */
#include "components/ui/stash/stash_state.h"

#include "components/game/scheduler/world_states.h"
#include "components/ui/overlay_state.h"

namespace vorthune {

VORTHUNE_WORLD_STATE(OverlayOpenState, stashOverlayState)

}  // namespace vorthune
