#pragma once
// The port members of online_players.h, described for the wiring check
// (core/port_walk.h). A member added to a described struct goes into its list
// here too: the check's build stops on a struct it does not list in full.
#include <boost/describe/class.hpp>

#include "components/ui/ingame/online_players.h"

namespace vorthune {

BOOST_DESCRIBE_STRUCT(OnlinePlayersPorts, (), (world))

}  // namespace vorthune
