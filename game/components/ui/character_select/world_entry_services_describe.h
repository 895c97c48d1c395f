#pragma once
// The port members of world_entry_services.h and world_entry_net.h, described
// for the wiring check (core/port_walk.h). A member added to a described
// struct goes into its list here too: the check's build stops on a struct it
// does not list in full.
#include <boost/describe/class.hpp>

#include "components/ui/character_select/world_entry_net.h"
#include "components/ui/character_select/world_entry_services.h"

namespace vorthune {

BOOST_DESCRIBE_STRUCT(WorldEntryServices, (),
                      (saves, hotbars, saveSession, serverPlay, boot, game, account, net, disconnectWait))

}  // namespace vorthune
