#pragma once
// The port members of enhanced_lighting_layer.h, described for the wiring check
// (core/port_walk.h). A member added to a described struct goes into its list
// here too: the check's build stops on a struct it does not list in full.
#include <boost/describe/class.hpp>

#include "components/game/lighting/enhanced_lighting_layer.h"

namespace vorthune {

BOOST_DESCRIBE_STRUCT(EnhancedLightingPorts, (),
                      (view, enabled, obstacles, tileLayers, notify, moods, log, rainShownHere, snowHere, nightFactor,
                       drift))

}  // namespace vorthune
