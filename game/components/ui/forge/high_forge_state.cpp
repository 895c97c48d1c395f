/*
 * Keeps the latest holy forge outcome and craft result, storing the report and raising its serial
 * before notifying, so a listener that wakes up finds both already in place.
 */
#include "components/ui/forge/high_forge_state.h"

#include "components/game/scheduler/world_states.h"
#include "sim/protocol/event_items.h"
#include "sim/protocol/event_economy.h"
#include "components/ui/overlay_state.h"

namespace vorthune {

void HighForgeOverlayState::open() {
  lastOutcome.reset();
  clearCraft();
  OverlayOpenState::open();
}

void HighForgeOverlayState::reportOutcome(HolyForgeOutcome outcome) {
  lastOutcome = std::move(outcome);
  ++outcomeSerial;
  outcomeNotifier.notify();
}

void HighForgeOverlayState::reportCraft(const ForgeCraftResultEvent& event, std::string message) {
  // Copies the event, so the caller's reference need not outlive this call.
  lastCraft = std::make_shared<const ForgeCraftResultEvent>(event);
  lastCraftMessage = std::move(message);
  ++craftSerial;
  craftNotifier.notify();
}

VORTHUNE_WORLD_STATE(HighForgeOverlayState, highForgeOverlayStateManager)

}  // namespace vorthune
