#pragma once
// The port members of sim_client_connection.h, described for the wiring check
// (core/port_walk.h). A member added to a described struct goes into its list
// here too: the check's build stops on a struct it does not list in full.
#include <boost/describe/class.hpp>

#include "net/server/sim_client_connection.h"

namespace vorthune {

// Its ports only: the connection is no aggregate, so a new port is added here by hand.
BOOST_DESCRIBE_STRUCT(SimClientConnection, (), (send, sendPieces, close))

}  // namespace vorthune
