/*
 * Picks the login place by checking the floor first and the arena ring second; other saved places
 * are kept.
 */
#include "sim/login_world_pose.h"

namespace vorthune {

bool insideArenaBounds(int64_t floorId, int64_t x, int64_t y) {
  return floorId == kArenaFloorId && x > 76 && x <= 108 && y > 86 && y <= 109;
}

LoginWorldPose resolveLoginWorldPose(bool liveInstanceFloor, int64_t floorId, int64_t x, int64_t y,
                                     bool hasActiveArenaMatch, LoginWorldPose home) {
  if ((floorId <= -1000 && !liveInstanceFloor) || floorId == kNightReignEventFloorId) return home;
  // This place is fixed and does not follow a caller's own `home`.
  if (!hasActiveArenaMatch && insideArenaBounds(floorId, x, y)) return {101, 101, 107};
  return {floorId, x, y};
}

}  // namespace vorthune
