#pragma once
// The port members of client_floor_runtime.h, described for the wiring check
// (core/port_walk.h). A member added to a described struct goes into its list
// here too: the check's build stops on a struct it does not list in full.
#include <boost/describe/class.hpp>

#include "components/game/map/client_floor_runtime.h"

namespace vorthune {

BOOST_DESCRIBE_STRUCT(FloorRuntimeHost, (),
                      (loadMap, bindMap, obstacleChangeHandler, tileSet, detachItemsTo, restoreItemsFrom,
                       reloadItemsFromMap, ensureNav, bindNav, evictNav))

}  // namespace vorthune
