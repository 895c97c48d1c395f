/*
 * Turns raw heal, shield and damage amounts into the whole numbers a caller applies, and reads or
 * changes no world state itself. Both spell heals end in earthScaledHealAmount, while an incoming
 * heal takes its bonus from the missing hit point curve by way of the class's skill loadout.
 */
#include "sim/combat/heal_math.h"

#include <algorithm>

#include "core/numbers.h"
#include "sim/combat/combat_math.h"
#include "sim/progression/missing_hp_curve.h"
#include "sim/progression/skill_loadout.h"

namespace vorthune::heal_math {

int64_t earthScaledHealAmount(int64_t amount, double earth) {
  if (amount <= 0) return 0;
  // Earth is rounded to whole points first, and the lookup gives those points for any element, so
  // the damage formula sees one proficiency throughout.
  const double points = double(roundHalfAway(earth));
  return combat_math::applyOutgoingDamage(
      amount, DamageElement::earth, [points](DamageElement) { return points; }, points);
}

int64_t friendHealingPower(double earth, std::optional<double> multiplier, int64_t power) {
  // A missing multiplier counts as 3, and the fraction is dropped before earth scaling: power 5 at
  // 2.5 enters as 12.
  return earthScaledHealAmount(truncateToInt(double(power) * multiplier.value_or(3)), earth);
}

int64_t breathOfForestTickHeal(double earth, int64_t base, int64_t perLevel, std::optional<int64_t> baseOverride,
                               std::optional<int64_t> perLevelOverride, int64_t level) {
  return earthScaledHealAmount(baseOverride.value_or(base) + level * perLevelOverride.value_or(perLevel), earth);
}

std::string potionRestoreLabel(int64_t amount, int64_t percent, std::string_view name) {
  std::string out = "+" + std::to_string(amount) + " " + std::string(name);
  if (percent >= 1) out += " +" + std::to_string(percent) + "% max";
  return out;
}

int64_t grantedOverhealShield(int64_t amount, int64_t current, int64_t maxHp) {
  // The floor of 0 keeps clamp's upper bound from falling below its lower one, which would be
  // undefined.
  const int64_t cap = std::max<int64_t>(maxHp, 0);
  if (amount > 0) return std::clamp<int64_t>(amount + current, 0, cap);
  // With nothing to add, an existing shield is still cut to the cap, as when maximum hit points
  // have dropped.
  return std::clamp<int64_t>(current, 0, cap);
}

double overhealShieldFraction(int64_t maxHp, int64_t shield) {
  if (shield < 1 || maxHp < 1) return 0;
  return std::clamp(double(shield) / double(maxHp), 0.0, 1.0);
}

double warriorHealBonusPercentForClassIds(int64_t hp, std::optional<std::string_view> classId, int64_t maxHp,
                                          const SkillPointMap& points) {
  const auto loadout = SkillTrees::loadout(classId, points);
  return missing_hp_curve::missingHpBonusPercent(hp, maxHp, loadout->warriorHealMaxBonusPercent());
}

int64_t scaleIncomingHealForClassIds(int64_t heal, int64_t hp, std::optional<std::string_view> classId,
                                     int64_t maxHp, const SkillPointMap& points) {
  if (heal <= 0) return 0;
  const double percent = warriorHealBonusPercentForClassIds(hp, classId, maxHp, points);
  // The negated test also catches NaN, so the heal then passes unchanged. At 25 percent a heal of
  // 200 becomes 250.
  if (!(percent > 0)) return heal;
  return roundHalfAway(double(heal) * (percent / 100 + 1));
}

DenyDeathAbsorb absorbDenyDeathHit(bool armed, int64_t hp, int64_t damage) {
  if (armed && damage > 0) {
    // A hit of 50 on 30 hit points leaves 1 and reports 29 taken.
    if (hp - damage < 1) return {std::min<int64_t>(hp, 1), std::max<int64_t>(hp - 1, 0), true};
    return {hp - damage, damage, false};
  }
  // Overkill is not counted: 50 on 30 reports 30 taken. Negative damage cannot heal, because the
  // upper bound is the current hit points.
  const int64_t after = std::clamp<int64_t>(hp - damage, 0, std::max<int64_t>(hp, 0));
  return {after, hp - after, false};
}

}  // namespace vorthune::heal_math
