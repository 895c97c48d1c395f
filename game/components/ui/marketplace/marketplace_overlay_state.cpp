/*
 * Turns market answers into shared state and wakes its listeners.
 */
#include "components/ui/marketplace/marketplace_overlay_state.h"

#include "components/game/scheduler/world_states.h"
#include "sim/protocol/event_economy.h"

namespace vorthune {

void MarketplaceOverlayStateManager::applyEvent(const SimEvent& event) {
  if (const auto* snap = eventAs<MarketplaceSnapshotEvent>(event)) {
    // A new immutable object, so a reader still holding the older share keeps a consistent
    // snapshot.
    _last = std::make_shared<const MarketplaceSnapshotEvent>(*snap);
    notifyListeners();
  } else if (eventAs<MarketplaceRejectedEvent>(event)) {
    notifyListeners();
  }
}

VORTHUNE_WORLD_STATE(MarketplaceOverlayStateManager, marketplaceOverlayStateManager)

}  // namespace vorthune
