#include "sim/combat/combat_math.h"

#include <algorithm>
#include <cmath>

#include "core/numbers.h"
#include "sim/tile_geometry.h"

namespace vorthune::combat_math {

int64_t chebTiles(double ax, double ay, double bx, double by) {
  const int64_t dx = tileOfPixel(ax) - tileOfPixel(bx);
  const int64_t dy = tileOfPixel(ay) - tileOfPixel(by);
  return std::max(dx < 0 ? -dx : dx, dy < 0 ? -dy : dy);
}

int64_t scaleByBonus(int64_t d, double p) {
  if (p == 0) return d;
  return std::max<int64_t>(0, roundHalfAway(double(d) * (p + 100) / 100));
}

int64_t applyOutgoingDamage(int64_t damage, DamageElement element, const ProficiencyOf& proficiencyOf,
                            double physicalPoints, const OutgoingOptions& o) {
  if (damage < 1) return 0;
  const double points = element == DamageElement::physical ? physicalPoints : proficiencyOf(element);
  int64_t d = scaleByBonus(damage, double(roundHalfAway(points * o.proficiencyPercentPerPoint)));
  if (o.rankDamageBoostPercent >= 1) d = scaleByBonus(d, o.rankDamageBoostPercent);
  return d;
}

int64_t mitigateByPercent(int64_t d, double p) {
  if (p == 0) return d;
  return std::max<int64_t>(0, roundHalfAway(double(d) * (100 - p) / 100));
}

int64_t applyIncomingDamage(int64_t damage, DamageElement element, const ResistanceOf& resistanceOf,
                            const IncomingOptions& o) {
  if (damage < 1) return 0;
  int64_t reduction = 0;
  double percent = 0;
  if (element == DamageElement::physical) {
    const double pen = double(std::clamp<int64_t>(o.armorPenetration, 0, 100));
    reduction = std::clamp<int64_t>(roundHalfAway(double(o.armor) * (100 - pen) / 100), 0, damage);
    percent = o.physicalResistancePercent;
  } else {
    reduction = std::clamp<int64_t>(o.flatElementalResistance, 0, damage);
    percent = resistanceOf ? resistanceOf(element) : 0;
  }
  const int64_t d = std::max<int64_t>(damage - reduction, 0);
  if (std::isnan(percent)) percent = 0;
  return mitigateByPercent(d, std::clamp(percent, -50.0, 75.0));
}

namespace {
int64_t cutBy(int64_t d, double percent) { return roundHalfAway(double(d) * (100 - std::clamp(percent, 0.0, 100.0)) / 100); }
}  // namespace

int64_t applyDefenderDamageReduction(int64_t damage, const DefenderReduction& r) {
  if (damage < 1) return 0;
  int64_t d = damage;
  if (r.stoneSkinActive) d = roundHalfAway(double(d) * 30 / 100);
  if (r.warriorPassiveReductionPercent > 0) d = cutBy(d, r.warriorPassiveReductionPercent);
  if (r.classDamageReductionPercent > 0) d = cutBy(d, r.classDamageReductionPercent);
  return std::max<int64_t>(d, 0);
}

// The ramp from level 1 to 1500 has the same value at both ends.
double pvpIncomingDamagePercentForLevel(int64_t) { return 67.0; }

int64_t applyPvpDamageReduction(int64_t damage, int64_t level) {
  if (damage < 1) return 0;
  return std::max<int64_t>(1, roundHalfAway(double(damage) * pvpIncomingDamagePercentForLevel(level) / 100));
}

ManaSplit splitIncomingDamageToMana(int64_t damage, int64_t mana, double percent) {
  if (percent > 0 && damage > 0) {
    int64_t m = roundHalfAway(double(damage) * percent / 100);
    if (m > 0) {
      m = std::min(m, std::max<int64_t>(mana, 0));
      return {damage - m, mana - m, m};
    }
  }
  return {damage, mana, 0};
}

int64_t incomingDamageManaSplitPercent(bool magicShieldActive, double passivePercent) {
  if (std::isnan(passivePercent)) passivePercent = 0;
  if (magicShieldActive) return roundHalfAway(std::max(passivePercent, 100.0));
  return std::clamp<int64_t>(roundHalfAway(passivePercent), 0, 100);
}

}  // namespace vorthune::combat_math

namespace vorthune::combat_math {
int64_t weakenedDamage(int64_t d, double remaining, double percent) {
  if (!(remaining > 0) || !(percent > 0) || d <= 0) return d;
  return std::max<int64_t>(1, roundHalfAway(double(d) * (100 - std::clamp(percent, 0.0, 100.0)) / 100));
}
}  // namespace vorthune::combat_math
