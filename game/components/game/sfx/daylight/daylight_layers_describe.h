#pragma once
// The port members of daylight_layers.h, described for the wiring check
// (core/port_walk.h). A member added to a described struct goes into its list
// here too: the check's build stops on a struct it does not list in full.
#include <boost/describe/class.hpp>

#include "components/game/sfx/daylight/daylight_layers.h"

namespace vorthune {

BOOST_DESCRIBE_STRUCT(DaylightPorts, (), (view, level, enabled, hour, items, ground, overlay, step))

}  // namespace vorthune
