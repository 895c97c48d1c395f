#pragma once
// The port members of sim_server.h, described for the wiring check
// (core/port_walk.h). A member added to a described struct goes into its list
// here too: the check's build stops on a struct it does not list in full.
#include <boost/describe/class.hpp>

#include "net/server/sim_server.h"

namespace vorthune {

BOOST_DESCRIBE_STRUCT(SimServer::LinkClient, (), (id, connection, closed, send, sendPieces, onClose, world, oversize))

}  // namespace vorthune
