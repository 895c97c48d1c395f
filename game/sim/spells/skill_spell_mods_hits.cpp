// What the tree changes about single hits: execute, preying and critical
// strikes, armour penetration, PvP damage, bounces, split arrows and the
// five-hit missile streaks; and about the hits a player takes and the
// stealth and summon rules around a hit: resistance keystones, the bark-skin
// window, the ward of Breath of the Forest, the guarding and healed summon,
// the shadow step, the double hit and Shadowmeld.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/numbers.h"
#include "core/spell_ids.h"
#include "core/tile_geometry.h"
#include "core/rng.h"
#include "sim/character_build/unique_item_rules.h"
#include "sim/progression/skill_loadout.h"
#include "sim/spells/skill_spell_mods.h"
#include "sim/world/headless_dungeon_state.h"

namespace vorthune {

// Execute and preying add up before they are applied, while a critical strike multiplies the sum.
// With 200 damage, execute 20 and preying 10, the hit is 200 * 130 / 100 = 260.
int64_t SkillSpellMods::hitBonuses(const HeadlessActor& attacker, bool basicHit, int64_t damage, Rng& rng,
                                   bool targetImpaired, int64_t targetHp, int64_t targetMaxHp,
                                   const std::function<void()>& onCrit) {
  if (damage < 1) return damage;
  const SkillLoadout& tree = *attacker.skills();
  double multiplier = 100;
  const double execute = tree.value(SkillStat::executeDamagePercent);
  // Strictly below 30 %: a target at exactly 30 % gets nothing.
  if (execute > 0 && targetMaxHp >= 1 && targetHp * 100 < targetMaxHp * 30) multiplier = 100 + execute;
  const double preying = tree.value(SkillStat::preyingDamagePercent);
  if (preying > 0 && targetImpaired) multiplier += preying;
  double d = double(damage) * multiplier / 100;
  const double chance = tree.value(SkillStat::critChancePercent);
  // The random number is drawn only for a basic hit with a chance above 0. Moving the draw out of
  // this test would shift the later results of the same generator.
  if (basicHit && chance > 0) {
    const double r = rng.nextDouble();
    if (r * 100 < chance) {
      // A critical strike deals 150 percent plus the tree's bonus: 260 with a bonus of 20 becomes
      // 260 * 170 / 100 = 442.
      d = d * (tree.value(SkillStat::critDamagePercent) + 150) / 100;
      if (onCrit) onCrit();
    }
  }
  // The cap lies just under the largest int64_t, so the conversion back from double cannot
  // overflow.
  return roundHalfAway(std::min(d, 9.0e18));
}

int64_t SkillSpellMods::pvpDamage(const HeadlessActor* attacker, int64_t damage, bool fromPaidSpell,
                                  const HeadlessActor* victim) {
  if (damage <= 0) return damage;
  double percent = 100;
  if (attacker) {
    const auto tree = attacker->skills();
    percent = 100 + tree->value(SkillStat::pvpDamagePercent);
    const double execute = tree->value(SkillStat::pvpExecuteDamagePercent);
    // The player execute needs a paid spell and a victim strictly below 40 percent: 39 of 100 hit
    // points qualifies, 40 does not.
    if (fromPaidSpell && execute > 0 && victim && victim->maxHp > 0 && victim->hp * 100 < victim->maxHp * 40) {
      percent += execute;
    }
  }
  if (victim) {
    // The reduction stops at 90 percent, and a negative value is treated as 0, so it cannot raise
    // the damage.
    const double cut = std::clamp(victim->skills()->value(SkillStat::pvpDamageReductionPercent), 0.0, 90.0);
    percent *= 1 - cut / 100;
  }
  // An unchanged percent returns the integer as it came, without a detour through double that
  // could round very large values.
  if (percent == 100) return damage;
  // A hit that came in above 0 stays at 1 or more, however strong the reduction.
  return std::max<int64_t>(1, roundHalfAway(double(damage) * percent / 100));
}

namespace {
constexpr double kPvpHealingCutSeconds = 4;
}  // namespace

void SkillSpellMods::pvpSpellAftermath(const HeadlessActor& caster, int64_t dealt, HeadlessActor& victim,
                                       HeadlessDungeonState& world) {
  if (caster.skillPoints.empty()) return;  // most casters: no tree, nothing to read
  const SkillLoadout& tree = *caster.skills();
  // The rites pointer may be null. The healing cut is then skipped, but the mana burn below still
  // happens.
  ForgeRites* rites = BuildForgePort::current().rites;
  if (const double cut = tree.value(SkillStat::pvpHealingCutPercent); cut > 0 && rites) {
    rites->cutPlayerRegen(world, victim.id, cut, kPvpHealingCutSeconds);
  }
  const double burnPercent = tree.value(SkillStat::pvpManaBurnPercent);
  if (!(burnPercent > 0) || victim.mana <= 0) return;
  // The burn is a share of the damage dealt, limited to the mana the victim has: 200 dealt at 10
  // percent asks for 20, and a victim with 15 mana loses 15.
  const int64_t burn = std::min(victim.mana, roundHalfAway(double(dealt) * burnPercent / 100));
  if (burn <= 0) return;
  victim.mana -= burn;
  // The mana is lowered first, so this call sees the drained amount.
  if (rites) rites->breakDrainedShield(world, victim);
}

// The answer 1 means no bounce. More than that needs both the target count and the percent of 9015
// above 0.
int64_t SkillSpellMods::ricochetTargets(std::optional<int64_t> spellId, const HeadlessActor& a) {
  if (spellId != 9015) return 1;
  const auto tree = a.skills();
  const int64_t n = roundHalfAway(tree->value(SkillStat::iceMissileRicochetTargets));
  return n > 0 && tree->value(SkillStat::iceMissileRicochetPercent) > 0 ? n : 1;
}

double SkillSpellMods::ricochetPercent(std::optional<int64_t> spellId, const HeadlessActor& a) {
  if (!spellId) return 0;
  // This switch filters by id before the tree is fetched, and the second one picks the percent. A
  // new bouncing spell belongs in both; listed only in the second, it would still return 0.
  switch (*spellId) {
    case 9015:
    case 9002:
    case 9014:
    case 9016:
    case 9017:
    case 9018:
    case 9004:
    case 9046: break;
    default: return 0;  // no tree read for the spells that never bounce
  }
  const auto tree = a.skills();
  switch (*spellId) {
    case 9015: {
      const double own = tree->value(SkillStat::iceMissileRicochetPercent);
      // The spell's own node wins when it has both targets and a percent; otherwise 9015 falls
      // back to the heavy missile percent that its neighbours below use.
      return tree->value(SkillStat::iceMissileRicochetTargets) > 0 && own > 0 ? own
                                                                              : tree->heavyMissileRicochetPercent();
    }
    case 9002:
    case 9014:
    case 9016:
    case 9017:
    case 9018: return tree->heavyMissileRicochetPercent();
    case 9004: return tree->suddenDeathRicochetPercent();
    case 9046: return tree->shurikenRicochetPercent();
    default: return 0;
  }
}

std::pair<double, int64_t> SkillSpellMods::bowSplit(const HeadlessActor& a) {
  const auto tree = a.skills();
  const double percent = tree->value(SkillStat::bowSplitPercent);
  int64_t hops = roundHalfAway(tree->value(SkillStat::bowSplitTargets));
  // Hops of 0 mean that no arrow splits. A count without a percent is reset here, so callers can
  // test hops alone.
  if (hops < 1 || !(percent > 0)) hops = 0;
  return {percent, hops};
}

namespace {
// Both streaks share the actor's one target key and count.
bool ssmStreak(HeadlessActor& a, bool on, const std::string& key) {
  // Without the node the hit leaves no trace: neither the key nor the count changes.
  if (!on) return false;
  // Another target restarts the count: after three hits on one target, a hit on a second one
  // counts as its first.
  if (a.missileStreakTargetKey != key) {
    a.missileStreakTargetKey = key;
    a.missileStreak = 0;
  }
  a.missileStreak += 1;
  // The fifth hit in a row returns true and clears the count, so the next success is the tenth.
  // With both nodes taken, three magic missile hits and two ice missile hits on one target make a
  // full streak.
  if (a.missileStreak < 5) return false;
  a.missileStreak = 0;
  return true;
}
}  // namespace

bool SkillSpellMods::recordMagicMissileHit(HeadlessActor& a, const std::string& targetKey) {
  return ssmStreak(a, a.skills()->unlocked(SkillStat::magicMissileStreak), targetKey);
}

bool SkillSpellMods::recordIceMissileHit(HeadlessActor& a, const std::string& targetKey) {
  return ssmStreak(a, a.skills()->unlocked(SkillStat::iceMissileStreak), targetKey);
}

// ---- defences, stealth and summons ---------------------------------------------

namespace {
constexpr double kBarkSkinSeconds = 5;
constexpr double kBarkSkinPercent = 20;
constexpr double kIceShieldPercent = 20;
constexpr int64_t kGuardReachTiles = 10;
}  // namespace

double SkillSpellMods::missingHpResistancePercent(const HeadlessActor& a) {
  if (!a.skills()->unlocked(SkillStat::missingHpResistance) || a.maxHp <= 0) return 0;
  // The clamp covers hit points above the maximum or below 0, so the result stays between 0 and
  // 50. At 40 of 100 hit points, 0.6 is missing and the resistance is 30 percent.
  const double missing = std::clamp(1 - double(a.hp) / double(a.maxHp), 0.0, 1.0);
  return missing * 100 * 0.5;  // 1 % for every 2 % of missing hit points
}

double SkillSpellMods::barkSkinResistancePercentFor(const HeadlessActor& a) {
  if (!a.skills()->unlocked(SkillStat::barkSkin)) return 0;
  // The bonus holds while the shield is up and during the window that trackBarkSkin opens
  // afterwards. It is the same 20 percent in both cases and does not stack.
  return a.magicShieldActive || a.barkSkinSeconds > 0 ? kBarkSkinPercent : 0;
}

double SkillSpellMods::perseveranceResistancePercent(const HeadlessActor& a) {
  return a.perseveranceActive ? a.skills()->perseveranceResistancePercent() : 0;
}

double SkillSpellMods::iceShieldPhysicalPercent(const HeadlessActor& a) {
  return a.magicShieldActive && a.skills()->unlocked(SkillStat::iceShield) ? kIceShieldPercent : 0;
}

// The parts are summed, not multiplied. Perseverance counts only here and the ice shield only in
// the physical sum, while bark skin and missing hit points go into both.
double SkillSpellMods::elementalResistanceBonusPercent(const HeadlessActor& a) {
  if (a.skillPoints.empty()) return 0;  // most players carry no tree: no reads
  return perseveranceResistancePercent(a) + barkSkinResistancePercentFor(a) + missingHpResistancePercent(a);
}

double SkillSpellMods::physicalResistanceBonusPercent(const HeadlessActor& a) {
  if (a.skillPoints.empty()) return 0;
  return iceShieldPhysicalPercent(a) + barkSkinResistancePercentFor(a) + missingHpResistancePercent(a);
}

// The ward needs its flag and remaining time. It takes off 15 percent, so 100 becomes 85, and a
// hit never drops below 1.
int64_t SkillSpellMods::breathOfForestWarded(int64_t damage, const HeadlessActor& a) {
  if (damage <= 0 || !a.breathOfForestWard || !(a.breathOfForestRemaining > 0)) return damage;
  return std::max<int64_t>(1, roundHalfAway(double(damage) * 0.85));
}

// Each call takes one of three steps: the shield is up, it has just gone, or the window runs down.
// barkSkinArmed carries the memory of the shield from one call to the next, which is how its end
// is noticed.
void SkillSpellMods::trackBarkSkin(HeadlessActor& a, double elapsedSeconds) {
  if (a.magicShieldActive) {
    a.barkSkinArmed = true;
    a.barkSkinSeconds = 0;
    return;
  }
  if (a.barkSkinArmed) {
    // The shield has just gone: the bark holds a while longer.
    a.barkSkinArmed = false;
    // The node is looked up when the shield ends. The call that opens the window subtracts no
    // time, so the full 5 seconds start with the next call.
    if (a.skills()->unlocked(SkillStat::barkSkin)) a.barkSkinSeconds = kBarkSkinSeconds;
    return;
  }
  if (a.barkSkinSeconds > 0) a.barkSkinSeconds = std::max(a.barkSkinSeconds - elapsedSeconds, 0.0);
}

// This only works out the share and changes neither the summon nor the player. A result of 0 means
// that the summon takes nothing.
int64_t SkillSpellMods::summonGuardShare(const HeadlessDungeonState& w, const HeadlessActor& a, int64_t damage) {
  if (damage <= 1 || a.skillPoints.empty()) return 0;
  const double percent = a.skills()->value(SkillStat::summonGuardPercent);
  if (!(percent > 0)) return 0;
  const int64_t* summonId = w.summons.find(a.id);
  const HeadlessMonsterSnapshot* s = summonId ? w.monster(*summonId) : nullptr;
  if (!s || !s->alive || s->hp <= 0 || s->floorId != a.floorId) return 0;
  // The distance is the larger of the two axis distances, so diagonal steps count as one. Nine
  // tiles away still guards, ten does not.
  const int64_t distance =
      std::max(std::abs(tileOfPixel(s->worldX) - a.tileX()), std::abs(tileOfPixel(s->worldY) - a.tileY()));
  if (distance >= kGuardReachTiles) return 0;
  const int64_t share = roundHalfAway(double(damage) * std::clamp(percent, 0.0, 90.0) / 100);
  // A summon cannot take more than its hit points: 30 percent of 100 damage is 30, but with 12 hit
  // points left the share is 12.
  return std::min(share, s->hp);
}

double SkillSpellMods::summonHealPercent(std::optional<int64_t> spellId, const HeadlessActor& a) {
  if (a.skillPoints.empty()) return 0;
  const SkillLoadout& tree = *a.skills();
  double p = tree.passiveSummonHealFromDamageDealtPercent();
  // An empty spell id never equals the constant, so a hit without a spell gets only the passive
  // percent.
  if (spellId == spell_ids::kManaDrainField) p += tree.value(SkillStat::manaDrainSummonHealPercent);
  return p;
}

// The percent is added to the base rather than multiplied with it: a base of 2 and 50 percent give
// 2.5.
double SkillSpellMods::shadowStepMultiplier(const HeadlessActor& a, double base) {
  return base + a.skills()->value(SkillStat::shadowStepPercent) / 100;
}

// Each hit starts at half strength, also without an attacker; 50 percent from the tree brings the
// factor to 1.0.
double SkillSpellMods::doubleHitFactor(const HeadlessActor* a) {
  return 0.5 + (a ? a->skills()->value(SkillStat::doubleHitPercent) / 100 : 0.0);
}

bool SkillSpellMods::attacksKeepStealth(const HeadlessActor& a) { return a.skills()->unlocked(SkillStat::shadowmeld); }

}  // namespace vorthune
