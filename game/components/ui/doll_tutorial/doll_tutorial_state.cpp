#include "components/ui/doll_tutorial/doll_tutorial_state.h"

#include "components/game/scheduler/world_states.h"

namespace vorthune {

VORTHUNE_WORLD_STATE(DollTutorialState, dollTutorialState)

// The world drives the step it shows.
DollTutorialStep& dollTutorialStep() { return dollTutorialState(); }

}  // namespace vorthune
