#pragma once
// The port members of coop_room_link.h, described for the wiring check
// (core/port_walk.h). A member added to a described struct goes into its list
// here too: the check's build stops on a struct it does not list in full.
#include <boost/describe/class.hpp>

#include "net/client/coop_room_link.h"

namespace vorthune {

// Its hooks only: the link is no aggregate, so a new hook is added here by hand.
BOOST_DESCRIBE_STRUCT(CoopRoomLink, (), (onFrame, onPeerJoined, onPeerLeft, onClosed))

}  // namespace vorthune
