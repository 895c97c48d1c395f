#pragma once
// The port members of coop_social_card.h, described for the wiring check
// (core/port_walk.h). A member added to a described struct goes into its list
// here too: the check's build stops on a struct it does not list in full.
#include <boost/describe/class.hpp>

#include "components/ui/ingame/coop_social_card.h"

namespace vorthune {

BOOST_DESCRIBE_STRUCT(CoopSocialPorts, (), (world))

}  // namespace vorthune
