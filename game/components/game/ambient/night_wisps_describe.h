#pragma once
// The port members of night_wisps.h, described for the wiring check
// (core/port_walk.h). A member added to a described struct goes into its list
// here too: the check's build stops on a struct it does not list in full.
#include <boost/describe/class.hpp>

#include "components/game/ambient/night_wisps.h"

namespace vorthune {

BOOST_DESCRIBE_STRUCT(NightWispsPorts, (),
                      (view, enabled, quality, ground, water, player, nightFactor, sfx, seed, onLightSteps))

}  // namespace vorthune
