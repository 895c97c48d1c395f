#pragma once
// The port members of y_sorted_stage.h, described for the wiring check
// (core/port_walk.h). A member added to a described struct goes into its list
// here too: the check's build stops on a struct it does not list in full.
#include <boost/describe/class.hpp>

#include "components/game/map/y_sorted_stage.h"

namespace vorthune {

// Its port only: the stage is no aggregate, so a new port is added here by hand.
BOOST_DESCRIBE_STRUCT(YSortedStage, (), (cameraView))

}  // namespace vorthune
