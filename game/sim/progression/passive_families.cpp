/*
 * Reduces each unique weapon ability to one signed number per passive family, then uses those
 * numbers to combine equipped abilities and to word their tooltips. A table gives each family its
 * label and stacking rule, and rawValue gives the number. PassiveFamilySum takes abilities one at
 * a time and yields the combined value, while the note functions only look at which families an
 * ability strengthens. Both routes pass through signedValue, so totals and texts agree on what an
 * ability contains.
 */
#include "sim/progression/passive_families.h"

#include <array>
#include <cmath>
#include <limits>

namespace vorthune {
namespace {

// Infinity marks a family that stacks without limit: it counts as a cap, so values are added, but
// no finite sum exceeds it.
constexpr double kUnlimited = std::numeric_limits<double>::infinity();

struct FamilyRow {
  std::string_view label;
  double cap;  // 0: does not stack
};

// Rows are looked up by the numeric value of PassiveFamily, so a new or moved family needs its row
// at the same position here.
constexpr std::array<FamilyRow, kPassiveFamilyCount> kRows = {{
    {"Attack Speed", 200},
    {"Life Steal", 50},
    {"Damage", kUnlimited},
    {"Damage Reduction", 60},
    {"Spell Damage", kUnlimited},
    {"Cooldown Reduction", 50},
    {"Healing Received", kUnlimited},
    {"Healing Done", kUnlimited},
    {"Thorns", 100},
    {"Mana Drain", 50},
    {"Crowd Control Reduction", 75},
    {"Movement Speed", kUnlimited},
    {"Ground Slam Damage", kUnlimited},
    {"Bleed", kUnlimited},
    {"Elemental Resistance", 30},
    {"Max HP", 200},
    {"Max Mana", 200},
    {"HP Regen Speed", 200},
    {"Mana Regen Speed", 200},
    {"Healing Cut", 75},
    {"Momentum", 0},
    {"Void Mark", 0},
    {"Cleave", 0},
    {"Overcharge", 0},
    {"Kindle", 0},
    {"Deadeye", 0},
    {"Echo", 0},
    {"Last Stand", 0},
    {"Rebirth", 0},
    {"Pack Leader", 0},
    {"Summon Kill Heal", 0},
    {"Shared Fate", 0},
    {"Static", 0},
    {"Execute", 0},
    {"Kill Heal", 0},
    {"Shockwave", 0},
    {"Ricochet", 0},
    {"Frostbite", 0},
    {"Thunderclap", 0},
    {"Leech Sigil Drain", 0},
    {"Leech Sigil Shield", 0},
    {"Withering", 0},
    {"Duelist's Oath", 0},
    {"Mana Burn", 0},
    {"Spell Mirror", 0},
    {"Soulbind", 0},
    {"Unbreakable", 0},
    {"Vengeance", 0},
    {"Might", 0},
    {"Conduit", 0},
    {"Ward", 0},
    {"Well", 0},
    {"Death Ward", 0},
    {"Soul Anchor", 0},
    {"Bulwark", 0},
    {"Block", 0},
    {"Mana Guard", 0},
    {"Mana Rebound", 0},
    {"Colossus", 0},
    {"Tempering", 0},
}};

double d(int64_t n) { return static_cast<double>(n); }
// A quantity divided by a hit count; 0 when the count is below 1.
double perHits(double value, int64_t everyHits) { return everyHits < 1 ? 0 : value / d(everyHits); }

// The result is comparable only within one family. For stacking families it is the amount to add
// up; for the others it is often just a score that ranks two abilities and not a figure to show.
double rawValue(PassiveFamily f, const UniqueWeaponAbility& a) {
  using F = PassiveFamily;
  switch (f) {
    case F::attackSpeed: return a.attackSpeedPercent;
    case F::lifeSteal: return a.lifeStealPercent;
    case F::damageDealt: return a.damageDealtPercent;
    // Damage received is stored with the opposite sign: -20 becomes a reduction of 20, and +10
    // becomes a penalty of -10.
    case F::damageReduction: return -a.damageReceivedPercent;
    case F::spellDamage: return a.spellDamagePercent;
    case F::cooldownReduction: return a.cooldownReductionPercent;
    case F::healingReceived: return a.healingReceivedPercent;
    case F::healingDone: return a.healingDonePercent;
    case F::thorns: return a.thornsPercent;
    case F::manaDrain: return a.manaDrainPercent;
    case F::crowdControlReduction: return a.crowdControlReductionPercent;
    case F::movementSpeed: return a.movementSpeedPercent;
    case F::groundSlamDamage: return a.groundSlamBonusDamagePercent;
    case F::bleed: return a.damageBleedPercent;
    case F::elementalResistance: return a.elementalResistancePercent;
    case F::maxHp: return a.maxHpPercent;
    case F::maxMana: return a.maxManaPercent;
    case F::hpRegenSpeed: return a.hpRegenSpeedPercent;
    case F::manaRegenSpeed: return a.manaRegenSpeedPercent;
    // A percentage without a duration has no effect to rank, so it scores 0.
    case F::regenCut: return a.regenCutSeconds > 0 ? a.regenCutPercent : 0;
    case F::momentum: return a.momentumDamagePercentPerStack;
    case F::voidMark:
      // Written as a negated comparison so that NaN is rejected as well.
      if (!(a.voidMarkDetonationPercent > 0)) return 0;
      // Scores the damage per mark needed, with 5 marks assumed when none is set: 30% with no
      // count gives 30 / 5 = 6.
      return a.voidMarkDetonationPercent / d(a.voidMarkMarks < 1 ? 5 : a.voidMarkMarks);
    case F::cleave: return a.cleaveDamagePercent;
    case F::overcharge:
      if (!(a.wandShotDamagePercent > 0) && a.wandChainTargets <= 0) return 0;
      // Adds the normal 100% shot and counts the first target besides the chained ones. A 50%
      // bonus with 2 chains scores 150 x 3 = 450, and a single chain without bonus scores 100 x 2
      // = 200.
      return (a.wandShotDamagePercent + 100) * (d(a.wandChainTargets) + 1);
    case F::kindle: return perHits(a.kindleBurnPercent, a.kindleEveryHits);
    case F::deadeye: return a.deadeyeDamagePercent;
    // Chance times damage ranks by average yield, so 20% for 50 equals 10% for 100.
    case F::echo: return a.echoChancePercent * a.echoDamagePercent;
    case F::lastStand: return a.lastStandHealPercent + a.lastStandDamageReductionPercent;
    // The large constant keeps the score positive while the cooldown is subtracted. With a heal of
    // 30, a cooldown of 60 scores 999970 and one of 90 scores 999940.
    case F::rebirth:
      // A shorter cooldown is stronger.
      return a.rebirthCooldownSeconds > 0 ? 1'000'000 - a.rebirthCooldownSeconds + a.rebirthHealPercent : 0;
    case F::packLeader: return a.packLeaderPercent;
    case F::summonKillHeal: return a.summonKillHealPercent;
    case F::sharedFate: return a.sharedFateRedirectPercent;
    case F::staticCharge: return d(a.staticChainTargets) * a.staticDamagePercent;
    case F::execute: return a.executeDamagePercent;
    case F::killHeal: return a.killHealPercent;
    // Dividing by the hit count favours frequent triggers: 2 seconds every 4 hits scores 0.5.
    case F::shockwave: return perHits(a.shockwaveStunSeconds, a.shockwaveEveryHits);
    case F::ricochet: return d(a.ricochetTargets) * a.ricochetDamagePercent;
    case F::frostbite: return perHits(a.frostbiteFreezeSeconds, a.frostbiteEveryHits);
    case F::thunderclap:
      // Counts the struck target besides the extra ones: 40% with 2 extra targets every 6 hits
      // scores 40 x 3 / 6 = 20.
      return perHits(a.thunderclapDamagePercent * (d(a.thunderclapTargets) + 1), a.thunderclapEveryHits);
    case F::leechSigilDrain: return a.leechSigilDrainPercent;
    case F::leechSigilShield: return a.leechSigilShieldPercent;
    case F::wither: return a.witherSeconds > 0 ? a.witherPercent : 0;
    case F::duelist: return a.duelistDamagePercent;
    case F::manaBurn: return a.manaBurnPercent;
    case F::spellMirror: return a.spellMirrorPercent;
    // A plain switch scores 1, so a second copy ties with the first and adds nothing.
    case F::soulbind: return a.soulbind ? 1 : 0;
    case F::unbreakable: return a.crowdControlProtectionBonusSeconds;
    case F::vengeance: return a.vengeancePercent;
    case F::might: return a.mightPercent;
    case F::conduit: return a.conduitPercent;
    case F::ward: return a.wardRefillSeconds > 0 ? a.wardPercent : 0;
    case F::well: return a.wellPercent;
    // Fewer levels lost is stronger.
    case F::deathWard: return a.deathWardMaxLevelsLost >= 1 ? 1000 - d(a.deathWardMaxLevelsLost) : 0;
    case F::soulAnchor: return d(a.soulAnchorXpLossReduction);
    case F::bulwark: return a.bulwarkCooldownSeconds > 0 ? a.bulwarkPercent : 0;
    // Fewer hits between blocks is stronger: every 5 hits scores 20, every 4 scores 25.
    case F::block: return a.blockEveryHits >= 1 ? 100 / d(a.blockEveryHits) : 0;
    case F::manaGuard: return a.manaGuardPercent;
    case F::manaRebound: return a.manaReboundCooldownSeconds > 0 ? a.manaReboundPercent : 0;
    // The rate per thousand hit points only decides whether the passive exists; the ranking goes
    // by its maximum.
    case F::colossus: return a.colossusPercentPerThousandHp > 0 ? a.colossusMaxPercent : 0;
    case F::tempering: return a.temperingMaxStacks >= 1 ? a.temperingPercentPerStack : 0;
  }
  return 0;
}

}  // namespace

PassiveFamilySum::PassiveFamilySum(PassiveFamily family) : _family(family), _cap(PassiveFamilies::cap(family)) {}

// Gains and penalties are kept apart so that result can cap the gains alone. The order in which
// abilities are added does not change which rule applies to them.
void PassiveFamilySum::add(const UniqueWeaponAbility& ability) {
  const double v = PassiveFamilies::signedValue(_family, ability);
  if (v > 0) {
    // A family with a cap, even an infinite one, adds its gains; a family without one keeps only
    // the strongest.
    if (_cap) {
      _positive += v;
    } else if (v > _positive) {
      _positive = v;
    }
  } else if (v < 0) {
    // Penalties add up in both modes, so the strongest-only rule never hides a drawback.
    _negative += v;
  }
}

double PassiveFamilySum::result() const {
  // The cap is applied before the penalties. Attack speed gains of 150 and 100 with a penalty of
  // 30 give 200 - 30 = 170, and the result can be negative when penalties outweigh gains.
  const double positive = _cap && _positive > *_cap ? *_cap : _positive;
  return positive + _negative;
}

std::string_view PassiveFamilies::label(PassiveFamily family) { return kRows[static_cast<size_t>(family)].label; }

// No value means strongest only, infinity means unlimited stacking, and a finite number is the
// ceiling for summed gains.
std::optional<double> PassiveFamilies::cap(PassiveFamily family) {
  const double c = kRows[static_cast<size_t>(family)].cap;
  if (c == 0) return std::nullopt;
  return c;
}

double PassiveFamilies::signedValue(PassiveFamily family, const UniqueWeaponAbility& ability) {
  const double v = rawValue(family, ability);
  // Products such as zero times infinity give NaN; turning it into 0 makes it count as an absent
  // passive.
  return std::isnan(v) ? 0 : v;
}

double PassiveFamilies::strength(PassiveFamily family, const UniqueWeaponAbility& ability) {
  const double v = signedValue(family, ability);
  // Penalties are dropped here, so an ability that only harms a family is not listed as having it.
  return v > 0 ? v : 0;
}

std::vector<PassiveFamily> PassiveFamilies::familiesOf(const UniqueWeaponAbility& ability) {
  std::vector<PassiveFamily> out;
  for (int i = 0; i < kPassiveFamilyCount; ++i) {
    const auto f = static_cast<PassiveFamily>(i);
    if (strength(f, ability) > 0) out.push_back(f);
  }
  return out;
}

bool PassiveFamilies::isExclusive(const UniqueWeaponAbility& ability) {
  const std::vector<PassiveFamily> families = familiesOf(ability);
  // Without this test an ability with no positive family would pass the loop and be called
  // exclusive.
  if (families.empty()) return false;
  for (PassiveFamily f : families) {
    if (stacks(f)) return false;
  }
  return true;
}

std::string PassiveFamilies::tagged(std::string_view text, const UniqueWeaponAbility* ability) {
  std::string out(text);
  if (ability && isExclusive(*ability)) out += " (exclusive)";
  return out;
}

// Unlike the exclusive tag, this also covers mixed abilities: one with Cleave and Life Steal gets
// no tag, but its note still names Cleave.
std::optional<std::string> PassiveFamilies::stackingNote(const UniqueWeaponAbility& ability) {
  std::vector<std::string_view> labels;
  for (PassiveFamily f : familiesOf(ability)) {
    if (!stacks(f)) labels.push_back(label(f));
  }
  if (labels.empty()) return std::nullopt;
  if (labels.size() == 1) {
    return "Does not stack: only the strongest equipped " + std::string(labels[0]) + " counts";
  }
  std::string joined;
  for (size_t i = 0; i < labels.size(); ++i) {
    if (i) joined += ", ";
    joined += labels[i];
  }
  return "Do not stack: " + joined + " (only the strongest equipped of each counts)";
}

std::optional<std::string> PassiveFamilies::requirementNote(const UniqueWeaponAbility& ability) {
  // Uses the positive strength, so an ability with zero or negative cleave damage gets no
  // requirement note.
  if (strength(PassiveFamily::cleave, ability) > 0) return std::string("Cleave works with melee weapons only");
  return std::nullopt;
}

}  // namespace vorthune
