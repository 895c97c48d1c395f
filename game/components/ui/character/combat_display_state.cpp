#include "components/ui/character/combat_display_state.h"

#include <cmath>
#include "components/game/scheduler/world_states.h"
#include "components/ui/shell_services.h"
#include "sim/protocol/event_combat.h"

namespace vorthune {

void AuthoritativeCombatDisplayState::applyCombatState(const CombatStateEvent& event) {
  sheet = NetCombatSheet::fromCombatState(event);
  notifyListeners();
}

void AuthoritativeCombatDisplayState::requestRefresh() {
  ++refreshRequests;
  if (!isNetworkedAuthoritative()) {
    if (localRefresh) localRefresh();
    return;
  }
  simSession().requestCombatState();
}

void AuthoritativeCombatDisplayState::clear() {
  if (!sheet) return;
  sheet.reset();
  notifyListeners();
}

bool AuthoritativeCombatDisplayState::isNetworkedAuthoritative() const { return simSession().isConnected(); }

VORTHUNE_WORLD_STATE(AuthoritativeCombatDisplayState, authoritativeCombatDisplay)

}  // namespace vorthune
