#pragma once
// The port members of floor_sim.h, described for the wiring check
// (core/port_walk.h). A member added to a described struct goes into its list
// here too: the check's build stops on a struct it does not list in full.
#include <boost/describe/class.hpp>

#include "components/game/world/floor_sim.h"

namespace vorthune {

BOOST_DESCRIBE_STRUCT(ClientFloorSim::Ports, (),
                      (isSimAuthority, floorById, currentFloorId, floorChangeInFlight, populationTopUp, loadMapIntoSim,
                       ensureNavLoaded, loadZones, syncFloorSigns, characterPosition, remotePoseOnFloor, spawnGroup,
                       bindNav, unbindNav, detachMonstersOf))

}  // namespace vorthune
