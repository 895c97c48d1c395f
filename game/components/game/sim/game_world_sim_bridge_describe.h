#pragma once
// The port members of game_world_sim_bridge.h, described for the wiring check
// (core/port_walk.h). A member added to a described struct goes into its list
// here too: the check's build stops on a struct it does not list in full.
#include <boost/describe/class.hpp>

#include "components/game/sim/game_world_sim_bridge.h"

namespace vorthune {

BOOST_DESCRIBE_STRUCT(GameWorldSimBridge::Ports, (),
                      (character, creatures, shownMap, session, account, save, hud, ground, ui, world))

}  // namespace vorthune
