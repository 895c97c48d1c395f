#pragma once
// The port members of hallowmere_fog_layer.h, described for the wiring check
// (core/port_walk.h). A member added to a described struct goes into its list
// here too: the check's build stops on a struct it does not list in full.
#include <boost/describe/class.hpp>

#include "components/game/ambient/hallowmere_fog_layer.h"

namespace vorthune {

BOOST_DESCRIBE_STRUCT(HallowmereFogPorts, (), (view, enabled, ground, water, level, nightFactor))

}  // namespace vorthune
