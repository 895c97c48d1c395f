#include "components/ui/doll_tutorial/doll_tutorial_state.h"

#include "components/game/scheduler/world_states.h"

namespace vorthune {

VORTHUNE_WORLD_STATE(DollTutorialState, dollTutorialState)

}  // namespace vorthune
