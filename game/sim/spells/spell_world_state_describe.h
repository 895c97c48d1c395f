#pragma once
// The port members of spell_world_state.h, described for the wiring check
// (core/port_walk.h). A member added to a described struct goes into its list
// here too: the check's build stops on a struct it does not list in full.
#include <boost/describe/class.hpp>

#include "sim/spells/spell_world_state.h"

namespace vorthune {

BOOST_DESCRIBE_STRUCT(SpellWorldState, (), (impacts, taunts, finalTraps, groundZones, thorns, thornsTickTimer, uniques))

}  // namespace vorthune
