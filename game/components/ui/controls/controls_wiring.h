#pragma once
// Where the action bar meets the rest of the client: the simulation's
// hotbar echo and the save session's hold on the bar (its world is the game
// controls', game_controls_bar.cpp).
#include <functional>
#include <string>

#include "components/ui/action_bar/action_bar_state.h"
#include "save/local_stores.h"
#include "save/save_session.h"
#include "sim/client_runtime.h"
#include "sim/protocol/event.h"

namespace vorthune {

// Applies a `HotbarUpdatedEvent` of the local actor (its id or "local");
// false for any other event.
bool applyHotbarUpdated(ActionBarState& bar, const SimEvent& event,
                        const std::function<bool(const std::string& actorId)>& isLocalActor);
// The process's bar as the save session reads, clears and restores it:
// every capture and persist takes its slots and potion bindings.
SaveActionBarPort& actionBarSavePort();

}  // namespace vorthune
