#pragma once
// The port members of travel_fixtures.h, described for the wiring check
// (core/port_walk.h). A member added to a described struct goes into its list
// here too: the check's build stops on a struct it does not list in full.
#include <boost/describe/class.hpp>

#include "components/game/world/travel_fixtures.h"

namespace vorthune {

BOOST_DESCRIBE_STRUCT(TravelFixtures::Ports, (),
                      (floorById, migrateFloorId, currentFloorId, floorChangeInFlight, pendingFloorChange, changeFloor,
                       characterDead, fightStatusRemainingSeconds, mountedInWorld, storyFlags, discoveredStones,
                       stopHeldWalk, respawnAt, isNonPvpTile, enterProceduralInstance, isDungeonExitStair,
                       finishDungeonExit, isRegisteredFloor, instanceOwnsFloor, cooldownRemainingFor, capacityLabelFor,
                       entryPortalCapacityLabel, currentInstanceClass, dungeonClassName, simConnected, simInputBlocked,
                       runtime, sessionActorId, publishSimTravel, playTeleportBurst, banner, logLine, itemsLayer,
                       obstaclesLayer, hasTileSprite, clearPads, addPad, addPadLabel, clearStonePads, addStonePad,
                       setStonePadActive))

}  // namespace vorthune
