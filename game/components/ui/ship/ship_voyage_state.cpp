/*
 * Moves the captain's panel between picking a voyage and reading a chart; either opening drops the
 * pending voyage and the last refusal. A voyage stays pending from beginVoyage until an answer, a
 * failed send, a closing or a new opening resets it.
 */
#include "components/ui/ship/ship_voyage_state.h"

#include "components/game/scheduler/world_states.h"
#include "components/ui/overlay_state.h"

namespace vorthune {

void ShipVoyageOverlayState::openCaptain(std::optional<std::string> name) {
  captainName = name && !name->empty() ? *name : std::string(kDefaultCaptainName);
  sailingToLandId.reset();
  rejectionReason.reset();
  chartReading.reset();
  OverlayOpenState::open();
}

void ShipVoyageOverlayState::openChart(HeartbornEntry entry, bool legible) {
  sailingToLandId.reset();
  rejectionReason.reset();
  chartReading = ShipChartReading{std::move(entry), legible};
  OverlayOpenState::open();
}

void ShipVoyageOverlayState::beginVoyage(const std::string& landId) {
  sailingToLandId = landId;
  rejectionReason.reset();
  notifyListeners();
}

bool ShipVoyageOverlayState::sendVoyage(const std::string& landId,
                                        const std::function<bool(const std::string&)>& send) {
  beginVoyage(landId);
  // On success the pending mark is left alone, since an answer given inside send may already have
  // cleared it.
  if (send && send(landId)) return true;
  sailingToLandId.reset();
  notifyListeners();
  return false;
}

void ShipVoyageOverlayState::reportSailed() {
  // close() keeps the refusal, so it has to be cleared here.
  rejectionReason.reset();
  close();
}

void ShipVoyageOverlayState::reportRejected(const std::string& reason) {
  sailingToLandId.reset();
  rejectionReason = reason;
  notifyListeners();
}

void ShipVoyageOverlayState::close() {
  sailingToLandId.reset();
  chartReading.reset();
  OverlayOpenState::close();
}

VORTHUNE_WORLD_STATE(ShipVoyageOverlayState, shipVoyageOverlayState)

}  // namespace vorthune
