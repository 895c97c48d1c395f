#pragma once
// The port members of creature_manager.h, described for the wiring check
// (core/port_walk.h). A member added to a described struct goes into its list
// here too: the check's build stops on a struct it does not list in full.
#include <boost/describe/class.hpp>

#include "components/game/creatures/creature_manager.h"

namespace vorthune {

// Its effect targets only: the manager is no aggregate, so a new one is added
// here by hand. What it asks of its world is `CreatureWorld`.
BOOST_DESCRIBE_STRUCT(CreatureManager, (), (glows, combatFxLayer, ghostLayer))

}  // namespace vorthune
