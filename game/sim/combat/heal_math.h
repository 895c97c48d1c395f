#pragma once
// The heal arithmetic that hits, heals and ticks share: earth scaling of
// heals, the overheal shield's growth, the warrior and axe bonuses that grow
// with missing hit points, and deny death's absorption of a lethal hit.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "sim/progression/skill_point_map.h"

namespace vorthune::heal_math {

int64_t earthScaledHealAmount(int64_t amount, double earthProficiency);
int64_t friendHealingPower(double earthProficiency, std::optional<double> multiplier, int64_t power);
int64_t breathOfForestTickHeal(double earthProficiency, int64_t base, int64_t perLevel,
                               std::optional<int64_t> baseOverride, std::optional<int64_t> perLevelOverride,
                               int64_t level);
std::string potionRestoreLabel(int64_t amount, int64_t percent, std::string_view resourceName);

int64_t grantedOverhealShield(int64_t amount, int64_t currentShield, int64_t maxHp);
double overhealShieldFraction(int64_t maxHp, int64_t shield);

double warriorHealBonusPercentForClassIds(int64_t hp, std::optional<std::string_view> hunterClassId, int64_t maxHp,
                                          const SkillPointMap& skillPoints);
int64_t scaleIncomingHealForClassIds(int64_t heal, int64_t hp, std::optional<std::string_view> hunterClassId,
                                     int64_t maxHp, const SkillPointMap& skillPoints);

struct DenyDeathAbsorb {
  int64_t hpAfter = 0;
  int64_t damageTaken = 0;
  bool deathDenied = false;
  friend bool operator==(const DenyDeathAbsorb&, const DenyDeathAbsorb&) = default;
};
DenyDeathAbsorb absorbDenyDeathHit(bool armed, int64_t hp, int64_t damage);

}  // namespace vorthune::heal_math
