/*
 * Turns a spell id, a level and a list of worn abilities into a mana price. The base cost is
 * chosen first, then one table of surcharge rows is read against the abilities, and the summed
 * percent scales the base once. The tooltip text reads the same table for a single ability, so
 * changing a row moves the price and the text together. No state is kept between calls.
 */
#include "sim/spells/spell_power_mana.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

#include "core/numbers.h"
#include "core/spell_ids.h"
#include "imports/spell_balance.h"
#include "sim/character_build/unique_item_rules.h"
#include "sim/progression/skill_loadout.h"
#include "sim/progression/passive_families.h"
#include "sim/progression/number_text.h"

namespace vorthune {

namespace spell_mana_detail {

enum class Filter { all, offensive, groundSlam };

// One row of the table: value reads a stat from an ability, factor turns each point of it into
// percent of mana cost, and filter picks the spells that pay. With sums set the abilities add up;
// without it only the strongest one counts.
struct Surcharge {
  double (*value)(const UniqueWeaponAbility&);
  double factor;
  Filter filter;
  const char* label;
  bool sums;
  double cap;

  double percent(const SpellPowerMana::Abilities& abilities) const {
    double total = 0;
    for (const AbilityRef& a : abilities) {
      if (!a) continue;
      const double v = value(*a);
      if (!(v > 0)) continue;
      total = sums ? total + v : std::max(total, v);
    }
    // The cap limits the stat before the factor is applied: cooldown reductions of 30 and 40 add
    // to 70, are cut to 50 and cost 200 percent.
    return std::min(total, cap) * factor;
  }
  bool accepts(int64_t spellId) const {
    switch (filter) {
      case Filter::all: return true;
      case Filter::offensive: return SpellBalanceData::offensiveKindFor(spellId).has_value();
      case Filter::groundSlam: return spellId == spell_ids::kGroundSlam;
    }
    return false;
  }
};

constexpr double kNoCap = std::numeric_limits<double>::infinity();

// The static row reads a target count, not a percent, and only when the ability has static damage:
// 3 chain targets at factor 20 cost 60 percent.
const Surcharge kTable[] = {
    {[](const UniqueWeaponAbility& a) { return a.cooldownReductionPercent; }, 4, Filter::all, "all spells", true, 50},
    {[](const UniqueWeaponAbility& a) { return a.spellDamagePercent; }, 4, Filter::offensive, "offensive spells", true,
     kNoCap},
    {[](const UniqueWeaponAbility& a) { return a.conduitPercent; }, 4, Filter::offensive, "offensive spells", false,
     kNoCap},
    {[](const UniqueWeaponAbility& a) { return a.echoChancePercent; }, 1, Filter::offensive, "offensive spells", false,
     kNoCap},
    {[](const UniqueWeaponAbility& a) { return a.staticDamagePercent > 0 ? double(a.staticChainTargets) : 0.0; }, 20,
     Filter::offensive, "offensive spells", false, kNoCap},
    {[](const UniqueWeaponAbility& a) { return a.groundSlamBonusDamagePercent; }, 4, Filter::groundSlam,
     "Ground Slam", false, kNoCap},
};

}  // namespace spell_mana_detail

int64_t SpellPowerMana::castBaseForLevel(int64_t spellId, int64_t fallbackCost, int64_t level) {
  const SpellBalanceEntry* e = SpellBalanceData::entryFor(spellId);
  // The fallback cost stands for a spell without an entry or without a per-level cost.
  if (e && e->manaCostPerLevel > 0) return e->manaCostAtLevel(level);
  return fallbackCost;
}

int64_t SpellPowerMana::castCost(int64_t spellId, int64_t fallbackCost, int64_t level, const Abilities& abilities) {
  return scale(spellId, castBaseForLevel(spellId, fallbackCost, level), abilities);
}

int64_t SpellPowerMana::castCostForItemClassIds(int64_t spellId, int64_t fallbackCost, int64_t level,
                                                const std::vector<int64_t>& itemClassIds) {
  std::vector<int64_t> worn;
  for (int64_t id : itemClassIds)
    if (id > SkillAbilityIds::kFirstId) worn.push_back(id);
  return castCost(spellId, fallbackCost, level, UniqueItemRules::abilitiesForItemClassIds(worn));
}

double SpellPowerMana::surchargePercent(int64_t spellId, const Abilities& abilities) {
  if (abilities.empty()) return 0;
  double p = 0;
  for (const auto& row : spell_mana_detail::kTable) {
    // Rows are added, not compounded: 40 and 15 raise the cost by 55 percent.
    if (row.accepts(spellId)) p += row.percent(abilities);
  }
  return p;
}

int64_t SpellPowerMana::scale(int64_t spellId, int64_t cost, const Abilities& abilities) {
  if (cost <= 0) return cost;
  const double p = surchargePercent(spellId, abilities);
  if (!(p > 0)) return cost;
  // A cost of 33 with a 20 percent surcharge becomes 39.6 and is charged as 40.
  return roundHalfAway(double(cost) * (p / 100 + 1));
}

std::vector<std::string> SpellPowerMana::surchargeLines(const UniqueWeaponAbility& ability) {
  const Abilities one{std::make_shared<const UniqueWeaponAbility>(ability)};
  // A vector keeps the lines in table order. Rows that share a label merge into one total: 10
  // spell damage and 15 echo chance give 40 + 15, shown as 55 percent for offensive spells.
  std::vector<std::pair<std::string, double>> totals;
  for (const auto& row : spell_mana_detail::kTable) {
    const double p = row.percent(one);
    if (!(p > 0)) continue;
    auto it = std::find_if(totals.begin(), totals.end(), [&](const auto& t) { return t.first == row.label; });
    if (it == totals.end()) {
      totals.emplace_back(row.label, p);
    } else {
      it->second += p;
    }
  }
  std::vector<std::string> lines;
  for (const auto& [label, total] : totals) {
    lines.push_back("+" + (total == std::floor(total) ? fixedDecimals(total, 0) : fixedDecimals(total, 1)) +
                    "% mana cost of " + label);
  }
  return lines;
}

std::vector<std::string> SpellPowerMana::abilityLines(const UniqueWeaponAbility& ability) {
  std::vector<std::string> out = ability.lines;
  for (std::string& l : surchargeLines(ability)) out.push_back(std::move(l));
  if (auto n = PassiveFamilies::requirementNote(ability)) out.push_back(*n);
  if (auto n = PassiveFamilies::stackingNote(ability)) out.push_back(*n);
  return out;
}

}  // namespace vorthune
