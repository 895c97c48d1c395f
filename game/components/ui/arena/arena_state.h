#pragma once
// The Arena Master's panel state.
#include <optional>
#include <string>
#include "components/ui/overlay_state.h"

namespace vorthune {

// The Arena Master's panel: open flag, the last refusal and the cooldown.
class ArenaOverlayStateManager : public OverlayOpenState {
 public:
  std::optional<std::string> rejectReason;
  // Settable without a notification.
  double cooldownRemainingSeconds = 0;
  // Opens the panel with a fresh cooldown (a negative one is 0) and no reason.
  void openWithCooldown(double seconds);
  void openArena() { openWithCooldown(0); }
  // The simulation refused a start; the cooldown is kept unless one is given.
  void startRejected(const std::string& reason, std::optional<double> cooldownSeconds);
  void cooldownCleared();
};
ArenaOverlayStateManager& arenaOverlayStateManager();

}  // namespace vorthune
