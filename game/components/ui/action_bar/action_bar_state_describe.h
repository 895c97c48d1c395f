#pragma once
// The port members of action_bar_state.h, described for the wiring check
// (core/port_walk.h). A member added to a described struct goes into its list
// here too: the check's build stops on a struct it does not list in full.
#include <boost/describe/class.hpp>

#include "components/ui/action_bar/action_bar_state.h"

namespace vorthune {

BOOST_DESCRIBE_STRUCT(ActionBarPorts, (), (
    characterBound, bag, equipment, useInventoryItem, equipInventoryItem, dyingOrLeaping, spellKnown, cast, castRefusal,
    castDiagnostics, isOnCooldown, canAfford, isBlockedOnFloor, lacksNeededTarget, spellEngaged,
    potionCooldownRemaining, banner, uiSound, debugLine, saveLocal, submitIntent, simActorId))

}  // namespace vorthune
