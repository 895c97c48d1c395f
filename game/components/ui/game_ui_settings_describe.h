#pragma once
// The port members of game_ui_settings.h, described for the wiring check
// (core/port_walk.h). A member added to a described struct goes into its list
// here too: the check's build stops on a struct it does not list in full.
#include <boost/describe/class.hpp>

#include "components/ui/game_ui_settings.h"

namespace vorthune {

BOOST_DESCRIBE_STRUCT(GameUiSettings::Hooks, (), (world))

}  // namespace vorthune
