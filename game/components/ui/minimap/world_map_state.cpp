#include "components/ui/minimap/world_map_state.h"

#include <iostream>
#include "components/game/scheduler/world_states.h"

namespace vorthune {

// The map's opening and closing are logged for a driver of the real
// window, whose taps mean something else while it is open.
void WorldMapOverlayState::open(int64_t floor) {
  if (!shownFloor) std::cerr << "[play] world map open " << floor << "\n";
  shownFloor = floor;
  notifyListeners();
}

void WorldMapOverlayState::showFloor(int64_t floor) {
  if (!shownFloor || *shownFloor == floor) return;
  shownFloor = floor;
  notifyListeners();
}

void WorldMapOverlayState::close() {
  if (!shownFloor) return;
  std::cerr << "[play] world map closed\n";
  shownFloor.reset();
  notifyListeners();
}

VORTHUNE_WORLD_STATE(WorldMapOverlayState, worldMapOverlayState)

}  // namespace vorthune
