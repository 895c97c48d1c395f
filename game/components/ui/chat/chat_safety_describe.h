#pragma once
// The port members of chat_safety.h, described for the wiring check
// (core/port_walk.h). A member added to a described struct goes into its list
// here too: the check's build stops on a struct it does not list in full.
#include <boost/describe/class.hpp>

#include "components/ui/chat/chat_safety.h"

namespace vorthune {

BOOST_DESCRIBE_STRUCT(ChatSafetyPorts, (), (account))

}  // namespace vorthune
