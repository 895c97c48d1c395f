/*
 * Keeps the last reported combat sheet for its listeners. requestRefresh only sends a request; the
 * sheet changes when applyCombatState receives a report or clear drops it.
 */
#include "components/ui/character/combat_display_state.h"

#include <cmath>
#include "components/game/scheduler/world_states.h"
#include "components/ui/shell_services.h"
#include "sim/protocol/event_combat.h"
#include "sim/protocol/intent_actor_id.h"
#include "sim/protocol/intent_combat.h"

namespace vorthune {

void AuthoritativeCombatDisplayState::applyCombatState(const CombatStateEvent& event) {
  sheet = NetCombatSheet::fromCombatState(event);
  notifyListeners();
}

void AuthoritativeCombatDisplayState::requestRefresh() {
  ++refreshRequests;
  if (!isNetworkedAuthoritative()) {
    // With no local world the request is counted but nothing is sent.
    if (!world) return;
    auto ask = std::make_shared<RequestCombatStateIntent>();
    ask->actorId = std::string(kLocalActorId);
    world->submit(ask);
    return;
  }
  simSession().requestCombatState();
}

void AuthoritativeCombatDisplayState::clear() {
  // Returning early on an empty sheet spares listeners a notification without a change.
  if (!sheet) return;
  sheet.reset();
  notifyListeners();
}

bool AuthoritativeCombatDisplayState::isNetworkedAuthoritative() const { return simSession().isConnected(); }

VORTHUNE_WORLD_STATE(AuthoritativeCombatDisplayState, authoritativeCombatDisplay)

}  // namespace vorthune
