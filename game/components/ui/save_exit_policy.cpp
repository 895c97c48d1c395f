/*
 * Picks the text that refuses leaving the game, taking the monster-threat wording from the combat
 * rule.
 */
#include "components/ui/save_exit_policy.h"

#include "sim/combat/combat_timers.h"

namespace vorthune {

std::string logoutRejectedMessage(bool monsterTargetingNow, double blockSecondsLeft) {
  return CombatStatusAuthority::logoutRejectedMessage(monsterTargetingNow, blockSecondsLeft);
}

std::optional<std::string> settingsExitBlockedMessage(bool blockedByMonsterThreat, bool monsterTargetingNow,
                                                      double blockSecondsLeft, double fightStatusSecondsLeft) {
  // Tested first, so a player under both blocks reads the fight text; at exactly 0 seconds it no
  // longer blocks.
  if (fightStatusSecondsLeft > 0) return std::string("Cannot log out while fight status is active.");
  if (blockedByMonsterThreat) return logoutRejectedMessage(monsterTargetingNow, blockSecondsLeft);
  return std::nullopt;
}

}  // namespace vorthune
