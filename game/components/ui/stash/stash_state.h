#pragma once
// The stash panel's open flag.
#include "components/ui/overlay_state.h"

namespace vorthune {

OverlayOpenState& stashOverlayState();

}  // namespace vorthune
