#pragma once
// The port members of warp_points.h, described for the wiring check
// (core/port_walk.h). A member added to a described struct goes into its list
// here too: the check's build stops on a struct it does not list in full.
#include <boost/describe/class.hpp>

#include "components/ui/travel/warp_points.h"

namespace vorthune {

BOOST_DESCRIBE_STRUCT(WarpPointsPorts, (), (world))

}  // namespace vorthune
