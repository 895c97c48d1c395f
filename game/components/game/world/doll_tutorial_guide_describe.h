#pragma once
// The port members of doll_tutorial_guide.h, described for the wiring check
// (core/port_walk.h). A member added to a described struct goes into its list
// here too: the check's build stops on a struct it does not list in full.
#include <boost/describe/class.hpp>

#include "components/game/world/doll_tutorial_guide.h"

namespace vorthune {

BOOST_DESCRIBE_STRUCT(DollTutorialStepPort, (), (finishedFor, sync))
BOOST_DESCRIBE_STRUCT(DollTutorialGuide::Inputs, (),
                      (worldWindow, characterTile, storyFlags, characterFinished, spawnNodes, cameraPosition,
                       cameraZoom, everyFrame))

}  // namespace vorthune
