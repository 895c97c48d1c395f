#pragma once
// Where the action bar meets the rest of the client: the hero's key doors,
// the simulation's hotbar echo, the intent hook and the local hotbar store.
// The game view calls these once it has made its world.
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
// The intent hook of the bar: every edit goes through ClientRuntime.submitIntent.
std::function<bool(const SimIntentPtr&)> actionBarIntentHook(const ClientRuntime* runtime);
// Writes the snapshot under the character in play, not awaited.
std::function<void(const HotbarLocalSnapshot&)> actionBarLocalStore(HotbarLocalStore& store);
// The process's bar as the save session reads, clears and restores it:
// every capture and persist takes its slots and potion bindings.
SaveActionBarPort& actionBarSavePort();

}  // namespace vorthune
