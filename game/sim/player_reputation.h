#pragma once
// A player's open-world standing, best first, and its wire names.
#include <cstdint>
#include <optional>
#include <string_view>

#include "core/codec/wire_time.h"

namespace vorthune {

enum class PlayerReputation { peaceful, neutral, hostile };

inline std::string_view playerReputationWire(PlayerReputation r) {
  return r == PlayerReputation::hostile ? "hostile" : r == PlayerReputation::neutral ? "neutral" : "peaceful";
}
// "hostile" and "neutral" by name; anything else is peaceful.
inline PlayerReputation playerReputationFromWire(std::string_view s) {
  return s == "hostile"   ? PlayerReputation::hostile
         : s == "neutral" ? PlayerReputation::neutral
                          : PlayerReputation::peaceful;
}

struct ReputationTiming {
  static constexpr int64_t kHostileSeconds = 12 * 3600;
  static constexpr int64_t kNeutralSeconds = 7 * 86400;
  // Hostile while the last player kill is under 12 hours old; else peaceful
  // without an attack in the last 7 days; else neutral.
  static PlayerReputation statusAt(std::optional<codec::WireTime> lastAttack, std::optional<codec::WireTime> lastKill,
                                   codec::WireTime now) {
    if (lastKill && secondsSince(*lastKill, now) < kHostileSeconds) return PlayerReputation::hostile;
    if (!lastAttack || secondsSince(*lastAttack, now) >= kNeutralSeconds) return PlayerReputation::peaceful;
    return PlayerReputation::neutral;
  }
  // Seconds until the standing gets better; 0 when it cannot.
  static double secondsUntilHigherRank(std::optional<codec::WireTime> lastAttack,
                                       std::optional<codec::WireTime> lastKill, codec::WireTime now) {
    double left = 0;
    switch (statusAt(lastAttack, lastKill, now)) {
      case PlayerReputation::hostile: left = double(kHostileSeconds) - secondsSince(*lastKill, now); break;
      case PlayerReputation::neutral: left = double(kNeutralSeconds) - secondsSince(*lastAttack, now); break;
      case PlayerReputation::peaceful: break;
    }
    return left > 0 ? left : 0;
  }

 private:
  static double secondsSince(codec::WireTime at, codec::WireTime now) {
    return double(now.epochMicros - at.epochMicros) / 1e6;
  }
};

}  // namespace vorthune
