/*
 * Carries a hotbar event from the simulation into the action bar state when it concerns the local
 * actor.
 */
#include "components/ui/controls/controls_wiring.h"

#include "sim/protocol/event_build.h"

namespace vorthune {

bool applyHotbarUpdated(ActionBarState& bar, const SimEvent& ev,
                        const std::function<bool(const std::string&)>& isLocalActor) {
  if (ev.kind() != HotbarUpdatedEvent::kKind) return false;
  const auto& e = static_cast<const HotbarUpdatedEvent&>(ev);
  // Another actor's hotbar still counts as handled; with an empty isLocalActor only "local"
  // matches.
  if (e.actorId != "local" && !(isLocalActor && isLocalActor(e.actorId))) return true;
  bar.applyAuthoritativeHotbar(e.healthPotionItemId, e.manaPotionItemId, e.slots);
  return true;
}

}  // namespace vorthune
