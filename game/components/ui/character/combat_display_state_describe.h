#pragma once
// The port members of combat_display_state.h, described for the wiring check
// (core/port_walk.h). A member added to a described struct goes into its list
// here too: the check's build stops on a struct it does not list in full.
#include <boost/describe/class.hpp>

#include "components/ui/character/combat_display_state.h"

namespace vorthune {

// Its hook only: the state is no aggregate, so a new hook is added here by hand.
BOOST_DESCRIBE_STRUCT(AuthoritativeCombatDisplayState, (), (world))

}  // namespace vorthune
