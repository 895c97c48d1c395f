/*
 * Holds the last death marker, tells listeners when it changes, and hides it from readers once its
 * expiry time has passed.
 */
#include "components/ui/death_marker_state.h"

#include <chrono>

#include "components/game/scheduler/world_states.h"

namespace vorthune {

void DeathMarkerState::set(const std::optional<DeathMarker>& marker) {
  if (_marker == marker) return;
  _marker = marker;
  notifyListeners();
}

// Expiry is exclusive: a marker expiring at 5000 shows at 4999, not at 5000. Nothing is cleared or
// notified then.
std::optional<DeathMarker> DeathMarkerState::activeAt(int64_t nowEpochMs) const {
  if (!_marker || _marker->expiresAtEpochMs <= nowEpochMs) return std::nullopt;
  return _marker;
}

int64_t DeathMarkerState::nowEpochMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

DeathMarkerState& deathMarkerState() {
  static const WorldStateSlot<DeathMarkerState> slot;
  return slot.get();
}

}  // namespace vorthune
