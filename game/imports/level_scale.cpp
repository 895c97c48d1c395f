/*
 * Resolves named level-scale families and turns one into a multiplier for a given level. A name
 * goes through resolveLevelScaleFamily, which asks the global balance data before the built-in
 * table and hands back a copy. The factor methods then blend the two ends of a family by
 * spellLevelScaleProgress, a value from 0 to 1. Reading and writing JSON walk one index over kKeys
 * and fieldAt, so those two lists must stay in step.
 */
#include "imports/level_scale.h"

#include <boost/json/value.hpp>
#include <algorithm>
#include <cmath>
#include <map>

#include "imports/catalog_json.h"
#include "imports/item_services.h"
#include "imports/spell_balance.h"

namespace vorthune {
namespace {

constexpr std::string_view kKeys[6] = {"damageCoeffScaleAtLevel1", "damageCoeffScaleAtMax",
                                       "weaponDamageMultiplierScaleAtLevel1", "weaponDamageMultiplierScaleAtMax",
                                       "levelBonusScaleAtLevel1", "levelBonusScaleAtMax"};

// The order must match kKeys entry by entry, or values would be stored under another field's key.
// The index is not checked; callers pass 0 to 5.
double* fieldAt(SpellLevelScaleFamily& f, int i) {
  double* fields[6] = {&f.damageCoeffScaleAtLevel1, &f.damageCoeffScaleAtMax,
                       &f.weaponDamageMultiplierScaleAtLevel1, &f.weaponDamageMultiplierScaleAtMax,
                       &f.levelBonusScaleAtLevel1, &f.levelBonusScaleAtMax};
  return fields[i];
}

// Built once on first use and not changed afterwards, so pointers into it stay valid. The
// std::less<> comparator lets a string_view be looked up without building a string.
const std::map<std::string, SpellLevelScaleFamily, std::less<>>& builtIns() {
  static const std::map<std::string, SpellLevelScaleFamily, std::less<>> table = [] {
    std::map<std::string, SpellLevelScaleFamily, std::less<>> t;
    auto coeffMax = [](double v) {
      SpellLevelScaleFamily f;
      f.damageCoeffScaleAtMax = v;
      return f;
    };
    t["fireDirect"] = SpellLevelScaleFamily{};
    t["fireArea"] = coeffMax(1.1);
    t["iceCc"] = coeffMax(0.55);
    t["natureCc"] = coeffMax(0.5);
    t["energyControl"] = coeffMax(0.7);
    t["deathSustained"] = coeffMax(0.4);
    SpellLevelScaleFamily burst;
    burst.damageCoeffScaleAtLevel1 = 0.22;
    burst.damageCoeffScaleAtMax = 0.45;
    burst.weaponDamageMultiplierScaleAtLevel1 = 0.22;
    burst.weaponDamageMultiplierScaleAtMax = 0.45;
    t["deathBurst"] = burst;
    t["vampireBlood"] = coeffMax(0.03);
    t["waveArea"] = coeffMax(0.7);
    auto withBonus = [&](double v) {
      SpellLevelScaleFamily f = coeffMax(v);
      f.levelBonusScaleAtMax = v;
      return f;
    };
    t["physicalMelee"] = withBonus(0.35);
    t["stalkerMelee"] = withBonus(0.4);
    t["archerWeapon"] = withBonus(0.6);
    SpellLevelScaleFamily ranged;
    ranged.levelBonusScaleAtMax = 0.65;
    t["archerRanged"] = ranged;
    t["tankWeapon"] = withBonus(0.28);
    return t;
  }();
  return table;
}

double lerp(double a, double b, double p) { return a + p * (b - a); }

}  // namespace

SpellLevelScaleFamily SpellLevelScaleFamily::fromJson(const boost::json::object& o) {
  SpellLevelScaleFamily f;
  for (int i = 0; i < 6; ++i) *fieldAt(f, i) = catalog::numberReal(o, kKeys[i], 1.0);
  return f;
}

boost::json::object SpellLevelScaleFamily::toJsonMap() const {
  boost::json::object o;
  SpellLevelScaleFamily copy = *this;
  for (int i = 0; i < 6; ++i) {
    double v = *fieldAt(copy, i);
    // Neutral values are left out because fromJson reads an absent key as 1.0. JSON has no form
    // for NaN or infinity, so those are written as 0.
    if (v != 1.0) o[kKeys[i]] = std::isfinite(v) ? v : 0.0;
  }
  return o;
}

// Level 5 of 9 gives 4 / 8 = 0.5, and a level above the maximum stays at 1. The level is tested
// first, so level 1 of a maximum of 1 gives 0; the second test keeps the divisor above zero.
double spellLevelScaleProgress(int64_t level, int64_t maxLevel) {
  if (level <= 1) return 0;
  if (maxLevel <= 1) return 1;
  return std::clamp(double(level - 1) / double(maxLevel - 1), 0.0, 1.0);
}

// For "deathBurst" at level 5 of 9 this is 0.22 + 0.5 * (0.45 - 0.22) = 0.335.
double SpellLevelScaleFamily::weaponMultiplierFactor(int64_t level, int64_t maxLevel) const {
  return lerp(weaponDamageMultiplierScaleAtLevel1, weaponDamageMultiplierScaleAtMax,
              spellLevelScaleProgress(level, maxLevel));
}
double SpellLevelScaleFamily::levelBonusFactor(int64_t level, int64_t maxLevel) const {
  return lerp(levelBonusScaleAtLevel1, levelBonusScaleAtMax, spellLevelScaleProgress(level, maxLevel));
}

const SpellLevelScaleFamily* builtInLevelScaleFamily(std::string_view name) {
  auto it = builtIns().find(name);
  return it == builtIns().end() ? nullptr : &it->second;
}

SpellLevelScaleFamily resolveLevelScaleFamily(std::string_view name) {
  const auto& doc = SpellBalanceData::global().levelScaleFamilies;
  if (const auto* f = doc.find(std::string(name))) return *f;
  // Resolved again by name rather than taken from the built-ins, so a document's own "iceCc" also
  // changes "sharedMissile".
  if (name == "sharedMissile") return resolveLevelScaleFamily("iceCc");
  if (const auto* f = builtInLevelScaleFamily(name)) return *f;
  return SpellLevelScaleFamily{};
}

SpellLevelScaleFamily levelScaleFamilyForRangedClass(std::string_view hunterClassId) {
  auto c = hunter_class::fromId(hunterClassId);
  // A class that is neither archer nor stalker ends at "physicalMelee".
  if (c == HunterClass::archer) return resolveLevelScaleFamily("archerRanged");
  if (c == HunterClass::stalker) return resolveLevelScaleFamily("stalkerMelee");
  return resolveLevelScaleFamily("physicalMelee");
}

}  // namespace vorthune
