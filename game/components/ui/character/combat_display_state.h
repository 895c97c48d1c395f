#pragma once
// The combat numbers the character panel shows, as the authority reported them.
#include <functional>
#include <optional>
#include "net/client/net_combat_sheet.h"
#include "utils/change_notifier.h"

namespace vorthune {

// The local character's combat numbers as the authority last reported them,
// for the character panel. A refresh asks the world server while the
// session is connected, else the local simulation.
class AuthoritativeCombatDisplayState : public ChangeNotifier {
 public:
  std::optional<NetCombatSheet> sheet;
  // Recomputes the numbers locally; the simulation bridge registers it.
  std::function<void()> localRefresh;
  int refreshRequests = 0;
  void applyCombatState(const CombatStateEvent& event);
  void requestRefresh();
  bool isNetworkedAuthoritative() const;
  void clear();
};

AuthoritativeCombatDisplayState& authoritativeCombatDisplay();

}  // namespace vorthune
