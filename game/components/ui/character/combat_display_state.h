#pragma once
// The combat numbers the character panel shows, as the authority reported them.
#include <optional>
#include "components/ui/hero_intent_door.h"
#include "net/client/net_combat_sheet.h"
#include "utils/change_notifier.h"

namespace vorthune {

// The local character's combat numbers as the authority last reported them,
// for the character panel. A refresh asks the world server while the
// session is connected, else the local simulation.
class AuthoritativeCombatDisplayState : public ChangeNotifier {
 public:
  std::optional<NetCombatSheet> sheet;
  // The world's own simulation, asked while no world server feeds the
  // numbers; its answer comes back as the combat state row. None asks nothing.
  HeroIntentDoor* world = nullptr;
  int refreshRequests = 0;
  void applyCombatState(const CombatStateEvent& event);
  void requestRefresh();
  bool isNetworkedAuthoritative() const;
  void clear();
};

AuthoritativeCombatDisplayState& authoritativeCombatDisplay();

}  // namespace vorthune
