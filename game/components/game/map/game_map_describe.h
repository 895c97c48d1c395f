#pragma once
// The port members of game_map.h, described for the wiring check
// (core/port_walk.h). A member added to a described struct goes into its list
// here too: the check's build stops on a struct it does not list in full.
#include <boost/describe/class.hpp>

#include "components/game/map/game_map.h"

namespace vorthune {

// Its hooks only: the map is no aggregate, so a new hook is added here by hand.
BOOST_DESCRIBE_STRUCT(GameMap, (),
                      (lowerFloorStyle, paintLowerFloorGhosts, hasItemObjectAt, reflectedBodies, cameraView,
                       heatHazeFilter))

}  // namespace vorthune
