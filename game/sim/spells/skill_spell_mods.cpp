/*
 * Turns a caster's skill loadout into changes to single spells: whether a spell is available, and
 * its cooldown, radius, duration, damage and slow. Each function computes its answer from its
 * arguments and keeps no state, so calls can come in any order. Most choose the tree stat by spell
 * id, and a spell without a case gets the neutral answer: learned, the base value or 0. Where the
 * loadout is a pointer, null means no tree bonus.
 */
#include "sim/spells/skill_spell_mods.h"

#include <algorithm>
#include <cmath>

#include "core/numbers.h"
#include "core/spell_ids.h"
#include "sim/progression/skill_loadout.h"

namespace vorthune {

bool SkillSpellMods::spellLearned(int64_t spellId, const SkillLoadout& l) {
  using namespace spell_ids;
  switch (spellId) {
    case kLeap: return l.unlocked(SkillStat::spellLeap);
    case kGroundSlam: return l.unlocked(SkillStat::spellGroundSlam);
    case kEnemyPull: return l.unlocked(SkillStat::spellEnemyPull);
    case kPerseverance: return l.unlocked(SkillStat::spellPerseverance);
    case kWildGrowth: return l.unlocked(SkillStat::spellWildGrowth);
    case kForceOfNature: return l.unlocked(SkillStat::spellForceOfNature);
    case kBreathOfForest: return l.unlocked(SkillStat::spellBreathOfForest);
    case kRevive: return l.unlocked(SkillStat::spellRevive);
    // Spells not listed count as learned, so a new spell that needs a tree node is open to
    // everyone until it has a case here.
    default: return true;
  }
}

double SkillSpellMods::cooldownSeconds(int64_t spellId, const SkillLoadout& l, double x) {
  using namespace spell_ids;
  // A cooldown of 0 or less is returned as it is.
  if (!(x > 0)) return x;
  if (spellId == kFriendHealing) {
    const double p = std::clamp(l.value(SkillStat::friendHealingCooldownPercent), 0.0, 100.0);
    // 25 percent off 8 s gives 6 s, and 100 percent off 8 s stops at 1 s. A cooldown already under
    // 1 s is left alone.
    return p > 0 ? std::max(x * (1 - p / 100), std::min(1.0, x)) : x;
  }
  double c = 0;
  switch (spellId) {
    case 9009: c = l.value(SkillStat::lightningCooldownSeconds); break;
    case 9029: c = l.value(SkillStat::flashWaveCooldownSeconds); break;
    case kNightDash: c = l.value(SkillStat::nightDashCooldownSeconds); break;
    case kDenyDeath: c = l.value(SkillStat::denyDeathCooldownSeconds); break;
    case kLeap: c = l.value(SkillStat::leapCooldownSeconds); break;
    case kRainOfArrows: c = l.value(SkillStat::rainOfArrowsCooldownSeconds); break;
    case kConjureSummon: c = l.value(SkillStat::conjureSummonCooldownSeconds); break;
    case kFinalTrap: c = l.value(SkillStat::finalTrapCooldownSeconds); break;
    default: break;
  }
  // Only a positive cut counts, so a negative stat cannot lengthen the cooldown.
  if (!(c > 0)) return x;
  // A 3 s cut takes 10 s to 7 s. A 5 s cut on 3 s would give -2 and stops at 1 s, while 0.6 s
  // stays 0.6 s.
  return std::max(x - c, std::min(1.0, x));
}

double SkillSpellMods::nightDashSeconds(const SkillLoadout& l, double base) {
  return base + l.value(SkillStat::nightDashSeconds);
}

// Stats read through value() are fractional and rounded to whole tiles, halves away from zero: a
// bonus of 1.5 adds 2 tiles.
int64_t SkillSpellMods::areaRadiusTiles(int64_t spellId, int64_t base, const SkillLoadout* l) {
  if (!l) return base;
  switch (spellId) {
    case spell_ids::kForceOfNature: return base + l->forceOfNatureRadiusTiles();
    case spell_ids::kHailstorm: return base + l->hailstormRadiusTiles();
    case 9020: return base + l->iceballRadiusTiles();
    case 9021: return base + roundHalfAway(l->value(SkillStat::thunderballRadiusTiles));
    case spell_ids::kGreatDeathball: return base + roundHalfAway(l->value(SkillStat::deathballRadiusTiles));
    case spell_ids::kGroundSlam: return base + l->groundSlamRadiusTiles();
    case spell_ids::kEnemyPull: return base + l->enemyPullRadiusTiles();
    case spell_ids::kEnemyPush: return base + roundHalfAway(l->value(SkillStat::enemyPushRadiusTiles));
    case spell_ids::kManaDrainField: return base + roundHalfAway(l->value(SkillStat::manaDrainRadiusTiles));
    default: return base;
  }
}

// Hailstorm and Ice Wave share one frost stat; every other spell gets 0.
double SkillSpellMods::areaSecondaryDamagePercent(int64_t spellId, const SkillLoadout* l) {
  if (!l) return 0;
  return spellId == spell_ids::kHailstorm || spellId == spell_ids::kIceWave ? l->frostAreaDamagePercent() : 0;
}

int64_t SkillSpellMods::chainBonusJumps(int64_t spellId, const SkillLoadout* l) {
  return l && spellId == spell_ids::kChainLightning ? l->chainLightningBonusJumps() : 0;
}

// A spell without a case gets 0, so a new damage stat does nothing until its spell id is added
// here.
double SkillSpellMods::damagePercent(int64_t spellId, const SkillLoadout& l) {
  // Force of Nature's tree bonus scales its ticks, not its hits.
  switch (spellId) {
    case 9002: return l.value(SkillStat::magicMissileDamagePercent);
    case spell_ids::kSuddenDeath: return l.value(SkillStat::suddenDeathDamagePercent);
    case 9009: return l.value(SkillStat::lightningDamagePercent);
    case spell_ids::kHailstorm: return l.hailstormDamagePercent();
    case 9020: return l.iceballDamagePercent();
    case 9021: return l.value(SkillStat::thunderballDamagePercent);
    case spell_ids::kGreatDeathball: return l.value(SkillStat::deathballDamagePercent);
    case 9026: return l.value(SkillStat::deathWaveDamagePercent);
    case 9046: return l.value(SkillStat::shurikenDamagePercent);
    case 9048: return l.value(SkillStat::cutAchillesHeelDamagePercent);
    case spell_ids::kLeap: return l.leapDamagePercent();
    case spell_ids::kGroundSlam: return l.groundSlamDamagePercent();
    case spell_ids::kManaDrainField: return l.value(SkillStat::manaDrainDamagePercent);
    case spell_ids::kRainOfArrows: return l.rainOfArrowsDamagePercent();
    case spell_ids::kFinalTrap: return l.value(SkillStat::finalTrapDamagePercent);
    default: return 0;
  }
}

double SkillSpellMods::stalkFocusGainPerSecond(const SkillLoadout& l) {
  // The base gain is 1 per second, and a tree bonus of 50 percent makes it 1.5.
  return 1 + l.value(SkillStat::stalkFocusGainPercent) / 100;
}

int64_t SkillSpellMods::finalTrapRadiusTiles(const SkillLoadout& l, int64_t base) {
  return base + roundHalfAway(l.value(SkillStat::finalTrapRadiusTiles));
}

double SkillSpellMods::magicWallSeconds(const SkillLoadout& l, double base) {
  return base + l.value(SkillStat::magicWallSeconds);
}

double SkillSpellMods::consumeSoulTickSeconds(const SkillLoadout& l, double base) {
  const double p = l.value(SkillStat::consumeSoulSpeedPercent);
  // The percent is a speed, so it divides the interval: 100 percent turns 2 s into 1 s. However
  // large the bonus, division does not bring a positive interval down to 0 the way subtracting a
  // percent could.
  return p > 0 ? base / (1 + p / 100) : base;
}

std::optional<std::pair<double, double>> SkillSpellMods::forceOfNatureSlow(const SkillLoadout& l) {
  const double p = l.forceOfNatureSlowPercent();
  if (!(p > 0)) return std::nullopt;
  // 40 percent gives a factor of 0.6. treeSlow in scorching_earth.cpp uses the same formula, cap
  // and 2 s.
  return std::make_pair(1 - std::clamp(p, 0.0, 95.0) / 100, 2.0);
}

double SkillSpellMods::forceOfNatureStackFactor(int64_t stacks) {
  // Each stack takes off a fifth: 3 stacks leave 0.4, and 5 or more leave 0. The upper bound keeps
  // a negative count from raising the factor above 1.
  return std::clamp(1 - double(stacks) * 20 / 100, 0.0, 1.0);
}

}  // namespace vorthune
