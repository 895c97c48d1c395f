#pragma once
// The port members of night_reign_client.h, described for the wiring check
// (core/port_walk.h). A member added to a described struct goes into its list
// here too: the check's build stops on a struct it does not list in full.
#include <boost/describe/class.hpp>

#include "components/ui/night_reign/night_reign_client.h"

namespace vorthune {

BOOST_DESCRIBE_STRUCT(NightReignPanelPorts, (), (world))
// Its clock only: the state is no aggregate, so a new hook is added here by hand.
BOOST_DESCRIBE_STRUCT(NightReignState, (), (clock))

}  // namespace vorthune
