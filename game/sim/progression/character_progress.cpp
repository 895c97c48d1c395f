/*
 * Turns total experience into a level and back through cumulative threshold tables, and derives
 * hit points and mana from the level. A step curve gives the cost of one level, buildThresholds
 * sums the steps, and the three tables are built on first use and only read afterwards.
 * Conversions between scales keep the level and the share of it done. The step curves must not
 * call the table functions, since they run while a table is being built.
 */
#include "sim/progression/character_progress.h"

#include <algorithm>
#include <boost/json/object.hpp>
#include <cmath>
#include <limits>

#include "dungeon/dungeon_random.h"
#include "sim/progression/skill_loadout.h"
#include "sim/walk_speed.h"

namespace vorthune {
namespace {

constexpr int64_t kMostXp = std::numeric_limits<int64_t>::max();
// Far past any step a sum can reach before it saturates.
constexpr int64_t kStepIndexMax = 100'000'000;

using Table = std::array<int64_t, 1002>;

// Entry i holds the total at which level i begins; entries 0 and 1 stay 0. On the legacy scale the
// first steps are 20 and 40, so level 2 begins at 20 and level 3 at 60. Entry 1001 gives level
// 1000 an end as well.
Table buildThresholds(int64_t (*step)(int64_t)) {
  Table t{};
  for (size_t i = 2; i < t.size(); ++i) t[i] = t[i - 1] + step(static_cast<int64_t>(i) - 2);
  return t;
}

const Table& current() {
  static const Table t = buildThresholds(&ProgressCurves::characterStepXp);
  return t;
}
const Table& mid() {
  static const Table t = buildThresholds(&ProgressCurves::lateCharacterStepXp);
  return t;
}
const Table& legacy() {
  static const Table t = buildThresholds(&ProgressCurves::baseCharacterStepXp);
  return t;
}

// The highest index 1..1000 whose threshold is at most x.
int64_t highestAtMost(const Table& t, int64_t x) {
  int64_t lo = 1, hi = CharacterProgress::kMaxLevel;
  while (lo < hi) {
    // Rounding the middle up lets lo = m advance when two candidates are left; rounding down would
    // loop forever.
    const int64_t m = (lo + hi + 1) / 2;
    if (x < t[static_cast<size_t>(m)]) {
      hi = m - 1;
    } else {
      lo = m;
    }
  }
  return lo;
}

// The same level and linear share of it on the other scale.
int64_t rescale(int64_t x, const Table& from, const Table& to) {
  if (x < 1) return 0;
  if (x >= from[1000]) return to[1000];
  const size_t i = static_cast<size_t>(highestAtMost(from, x));
  // x lies below from[1000], so i is at most 999 and from[i + 1] is above x, which keeps the
  // divisor positive. The division truncates, so a round trip can come back slightly lower.
  return to[i] + (x - from[i]) * (to[i + 1] - to[i]) / (from[i + 1] - from[i]);
}

// The upper bound keeps 75 * n * n within 64 bits: at most 7.5 * 10^17.
int64_t clampStep(int64_t n) { return std::clamp<int64_t>(n, 0, kStepIndexMax); }

}  // namespace

int64_t ProgressCurves::baseCharacterStepXp(int64_t n) {
  n = clampStep(n);
  return (75 * n * n + 125 * n + 200) / 10;
}

int64_t ProgressCurves::characterStepXp(int64_t n) {
  n = clampStep(n);
  const double b = static_cast<double>(baseCharacterStepXp(n));
  const double level = static_cast<double>(n + 1);
  double g = 1;
  // Up to level 75 the factor stays 1; above, it grows with the square of the distance, to 98 at
  // level 1000.
  if (level > 75) {
    const double c = (level - 75) / 925;
    g = (c * 97) * c + 1;
  }
  double e = 1;
  // Low levels are cheaper: the factor is about 0.2 at level 1, 0.9 at level 500 and 1 from level
  // 1000 on.
  if (level < 1000) {
    const double d = 1 - level / 1000;
    e = 1 - ((d * 0.8) * d) * d;
  }
  return rounded((b * g) * e);
}

int64_t ProgressCurves::lateCharacterStepXp(int64_t n) {
  n = clampStep(n);
  const double b = static_cast<double>(baseCharacterStepXp(n));
  const double t = static_cast<double>(n + 1) / 595;
  double s = t * t;
  s = s * s;
  // u is the twelfth power of level / 595: at level 595 the multiplier is 1 + 9.9 / 1.1 = 10, and
  // far above it approaches 100.
  const double u = (s * s) * s;
  const double m = ((9 * u) * 1.1) / (u * 0.1 + 1) + 1;
  return rounded(b * m);
}

int64_t CharacterProgress::experienceForLevel(int64_t level) {
  if (level <= 1) return 0;
  const Table& t = current();
  if (level <= 1001) return t[static_cast<size_t>(level)];
  int64_t sum = t[1001];
  for (int64_t n = 1000; n <= level - 2; ++n) {
    // Saturating here also ends the loop early for a huge level.
    if (__builtin_add_overflow(sum, ProgressCurves::characterStepXp(n), &sum)) return kMostXp;
  }
  return sum;
}

int64_t CharacterProgress::levelFromExperience(int64_t experience) {
  if (experience < 1) return 1;
  return highestAtMost(current(), experience);
}

int64_t CharacterProgress::maxExperience() { return current()[1000]; }

int64_t CharacterProgress::clampExperience(int64_t experience) {
  return std::clamp<int64_t>(experience, 0, maxExperience());
}

double CharacterProgress::levelProgress(int64_t experience, int64_t level) {
  const int64_t start = experienceForLevel(level);
  const int64_t next = experienceForLevel(level + 1);
  // Both totals are equal once they saturate, and also at level 0 or below; this return keeps the
  // division below from dividing by zero.
  if (next - start < 1) return 1;
  const double share = (static_cast<double>(experience) - static_cast<double>(start)) /
                       static_cast<double>(next - start);
  return std::clamp(share, 0.0, 1.0);
}

int64_t CharacterProgress::midFromExperience(int64_t x) { return rescale(x, current(), mid()); }
int64_t CharacterProgress::legacyFromExperience(int64_t x) { return rescale(x, current(), legacy()); }
int64_t CharacterProgress::experienceFromMid(int64_t x) { return rescale(x, mid(), current()); }
int64_t CharacterProgress::experienceFromLegacy(int64_t x) { return rescale(x, legacy(), current()); }
int64_t CharacterProgress::legacyFromMid(int64_t x) { return rescale(x, mid(), legacy()); }

int64_t CharacterProgress::maxHitPointsFor(int64_t level, std::optional<std::string_view> hunterClassId,
                                           const SkillPointMap& skillPoints) {
  const auto loadout = SkillTrees::loadout(hunterClassId, skillPoints);
  // Levels come from experience (at most 1000); a wild one must not overflow.
  const int64_t l = std::clamp<int64_t>(level, 0, 1'000'000'000);
  // Level 1 adds nothing and level 10 adds 90, so it has 240 before skills.
  const int64_t levelTerm = l < 1 ? 0 : 10 * (l - 1);
  return 150 + levelTerm + loadout->passiveBonusHpForLevel(l) + loadout->flatMaxHp();
}

int64_t CharacterProgress::maxManaFor(std::optional<std::string_view> hunterClassId, int64_t level,
                                      const SkillPointMap& skillPoints) {
  const int64_t l = std::clamp<int64_t>(level, 1, 1'000'000'000);
  return 50 + 10 * (l - 1) + SkillTrees::loadout(hunterClassId, skillPoints)->flatMaxMana();
}

double CharacterProgress::naturalWalkSpeedPxPerSec(int64_t level, bool speedBoost, double flatGearBonus,
                                                   double hastePercent, double movementPercent) {
  // The qualifier is needed: the bare name would find this member itself and recurse.
  return vorthune::naturalWalkSpeedPxPerSec(level, speedBoost, flatGearBonus, hastePercent, movementPercent);
}

namespace {
class CharacterLevelCurve final : public LevelCurve {
 public:
  int64_t levelFor(int64_t experience) const override { return CharacterProgress::levelFromExperience(experience); }
};
}  // namespace

const ExperienceScales& characterExperienceScales() {
  // The entries are matched by position and have the same signature, so two swapped ones would
  // still compile and convert wrongly.
  static const ExperienceScales scales{
      &CharacterProgress::legacyFromExperience, &CharacterProgress::midFromExperience,
      &CharacterProgress::experienceFromMid,    &CharacterProgress::experienceFromLegacy,
      &CharacterProgress::legacyFromMid,        &CharacterProgress::clampExperience};
  return scales;
}

const LevelCurve& characterLevelCurve() {
  static const CharacterLevelCurve curve;
  return curve;
}

boost::json::object LevelXpSave::fields(int64_t experience, const Keys& keys) {
  boost::json::object o;
  writeExperienceTriple(o, experience, keys);
  return o;
}

int64_t LevelXpSave::read(const boost::json::object& save, const Keys& keys) {
  return readExperienceTriple(save, keys);
}

}  // namespace vorthune
