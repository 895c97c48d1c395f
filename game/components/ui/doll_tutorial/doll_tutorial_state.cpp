#include "components/ui/doll_tutorial/doll_tutorial_state.h"

#include "components/game/scheduler/world_states.h"
#include "components/game/world/doll_tutorial_guide.h"

namespace vorthune {

VORTHUNE_WORLD_STATE(DollTutorialState, dollTutorialState)

// The world drives the step through its port.
DollTutorialStepPort& dollTutorialStepPort() {
  static DollTutorialStepPort port = [] {
    DollTutorialStepPort p;
    p.finishedFor = [] { return dollTutorialState().finishedFor(); };
    p.sync = [](const void* character, DollTutorialPhase phase) { dollTutorialState().sync(character, phase); };
    return p;
  }();
  return port;
}

}  // namespace vorthune
