#pragma once
// The port members of headless_dungeon_state.h, described for the wiring check
// (core/port_walk.h). A member added to a described struct goes into its list
// here too: the check's build stops on a struct it does not list in full.
#include <boost/describe/class.hpp>

#include "sim/world/headless_dungeon_state.h"

namespace vorthune {

// Their hooks only: the world and its parts are no aggregates, so a new hook
// is added here by hand (the port-record check names one that is not).
BOOST_DESCRIBE_STRUCT(HeadlessDungeonState, (), (relocateInstanceLoot, signEventsAfterStep, protectsFromOpenWorldPvp))
BOOST_DESCRIBE_STRUCT(WorldCombatPart, (), (unitRandom))
BOOST_DESCRIBE_STRUCT(WorldHuntPart, (), (isAsleepInAutoHunt))
BOOST_DESCRIBE_STRUCT(WorldLootPart, (), (rollForgeRecipeDrops, rollForgeSkinUnlocks, isSpellMinion,
                                          spellMinionSummonerOf, vendorOffers))
BOOST_DESCRIBE_STRUCT(WorldMonsterPart, (), (wardBlocksMonster, questMasterSanctuary))
BOOST_DESCRIBE_STRUCT(WorldTeleportPart, (), (partyMembersOf, friendPresenceFor))

}  // namespace vorthune
