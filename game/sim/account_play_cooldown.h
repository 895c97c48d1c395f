#pragma once
// The cooldown after starting an arena match or a quest giver's activity:
// 1200 s from the start, and how the time left is written for the player.
#include <optional>
#include <string>

#include "core/codec/wire_time.h"

namespace vorthune {

struct AccountPlayCooldown {
  static constexpr double kCooldownSeconds = 1200;
  // Seconds left (0 when none); a start in the future gives more than 1200.
  static double remainingSeconds(std::optional<codec::WireTime> startedAt, codec::WireTime now);
  // "MM:SS" of the seconds rounded up, clamped to 0..86400 ("1440:00" at most).
  static std::string formatRemaining(double seconds);
};

}  // namespace vorthune
