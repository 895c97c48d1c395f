/*
 * Covers the game with a full-screen overlay while `playerDeath` reports the player dead, and
 * shows a revival banner to a player with no rebirths. The button only runs the respawn callback;
 * the overlay goes when `playerDeath` notifies and `dead()` reads false.
 */
#include "components/ui/ingame/death_overlay.h"

#include "components/game/scheduler/world_states.h"
#include "components/ui/ingame/ingame_states.h"
#include "components/ui/overlay_frame.h"
#include "components/ui/shell_services.h"
#include "platform/ui/layout.h"
#include "platform/ui/notifier.h"

namespace vorthune {

using namespace engine::ui;

std::optional<std::string> LowLevelDeathNotice::forRebirths(int64_t rebirths) {
  // Zero or less gives the text; 1 or more gives nullopt, so `showOnRespawn` shows nothing.
  if (rebirths <= 0) return std::string(kText);
  return std::nullopt;
}

void LowLevelDeathNotice::showOnRespawn(int64_t rebirths) {
  if (auto t = forRebirths(rebirths)) gameBannerState().show(*t, engine::milliseconds(7000));
}

// The character tells its revival through the player's port.
std::function<void(int64_t rebirths)>& playerRevivedNotice() {
  static std::function<void(int64_t)> notice = [](int64_t rebirths) { LowLevelDeathNotice::showOnRespawn(rebirths); };
  return notice;
}

namespace {

void deathOverlayStartOver() {
  auto& respawn = deathOverlayRespawn();
  // With no respawn set, a press does nothing and the overlay stays.
  if (!respawn) return;
  try {
    respawn();
  } catch (...) {
    // A respawn that cannot run now leaves the screen up; the player may try again.
  }
}

}  // namespace

V deathOverlay() {
  return listenableBuilder(&playerDeath(), [](BuildContext&) -> V {
    // Checked inside the builder, so each notification from `playerDeath` decides afresh between
    // the overlay and an empty box.
    if (!playerDeath().dead()) return emptyBox();
    auto body = column({overlayText("You are dead.", 36, 700), sizedBox(0, 28),
                        overlayButton("Start over", deathOverlayStartOver, "death-start-over", 18)},
                       {MainAxisAlignment::center, CrossAxisAlignment::center, MainAxisSize::min});
    return keyed("death-overlay", overlayScrim(overlayPopupScroll(body, 420)));
  });
}

}  // namespace vorthune
