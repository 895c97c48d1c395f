#pragma once
// Whether the settings may take the player out of the game: the refusal text
// while a fight or a monster threat blocks logging out.
#include <optional>
#include <string>

namespace vorthune {

// The combat rule's log-out refusal for a monster threat.
std::string logoutRejectedMessage(bool monsterTargetingNow, double blockSecondsLeft);

// The refusal text, or none when leaving is allowed.
std::optional<std::string> settingsExitBlockedMessage(bool blockedByMonsterThreat, bool monsterTargetingNow,
                                                      double blockSecondsLeft, double fightStatusSecondsLeft);

}  // namespace vorthune
