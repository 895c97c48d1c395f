#pragma once
// Where the action bar meets the simulation: its hotbar echo (the bar's
// world is the game controls', game_controls_bar.cpp; the save session's
// hold on it is the composition's, game_composition.cpp).
#include <functional>
#include <string>

#include "components/ui/action_bar/action_bar_state.h"
#include "sim/client_runtime.h"
#include "sim/protocol/event.h"

namespace vorthune {

// Applies a `HotbarUpdatedEvent` of the local actor (its id or "local");
// false for any other event.
bool applyHotbarUpdated(ActionBarState& bar, const SimEvent& event,
                        const std::function<bool(const std::string& actorId)>& isLocalActor);

}  // namespace vorthune
