#pragma once
// A player's open-world standing, best first, and its wire names.
#include <string_view>

namespace vorthune {

enum class PlayerReputation { peaceful, neutral, hostile };

inline std::string_view playerReputationWire(PlayerReputation r) {
  return r == PlayerReputation::hostile ? "hostile" : r == PlayerReputation::neutral ? "neutral" : "peaceful";
}
// "hostile" and "neutral" by name; anything else is peaceful.
inline PlayerReputation playerReputationFromWire(std::string_view s) {
  return s == "hostile" ? PlayerReputation::hostile : s == "neutral" ? PlayerReputation::neutral : PlayerReputation::peaceful;
}

}  // namespace vorthune
