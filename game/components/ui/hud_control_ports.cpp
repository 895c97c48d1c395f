#include "components/ui/hud_control_ports.h"

#include "components/game/scheduler/world_states.h"
#include "components/ui/action_bar/action_bar_state.h"

namespace vorthune {

VORTHUNE_WORLD_STATE(HudControlPorts, hudControlPorts)

void HudControlPorts::setHotkeysSuspended(bool suspended) {
  hotkeysSuspended = suspended;
  actionBarState().hotkeysSuspended = suspended;
}

}  // namespace vorthune
