#pragma once
// How fast a player walks (natural speed and the step speed under slows), and
// where a leap lands.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "core/tile_geometry.h"

namespace vorthune {

// The progression's walk rule: the level multiplier and the natural speed
// from level, boost, flat bonus and percentages.
double walkSpeedMultiplierForLevel(int64_t level);
double naturalWalkSpeedPxPerSec(int64_t level, bool boosted, double flatBonus, double hastePercent, double percent);

struct EquippedItem {
  int64_t classId = 0;
  int64_t enhanceLevel = 0;
};

// The actor values the speed rules read.
struct WalkSpeedActor {
  int64_t level = 1;               // level of the actor's experience
  double skillSpeedPercent = 0;    // the skill tree's passive movement bonus
  double uniqueSpeedPercent = 0;   // unique items and wings
  std::array<std::optional<EquippedItem>, 12> equipment;
  double nightDashSeconds = 0;
  std::optional<int64_t> activeHasteSpellId;
  double groveSpeedSeconds = 0;
  double groveBonusPercent = 0;
  double slowSeconds = 0;
  double slowFactor = 1;
  double iceShardSlowSeconds = 0;
  double iceShardSlowFactor = 1;
  bool perseveranceStance = false;
};

struct ItemSpeedRow {
  std::string kind;
  int64_t speedBonus = 0;
  int64_t wearDurationSeconds = 0;
};

// Catalogue lookups the speed rules need (item balance, gear tiers, spells).
class WalkSpeedCatalog {
 public:
  virtual ~WalkSpeedCatalog() = default;
  virtual std::optional<ItemSpeedRow> itemRow(int64_t classId) const = 0;
  virtual int64_t forgedTier(int64_t classId) const = 0;
  virtual std::optional<double> spellSpeedBonus(int64_t spellId) const = 0;
};

// The speed rows of the balance tables a world runs on: an item's kind,
// speed bonus and wear time, a forged piece's tier and a haste's bonus. A
// table not loaded has no rows.
class BalanceWalkSpeedCatalog final : public WalkSpeedCatalog {
 public:
  std::optional<ItemSpeedRow> itemRow(int64_t classId) const override;
  int64_t forgedTier(int64_t classId) const override;
  std::optional<double> spellSpeedBonus(int64_t spellId) const override;
};

struct WalkSpeedAuthority {
  static constexpr int64_t kHasteSpellA = 9005;
  static constexpr int64_t kHasteSpellB = 9006;

  static double naturalPxPerSec(const WalkSpeedActor& actor, const WalkSpeedCatalog& catalog);
  static double stepPxPerSec(const WalkSpeedActor& actor, const WalkSpeedCatalog& catalog);
  static double equippedSpeedBonus(const WalkSpeedActor& actor, const WalkSpeedCatalog& catalog);
  static double hasteBonusPercent(const WalkSpeedActor& actor, const WalkSpeedCatalog& catalog);
};

namespace leap_landing {
using CanStand = std::function<bool(int64_t x, int64_t y)>;
inline bool isChebyshevAdjacent(int64_t ax, int64_t ay, int64_t bx, int64_t by) {
  return chebyshevDistance(ax, ay, bx, by) == 1;
}
std::optional<TileXY> leapLandingTile(const CanStand& canStand, int64_t fromX, int64_t fromY, int64_t targetX,
                                      int64_t targetY);
std::optional<TileXY> resolvePaidLeapLanding(const CanStand& canStand, int64_t fromX, int64_t fromY,
                                             std::optional<int64_t> aimX, std::optional<int64_t> aimY,
                                             int64_t targetX, int64_t targetY);
}  // namespace leap_landing

struct LeapArcMotion {
  static constexpr double kLeapSeconds = 0.45;
  static constexpr double kHopSeconds = 0.28;
  static double progress(double t);
  static double hopProgress(double t);
};

}  // namespace vorthune
