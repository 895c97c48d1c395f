#pragma once
// One click-to-walk route of the local player: the clicked goal, the tiles
// the simulation refused lately (avoided for a second), and the re-path
// budget after refused steps.
#include <cstdint>
#include <map>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "core/tile_geometry.h"

namespace vorthune {

enum class ClickMoveBlockedAction { repath, stop };

// One step the player character sent.
struct PublishedStep {
  int64_t fromX = 0, fromY = 0, toX = 0, toY = 0;
};

class ClickMoveRoute {
 public:
  static constexpr int64_t kRepathBudget = 24;
  static constexpr double kRejectedTileSeconds = 1.0;

  ClickMoveRoute(int64_t goalX, int64_t goalY) : goalX(goalX), goalY(goalY) {}

  int64_t goalX, goalY;
  bool exactFirst = true;
  bool nearbyFallback = true;
  std::optional<TileXY> nearbyTarget;
  std::optional<int64_t> pathLimit;
  std::optional<int64_t> maxExpansions;
  int64_t diagonalCost = 3;

  bool isRejectedTile(int64_t x, int64_t y) const { return _rejected.count({x, y}) != 0; }
  void rememberRejectedTile(int64_t x, int64_t y) { _rejected[{x, y}] = kRejectedTileSeconds; }
  ClickMoveBlockedAction onStepBlocked();
  void tick(double dt);
  int64_t blockedCount() const { return _blockedCount; }

 private:
  int64_t _blockedCount = 0;
  std::map<std::pair<int64_t, int64_t>, double> _rejected;
};

namespace click_move_route {
bool isRepathableMoveRejectReason(std::string_view reason);
// The destination of the last published step that started at (x, y).
std::optional<TileXY> rejectedStepDestination(const std::vector<PublishedStep>& publishedSteps, int64_t x, int64_t y);
}  // namespace click_move_route

}  // namespace vorthune
