#pragma once
// Stateless rules of one grid step: direction and adjacency checks, the step
// chain of a move request, the origin a client claims, the pose clamp, and
// the client's step-start and chaining rules.
#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/tile_geometry.h"

namespace vorthune {

struct MoveStartValidation {
  bool ok = false;
  int64_t fromX = 0, fromY = 0, toX = 0, toY = 0;
  std::string reason;

  static MoveStartValidation accepted(int64_t fromX, int64_t fromY, int64_t toX, int64_t toY) {
    return {true, fromX, fromY, toX, toY, ""};
  }
  static MoveStartValidation rejected(std::string reason) { return {false, 0, 0, 0, 0, std::move(reason)}; }
};

struct MoveGridStep {
  int64_t fromX = 0, fromY = 0, toX = 0, toY = 0;
  friend bool operator==(const MoveGridStep&, const MoveGridStep&) = default;
};

enum class MoveStartOriginPolicy { accept, rejectWrongFloor, rejectDesync };

struct MoveStartValidationRules {
  using IsWalkable = std::function<bool(int64_t floorId, int64_t x, int64_t y)>;

  static bool isUnitDirection(int64_t dirX, int64_t dirY) {
    return !(dirX == 0 && dirY == 0) && dirX >= -1 && dirX <= 1 && dirY >= -1 && dirY <= 1;
  }
  static bool validateGridStep(int64_t fromX, int64_t fromY, int64_t toX, int64_t toY) {
    return chebyshevDistance(fromX, fromY, toX, toY) == 1;
  }
  // Only the destination is tested: a diagonal may cut past blocked corners.
  static MoveStartValidation validateMoveStart(int64_t floorId, int64_t fromX, int64_t fromY, int64_t dirX,
                                               int64_t dirY, const IsWalkable& isWalkable);
};

struct MoveStepChain {
  // One step from the origin, preceded by a catch-up step when the actor
  // stands one tile off the origin.
  static std::vector<MoveGridStep> steps(int64_t tileX, int64_t tileY, int64_t dirX, int64_t dirY, int64_t originX,
                                         int64_t originY);
};

struct MovementAuthority {
  static MoveStartOriginPolicy classifyIntentOrigin(int64_t actorFloorId, int64_t actorTileX, int64_t actorTileY,
                                                    int64_t claimedFromX, int64_t claimedFromY,
                                                    int64_t claimedFloorId);

  // Keeps a client-reported pose within two tiles of the last accepted one.
  // Pose: any type with floorId, x, y (pixels) and hp. A pose whose position
  // is not a finite number is held at the last accepted position too.
  template <class Pose>
  static Pose clampPose(const Pose& incoming, const Pose* lastAccepted) {
    if (!lastAccepted) return incoming;
    if (lastAccepted->hp < 1 && incoming.hp > 0) return incoming;
    if (incoming.floorId != lastAccepted->floorId) return incoming;
    const bool finite =
        std::isfinite(static_cast<double>(incoming.x)) && std::isfinite(static_cast<double>(incoming.y));
    if (finite) {
      // Tile differences in double: far-off pixels cannot overflow.
      auto diff = [](double a, double b) {
        const double size = static_cast<double>(kTileSize);
        const double d = std::fabs(std::trunc(a / size) - std::trunc(b / size));
        return d > 999 ? 999.0 : d;
      };
      const double dx = diff(static_cast<double>(incoming.x), static_cast<double>(lastAccepted->x));
      const double dy = diff(static_cast<double>(incoming.y), static_cast<double>(lastAccepted->y));
      if ((dx > dy ? dx : dy) <= 2) return incoming;
    }
    Pose out = incoming;
    out.x = lastAccepted->x;
    out.y = lastAccepted->y;
    return out;
  }
  template <class Pose>
  static Pose clampPose(const Pose& incoming, const std::optional<Pose>& lastAccepted) {
    return clampPose(incoming, lastAccepted ? &*lastAccepted : nullptr);
  }
};

struct GridStepStart {
  // Closed doors are entered only straight, and only by movers that may open them.
  static bool canAttemptClosedDoorStep(bool closedDoorAtTarget, int64_t dx, int64_t dy, bool mayOpenDoors) {
    const bool straight = (dx == 0) != (dy == 0) && dx >= -1 && dx <= 1 && dy >= -1 && dy <= 1;
    return closedDoorAtTarget && mayOpenDoors && straight;
  }
};

namespace grid_step_start {
inline bool canStartQueuedGridStep(bool targetIsClosedDoor, bool targetIsFree, bool mayOpenDoors) {
  return targetIsFree || (targetIsClosedDoor && mayOpenDoors);
}
}  // namespace grid_step_start

struct WalkKinematics {
  static constexpr double kMaxChainLeftover = 1.0 / 30.0;
  // Time carried from a finished visual step into the next (at most a frame).
  static double visualChainLeftover(double leftoverSeconds) {
    if (!(leftoverSeconds > 0)) return 0;
    return leftoverSeconds < kMaxChainLeftover ? leftoverSeconds : kMaxChainLeftover;
  }
};

}  // namespace vorthune
