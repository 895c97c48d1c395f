/*
 * Adjusts finished combat numbers with fixed tables and small formulas, without keeping state.
 * Damage tuning looks up one factor by spell and one by class, multiplies them and rounds once at
 * the end. The frost, stun and blood aura rules stand apart from it and from each other, and each
 * guards its own range.
 */
#include "sim/spells/spell_tuning.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/numbers.h"
#include "imports/item_services.h"

namespace vorthune {

namespace spell_tuning_detail {

// Spells not listed here keep a multiplier of 1.
constexpr std::pair<int64_t, double> kSpellMultipliers[] = {
    {9002, 0.979}, {9014, 0.979}, {9015, 0.979}, {9016, 0.979}, {9017, 0.979}, {9018, 0.979}, {9003, 0.274},
    {9020, 0.274}, {9021, 0.274}, {9022, 0.274}, {9023, 0.274}, {9024, 0.274}, {9046, 1.055}, {9048, 0.269},
    {9058, 0.233}, {9049, 0.655}, {9050, 0.16},  {9004, 0.775}, {9026, 0.412}, {9030, 0.153}, {9055, 5.785},
    {9069, 0.14},  {9009, 1.353}, {9008, 0.291}, {9029, 0.614}, {9028, 0.508}, {9012, 0.587}, {9061, 6.253},
    {9011, 0.653}, {9013, 1.779}, {9056, 0.641}, {9044, 0.664}, {9043, 0.189}, {9010, 0.32},  {9045, 0.9},
};

constexpr std::pair<HunterClass, double> kClassMultipliers[] = {
    {HunterClass::fireMage, 1.159},    {HunterClass::iceMage, 0.938},  {HunterClass::deathMage, 1.026},
    {HunterClass::natureMage, 1.216},  {HunterClass::energyMage, 0.854}, {HunterClass::necromancer, 1.266},
    {HunterClass::swordsman, 1.242},   {HunterClass::axeman, 1.242},   {HunterClass::brawler, 0.647},
};

}  // namespace spell_tuning_detail

double SpellDamageTuning::classMultiplierFor(std::optional<std::string_view> classId) {
  // A missing or unknown class id is neutral, as is a class without a row.
  const auto c = hunter_class::fromId(classId);
  if (!c) return 1.0;
  for (const auto& [cls, m] : spell_tuning_detail::kClassMultipliers) {
    if (cls == *c) return m;
  }
  return 1.0;
}

double SpellDamageTuning::multiplierFor(std::optional<int64_t> spellId, std::optional<std::string_view> classId) {
  if (!spellId) return 1.0;
  // Must come before the table search, which would return 0.775 for this spell. The necromancer's
  // class factor still applies on top: 100 damage x 0.426 x 1.266 is 53.9, so 54.
  if (*spellId == 9004 && hunter_class::fromId(classId) == HunterClass::necromancer) return 0.426;
  for (const auto& [id, m] : spell_tuning_detail::kSpellMultipliers) {
    if (id == *spellId) return m;
  }
  return 1.0;
}

int64_t SpellDamageTuning::apply(int64_t damage, std::optional<int64_t> spellId,
                                 std::optional<std::string_view> classId) {
  if (damage <= 0) return damage;
  const double m = multiplierFor(spellId, classId) * classMultiplierFor(classId);
  if (m == 1.0) return damage;
  // Rounding the product once avoids a second rounding error. The floor keeps small hits alive: 2
  // damage at 0.153 would round to 0 and becomes 1.
  return std::max<int64_t>(1, roundHalfAway(double(damage) * m));
}

namespace frost_math {
int64_t frostShatterDamageForMaxHp(int64_t maxHp) {
  // With 5 max hp the result 10.9 rounds to 11 and is raised to 12; with 500 it is 100 and is cut
  // to 90.
  return std::clamp<int64_t>(roundHalfAway(double(maxHp) * 0.18 + 10), 12, 90);
}
int64_t frostShatterDamage(int64_t damage, bool iceSpellHit, int64_t maxHp) {
  const int64_t base = frostShatterDamageForMaxHp(maxHp);
  // The hit's own damage isn't bound by the cap of 90: an ice hit of 120 shatters for 120.
  return iceSpellHit && damage >= 1 ? std::max(base, damage) : base;
}
}  // namespace frost_math

namespace spell_crowd_control {
double reducedStunDuration(double seconds, double percent) {
  if (!(seconds > 0)) return 0;
  const double p = std::clamp(percent, 0.0, 100.0);
  // At 25 percent a 4 second stun lasts 3; at 100 or more it is gone.
  return p > 0 ? seconds * (1 - p / 100) : seconds;
}
}  // namespace spell_crowd_control

int64_t BloodAura::healForDamage(int64_t damage) {
  if (damage < 1) return 0;
  // A hit of 1 gives 0.25, which rounds to 0 and is raised to 1; a hit of 10 gives 2.5 and heals
  // 3.
  return std::max<int64_t>(1, roundHalfAway(double(damage) / 4));
}

}  // namespace vorthune
