/*
 * Turns a character's trained combat skills into a class and that class into training boosts,
 * ability permissions and panel text. Class selection runs in two steps on one random source: the
 * skill with the most experience names a class, then a lottery may replace it with a rarer one.
 * Training goes the other way: the class's favoured skills decide whether the experience of a hit
 * is multiplied. Rank lookups and the passive lines are stateless helpers that depend only on
 * their arguments.
 */
#include "sim/progression/hunter_class.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "core/rng.h"
#include "sim/progression/number_text.h"

namespace vorthune {
namespace hunter_class {
namespace {

using S = CombatSkill;
using H = HunterClass;

constexpr S kFire[] = {S::fire};
constexpr S kIce[] = {S::ice};
constexpr S kDeath[] = {S::death};
constexpr S kEarth[] = {S::earth};
constexpr S kLightning[] = {S::lightning};
constexpr S kDistance[] = {S::distance};
constexpr S kBareHanded[] = {S::bareHanded};
constexpr S kDagger[] = {S::dagger};
constexpr S kSword[] = {S::sword};
constexpr S kAxe[] = {S::axe};
// Blood appears here but not in kRankedSkills, so a vampire trains it faster although blood
// experience never decides a class.
constexpr S kVampire[] = {S::blood, S::bareHanded, S::dagger, S::sword, S::axe, S::club};

// The skills that decide a class, in the order that breaks ties of the sort.
constexpr S kRankedSkills[] = {S::fire,     S::ice,        S::death,  S::earth,  S::lightning, S::distance,
                               S::bareHanded, S::dagger, S::sword, S::axe, S::club};

// Bare hands and club both end at brawler, so one class can be reached from two skills.
HunterClass classOfSkill(CombatSkill s) {
  switch (s) {
    case S::fire: return H::fireMage;
    case S::ice: return H::iceMage;
    case S::death: return H::deathMage;
    case S::earth: return H::natureMage;
    case S::lightning: return H::energyMage;
    case S::distance: return H::archer;
    case S::dagger: return H::stalker;
    case S::sword: return H::swordsman;
    case S::axe: return H::axeman;
    default: return H::brawler;  // bare hands, club and anything else
  }
}

}  // namespace

// The default branch takes the five element mages and also necromancer and vampire, so a vampire
// has the mage role although most of its favoured skills are melee.
HunterClassRole role(HunterClass c) {
  switch (c) {
    case H::none: return HunterClassRole::generic;
    case H::archer: return HunterClassRole::archer;
    case H::brawler:
    case H::stalker:
    case H::swordsman:
    case H::axeman: return HunterClassRole::warrior;
    default: return HunterClassRole::mage;
  }
}

// Narrower than the mage role: necromancer and vampire, the two classes that the lottery hands
// out, are excluded.
bool isPureMage(HunterClass c) {
  return c == H::fireMage || c == H::iceMage || c == H::deathMage || c == H::natureMage || c == H::energyMage;
}

// Not the same as the warrior role, because a stalker is a warrior but gets neither melee ability.
bool canUseGroundSlam(HunterClass c) { return c == H::brawler || c == H::swordsman || c == H::axeman; }
bool canUseEnemyPull(HunterClass c) { return canUseGroundSlam(c); }

// The spans point at constant arrays with static lifetime, so a caller may keep one after the
// call. The span for none is empty.
std::span<const CombatSkill> favoredSkills(HunterClass c) {
  switch (c) {
    case H::none: return {};
    case H::fireMage: return kFire;
    case H::iceMage: return kIce;
    case H::deathMage:
    case H::necromancer: return kDeath;
    case H::natureMage: return kEarth;
    case H::energyMage: return kLightning;
    case H::archer: return kDistance;
    case H::brawler: return kBareHanded;
    case H::stalker: return kDagger;
    case H::swordsman: return kSword;
    case H::axeman: return kAxe;
    case H::vampire: return kVampire;
  }
  return {};
}

bool trainsProficiency(HunterClass c, CombatSkill skill) {
  // Club is missing from the brawler's favoured list, so this test must come before the search.
  if (c == H::brawler && skill == S::club) return true;
  const auto favored = favoredSkills(c);
  return std::find(favored.begin(), favored.end(), skill) != favored.end();
}

// Here 0 means "no boost" and is not a factor to multiply by; boostedCombatXp turns it into 1.
int64_t proficiencyBoostFor(HunterClass c, CombatSkill skill) {
  return c != H::none && trainsProficiency(c, skill) ? kProficiencyBoost : 0;
}

int64_t boostedCombatXp(int64_t experience, HunterClass c, CombatSkill skill) {
  if (experience < 1) return 0;
  if (c == H::none) return experience;
  // Raising 0 to 1 leaves the experience of an untrained skill unchanged and keeps the division
  // below from dividing by zero. For example, 250 experience becomes 6250 for a fire mage using
  // fire, and stays 250 with a sword.
  const int64_t boost = std::max<int64_t>(proficiencyBoostFor(c, skill), 1);
  // The limit is divided instead of testing the product, because signed overflow is undefined and
  // could not be detected afterwards.
  if (experience > std::numeric_limits<int64_t>::max() / boost) return std::numeric_limits<int64_t>::max();
  return experience * boost;
}

int64_t combatXpForHits(int64_t hits, HunterClass c, CombatSkill skill) {
  if (hits <= 0) return 0;
  // Saturates before the boost with the same division test. Three sword hits by a swordsman give 3
  // x 250 = 750, then 750 x 25 = 18750.
  const int64_t base = hits > std::numeric_limits<int64_t>::max() / kCombatXpPerHit
                           ? std::numeric_limits<int64_t>::max()
                           : hits * kCombatXpPerHit;
  return boostedCombatXp(base, c, skill);
}

HunterClass resolveDestinedClass(const ElementProgression& progression, DungeonRandom& random,
                                 std::optional<CombatSkill> untrained) {
  struct Entry {
    int64_t development, level, xp;
    CombatSkill skill;
  };
  std::vector<Entry> ranked;
  for (CombatSkill s : kRankedSkills) {
    // Total experience is the measure of development; level and progress within the level only
    // order entries whose totals are equal.
    const int64_t xp = progression.xpOf(s);
    if (xp <= 0) continue;
    ranked.push_back({xp, progression.levelOf(s), progression.xpIntoLevelOf(s), s});
  }
  // Returns before any draw, so an untrained character uses up no random number in this step.
  if (ranked.empty()) return untrained ? classOfSkill(*untrained) : H::brawler;
  // The stable sort keeps the kRankedSkills order for entries equal in all three values, so the
  // same draw picks the same skill each time.
  std::stable_sort(ranked.begin(), ranked.end(), [](const Entry& a, const Entry& b) {
    if (a.development != b.development) return a.development > b.development;
    if (a.level != b.level) return a.level > b.level;
    return a.xp > b.xp;
  });
  std::vector<CombatSkill> tied;
  // Only equal totals count as a tie, whatever the levels. If fire, bare hands and club all stand
  // at 500, three entries compete and two of them lead to brawler.
  for (const Entry& e : ranked) {
    if (e.development == ranked.front().development) tied.push_back(e.skill);
  }
  const int64_t n = static_cast<int64_t>(tied.size());
  // A draw is made even for a single leader, so changing this shifts later results of a seeded
  // source. The clamp keeps the index inside the list.
  const int64_t pick = std::clamp<int64_t>(random.intBelow(n), 0, n - 1);
  return classOfSkill(tied[static_cast<size_t>(pick)]);
}

// The second number is drawn only for a death mage that missed vampire. With uniform draws it ends
// as vampire in 2% of cases, and as necromancer or death mage in 49% each.
HunterClass applySpecializationLottery(HunterClass c, DungeonRandom& random) {
  if (random.real() < 0.02) return H::vampire;
  if (c == H::deathMage && random.real() < 0.5) return H::necromancer;
  return c;
}

HunterClass resolveFromProgression(const ElementProgression& progression, DungeonRandom* random,
                                   std::optional<CombatSkill> untrained) {
  if (random) return applySpecializationLottery(resolveDestinedClass(progression, *random, untrained), *random);
  // One local source serves both steps, just as a supplied source does above.
  RngDungeonRandom unseeded(Rng::unseeded());
  return applySpecializationLottery(resolveDestinedClass(progression, unseeded, untrained), unseeded);
}

}  // namespace hunter_class

namespace hunter_rank {
namespace {
// Both tables are indexed by the numeric value of HunterRank, so their order must follow the enum.
// Rank b has value 4 and therefore a boost of 15.
constexpr std::array<std::string_view, 7> kIds = {"none", "e", "d", "c", "b", "a", "s"};
constexpr std::array<double, 7> kBoost = {0, 0, 5, 10, 15, 25, 35};
}  // namespace
std::string_view id(HunterRank r) { return kIds[static_cast<size_t>(r)]; }
// The match is exact and case-sensitive. The text "none" yields the rank none, while a missing,
// empty or unknown id yields no value.
std::optional<HunterRank> fromId(std::optional<std::string_view> id) {
  if (!id || id->empty()) return std::nullopt;
  for (size_t i = 0; i < kIds.size(); ++i) {
    if (kIds[i] == *id) return static_cast<HunterRank>(i);
  }
  return std::nullopt;
}
double tierBonusPercent(HunterRank r) { return kBoost[static_cast<size_t>(r)]; }
}  // namespace hunter_rank

// 10 reads "10", 12.5 reads "12.5" and 3.04 reads "3.0", since only an exactly whole value loses
// its decimal.
std::string HunterPassiveDisplay::pct(double x) {
  if (std::isfinite(x) && x == std::floor(x)) return fixedDecimals(x, 0);
  return fixedDecimals(x, 1);
}

std::string HunterPassiveDisplay::rate(double x) { return trimDecimalZeros(fixedDecimals(x, 4)); }

std::string HunterPassiveDisplay::regenIntervalLabel(double x) {
  // 2.97 reads "3" because it is 0.03 away from it, while 2.67 reads "2.7".
  if (std::fabs(x - std::round(x)) < 0.05) return fixedDecimals(std::round(x), 0);
  return fixedDecimals(x, 1);  // NaN lands here too
}

namespace {
// Seconds between regeneration ticks: 4 / (frequency x rite speed).
double regenInterval(double frequency, double speedPercent) {
  // A zero, negative or NaN frequency counts as the normal 1. Frequency 2 with 50% speed gives 2 x
  // 1.5 = 3, so a tick every 4 / 3 seconds.
  double t = frequency > 0 ? frequency : 1;
  if (speedPercent > 0) t *= speedPercent / 100 + 1;
  if (!(t > 0)) t = 1;
  return 4 / t;
}
}  // namespace

std::vector<std::string> HunterPassiveDisplay::lines(const Inputs& in) {
  // The interval already includes both frequency and speed, so each health line quotes the same
  // combined figure.
  const std::string hpEvery = regenIntervalLabel(regenInterval(in.hpRegenFrequencyMultiplier, in.hpRegenSpeedPercent));
  const std::string manaEvery =
      regenIntervalLabel(regenInterval(in.manaRegenFrequencyMultiplier, in.manaRegenSpeedPercent));
  std::vector<std::string> out;
  // The text is built before the condition is tested, so the formatting runs for unused inputs
  // too. The order of the calls is the order on the panel.
  auto add = [&](bool when, std::string line) {
    if (when) out.push_back(std::move(line));
  };
  add(in.negateChancePercent > 0, pct(in.negateChancePercent) + "% chance to fully negate incoming hits");
  add(in.distanceDamageNegationMaxPercent > 0, "Up to " + pct(in.distanceDamageNegationMaxPercent) +
                                                   "% damage reduction vs distant attackers (" + pct(10) +
                                                   "% per sqm)");
  add(in.thornsPercent > 0, pct(in.thornsPercent) + "% thorns \u2014 reflect damage to attackers");
  add(in.valorDamageReductionPerMissingHpPercent > 0,
      "Valor: +" + rate(in.valorDamageReductionPerMissingHpPercent) + "% damage reduction per 1% HP missing (up to +" +
          pct(in.valorMaxDamageReductionPercent) + "%)");
  add(in.bonusHpPerLevel > 0, "+" + rate(in.bonusHpPerLevel) + " HP per level");
  add(in.hpRegenPercentPerTick > 0, "+" + pct(in.hpRegenPercentPerTick) + "% HP every " + hpEvery + " s");
  add(in.hpRegenFrequencyMultiplier >= 1.99, "Health regenerates twice as often (every " + hpEvery + " s)");
  add(in.hpRegenSpeedPercent > 0, "Health regenerates " + rate(in.hpRegenSpeedPercent) +
                                      "% faster from rites (every " + hpEvery + " s)");
  add(in.manaRegenPercentPerTick > 0, "+" + pct(in.manaRegenPercentPerTick) + "% mana every " + manaEvery + " s");
  add(in.manaRegenFrequencyMultiplier >= 1.99, "Mana regenerates twice as often (every " + manaEvery + " s)");
  // The upper bound keeps this line from appearing together with the one above. A multiplier of
  // 1.5 shows "every 2.7 s".
  add(in.manaRegenFrequencyMultiplier >= 1.49 && in.manaRegenFrequencyMultiplier < 1.99,
      "Mana regenerates 50% more often (every " + manaEvery + " s)");
  add(in.manaRegenSpeedPercent > 0, "Mana regenerates " + rate(in.manaRegenSpeedPercent) +
                                        "% faster from rites (every " + manaEvery + " s)");
  add(in.movementSpeedPercent > 0, pct(in.movementSpeedPercent) + "% movement speed");
  add(in.attackSpeedPercent > 0, pct(in.attackSpeedPercent) + "% attack speed");
  add(in.spellCooldownReductionPercent > 0, pct(in.spellCooldownReductionPercent) + "% spell cooldown reduction");
  add(in.stunDurationReductionPercent > 0, pct(in.stunDurationReductionPercent) + "% stun duration reduction");
  add(in.manaDrainFromDamagePercent > 0, pct(in.manaDrainFromDamagePercent) + "% of damage dealt restores mana");
  // A multiplier is neutral at 1, not 0, hence the different test.
  add(in.manaLeechMultiplier > 1, "Mana leech from items, rites and shards x" + pct(in.manaLeechMultiplier));
  add(in.damagePaidFromManaPercent > 0,
      pct(in.damagePaidFromManaPercent) + "% of incoming damage paid from mana first");
  add(in.lifeStealFromDamagePercent > 0, pct(in.lifeStealFromDamagePercent) + "% life steal on damage dealt");
  add(in.lifeStealPerMissingHpPercent > 0,
      rate(in.lifeStealPerMissingHpPercent) + "% life steal per 1% HP missing");
  add(in.axeRageMaxBonusPercent > 0,
      "RAGE: Missing HP: up to +" + pct(in.axeRageMaxBonusPercent) + "% damage and attack speed at 1% HP");
  add(in.healingReceivedMaxBonusPercent > 0,
      "Missing HP: up to +" + pct(in.healingReceivedMaxBonusPercent) + "% healing received at 1% HP");
  return out;
}

}  // namespace vorthune
