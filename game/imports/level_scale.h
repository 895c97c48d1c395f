#pragma once
// How strongly a group of spells or weapon attacks grows with level: scales at
// level 1 and at the maximum level, interpolated linearly in between.
#include <boost/json/object.hpp>
#include <cstdint>
#include <string>
#include <string_view>

namespace vorthune {

struct SpellLevelScaleFamily {
  double damageCoeffScaleAtLevel1 = 1.0;
  double damageCoeffScaleAtMax = 1.0;
  double weaponDamageMultiplierScaleAtLevel1 = 1.0;
  double weaponDamageMultiplierScaleAtMax = 1.0;
  double levelBonusScaleAtLevel1 = 1.0;
  double levelBonusScaleAtMax = 1.0;

  // Numbers only; absent or null keys are 1.0; another kind is a CatalogFormatError.
  static SpellLevelScaleFamily fromJson(const boost::json::object& o);
  boost::json::object toJsonMap() const;
  double weaponMultiplierFactor(int64_t level, int64_t maxLevel) const;
  double levelBonusFactor(int64_t level, int64_t maxLevel) const;
  bool operator==(const SpellLevelScaleFamily&) const = default;
};

double spellLevelScaleProgress(int64_t level, int64_t maxLevel);
// Document families first, then "sharedMissile" as "iceCc", then the built-ins,
// else the neutral family.
SpellLevelScaleFamily resolveLevelScaleFamily(std::string_view name);
SpellLevelScaleFamily levelScaleFamilyForRangedClass(std::string_view hunterClassId);
// The built-in table alone (no document overrides).
const SpellLevelScaleFamily* builtInLevelScaleFamily(std::string_view name);

}  // namespace vorthune
