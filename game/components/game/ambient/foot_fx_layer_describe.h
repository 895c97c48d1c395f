#pragma once
// The port members of foot_fx_layer.h, described for the wiring check
// (core/port_walk.h). A member added to a described struct goes into its list
// here too: the check's build stops on a struct it does not list in full.
#include <boost/describe/class.hpp>

#include "components/game/ambient/foot_fx_layer.h"

namespace vorthune {

BOOST_DESCRIBE_STRUCT(FootFxPorts, (), (visitBodies, level, enabled, ground, items, water, seed))

}  // namespace vorthune
