#pragma once
// The port members of cave_fog.h, described for the wiring check
// (core/port_walk.h). A member added to a described struct goes into its list
// here too: the check's build stops on a struct it does not list in full.
#include <boost/describe/class.hpp>

#include "components/game/sfx/cave/cave_fog.h"

namespace vorthune {

BOOST_DESCRIBE_STRUCT(CaveFogPorts, (), (enabled, daylight, huntingGrounds, playerLight, playerPosition))

}  // namespace vorthune
