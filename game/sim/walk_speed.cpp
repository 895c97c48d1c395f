/*
 * Turns an actor's level, gear, spells and timers into a walking speed in pixels per second, and
 * picks the tile where a leap ends. stepPxPerSec starts from naturalPxPerSec, which gathers the
 * flat gear bonus and the percentages for naturalWalkSpeedPxPerSec, and applies the slows last.
 * Item and spell numbers come through the WalkSpeedCatalog the caller passes. The landing code is
 * separate and asks a canStand callback about tiles. Nothing here keeps state between calls.
 */
#include "sim/walk_speed.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "imports/item_balance.h"
#include "imports/spell_balance.h"
#include "sim/items/gear_tiers.h"

namespace vorthune {
namespace {
double clampTo(double v, double lo, double hi) {
  if (!(v >= lo)) return lo;  // NaN counts as the floor
  return v > hi ? hi : v;
}
}  // namespace

// Levels below 1 count as 1. The two lines meet at level 300, where both give about 3.683, so
// changing one constant alone makes the speed jump there.
double walkSpeedMultiplierForLevel(int64_t level) {
  const double l = static_cast<double>(std::max<int64_t>(level, 1));
  if (level < 300) return 1.85 + (l - 1) / 299 * 1.833333333333334;
  return 1 + (l - 1) * 0.008974358974358977;
}

// The flat bonus joins before the clamp to 200, so the percentages scale a capped base. Level 1
// with boost, percent 10 and haste 20 gives 59.2 * 1.1 * 1.3 * 1.2, about 101.6.
double naturalWalkSpeedPxPerSec(int64_t level, bool boosted, double flatBonus, double hastePercent, double percent) {
  const double base = clampTo(walkSpeedMultiplierForLevel(level) * 32 + flatBonus, 0, 200);
  const double speed = base * ((percent / 100 + 1) * (boosted ? 1.3 : 1.0)) * (hastePercent / 100 + 1);
  return clampTo(speed, 0, 500);
}

std::optional<ItemSpeedRow> BalanceWalkSpeedCatalog::itemRow(int64_t classId) const {
  const ItemBalanceEntry* e = ItemBalanceData::entryFor(classId);
  if (!e) return std::nullopt;
  return ItemSpeedRow{std::string(itemKindName(e->kind)), e->speedBonus, e->wearDurationSeconds};
}

int64_t BalanceWalkSpeedCatalog::forgedTier(int64_t classId) const { return items::GearTiers::forgedTier(classId); }

std::optional<double> BalanceWalkSpeedCatalog::spellSpeedBonus(int64_t spellId) const {
  const SpellBalanceEntry* e = SpellBalanceData::entryFor(spellId);
  return e ? std::optional<double>(double(e->speedBonus)) : std::nullopt;
}

double WalkSpeedAuthority::equippedSpeedBonus(const WalkSpeedActor& actor, const WalkSpeedCatalog& catalog) {
  double sum = 0;
  for (const std::optional<EquippedItem>& item : actor.equipment) {
    if (!item) continue;
    const std::optional<ItemSpeedRow> row = catalog.itemRow(item->classId);
    if (!row) continue;
    // Boots with bonus 10, tier 3 and enhancement 5 add 10 + 6 + 2.5 = 18.5; other kinds count
    // only when they have a wear time.
    if (row->kind == "boots") {
      const int64_t tier = std::clamp<int64_t>(catalog.forgedTier(item->classId), 0, 7);
      const int64_t enhance = std::clamp<int64_t>(item->enhanceLevel, 0, 20);
      sum +=
          static_cast<double>(row->speedBonus) + 2.0 * static_cast<double>(tier) + 0.5 * static_cast<double>(enhance);
    } else if (row->wearDurationSeconds > 0) {
      sum += static_cast<double>(row->speedBonus);
    }
  }
  return sum;
}

double WalkSpeedAuthority::hasteBonusPercent(const WalkSpeedActor& actor, const WalkSpeedCatalog& catalog) {
  if (!actor.activeHasteSpellId) return 0;
  const int64_t id = *actor.activeHasteSpellId;
  if (id != kHasteSpellA && id != kHasteSpellB) return 0;
  return catalog.spellSpeedBonus(id).value_or(0);
}

double WalkSpeedAuthority::naturalPxPerSec(const WalkSpeedActor& actor, const WalkSpeedCatalog& catalog) {
  const double percent = actor.skillSpeedPercent + actor.uniqueSpeedPercent +
                         (actor.groveSpeedSeconds > 0 ? actor.groveBonusPercent : 0);
  return naturalWalkSpeedPxPerSec(actor.level, actor.nightDashSeconds > 0, equippedSpeedBonus(actor, catalog),
                                  hasteBonusPercent(actor, catalog), percent);
}

double WalkSpeedAuthority::stepPxPerSec(const WalkSpeedActor& actor, const WalkSpeedCatalog& catalog) {
  double v = naturalPxPerSec(actor, catalog);
  // Slows multiply after the 500 cap and stack: 100 px/s with a 0.5 slow in the stance becomes 5.
  if (actor.slowSeconds > 0) v *= actor.slowFactor;
  if (actor.iceShardSlowSeconds > 0) v *= actor.iceShardSlowFactor;
  if (actor.perseveranceStance) v *= 0.1;
  return v;
}

namespace leap_landing {

// Looks only at the eight tiles around the target, so the target's own tile is not a result. A
// leaper already next to the target has distance 0 to its own tile, which wins if canStand accepts
// it.
std::optional<TileXY> leapLandingTile(const CanStand& canStand, int64_t fromX, int64_t fromY, int64_t targetX,
                                      int64_t targetY) {
  static constexpr TileXY kAround[8] = {{0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}};
  struct Candidate {
    TileXY tile;
    int64_t chebyshev;
    double euclid, bias;
  };
  const double lx = static_cast<double>(targetX - fromX), ly = static_cast<double>(targetY - fromY);
  const double len = std::sqrt(lx * lx + ly * ly);
  std::vector<Candidate> cands;
  for (TileXY d : kAround) {
    const TileXY c{targetX + d.x, targetY + d.y};
    if (!canStand(c.x, c.y)) continue;
    const double cx = static_cast<double>(c.x - fromX), cy = static_cast<double>(c.y - fromY);
    // Negated projection on the leap direction, so a tile further along the leap sorts first; a
    // leap of length 0 has no direction to divide by.
    const double bias = len == 0 ? 0 : -(cx * lx + cy * ly) / len;
    cands.push_back({c, chebyshevDistance(c.x, c.y, fromX, fromY), std::sqrt(cx * cx + cy * cy), bias});
  }
  if (cands.empty()) return std::nullopt;
  // Full ties keep the order of kAround. From (0,0) to (3,0) with (2,0) blocked, (2,1) and (2,-1)
  // tie, and (2,1) is listed first.
  std::stable_sort(cands.begin(), cands.end(), [](const Candidate& a, const Candidate& b) {
    if (a.chebyshev != b.chebyshev) return a.chebyshev < b.chebyshev;
    if (a.euclid != b.euclid) return a.euclid < b.euclid;
    return a.bias < b.bias;
  });
  return cands.front().tile;
}

std::optional<TileXY> resolvePaidLeapLanding(const CanStand& canStand, int64_t fromX, int64_t fromY,
                                             std::optional<int64_t> aimX, std::optional<int64_t> aimY,
                                             int64_t targetX, int64_t targetY) {
  // An aimed tile counts only with both coordinates, standable and exactly one step from the
  // target; otherwise the landing is chosen automatically.
  if (aimX && aimY && canStand(*aimX, *aimY) && isChebyshevAdjacent(*aimX, *aimY, targetX, targetY))
    return TileXY{*aimX, *aimY};
  return leapLandingTile(canStand, fromX, fromY, targetX, targetY);
}

}  // namespace leap_landing

double LeapArcMotion::progress(double t) { return clampTo(t / kLeapSeconds, 0, 1); }
double LeapArcMotion::hopProgress(double t) { return clampTo(t / kHopSeconds, 0, 1); }

}  // namespace vorthune
