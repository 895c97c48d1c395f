#pragma once
// The port members of party_hud.h, described for the wiring check
// (core/port_walk.h). A member added to a described struct goes into its list
// here too: the check's build stops on a struct it does not list in full.
#include <boost/describe/class.hpp>

#include "components/ui/party/party_hud.h"

namespace vorthune {

BOOST_DESCRIBE_STRUCT(PartyHudPorts, (), (stats, pose, canPinFriendHeal))

}  // namespace vorthune
