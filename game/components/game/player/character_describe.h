#pragma once
// The port members of character.h, described for the wiring check
// (core/port_walk.h). A member added to a described struct goes into its list
// here too: the check's build stops on a struct it does not list in full.
#include <boost/describe/class.hpp>

#include "components/game/player/character.h"

namespace vorthune {

// Its hooks only (its ports are CharacterPorts): the hero is no aggregate, so a new hook is added here by hand.
BOOST_DESCRIBE_STRUCT(Character, (), (
    onFloorStep, onRespawnRequest, onDeath, onCanOpenInstanceScroll, onOpenInstanceScroll, visibleWorld,
    onMagicShieldChanged, onStealthEnded, onHunterClassUnlocked, onNewSpellsAvailable))

}  // namespace vorthune
