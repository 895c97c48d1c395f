#pragma once
// The screen that covers the game while the local player lies dead
// (`playerDeath`, in the player's room), with its one way on, "Start over",
// and the notice a revival brings.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "components/game/player/player_death.h"
#include "platform/ui/element.h"
#include "utils/change_notifier.h"

namespace vorthune {

// What a player who was never reborn is told after a revival.
struct LowLevelDeathNotice {
  static constexpr const char* kText =
      "You lost nothing because you have not been reborn yet. After your first rebirth, dying costs experience, "
      "gold and the items in your bag.";
  static std::optional<std::string> forRebirths(int64_t rebirths);
  // Shows the banner (and its chat line) for 7 s when there is a text.
  static void showOnRespawn(int64_t rebirths);
};

// The full-screen death screen while `playerDeath` is raised.
engine::ui::V deathOverlay();

}  // namespace vorthune
