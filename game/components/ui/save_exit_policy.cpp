#include "components/ui/save_exit_policy.h"

#include <cmath>
#include <cstdint>

namespace vorthune {

std::string logoutRejectedMessage(bool monsterTargetingNow, double blockSecondsLeft) {
  if (monsterTargetingNow) return "Cannot log out while a monster is targeting you.";
  // NaN reads as no time left; a huge value stays a (huge) whole number.
  double up = blockSecondsLeft > 0 ? std::ceil(std::fmin(blockSecondsLeft, 1e12)) : 0;
  if (up > 0) return "Cannot log out yet. Wait " + std::to_string(int64_t(up)) + "s after monsters stop targeting you.";
  return "Cannot log out yet. Wait a moment after monsters stop targeting you.";
}

std::optional<std::string> settingsExitBlockedMessage(bool blockedByMonsterThreat, bool monsterTargetingNow,
                                                      double blockSecondsLeft, double fightStatusSecondsLeft) {
  if (fightStatusSecondsLeft > 0) return std::string("Cannot log out while fight status is active.");
  if (blockedByMonsterThreat) return logoutRejectedMessage(monsterTargetingNow, blockSecondsLeft);
  return std::nullopt;
}

}  // namespace vorthune
