/*
 * Judges a requested grid step and lays out the steps that carry it out. An origin up to one tile
 * from the actor is accepted, and the step chain closes that gap with an extra step first. Nothing
 * is stored between calls.
 */
#include "sim/movement_authority.h"

namespace vorthune {

MoveStartValidation MoveStartValidationRules::validateMoveStart(int64_t floorId, int64_t fromX, int64_t fromY,
                                                                int64_t dirX, int64_t dirY,
                                                                const IsWalkable& isWalkable) {
  if (!isUnitDirection(dirX, dirY)) return MoveStartValidation::rejected("invalid_direction");
  // Wrapping add: an origin at the edge of the integers fails the adjacency
  // guard instead of overflowing.
  const int64_t toX = static_cast<int64_t>(static_cast<uint64_t>(fromX) + static_cast<uint64_t>(dirX));
  const int64_t toY = static_cast<int64_t>(static_cast<uint64_t>(fromY) + static_cast<uint64_t>(dirY));
  // With a unit direction this fails only on a wrap: fromX at the largest integer plus 1 lands on
  // the smallest.
  if (!validateGridStep(fromX, fromY, toX, toY)) return MoveStartValidation::rejected("not_adjacent");
  // A missing walkability test counts as blocked.
  if (!isWalkable || !isWalkable(floorId, toX, toY)) return MoveStartValidation::rejected("blocked");
  return MoveStartValidation::accepted(fromX, fromY, toX, toY);
}

// Actor at (4, 5), origin (5, 5), direction (1, 0): first (4, 5) to (5, 5), then (5, 5) to (6, 5).
// Distance is not checked here, so the origin must already have been accepted.
std::vector<MoveGridStep> MoveStepChain::steps(int64_t tileX, int64_t tileY, int64_t dirX, int64_t dirY,
                                               int64_t originX, int64_t originY) {
  const MoveGridStep requested{originX, originY, originX + dirX, originY + dirY};
  if (tileX == originX && tileY == originY) return {requested};
  return {MoveGridStep{tileX, tileY, originX, originY}, requested};
}

MoveStartOriginPolicy MovementAuthority::classifyIntentOrigin(int64_t actorFloorId, int64_t actorTileX,
                                                              int64_t actorTileY, int64_t claimedFromX,
                                                              int64_t claimedFromY, int64_t claimedFloorId) {
  // Floors are compared first, since tile distance means nothing between two floors.
  if (claimedFloorId != actorFloorId) return MoveStartOriginPolicy::rejectWrongFloor;
  if (chebyshevDistance(actorTileX, actorTileY, claimedFromX, claimedFromY) < 2) return MoveStartOriginPolicy::accept;
  return MoveStartOriginPolicy::rejectDesync;
}

}  // namespace vorthune
