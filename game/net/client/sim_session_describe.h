#pragma once
// The port members of sim_session.h, described for the wiring check
// (core/port_walk.h). A member added to a described struct goes into its list
// here too: the check's build stops on a struct it does not list in full.
#include <boost/describe/class.hpp>

#include "net/client/sim_session.h"

namespace vorthune {

BOOST_DESCRIBE_STRUCT(SimSessionPorts, (), (openRoute, worlds, hostStore, log))

}  // namespace vorthune
