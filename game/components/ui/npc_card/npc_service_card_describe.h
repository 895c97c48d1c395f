#pragma once
// The port members of npc_service_card.h, described for the wiring check
// (core/port_walk.h). A member added to a described struct goes into its list
// here too: the check's build stops on a struct it does not list in full.
#include <boost/describe/class.hpp>

#include "components/ui/npc_card/npc_service_card.h"

namespace vorthune {

// Its world only: the state is no aggregate, so a new port is added here by hand.
BOOST_DESCRIBE_STRUCT(NpcServiceCardState, (), (world))

}  // namespace vorthune
