/*
 * Names every skill stat and offers the lookups on it. The enumerators have no explicit values, so
 * each is its position in the list, and that position does the work: it picks the row in the
 * sentence table of the source file and, through index, the slot in an array with one entry per
 * stat. The count is a separate constant that sizes the table, so the enum, the count and the
 * table must change together.
 */
#pragma once
// The 148 numbers a skill tree gives. A stat's index is the slot of its sum
// in a loadout; its name is the stat's key; its sentence tells the player
// what it does at a value.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vorthune {

// Numbered from 0 by position, so inserting or moving an enumerator shifts the number of others.
// The table of sentences must shift in the same way, and a number stored earlier would then mean
// another stat; the names are the steadier key. One byte holds 0 to 255, which leaves room beyond
// the last value, 147.
enum class SkillStat : uint8_t {
  negateDamageChancePercent, thornsPercent, bonusHpPerLevel, regenHpPercentPerTick, regenManaPercentPerTick,
  hpRegenFrequencyPercent, manaRegenFrequencyPercent, manaDrainFromDamagePercent, manaLeechBonusPercent,
  summonHealFromDamagePercent, damageToManaPercent, lifeStealPercent, missingHpLifeStealMaxPercent,
  movementSpeedPercent, attackSpeedPercent, spellCooldownReductionPercent, offensiveSpellCooldownReductionPercent,
  stunDurationReductionPercent, distanceDamageReductionMaxPercent, valorMaxPercent, rageMaxPercent,
  lastStandHealMaxPercent, maxHp, maxMana, damageDealtPercent, spellDamagePercent, damageReductionPercent,
  healingReceivedPercent, healingDonePercent, elementalResistancePercent, maxHpPercent, maxManaPercent,
  crowdControlReductionPercent, summonPowerPercent, rainOfArrowsDamagePercent, chainLightningBonusJumps,
  heavyMissileRicochetPercent, shurikenRicochetPercent, suddenDeathRicochetPercent, frostAreaDamagePercent,
  groundSlamDamagePercent, groundSlamRadiusTiles, groundSlamPull, groundSlamSlowPercent, enemyPullRadiusTiles,
  enemyPullChallenge, leapDamagePercent, leapCooldownSeconds, leapSplashPercent, leapSlowPercent,
  perseverancePowerPercent, perseveranceResistancePercent, perseveranceStoneSkin, spellLeap, spellGroundSlam,
  spellEnemyPull, spellPerseverance, iceMissileSlowPercent, iceballSlowPercent, frozenGroundSlowPercent,
  hailstormFreezeSeconds, iceWaveFreezeSeconds, iceShield, iceMissileRicochetTargets, iceMissileRicochetPercent,
  iceballRadiusTiles, iceballDamagePercent, hailstormDamagePercent, hailstormRadiusTiles, iceMissileStreak,
  healingEffectivenessPercent, earthMissileStunSeconds, earthballStunSeconds, spellWildGrowth, spellForceOfNature,
  spellBreathOfForest, spellRevive, barkSkin, forceOfNatureSlowPercent, forceOfNatureDamagePercent,
  missingHpResistance, friendHealingPercent, friendHealingCooldownPercent, forceOfNatureStackingSlow,
  forceOfNatureRadiusTiles, forceOfNatureMoveSpeedPercent, breathOfForestWard, overhealShield, critChancePercent,
  critDamagePercent, executeDamagePercent, armorPenetrationPercent, preyingDamagePercent, pvpDamagePercent,
  pvpDamageReductionPercent, pvpHealingCutPercent, pvpManaBurnPercent, pvpExecuteDamagePercent, bowSplitTargets,
  bowSplitPercent, cutAchillesHeelDamagePercent, cutAchillesHeelSlowPercent, cutAchillesHeelSlowBonusSeconds,
  enemyPushStunSeconds, enemyPushSlowPercent, enemyPushRadiusTiles, rainOfArrowsCooldownSeconds,
  rainOfArrowsSlowPercent, nightDashSeconds, nightDashCooldownSeconds, nightDashConfuseSeconds,
  shurikenDamagePercent, shurikenSlowPercent, finalTrapSnareSeconds, finalTrapDamagePercent,
  finalTrapCooldownSeconds, finalTrapChargeCostPercent, finalTrapRadiusTiles, shadowmeld, stalkFocusGainPercent,
  shadowStepPercent, doubleHitPercent, lightningDamagePercent, lightningStunSeconds, lightningCooldownSeconds,
  magicMissileDamagePercent, magicMissileStunChancePercent, magicMissileStreak, chainLightningSlowPercent,
  flashWaveConfuseSeconds, flashWaveCooldownSeconds, thunderballDamagePercent, thunderballRadiusTiles,
  deathWaveDamagePercent, deathballDamagePercent, deathballRadiusTiles, deathMissileSlowPercent, magicWallSeconds,
  suddenDeathDamagePercent, manaDrainDamagePercent, manaDrainSlowPercent, manaDrainRadiusTiles,
  manaDrainSummonHealPercent, conjureSummonCooldownSeconds, consumeSoulSpeedPercent, denyDeathCooldownSeconds,
  summonMaxHpPercent, summonGuardPercent,
};
// Kept by hand, one more than the last enumerator's value: summonGuardPercent is 147, so the count
// is 148. The sentence table takes its length from here, so a stale count shows up as too many
// rows or as empty ones.
inline constexpr int kSkillStatCount = 148;

namespace skill_stat {
// An enum class does not convert to a number by itself; this gives the slot, from 0 to
// kSkillStatCount - 1.
inline constexpr int index(SkillStat s) { return static_cast<int>(s); }
// True for the eight stats that unlock a spell.
bool unlocksSpell(SkillStat s);
// The stat's sentence at a value.
std::string describe(SkillStat s, double value);
}  // namespace skill_stat

}  // namespace vorthune
