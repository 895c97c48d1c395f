/*
 * Turns weapon, level and proficiency numbers into outgoing damage, and outgoing damage into what
 * a defender loses in hit points and mana. On the attacker's side the weapon share goes through
 * the level curve, then class, area and proficiency scalings and the random rolls can follow; on
 * the defender's side come armour or resistance, class reductions, the PvP cut and the mana split.
 * Nothing is kept between calls: the inputs are the arguments, the balance tables and the caller's
 * random generator. Most steps round to a whole number, so changing their order can change the
 * result.
 */
#include "sim/combat/combat_math.h"

#include <algorithm>
#include <cmath>

#include "core/numbers.h"
#include "core/rng.h"
#include "core/spell_ids.h"
#include "imports/level_scale.h"
#include "imports/spell_balance.h"
#include "core/tile_geometry.h"

namespace vorthune::combat_math {

int64_t chebTiles(double ax, double ay, double bx, double by) {
  // Positions become tiles before the subtraction, so two points a pixel apart across a tile
  // border are 1 tile apart.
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
  // The callback is not called for physical damage; for other elements it must be set, as calling
  // an empty std::function throws.
  const double points = element == DamageElement::physical ? physicalPoints : proficiencyOf(element);
  // The percent is rounded before use: 3 points at 2.5 give 7.5, applied as 8 %. The rank boost
  // then multiplies that result instead of adding to the percent.
  int64_t d = scaleByBonus(damage, double(roundHalfAway(points * o.proficiencyPercentPerPoint)));
  if (o.rankDamageBoostPercent >= 1) d = scaleByBonus(d, o.rankDamageBoostPercent);
  return d;
}

int64_t mitigateByPercent(int64_t d, double p) {
  if (p == 0) return d;
  // A negative percent is a weakness and raises the damage: at -50, 100 becomes 150.
  return std::max<int64_t>(0, roundHalfAway(double(d) * (100 - p) / 100));
}

int64_t applyIncomingDamage(int64_t damage, DamageElement element, const ResistanceOf& resistanceOf,
                            const IncomingOptions& o) {
  if (damage < 1) return 0;
  const double elementPercent = element != DamageElement::physical && resistanceOf ? resistanceOf(element) : 0;
  return applyIncomingDamageWith(damage, element, elementPercent, o);
}

// The flat part comes off before the percent. 100 physical damage against armour 40 with 25
// penetration loses 30, and 50 % resistance then leaves 35.
int64_t applyIncomingDamageWith(int64_t damage, DamageElement element, double elementPercent,
                                const IncomingOptions& o) {
  if (damage < 1) return 0;
  int64_t reduction = 0;
  double percent = 0;
  if (element == DamageElement::physical) {
    // No armour takes nothing off, whatever the penetration (most monsters).
    if (o.armor != 0) {
      const double pen = double(std::clamp<int64_t>(o.armorPenetration, 0, 100));
      reduction = std::clamp<int64_t>(roundHalfAway(double(o.armor) * (100 - pen) / 100), 0, damage);
    }
    percent = o.physicalResistancePercent;
  } else {
    reduction = std::clamp<int64_t>(o.flatElementalResistance, 0, damage);
    percent = elementPercent;
  }
  const int64_t d = std::max<int64_t>(damage - reduction, 0);
  // Must come before the clamp, which would let NaN through because comparisons with it are false.
  if (std::isnan(percent)) percent = 0;
  // At least a quarter of the remaining damage gets past resistance, and a weakness adds at most
  // half.
  return mitigateByPercent(d, std::clamp(percent, -50.0, 75.0));
}

namespace {
int64_t cutBy(int64_t d, double percent) {
  return roundHalfAway(double(d) * (100 - std::clamp(percent, 0.0, 100.0)) / 100);
}
}  // namespace

// The cuts multiply one after another: 200 under stone skin is 60, a 10 % passive makes it 54 and
// a 10 % class cut 49. Unlike the PvP cut, this can end at 0.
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
      // Mana pays no more than there is, and hit points take the rest: 100 damage at 50 % with 30
      // mana gives 70 to hit points and 30 to mana.
      m = std::min(m, std::max<int64_t>(mana, 0));
      return {damage - m, mana - m, m};
    }
  }
  return {damage, mana, 0};
}

int64_t incomingDamageManaSplitPercent(bool magicShieldActive, double passivePercent) {
  // With NaN as its first argument std::max would return NaN, so it is replaced first.
  if (std::isnan(passivePercent)) passivePercent = 0;
  if (magicShieldActive) return roundHalfAway(std::max(passivePercent, 100.0));
  return std::clamp<int64_t>(roundHalfAway(passivePercent), 0, 100);
}

}  // namespace vorthune::combat_math

namespace vorthune::combat_math {
int64_t weakenedDamage(int64_t d, double remaining, double percent) {
  // The negated comparisons also catch NaN, which leaves the damage unchanged.
  if (!(remaining > 0) || !(percent > 0) || d <= 0) return d;
  return std::max<int64_t>(1, roundHalfAway(double(d) * (100 - std::clamp(percent, 0.0, 100.0)) / 100));
}
}  // namespace vorthune::combat_math

namespace vorthune::combat_math {

// Climbs from 0.2 at level 1 to 1 at level 600 and stays there. The cubic puts most of the gain
// early: halfway along, the factor is already 0.9.
double levelDamageFactor(int64_t level) {
  const double t = std::clamp(double(level - 1) / 599.0, 0.0, 1.0);
  return 1 - 0.8 * std::pow(1 - t, 3);
}

double weaponDamageScale(int64_t level) { return 3 * levelDamageFactor(level); }

int64_t leveledDamage(int64_t level, double raw) {
  // Level 1 with raw 10 gives 0 + 6 + 5 = 11; level 600 gives 120 + 30 + 5 = 155. Even without a
  // weapon the level part and the 5 remain.
  return std::max<int64_t>(level, 1) / 5 + roundHalfAway(weaponDamageScale(level) * std::max(0.0, raw)) + 5;
}

int64_t scaleEquippedWeaponForAutoAttack(int64_t w) { return w <= 0 ? 0 : roundHalfAway(double(w) * 0.7); }
int64_t scaleEquippedWeaponForSpells(int64_t w) { return w <= 0 ? 0 : roundHalfAway(double(w) * 1.3); }

int64_t autoAttackOutgoingTotalFromSheet(int64_t weapon, int64_t level, int64_t ringDamage) {
  // Ring damage joins after the weapon's 0.7, so it enters the level curve in full.
  return leveledDamage(level, double(ringDamage + scaleEquippedWeaponForAutoAttack(weapon)));
}

int64_t spellDamageFor(int64_t weapon, int64_t level, double multiplier) {
  // The multiplier acts on the weapon share only, not on the flat level part.
  return leveledDamage(level, double(scaleEquippedWeaponForSpells(weapon)) * multiplier);
}

int64_t scaleMeleeWeaponFormula(int64_t damage, int64_t level, std::string_view classId) {
  if (damage < 1) return damage;
  const auto c = hunter_class::fromId(classId);
  // Any class other than these two uses the physical family.
  const char* family = c == HunterClass::stalker   ? "stalkerMelee"
                       : c == HunterClass::vampire ? "vampireBlood"
                                                   : "physicalMelee";
  const double f = resolveLevelScaleFamily(family).weaponMultiplierFactor(
      level, SpellBalanceData::global().levelScaleMaxLevel);
  return std::max<int64_t>(1, roundHalfAway(double(damage) * f));
}

int64_t scaledBowRangedExtraLevelDamage(int64_t level, std::string_view classId) {
  if (level <= 0) return 0;
  const int64_t b = bowRangedExtraLevelDamage(level);
  if (b <= 0) return 0;
  const double f = levelScaleFamilyForRangedClass(classId).levelBonusFactor(
      level, SpellBalanceData::global().levelScaleMaxLevel);
  return std::max<int64_t>(0, roundHalfAway(double(b) * f));
}

int64_t scaleVampireMeleeDamage(int64_t d, std::string_view classId) {
  if (hunter_class::fromId(classId) != HunterClass::vampire || d < 1) return d;
  return std::max<int64_t>(1, roundHalfAway(double(d) * 0.7));
}

// Note the argument order, maximum before minimum. At level 100 with both factors 1 and no
// offsets, g is 50 and h is 80, so both ends are 130.
RuneRange runeDamageRange(int64_t level, double maxY, double minY, double maxX, double minX) {
  const int64_t l = std::max<int64_t>(level, 1);
  const double g = double(std::clamp<int64_t>((l + 1) / 2, 1, 200));
  const double h = std::floor(double(l) * 0.8);
  const int64_t lo = int64_t(std::floor(minX * g + h + minY));
  // Keeps the range from turning over when the maximum's inputs are below the minimum's.
  const int64_t hi = std::max(int64_t(std::floor(h + g * maxX + maxY)), lo);
  return {lo, hi};
}

int64_t spellLevelBonus(int64_t level) { return level > 0 ? runeDamageRange(level, 0, 0, 1, 1).min : 0; }
int64_t bowSpellLevelBonus(int64_t level) {
  return level > 0 ? roundHalfAway(1.05 * double(spellLevelBonus(level))) : 0;
}
int64_t bowRangedExtraLevelDamage(int64_t level) {
  // What a bow adds over the common bonus: at level 200 that is 273 - 260 = 13.
  return level >= 1 ? bowSpellLevelBonus(level) - spellLevelBonus(level) : 0;
}

int64_t scaleSpellDamage(int64_t d) { return d < 1 ? 0 : std::max<int64_t>(1, roundHalfAway(double(d) / 5)); }
int64_t scaleMissileRuneDamage(int64_t d) {
  return d <= 0 ? 0 : std::clamp<int64_t>(roundHalfAway(double(d) * 1.35), 1, 99999);
}
int64_t scalePhysicalProficiencyRating(int64_t r, double m) {
  return r < 1 || m == 1 ? r : roundHalfAway(double(r) * m);
}
double iceArrowProficiencyPercentPerPoint(int64_t level) {
  // Grows evenly up to level 156: level 78 gives 1.25 and higher levels stay at 2.5.
  return double(std::clamp<int64_t>(level, 0, 156)) / 156 * 2.5;
}
int64_t scaleConsumeSoulTickDamage(int64_t d) {
  return d < 1 ? 0 : std::max<int64_t>(1, roundHalfAway(double(d) * 5 / 8));
}

int64_t applyVampireBloodDamage(int64_t damage, double bloodPoints, double physicalRating, double bloodMultiplier,
                                double physicalMultiplier) {
  const double points = double(roundHalfAway(physicalRating * physicalMultiplier) +
                               roundHalfAway(bloodPoints * bloodMultiplier));
  // The callback and the physical argument carry the same total, so blood damage scales with both
  // ratings together.
  return applyOutgoingDamage(damage, DamageElement::blood, [points](DamageElement) { return points; }, points);
}

int64_t scaleOutgoingByAreaFactor(int64_t d, double f) {
  if (d < 1 || f == 1) return d;
  if (!(f > 0)) return 0;
  return std::max<int64_t>(1, roundHalfAway(double(d) * f));
}

double areaSpellTargetDamageScale(bool targeted, double radiusTiles, bool primary, double distanceTiles,
                                  double falloffEdge, double secondaryScale) {
  // A radius below one tile has no falloff, which also avoids dividing by zero. With radius 4,
  // distance 2 and edge 0.5 the share is 0.75.
  double scale = radiusTiles < 1 ? 1.0 : 1 - std::clamp(distanceTiles / radiusTiles, 0.0, 1.0) * falloffEdge;
  if (targeted && !primary) scale *= secondaryScale;
  return std::clamp(scale, 0.05, 1.0);
}

double effectiveGroundSlamWeaponMultiplier(std::string_view classId, double multiplier) {
  if (hunter_class::fromId(classId) != HunterClass::brawler) return multiplier;
  return multiplier * SpellBalanceData::global().groundSlamTankWeaponMultiplier;
}

int64_t groundSlamBaseDamage(int64_t level, int64_t weapon, int64_t ringDamage, std::string_view classId) {
  const double c =
      double(scaleMeleeWeaponFormula(autoAttackOutgoingTotalFromSheet(weapon, level, ringDamage), level, classId));
  const auto power = SpellBalanceData::resolvedPowerFor(spell_ids::kGroundSlam);
  const double m =
      effectiveGroundSlamWeaponMultiplier(classId, power && power->has(SpellPowerProfile::weaponDamageMultiplier)
                                                       ? *(*power)[SpellPowerProfile::weaponDamageMultiplier]
                                                       : 1.2);
  // The flat part is 400 at level 1 and about 147 at level 61. It is added after the class scaling
  // but before the slam multiplier, so the multiplier raises it too.
  const double lowLevel = 400 * std::exp(-double(std::max<int64_t>(level - 1, 0)) / 60);
  return std::max<int64_t>(0, roundHalfAway((c + lowLevel) * m));
}

double authoritativeGroundSlamCooldownSeconds(std::optional<std::string_view> classId, double balanceSeconds,
                                              double multiplier, double tankFloorSeconds) {
  if (classId && hunter_class::canonicalId(*classId) == "brawler") {
    // The multiplier can bring the result under the floor: 4 s with a floor of 6 s and multiplier
    // 0.5 gives 3 s.
    return std::max(balanceSeconds, tankFloorSeconds) * multiplier;
  }
  return balanceSeconds * multiplier;
}

int64_t restoreFromDamageDealtPercent(int64_t d, double percent) {
  return percent > 0 && d > 0 ? roundHalfAway(double(d) * percent / 100) : 0;
}

int64_t scaledMaxVital(int64_t amount, double percent) {
  // Monster hits use this for damage bonuses as well; a percent of 0 or less never lowers the
  // amount.
  return amount > 0 && percent > 0 ? roundHalfAway(double(amount) * (1 + percent / 100)) : amount;
}

int64_t rollWeaponDamageAt(int64_t d, double r) { return d <= 0 ? 0 : truncateToInt(double(d) * (0.4 + 1.2 * r)); }
// Halves the weapon roll after it was truncated: 100 at r = 0.5 rolls 100 and gives 50.
int64_t rollMeleeDamageAt(int64_t d, double r) { return roundHalfAway(0.5 * double(rollWeaponDamageAt(d, r))); }
// Without damage no number is drawn, so the generator does not advance; rollDamage draws even
// then. Changing this shifts later rolls from the same generator.
int64_t rollWeaponDamage(int64_t d, Rng& rng) { return d <= 0 ? 0 : rollWeaponDamageAt(d, rng.nextDouble()); }
int64_t rollMeleeDamage(int64_t d, Rng& rng) { return d <= 0 ? 0 : rollMeleeDamageAt(d, rng.nextDouble()); }
int64_t rollDamage(int64_t d, Rng& rng) { return d / 3 + truncateToInt(double(d) * rng.nextDouble() * 2.0); }

int64_t rollAttackKindDamage(int64_t d, std::string_view kind, Rng& rng) {
  if (isMeleeKind(kind) || kind == "wand" || kind == "ranged") return rollMeleeDamage(d, rng);
  return rollDamage(d, rng);
}

// 20 swings a minute without a bonus, 30 at 50 %. Rounding to whole swings means a 2 % bonus
// changes nothing.
int64_t meleeAttackSpeedPerMinute(double b) { return roundHalfAway((b / 100 + 1) * 20); }

double meleeSwingIntervalSeconds(double b) {
  const int64_t n = meleeAttackSpeedPerMinute(b);
  // A penalty that rounds the rate to 0 or less falls back to the unmodified 3 s, which avoids
  // dividing by zero.
  return n <= 0 ? 3.0 : 60.0 / double(n);
}

bool isMeleeKind(std::string_view k) { return k == "melee" || k == "melee_left" || k == "melee_right"; }
bool isDistanceAttack(std::string_view k) { return k == "ranged" || k == "bow"; }

std::optional<DualWieldMeleeBursts> dualWieldMeleeBursts(int64_t leftPen, int64_t leftDamage, bool leftOneHanded,
                                                         int64_t rightPen, int64_t rightDamage, bool rightOneHanded,
                                                         int64_t bonus) {
  if (!leftOneHanded || !rightOneHanded) return std::nullopt;
  return DualWieldMeleeBursts{leftDamage + bonus, rightDamage, leftPen, rightPen};
}

}  // namespace vorthune::combat_math
