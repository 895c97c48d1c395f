// Built with the simulation library's include roots: its own headers resolve.
#include "core/rng.h"
#include "sim/protocol/events.h"
#include "sim/world/headless_dungeon_state.h"

int vorthuneLayerProbeSim() { return 0; }
