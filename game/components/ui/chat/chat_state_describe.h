#pragma once
// The port members of chat_state.h, described for the wiring check
// (core/port_walk.h). A member added to a described struct goes into its list
// here too: the check's build stops on a struct it does not list in full.
#include <boost/describe/class.hpp>

#include "components/ui/chat/chat_state.h"

namespace vorthune {

BOOST_DESCRIBE_STRUCT(ChatPorts, (), (runtime, world))
// The state's own hooks beside its ports, by hand: it is no aggregate.
BOOST_DESCRIBE_STRUCT(ChatState, (), (clockMs))

}  // namespace vorthune
