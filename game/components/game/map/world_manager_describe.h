#pragma once
// The port members of world_manager.h, described for the wiring check
// (core/port_walk.h). A member added to a described struct goes into its list
// here too: the check's build stops on a struct it does not list in full.
#include <boost/describe/class.hpp>

#include "components/game/map/world_manager.h"

namespace vorthune {

// Its ports only: the manager is no aggregate, so a new port is added here by hand.
BOOST_DESCRIBE_STRUCT(WorldManager, (), (lootLayerParent, itemFactory, world, dynamicCollisionIndex, clientRuntime))

}  // namespace vorthune
