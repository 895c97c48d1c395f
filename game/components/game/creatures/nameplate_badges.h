#pragma once
// Small drawings that name plates share: the guild tag and rebirth emblem
// row above the name, the golden overheal bar above the HP bar, and the short
// texts of how long until a player's reputation improves.
#include <cstdint>
#include <optional>
#include <string>

#include "sim/player_reputation.h"

namespace engine::gfx {
class Canvas;
}

namespace vorthune {

class CombatHudNameLabel;


// The guild tag ("[tag]") and the rebirth emblem in one row centred on
// centreX, its bottom 0.3 above the name label's top.
void paintNameplateBadges(engine::gfx::Canvas& canvas, CombatHudNameLabel& label,
                          const std::optional<std::string>& guildTag, int64_t rebirths, double centreX,
                          double nameTop);

// The emblem tier of a rebirth count (none below one rebirth), and its size
// in world pixels at an art pixel size.
std::optional<int64_t> rebirthEmblemTier(int64_t rebirths);
double rebirthEmblemSize(int64_t tier, double pixel = 0.3);
// The emblem's frame now: 6 frames a second over 4.
int64_t rebirthEmblemFrameAt(int64_t epochMs);

struct OverheadOverhealShieldBar {
  // Draws nothing for a shield or maximum below 1.
  static void paint(engine::gfx::Canvas& canvas, int64_t maxHp, int64_t shield, double left, double width);
};

struct ReputationNameplate {
  static std::string formatRemaining(double seconds);
  static std::string untilHigherRankText(double remainingSeconds, PlayerReputation current);
};

}  // namespace vorthune
