#pragma once
// The one record of a passive combat effect: unique weapons and accessories,
// forged rites, crafted ring attributes, skill-tree keystones and the
// synthetic "Skill tree" ability all describe what they grant with it. Every
// quantity is 0 when the ability grants nothing of that kind; readers treat
// 0 as absent and apply their own defaults.
//
// Build one with designated initialisers, naming only what it grants:
//   UniqueWeaponAbility{.cleaveDamagePercent = 60, .lines = {"Cleave: ..."}}
// Records are shared (see `AbilityRef`), never changed once built.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vorthune {

struct UniqueWeaponAbility {
  double attackSpeedPercent = 0;
  double lifeStealPercent = 0;
  double groundSlamBonusDamagePercent = 0;
  std::string groundSlamBonusElement = "physical";
  double damageBleedPercent = 0;
  double healingReceivedPercent = 0;
  double damageDealtPercent = 0;
  // Negative values reduce the damage taken, positive ones raise it.
  double damageReceivedPercent = 0;
  double cooldownReductionPercent = 0;
  double momentumDamagePercentPerStack = 0;
  double voidMarkDetonationPercent = 0;
  double cleaveDamagePercent = 0;
  double wandShotDamagePercent = 0;
  int64_t wandChainTargets = 0;
  double spellDamagePercent = 0;
  double thornsPercent = 0;
  double manaDrainPercent = 0;
  double crowdControlReductionPercent = 0;
  int64_t kindleEveryHits = 0;
  double kindleBurnPercent = 0;
  double deadeyeDamagePercent = 0;
  double echoChancePercent = 0;
  double echoDamagePercent = 0;
  double lastStandHealPercent = 0;
  double lastStandDamageReductionPercent = 0;
  double rebirthCooldownSeconds = 0;
  double packLeaderPercent = 0;
  double summonKillHealPercent = 0;
  double sharedFateRedirectPercent = 0;
  double healingDonePercent = 0;
  int64_t staticChainTargets = 0;
  double staticDamagePercent = 0;
  double staticRechargeSeconds = 0;  // 0: 5 seconds
  double executeDamagePercent = 0;
  double killHealPercent = 0;
  int64_t shockwaveEveryHits = 0;
  double shockwaveStunSeconds = 0;
  int64_t ricochetTargets = 0;
  double ricochetDamagePercent = 0;
  int64_t frostbiteEveryHits = 0;
  double frostbiteFreezeSeconds = 0;
  int64_t thunderclapEveryHits = 0;
  int64_t thunderclapTargets = 0;
  double thunderclapDamagePercent = 0;
  double rebirthHealPercent = 0;         // 0: 1 HP
  double rebirthImmunitySeconds = 0;     // 0: 2 seconds
  double lastStandHpPercent = 0;         // 0: 30 %
  double lastStandBuffSeconds = 0;       // 0: 4 seconds
  double lastStandCooldownSeconds = 0;   // 0: 60 seconds
  double sharedFateTakenPercent = 0;     // 0: 50 %
  int64_t voidMarkMarks = 0;             // 0: 5 marks
  double movementSpeedPercent = 0;
  double leechSigilDrainPercent = 0;
  double leechSigilShieldPercent = 0;
  double witherPercent = 0;
  double witherSeconds = 0;
  double duelistDamagePercent = 0;
  double manaBurnPercent = 0;
  double spellMirrorPercent = 0;
  double spellMirrorCooldownSeconds = 0;  // 0: 12 seconds
  bool soulbind = false;
  double crowdControlProtectionBonusSeconds = 0;
  double vengeancePercent = 0;
  double mightPercent = 0;
  double conduitPercent = 0;
  double wardPercent = 0;
  double wardRefillSeconds = 0;
  double wellPercent = 0;
  int64_t deathWardMaxLevelsLost = 0;
  int64_t soulAnchorXpLossReduction = 0;
  double bulwarkPercent = 0;
  double bulwarkCooldownSeconds = 0;
  int64_t blockEveryHits = 0;
  double manaReboundPercent = 0;
  double manaReboundCooldownSeconds = 0;
  double manaGuardPercent = 0;
  double elementalResistancePercent = 0;
  double maxHpPercent = 0;
  double maxManaPercent = 0;
  double colossusPercentPerThousandHp = 0;
  double colossusMaxPercent = 0;
  double temperingPercentPerStack = 0;
  int64_t temperingMaxStacks = 0;
  double regenCutPercent = 0;
  double regenCutSeconds = 0;
  double hpRegenSpeedPercent = 0;
  double manaRegenSpeedPercent = 0;
  // Tooltip: description lines in display order, and a one-line summary.
  std::vector<std::string> lines;
  std::string summary;
};

// Abilities are shared by identity: a table lookup yields the same object every
// time, and ability ids are handed out per object.
using AbilityRef = std::shared_ptr<const UniqueWeaponAbility>;

// The Last Stand a player wears, its defaults when none is worn.
struct LastStandValues {
  double healPercent = 0;
  double damageReductionPercent = 0;
  double hpFraction = 0.3;
  double buffSeconds = 4;
  double cooldownSeconds = 60;
};

}  // namespace vorthune
