#pragma once
// Where a character logs in, given where it was saved: a dead instance floor
// and the night-reign event floor send it home, and the arena's ring without
// a running match sends it to the heights' start.
#include <cstdint>

namespace vorthune {

struct LoginWorldPose {
  int64_t floorId = 0;
  int64_t gridX = 0;
  int64_t gridY = 0;
  friend bool operator==(const LoginWorldPose&, const LoginWorldPose&) = default;
};

inline constexpr int64_t kNightReignEventFloorId = 104;
inline constexpr int64_t kArenaFloorId = 103;
inline constexpr LoginWorldPose kLoginHomePose{101, 101, 107};

// The arena's ring on its floor: 76 < x <= 108 and 86 < y <= 109.
bool insideArenaBounds(int64_t floorId, int64_t x, int64_t y);

LoginWorldPose resolveLoginWorldPose(bool liveInstanceFloor, int64_t floorId, int64_t x, int64_t y,
                                     bool hasActiveArenaMatch = false, LoginWorldPose home = kLoginHomePose);

}  // namespace vorthune
