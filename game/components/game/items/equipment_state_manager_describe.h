#pragma once
// The port members of equipment_state_manager.h, described for the wiring check
// (core/port_walk.h). A member added to a described struct goes into its list
// here too: the check's build stops on a struct it does not list in full.
#include <boost/describe/class.hpp>

#include "components/game/items/equipment_state_manager.h"

namespace vorthune {

BOOST_DESCRIBE_STRUCT(EquipmentStateManager::Ports, (), (world, scrolls, runes))

// Its hook only: the manager is no aggregate, so a new hook is added here by hand.
BOOST_DESCRIBE_STRUCT(EquipmentStateManager, (), (inventoryPanel))

}  // namespace vorthune
