#pragma once
// The local player's death: a flag of the running world the hero raises when its
// death begins and lowers when it lives again, and the screen that covers
// the game meanwhile with its one way on, "Start over".
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/ui/element.h"
#include "utils/change_notifier.h"

namespace vorthune {

class PlayerDeathState : public ChangeNotifier {
 public:
  bool dead() const { return _dead; }
  void markDead();
  // Silent when nobody was dead (a world load clears it every time).
  void clear();

 private:
  bool _dead = false;
};
PlayerDeathState& playerDeath();

// What a player who was never reborn is told after a revival.
struct LowLevelDeathNotice {
  static constexpr const char* kText =
      "You lost nothing because you have not been reborn yet. After your first rebirth, dying costs experience, "
      "gold and the items in your bag.";
  static std::optional<std::string> forRebirths(int64_t rebirths);
  // Shows the banner (and its chat line) for 7 s when there is a text.
  static void showOnRespawn(int64_t rebirths);
};

// The respawn of the local character; the world sets it while it has one.
std::function<void()>& deathOverlayRespawn();

// The full-screen death screen while `playerDeath` is raised.
engine::ui::V deathOverlay();

}  // namespace vorthune
