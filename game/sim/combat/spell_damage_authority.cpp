/*
 * Works out a damage range and rolls one whole number from it. A spell's range comes from its
 * balance row or, without one, from the global weapon multiplier, and baseDamageForSpell takes
 * that same path with zero weapon damage. A rune's range comes from the global balance alone, and
 * both kinds end in the same draw.
 */
#include "sim/combat/spell_damage_authority.h"

#include <algorithm>
#include <optional>

#include "core/numbers.h"
#include "core/rng.h"
#include "core/spell_ids.h"
#include "imports/spell_balance.h"
#include "sim/combat/combat_math.h"

namespace vorthune {

namespace {

// A single-value or reversed range returns lo without drawing, so fixed damage leaves the
// generator's sequence untouched.
int64_t drawBetween(int64_t lo, int64_t hi, Rng* rng) {
  if (lo >= hi) return lo;
  Rng& r = rng ? *rng : Rng::unseeded();
  return lo + r.nextInt(hi - lo + 1);
}

}  // namespace

int64_t SpellDamageAuthority::ordinarySpellDamageForSpell(int64_t level, Rng* rng, int64_t spellId,
                                                          int64_t weaponDamage) {
  const double global = SpellBalanceData::global().ordinaryWeaponDamageMultiplier;
  double minM = global, maxM = global;
  std::optional<double> flatMin, flatMax;
  if (const auto power = SpellBalanceData::resolvedPowerFor(spellId)) {
    const double m = power->has(SpellPowerProfile::weaponDamageMultiplier)
                         ? *(*power)[SpellPowerProfile::weaponDamageMultiplier]
                         : global;
    // Each end falls back on its own: a row with only a minimum of 0.5 and a weapon multiplier of
    // 1.2 spans 0.5 to 1.2.
    minM = (*power)[SpellPowerProfile::damageMultiplierMin].value_or(m);
    maxM = (*power)[SpellPowerProfile::damageMultiplierMax].value_or(m);
    flatMin = (*power)[SpellPowerProfile::flatDamageMin];
    flatMax = (*power)[SpellPowerProfile::flatDamageMax];
  }
  int64_t lo = 0, hi = 0;
  // Flat damage needs both ends; it then ignores level and weapon damage and skips the clamp
  // below.
  if (flatMin && flatMax) {
    lo = truncateToInt(*flatMin);
    hi = truncateToInt(*flatMax);
  } else {
    lo = std::clamp<int64_t>(combat_math::spellDamageFor(weaponDamage, level, minM), 0, 99999);
    hi = std::clamp<int64_t>(combat_math::spellDamageFor(weaponDamage, level, maxM), 0, 99999);
  }
  // The pillar's strike is worth twice the same row under another id.
  if (spellId == spell_ids::kFirePillar) {
    // Doubling the ends, not the roll, turns 10 to 15 into 20 to 30 with odd results possible. It
    // follows the clamp, so 99999 can become 199998.
    lo *= 2;
    hi *= 2;
  }
  return drawBetween(lo, hi, rng);
}

int64_t SpellDamageAuthority::baseDamageForSpell(int64_t spellId, int64_t level) {
  return ordinarySpellDamageForSpell(level, nullptr, spellId, 0);
}

int64_t SpellDamageAuthority::genericRuneDamage(int64_t level) {
  const SpellGlobalBalance& g = SpellBalanceData::global();
  const auto range = combat_math::runeDamageRange(level, double(g.runeDamageMaxY), double(g.runeDamageMinY),
                                                  g.runeDamageMaxX, g.runeDamageMinX);
  return drawBetween(range.min, range.max, nullptr);
}

int64_t SpellDamageAuthority::heavyMissileSpellIdForElement(std::string_view element) {
  if (element == "fire") return 9014;
  if (element == "ice") return 9015;
  if (element == "earth") return 9016;
  if (element == "blood") return 9017;
  if (element == "death") return 9018;
  if (element == "physical") return 9019;
  return 9002;
}

}  // namespace vorthune
