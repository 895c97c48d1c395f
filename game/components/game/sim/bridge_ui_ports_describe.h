#pragma once
// The port members of bridge_ui_ports.h, described for the wiring check
// (core/port_walk.h). A member added to a described struct goes into its list
// here too: the check's build stops on a struct it does not list in full.
#include <boost/describe/class.hpp>

#include "components/game/sim/bridge_ui_ports.h"

namespace vorthune {

BOOST_DESCRIBE_STRUCT(BridgeWorldHooks, (),
                      (instanceOpened, instanceCapacity, instanceCompleted, instanceClosed, instanceBossKilled,
                       npcInteractAccepted, localEvents, batPetFetch, dungeonRewardGranted, marketEvent,
                       teleportStoneWarp, activitySummonAccepted, refreshTeleportStoneVisuals))

}  // namespace vorthune
