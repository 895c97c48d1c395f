#pragma once
// The port members of relay_client.h, described for the wiring check
// (core/port_walk.h). A member added to a described struct goes into its list
// here too: the check's build stops on a struct it does not list in full.
#include <boost/describe/class.hpp>

#include "net/client/relay_client.h"

namespace vorthune {

BOOST_DESCRIBE_STRUCT(RelayFriendRequestHandlers, (), (onRelayRequest, onFriendRequest))
// Its hooks only: the client is no aggregate, so a new hook is added here by hand.
BOOST_DESCRIBE_STRUCT(RelayClient, (), (onMessage, onClosed))

}  // namespace vorthune
