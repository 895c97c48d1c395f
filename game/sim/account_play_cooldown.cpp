/*
 * Works out what is left of a fixed cooldown from two time stamps, and turns seconds into
 * minutes-and-seconds text.
 */
#include "sim/account_play_cooldown.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace vorthune {

double AccountPlayCooldown::remainingSeconds(std::optional<codec::WireTime> startedAt, codec::WireTime now) {
  if (!startedAt) return 0;
  // Both are UTC microseconds since the epoch, so zones cannot skew them.
  const double elapsed = double(now.epochMicros - startedAt->epochMicros) / 1000000.0;
  const double left = kCooldownSeconds - elapsed;
  return left > 0 ? left : 0;
}

std::string AccountPlayCooldown::formatRemaining(double seconds) {
  // NaN becomes 0 first: the clamp would let it through, and casting it to an integer is
  // undefined.
  double up = std::isnan(seconds) ? 0 : std::ceil(seconds);
  up = std::clamp(up, 0.0, 86400.0);
  const auto whole = static_cast<long long>(up);
  char text[24];
  // 61.2 was rounded up to 62 and reads 01:02.
  std::snprintf(text, sizeof text, "%02lld:%02lld", whole / 60, whole % 60);
  return text;
}

}  // namespace vorthune
