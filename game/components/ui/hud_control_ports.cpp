/*
 * Provides hudControlPorts() as world state through the shared macro.
 */
#include "components/ui/hud_control_ports.h"

#include "components/game/scheduler/world_states.h"

namespace vorthune {

VORTHUNE_WORLD_STATE(HudControlPorts, hudControlPorts)

}  // namespace vorthune
