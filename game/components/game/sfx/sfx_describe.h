#pragma once
// The port members of sfx.h, described for the wiring check
// (core/port_walk.h). A member added to a described struct goes into its list
// here too: the check's build stops on a struct it does not list in full.
#include <boost/describe/class.hpp>

#include "components/game/sfx/sfx.h"

namespace vorthune {

// Its painters only: the layer is no aggregate, so a new one is added here by hand.
BOOST_DESCRIBE_STRUCT(Sfx, (), (paintHolePiercingLights))

}  // namespace vorthune
