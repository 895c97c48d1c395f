#pragma once
// What a class's tree and a skill-point map add up to: one sum per skill stat
// and the abilities the learned nodes grant. Every rule that depends on the
// skill tree reads a loadout, never the point map. Also the registry of the
// class trees, the class defence read from a loadout, and the synthetic item
// ids under which the client carries a loadout's abilities.
#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "sim/progression/skill_point_map.h"
#include "sim/progression/skill_stat.h"
#include "sim/progression/skill_tree.h"
#include "sim/progression/unique_weapon_ability.h"

namespace vorthune {

class SkillLoadout {
 public:
  SkillLoadout() { _values.fill(0); }
  SkillLoadout(std::array<double, kSkillStatCount> values, std::vector<AbilityRef> abilities)
      : _values(values), _abilities(std::move(abilities)) {}

  // 148 zeros and no abilities, shared.
  static const std::shared_ptr<const SkillLoadout>& empty();

  double value(SkillStat s) const { return _values[static_cast<size_t>(s)]; }
  const std::array<double, kSkillStatCount>& values() const { return _values; }
  // The learned nodes' abilities, then the "Skill tree" ability when present.
  const std::vector<AbilityRef>& abilities() const { return _abilities; }
  bool unlocked(SkillStat s) const { return value(s) >= 1; }

  // Plain values.
  double passiveNegateDamageChancePercent() const { return value(SkillStat::negateDamageChancePercent); }
  double passiveThornsPercent() const { return value(SkillStat::thornsPercent); }
  double passiveBonusHpPerLevel() const { return value(SkillStat::bonusHpPerLevel); }
  double passiveManaDrainFromDamageDealtPercent() const { return value(SkillStat::manaDrainFromDamagePercent); }
  double passiveSummonHealFromDamageDealtPercent() const { return value(SkillStat::summonHealFromDamagePercent); }
  double passiveDamageToManaPercent() const { return value(SkillStat::damageToManaPercent); }
  double passiveLifeStealFromDamageDealtPercent() const { return value(SkillStat::lifeStealPercent); }
  double passiveMovementSpeedBonusPercent() const { return value(SkillStat::movementSpeedPercent); }
  double passiveAttackSpeedBonusPercent() const { return value(SkillStat::attackSpeedPercent); }
  double passiveSpellCooldownReductionPercent() const { return value(SkillStat::spellCooldownReductionPercent); }
  double passiveOffensiveSpellCooldownReductionPercent() const {
    return value(SkillStat::offensiveSpellCooldownReductionPercent);
  }
  double passiveStunDurationReductionPercent() const { return value(SkillStat::stunDurationReductionPercent); }
  double valorMaxDamageReductionPercent() const { return value(SkillStat::valorMaxPercent); }
  double axeRageMaxBonusPercent() const { return value(SkillStat::rageMaxPercent); }
  double warriorHealMaxBonusPercent() const { return value(SkillStat::lastStandHealMaxPercent); }

#define VORTHUNE_SKILL_VALUE(name) \
  double name() const { return value(SkillStat::name); }
  VORTHUNE_SKILL_VALUE(distanceDamageReductionMaxPercent)
  VORTHUNE_SKILL_VALUE(rainOfArrowsDamagePercent)
  VORTHUNE_SKILL_VALUE(heavyMissileRicochetPercent)
  VORTHUNE_SKILL_VALUE(shurikenRicochetPercent)
  VORTHUNE_SKILL_VALUE(suddenDeathRicochetPercent)
  VORTHUNE_SKILL_VALUE(frostAreaDamagePercent)
  VORTHUNE_SKILL_VALUE(groundSlamDamagePercent)
  VORTHUNE_SKILL_VALUE(groundSlamSlowPercent)
  VORTHUNE_SKILL_VALUE(leapDamagePercent)
  VORTHUNE_SKILL_VALUE(leapCooldownSeconds)
  VORTHUNE_SKILL_VALUE(leapSplashPercent)
  VORTHUNE_SKILL_VALUE(leapSlowPercent)
  VORTHUNE_SKILL_VALUE(perseverancePowerPercent)
  VORTHUNE_SKILL_VALUE(perseveranceResistancePercent)
  VORTHUNE_SKILL_VALUE(iceMissileSlowPercent)
  VORTHUNE_SKILL_VALUE(iceballSlowPercent)
  VORTHUNE_SKILL_VALUE(frozenGroundSlowPercent)
  VORTHUNE_SKILL_VALUE(hailstormFreezeSeconds)
  VORTHUNE_SKILL_VALUE(iceWaveFreezeSeconds)
  VORTHUNE_SKILL_VALUE(iceMissileRicochetPercent)
  VORTHUNE_SKILL_VALUE(iceballDamagePercent)
  VORTHUNE_SKILL_VALUE(hailstormDamagePercent)
  VORTHUNE_SKILL_VALUE(healingEffectivenessPercent)
  VORTHUNE_SKILL_VALUE(earthMissileStunSeconds)
  VORTHUNE_SKILL_VALUE(earthballStunSeconds)
  VORTHUNE_SKILL_VALUE(forceOfNatureSlowPercent)
  VORTHUNE_SKILL_VALUE(forceOfNatureDamagePercent)
  VORTHUNE_SKILL_VALUE(friendHealingPercent)
  VORTHUNE_SKILL_VALUE(friendHealingCooldownPercent)
  VORTHUNE_SKILL_VALUE(forceOfNatureMoveSpeedPercent)
#undef VORTHUNE_SKILL_VALUE

  // Rounded to the nearest integer, halves away from zero.
  int64_t flatMaxHp() const { return roundedValue(SkillStat::maxHp); }
  int64_t flatMaxMana() const { return roundedValue(SkillStat::maxMana); }
#define VORTHUNE_SKILL_COUNT(name) \
  int64_t name() const { return roundedValue(SkillStat::name); }
  VORTHUNE_SKILL_COUNT(chainLightningBonusJumps)
  VORTHUNE_SKILL_COUNT(groundSlamRadiusTiles)
  VORTHUNE_SKILL_COUNT(enemyPullRadiusTiles)
  VORTHUNE_SKILL_COUNT(iceMissileRicochetTargets)
  VORTHUNE_SKILL_COUNT(iceballRadiusTiles)
  VORTHUNE_SKILL_COUNT(hailstormRadiusTiles)
  VORTHUNE_SKILL_COUNT(forceOfNatureRadiusTiles)
#undef VORTHUNE_SKILL_COUNT

  // Switches: on at a value of 1 or more.
  bool groundSlamPulls() const { return unlocked(SkillStat::groundSlamPull); }
  bool enemyPullChallenges() const { return unlocked(SkillStat::enemyPullChallenge); }
#define VORTHUNE_SKILL_SWITCH(name) \
  bool name() const { return unlocked(SkillStat::name); }
  VORTHUNE_SKILL_SWITCH(perseveranceStoneSkin)
  VORTHUNE_SKILL_SWITCH(iceShield)
  VORTHUNE_SKILL_SWITCH(iceMissileStreak)
  VORTHUNE_SKILL_SWITCH(barkSkin)
  VORTHUNE_SKILL_SWITCH(missingHpResistance)
  VORTHUNE_SKILL_SWITCH(forceOfNatureStackingSlow)
  VORTHUNE_SKILL_SWITCH(breathOfForestWard)
  VORTHUNE_SKILL_SWITCH(overhealShield)
  VORTHUNE_SKILL_SWITCH(shadowmeld)
  VORTHUNE_SKILL_SWITCH(magicMissileStreak)
#undef VORTHUNE_SKILL_SWITCH

  // Multipliers, 1 + value / 100.
  double passiveManaLeechBonusMultiplier() const { return 1 + value(SkillStat::manaLeechBonusPercent) / 100; }
  double passiveHpRegenFrequencyMultiplier() const { return 1 + value(SkillStat::hpRegenFrequencyPercent) / 100; }
  double passiveManaRegenFrequencyMultiplier() const { return 1 + value(SkillStat::manaRegenFrequencyPercent) / 100; }
  // At most 100 a tick.
  double passiveRegenHpPercentPerTick() const { return std::min(value(SkillStat::regenHpPercentPerTick), 100.0); }
  double passiveRegenManaPercentPerTick() const { return std::min(value(SkillStat::regenManaPercentPerTick), 100.0); }
  // Per 1 % of hit points missing.
  double missingHpLifeStealPercentPerMissingHpPercent() const {
    return value(SkillStat::missingHpLifeStealMaxPercent) / 100;
  }
  double valorDamageReductionPercentPerMissingHpPercent() const { return value(SkillStat::valorMaxPercent) / 100; }

  int64_t passiveBonusHpForLevel(int64_t level) const;
  double missingHpLifeStealBonusPercent(int64_t hp, int64_t maxHp) const;
  double axeRageBonusPercent(int64_t hp, int64_t maxHp) const;
  double valorDamageReductionPercent(int64_t hp, int64_t maxHp) const;
  // 10 % a whole tile of distance, up to the maximum.
  double passiveDistanceDamageNegationPercent(double distanceTiles) const;

 private:
  int64_t roundedValue(SkillStat s) const;

  std::array<double, kSkillStatCount> _values;
  std::vector<AbilityRef> _abilities;
};

struct SkillTrees {
  // The tree of a class id, or of its canonical id; none for a missing id or
  // a class without a tree.
  static const SkillTree* forClassId(std::optional<std::string_view> classId);
  // The points that equip a bot of the class: every trunk node full (one
  // point when unlimited) and every spell-unlock node of the branches.
  static SkillPointMap trunkPoints(std::optional<std::string_view> classId);
  // The loadout of a class and point map. The loadout built last is kept on
  // the map and handed out again while neither the map nor the class changes.
  static std::shared_ptr<const SkillLoadout> loadout(std::optional<std::string_view> classId,
                                                     const SkillPointMap& points);
  // The same loadout as held by the map (or the shared empty one), without
  // a count of its own: it stands until the map or the class changes.
  static const std::shared_ptr<const SkillLoadout>& heldLoadout(std::optional<std::string_view> classId,
                                                                const SkillPointMap& points);
  static std::shared_ptr<const SkillLoadout> build(const SkillTree& tree, const SkillPointMap& points);
  // The name of the ability that carries the tree's share of the unique-item
  // quantities.
  static constexpr std::string_view kSkillTreeAbilityName = "Skill tree";
};

namespace hunter_class {
struct IncomingDefense {
  double classDamageReductionPercent = 0;  // valor at the current hit points
  double physicalDefensePercent = 0;       // the one passed in, never negative
  double distanceNegationPercent = 0;      // warrior passive against distant attackers
  friend bool operator==(const IncomingDefense&, const IncomingDefense&) = default;
};
IncomingDefense incomingDefense(int64_t hp, std::optional<std::string_view> classId, int64_t maxHp,
                                const SkillPointMap& skillPoints, double distanceTiles, double physicalDefensePercent);
}  // namespace hunter_class

// Synthetic item class ids for a loadout's abilities (-700,000 and down), so
// the client can carry them like item abilities. Equal "Skill tree"
// abilities share one object and so one id; an id whose ability no loadout
// holds any more is released and never handed out again.
struct SkillAbilityIds {
  static constexpr int64_t kFirstId = -700'000;
  static std::vector<int64_t> idsFor(const SkillLoadout& loadout);
  static AbilityRef lookup(int64_t id);
  // The one live "Skill tree" ability of these sums (damage dealt, spell
  // damage, damage reduction, healing received, healing done, elemental
  // resistance, max HP, max mana, crowd-control reduction percents).
  static AbilityRef skillTreeAbility(const std::array<double, 9>& sums);
  // Ids still held (for tests and diagnostics).
  static size_t liveIds();
};

}  // namespace vorthune
