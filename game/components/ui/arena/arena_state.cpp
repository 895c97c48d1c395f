/*
 * Hands out the arena panel's state through the VORTHUNE_WORLD_STATE macro.
 */
#include "components/ui/arena/arena_state.h"

#include "components/game/scheduler/world_states.h"

namespace vorthune {

VORTHUNE_WORLD_STATE(ArenaOverlayStateManager, arenaOverlayStateManager)

}  // namespace vorthune
