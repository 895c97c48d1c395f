#pragma once
// The port members of character_quests.h, described for the wiring check
// (core/port_walk.h). A member added to a described struct goes into its list
// here too: the check's build stops on a struct it does not list in full.
#include <boost/describe/class.hpp>

#include "components/game/player/character_quests.h"

namespace vorthune {

// Its hook only: the quests are no aggregate, so a new hook is added here by hand.
BOOST_DESCRIBE_STRUCT(CharacterQuests, (), (card))

}  // namespace vorthune
