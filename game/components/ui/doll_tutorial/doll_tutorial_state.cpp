#include "components/ui/doll_tutorial/doll_tutorial_state.h"

#include "components/game/scheduler/world_states.h"
#include "components/game/world/doll_tutorial_guide.h"

namespace vorthune {

VORTHUNE_WORLD_STATE(DollTutorialState, dollTutorialState)

namespace {
// The world drives the step through its port; filled as the library loads,
// so no frame comes before it.
[[maybe_unused]] const bool kDollStepPortFilled = [] {
  DollTutorialStepPort& port = dollTutorialStepPort();
  port.finishedFor = [] { return dollTutorialState().finishedFor(); };
  port.sync = [](const void* character, DollTutorialPhase phase) { dollTutorialState().sync(character, phase); };
  return true;
}();
}  // namespace

}  // namespace vorthune
