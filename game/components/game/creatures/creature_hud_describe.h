#pragma once
// The port members of creature_hud.h, described for the wiring check
// (core/port_walk.h). A member added to a described struct goes into its list
// here too: the check's build stops on a struct it does not list in full.
#include <boost/describe/class.hpp>

#include "components/game/creatures/creature_hud.h"

namespace vorthune {

// Its port only: the bubbles are no aggregate, so a new port is added here by hand.
BOOST_DESCRIBE_STRUCT(SpeechBubbles, (), (clock))

}  // namespace vorthune
