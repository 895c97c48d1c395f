#pragma once
// The port members of friend_social_service.h, described for the wiring check
// (core/port_walk.h). A member added to a described struct goes into its list
// here too: the check's build stops on a struct it does not list in full.
#include <boost/describe/class.hpp>

#include "components/ui/social/friend_social_service.h"

namespace vorthune {

// Its one port by hand: the service is no aggregate.
BOOST_DESCRIBE_STRUCT(FriendSocialService, (), (doors))

}  // namespace vorthune
