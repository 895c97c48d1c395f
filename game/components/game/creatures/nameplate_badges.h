#pragma once
// Small drawings that name plates share: the guild tag and rebirth emblem
// row above the name, the golden overheal bar above the HP bar, and the short
// texts of how long until a player's reputation improves.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sim/player_reputation.h"

#include "platform/gfx/geometry.h"

namespace engine::gfx {
class Canvas;
}

namespace vorthune {

class CombatHudNameLabel;
class SnappedBatch;

// The guild tag ("[tag]") and the rebirth emblem in one row centred on
// centreX, its bottom 0.3 above the name label's top.
void paintNameplateBadges(engine::gfx::Canvas& canvas, CombatHudNameLabel& label,
                          const std::optional<std::string>& guildTag, int64_t rebirths, double centreX, double nameTop,
                          SnappedBatch* batch = nullptr);
// The name label's box grown by that row, where one is shown: what a plate
// takes on screen when plates keep apart.
engine::gfx::Rect withNameplateBadges(const engine::gfx::Rect& nameBox, CombatHudNameLabel& label,
                                      const std::optional<std::string>& guildTag, int64_t rebirths, double centreX);

// The rebirth emblem's tiers in order; each earns more of the badge: a gem,
// spikes, a flame (and the animation), wings and sparks.
enum class RebirthEmblemTier { bronze, silver, gold, vyre, phoenix, eternal };
namespace rebirth_emblem_tier {
// The last tier whose threshold (1, 2, 5, 10, 20, 50) the count reaches.
std::optional<RebirthEmblemTier> forRebirths(int64_t rebirths);
int coreRadius(RebirthEmblemTier t);
inline bool hasGem(RebirthEmblemTier t) { return t >= RebirthEmblemTier::silver; }
inline bool hasSpikes(RebirthEmblemTier t) { return t >= RebirthEmblemTier::gold; }
inline bool animates(RebirthEmblemTier t) { return t >= RebirthEmblemTier::vyre; }
inline bool hasWings(RebirthEmblemTier t) { return t >= RebirthEmblemTier::phoenix; }
inline bool hasSparks(RebirthEmblemTier t) { return t == RebirthEmblemTier::eternal; }
}  // namespace rebirth_emblem_tier

enum class RebirthEmblemInk { outline, light, base, shade, gem, gemLight, flame, flameCore, wing, wingShade, spark };

struct RebirthEmblemPixel {
  RebirthEmblemInk ink;
  int x, y;  // cells about the centre, y down
};

// The badge's pixels follow from a few rules per tier; built once per tier
// and frame and kept for the run.
struct RebirthEmblemArt {
  static const std::vector<RebirthEmblemPixel>& pixels(RebirthEmblemTier tier, int64_t frame);
  struct Bounds {
    int maxX = 0, maxY = 0, minX = 0, minY = 0;
  };
  // Over all four frames, so every frame has the same size and origin.
  static Bounds bounds(RebirthEmblemTier tier);
};

struct RebirthEmblemPainter {
  struct Size {
    double width = 0, height = 0;
  };
  static Size sizeOf(RebirthEmblemTier tier, double pixel = 0.3);
  // Six frames a second over four.
  static int64_t frameAt(int64_t epochMs);
  static uint32_t colorOf(RebirthEmblemTier tier, RebirthEmblemInk ink);
  // Top-left at (x, y): a glow from the flame tiers on, then the tier's
  // recorded picture (one per tier, frame and pixel size, kept for the run).
  static void paint(engine::gfx::Canvas& canvas, RebirthEmblemTier tier, int64_t frame, double x, double y,
                    double pixel = 0.3);
};

struct OverheadOverhealShieldBar {
  // Draws nothing for a shield or maximum below 1.
  static void paint(engine::gfx::Canvas& canvas, int64_t maxHp, int64_t shield, double left, double width);
};

struct ReputationNameplate {
  static std::string formatRemaining(double seconds);
  static std::string untilHigherRankText(double remainingSeconds, PlayerReputation current);
};

}  // namespace vorthune
