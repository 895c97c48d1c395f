#pragma once
// The defender's half of a hit: armour and penetration, flat and percent
// resistances, stone skin and the class reductions, the PvP cut, and the
// share of a hit that mana pays. Also the outgoing proficiency scaling that
// heals share with earth damage. Pure functions, shared with the client.
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "imports/item_services.h"  // DamageElement

namespace vorthune {
class Rng;
}

namespace vorthune::combat_math {

// Chebyshev distance in tiles between two world positions.
int64_t chebTiles(double ax, double ay, double bx, double by);

// Raises by p percent (p = 0 leaves d unchanged), never below 0.
int64_t scaleByBonus(int64_t d, double p);

using ProficiencyOf = std::function<double(DamageElement)>;
struct OutgoingOptions {
  double proficiencyPercentPerPoint = 2.5;
  double rankDamageBoostPercent = 0;
};
int64_t applyOutgoingDamage(int64_t damage, DamageElement element, const ProficiencyOf& proficiencyOf,
                            double physicalPoints, const OutgoingOptions& options = {});

using ResistanceOf = std::function<double(DamageElement)>;
struct IncomingOptions {
  int64_t armor = 0;
  int64_t armorPenetration = 0;
  int64_t flatElementalResistance = 0;
  double physicalResistancePercent = 0;
};
int64_t applyIncomingDamage(int64_t damage, DamageElement element, const ResistanceOf& resistanceOf,
                            const IncomingOptions& options = {});
// The same with the element's resistance already read (unused for physical
// damage, which takes the options' percent): no call through a function
// object on the hot hit paths.
int64_t applyIncomingDamageWith(int64_t damage, DamageElement element, double elementResistancePercent,
                                const IncomingOptions& options = {});
int64_t mitigateByPercent(int64_t d, double percent);

struct DefenderReduction {
  double classDamageReductionPercent = 0;
  bool stoneSkinActive = false;
  double warriorPassiveReductionPercent = 0;
};
int64_t applyDefenderDamageReduction(int64_t damage, const DefenderReduction& r = {});

double pvpIncomingDamagePercentForLevel(int64_t level);
int64_t applyPvpDamageReduction(int64_t damage, int64_t level = 1);

struct ManaSplit {
  int64_t hpDamage = 0;
  int64_t manaLeft = 0;
  int64_t manaPaid = 0;
  friend bool operator==(const ManaSplit&, const ManaSplit&) = default;
};
ManaSplit splitIncomingDamageToMana(int64_t damage, int64_t mana, double percent);
int64_t incomingDamageManaSplitPercent(bool magicShieldActive, double passivePercent);

}  // namespace vorthune::combat_math

namespace vorthune::combat_math {
// A weakened attacker's outgoing damage: cut by the percent while the
// weakening lasts, never below 1.
int64_t weakenedDamage(int64_t damage, double weakenRemaining, double weakenPercent);
}  // namespace vorthune::combat_math

// The attacker's half: levelled weapon damage, the spell and rune scalings,
// the damage rolls and the swing speed. Pure, shared with the client.
namespace vorthune::combat_math {

double levelDamageFactor(int64_t level);
double weaponDamageScale(int64_t level);
int64_t leveledDamage(int64_t level, double raw);
int64_t scaleEquippedWeaponForAutoAttack(int64_t weapon);
int64_t scaleEquippedWeaponForSpells(int64_t weapon);
int64_t autoAttackOutgoingTotalFromSheet(int64_t weapon, int64_t level, int64_t ringDamage);
int64_t spellDamageFor(int64_t weapon, int64_t level, double multiplier);

// The class id picks the level scale family ("stalker", "vampire", "archer").
int64_t scaleMeleeWeaponFormula(int64_t damage, int64_t level, std::string_view classId);
int64_t scaledBowRangedExtraLevelDamage(int64_t level, std::string_view classId);
int64_t scaleVampireMeleeDamage(int64_t d, std::string_view classId);

struct RuneRange {
  int64_t min = 0;
  int64_t max = 0;
  friend bool operator==(const RuneRange&, const RuneRange&) = default;
};
RuneRange runeDamageRange(int64_t level, double maxY, double minY, double maxX, double minX);
int64_t spellLevelBonus(int64_t level);
int64_t bowSpellLevelBonus(int64_t level);
int64_t bowRangedExtraLevelDamage(int64_t level);

int64_t scaleSpellDamage(int64_t d);
int64_t scaleMissileRuneDamage(int64_t d);
int64_t scalePhysicalProficiencyRating(int64_t r, double m);
double iceArrowProficiencyPercentPerPoint(int64_t level);
int64_t scaleConsumeSoulTickDamage(int64_t d);
int64_t applyVampireBloodDamage(int64_t damage, double bloodPoints, double physicalRating, double bloodMultiplier,
                                double physicalMultiplier);
int64_t scaleOutgoingByAreaFactor(int64_t d, double f);
// An area spell's share for one victim: the falloff from the centre, the
// secondary share when the spell named a primary, clamped to 0.05..1.
double areaSpellTargetDamageScale(bool targeted, double radiusTiles, bool primary, double distanceTiles,
                                  double falloffEdge, double secondaryScale);
// Ground Slam's weapon multiplier: the brawler, a tank, hits with a share of
// it.
double effectiveGroundSlamWeaponMultiplier(std::string_view classId, double multiplier);
// Ground Slam's own base: the melee total of the sheet plus a flat 400 that
// fades with level, times the slam's weapon multiplier (1.2 by default).
int64_t groundSlamBaseDamage(int64_t level, int64_t weapon, int64_t ringDamage, std::string_view classId);
// A brawler's Ground Slam keeps the tank floor before the multiplier.
double authoritativeGroundSlamCooldownSeconds(std::optional<std::string_view> classId, double balanceSeconds,
                                              double multiplier, double tankFloorSeconds);
int64_t restoreFromDamageDealtPercent(int64_t d, double percent);
// amount x (1 + percent / 100), nearest, for a positive amount and percent.
int64_t scaledMaxVital(int64_t amount, double percent);

// Rolls: 40 % to 160 % of the damage for weapons, half of that for melee,
// wand and bow shots, and d / 3 plus up to twice d for everything else.
int64_t rollWeaponDamage(int64_t d, Rng& rng);
// The same at a given draw r in [0, 1) (the client labels ranges with it).
int64_t rollWeaponDamageAt(int64_t d, double r);
int64_t rollMeleeDamageAt(int64_t d, double r);
int64_t rollMeleeDamage(int64_t d, Rng& rng);
int64_t rollDamage(int64_t d, Rng& rng);
int64_t rollAttackKindDamage(int64_t d, std::string_view attackKind, Rng& rng);

int64_t meleeAttackSpeedPerMinute(double bonusPercent);
// The seconds between two basic swings at a total attack speed bonus.
double meleeSwingIntervalSeconds(double totalBonusPercent);

bool isMeleeKind(std::string_view kind);
bool isDistanceAttack(std::string_view kind);

// Two one-handed melee weapons swing as two bursts: the left one at once
// with the equipped damage bonus, the right one 0.2 s later without it.
struct DualWieldMeleeBursts {
  int64_t leftDamage = 0;
  int64_t rightDamage = 0;
  int64_t leftArmorPenetration = 0;
  int64_t rightArmorPenetration = 0;
  bool operator==(const DualWieldMeleeBursts&) const = default;
};
inline constexpr double kDualWieldRightBurstDelaySeconds = 0.2;
// None unless both weapons are one-handed melee weapons (the caller decides).
std::optional<DualWieldMeleeBursts> dualWieldMeleeBursts(int64_t leftArmorPenetration, int64_t leftWeaponDamage,
                                                         bool leftIsOneHandedMelee, int64_t rightArmorPenetration,
                                                         int64_t rightWeaponDamage, bool rightIsOneHandedMelee,
                                                         int64_t equippedDamageBonus);

}  // namespace vorthune::combat_math
