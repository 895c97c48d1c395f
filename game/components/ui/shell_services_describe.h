#pragma once
// The port members of shell_services.h, described for the wiring check
// (core/port_walk.h). A member added to a described struct goes into its list
// here too: the check's build stops on a struct it does not list in full.
#include <boost/describe/class.hpp>

#include "components/ui/shell_services.h"

namespace vorthune {

BOOST_DESCRIBE_STRUCT(ShellServices, (), (game, pages, worldEntry))

}  // namespace vorthune
