/*
 * Chooses between a new path and a stop after a refused step, ages out refused tiles, and finds
 * where a refused step was heading.
 */
#include "components/game/click_move_route.h"

#include <cmath>

namespace vorthune {

ClickMoveBlockedAction ClickMoveRoute::onStepBlocked() {
  if (_blockedCount >= kRepathBudget) return ClickMoveBlockedAction::stop;
  ++_blockedCount;
  return ClickMoveBlockedAction::repath;
}

void ClickMoveRoute::tick(double dt) {
  if (_rejected.empty() || !std::isfinite(dt)) return;
  for (auto it = _rejected.begin(); it != _rejected.end();) {
    it->second -= dt;
    // erase hands back the entry after the removed one, so the walk goes on from there. A tile
    // remembered at 1.0 s is gone after two ticks of 0.5.
    it = it->second <= 0 ? _rejected.erase(it) : std::next(it);
  }
}

bool click_move_route::isRepathableMoveRejectReason(std::string_view reason) {
  return reason == "blocked" || reason == "desync" || reason == "not_adjacent";
}

std::optional<TileXY> click_move_route::rejectedStepDestination(const std::vector<PublishedStep>& publishedSteps,
                                                                int64_t x, int64_t y) {
  for (auto it = publishedSteps.rbegin(); it != publishedSteps.rend(); ++it)
    if (it->fromX == x && it->fromY == y) return TileXY{it->toX, it->toY};
  return std::nullopt;
}

}  // namespace vorthune
