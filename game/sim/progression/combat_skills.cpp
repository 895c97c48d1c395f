/*
 * Keeps lifetime experience per combat skill and derives levels, resistances and ratings from it
 * on demand, so no stored level can disagree with it. totalFor gives the cost curve,
 * totalXpForLevel bounds it and levelFromXp inverts it by search. fromJson accepts several saved
 * shapes and folds retired skills into current ones, while toJson writes lifetime totals only.
 * Additions saturate at the 64-bit maximum instead of wrapping.
 */
#include "sim/progression/combat_skills.h"

#include <algorithm>
#include <cmath>
#include <boost/json/object.hpp>
#include <boost/json/value.hpp>
#include <limits>

#include "core/json.h"
#include "imports/item_services.h"

namespace vorthune {
namespace {

struct SkillRow {
  std::string_view name;
  std::string_view label;
  bool weapon;
};
// Rows must stay in the order of CombatSkill, because the enum value is the index here and in the
// experience array. The name is also the JSON key, so renaming one loses that skill's saved
// experience.
constexpr std::array<SkillRow, kCombatSkillCount> kSkills = {{
    {"bareHanded", "Bare handed", true},
    {"physicalDefense", "Defense", false},
    {"dagger", "Dagger", true},
    {"sword", "Sword", true},
    {"axe", "Axe", true},
    {"club", "Club", true},
    {"staff", "Staff", false},
    {"distance", "Distance", true},
    {"blood", "Blood", false},
    {"fire", "Fire", false},
    {"ice", "Ice", false},
    {"lightning", "Lightning", false},
    {"earth", "Earth", false},
    {"death", "Death", false},
}};

// The order matters: highestElement gives a tie to the skill listed first.
constexpr CombatSkill kElementalSkills[] = {CombatSkill::blood, CombatSkill::fire,  CombatSkill::ice,
                                            CombatSkill::lightning, CombatSkill::earth, CombatSkill::death};
constexpr CombatSkill kWeaponSkills[] = {CombatSkill::bareHanded, CombatSkill::dagger, CombatSkill::sword,
                                         CombatSkill::axe,        CombatSkill::club,   CombatSkill::distance};

constexpr int64_t kInt64Max = std::numeric_limits<int64_t>::max();
constexpr int64_t kPlainXpMax = 1'073'741'824;
// Beyond this level the lifetime total no longer fits in 64 bits.
constexpr int64_t kLevelSearchMax = 300'000;

int64_t saturatingAdd(int64_t a, int64_t b) {
  if (b > 0 && a > kInt64Max - b) return kInt64Max;
  return a + b;
}

// Levels 0..19 cost 175,000 each; from level 20 on each costs 1,480 x (i - 20)^2 more.
__int128 totalFor(int64_t level) {
  if (level < 1) return 0;
  const __int128 l = level;
  // Level 23 starts at 23 x 175,000 = 4,025,000 plus 1,480 x (0 + 1 + 4) = 7,400, so at 4,032,400.
  __int128 total = 175'000 * l;
  const int64_t k = level - 21;  // sum of j^2 for j = 0..k
  // Callers stay within the search bound, so the sum fits 64 bits and its
  // division is a machine one (this runs on every hit's skill experience).
  if (k >= 1) total += __int128(1480) * (k * (k + 1) * (2 * k + 1) / 6);
  return total;
}

int64_t lifetimeXpFromJson(const boost::json::value* v) {
  if (!v) return 0;
  // The cap applies to an entry saved as a bare number; an object's xp is not held to it.
  if (v->is_number()) return std::clamp<int64_t>(json::asInt(v).value_or(0), 0, kPlainXpMax);
  if (const boost::json::object* o = v->if_object()) {
    // An entry that is present but not a number reads as absent.
    const int64_t xp = json::asInt(json::field(*o, "xp")).value_or(0);
    // With a level present, xp counts from that level's start: level 2 with xp 500 is 2 x 175,000
    // + 500 = 350,500. Without one, xp already is the lifetime total, the shape toJson writes.
    if (auto level = json::asInt(json::field(*o, "level"))) {
      return ElementProgression::developmentXp(std::max<int64_t>(*level, 0), xp);
    }
    return std::max<int64_t>(xp, 0);
  }
  return 0;
}

}  // namespace

namespace combat_skill {
std::string_view name(CombatSkill skill) { return kSkills[static_cast<size_t>(skill)].name; }
std::string_view label(CombatSkill skill) { return kSkills[static_cast<size_t>(skill)].label; }
bool isWeaponSkill(CombatSkill skill) { return kSkills[static_cast<size_t>(skill)].weapon; }
bool isElemental(CombatSkill skill) { return elementOf(skill).has_value(); }

CombatSkill forWeaponFamily(WeaponFamily family) {
  switch (family) {
    case WeaponFamily::bareHanded: return CombatSkill::bareHanded;
    case WeaponFamily::dagger: return CombatSkill::dagger;
    case WeaponFamily::sword:
    case WeaponFamily::sword2h: return CombatSkill::sword;
    case WeaponFamily::axe:
    case WeaponFamily::axe2h: return CombatSkill::axe;
    case WeaponFamily::club:
    case WeaponFamily::staff: return CombatSkill::club;
    case WeaponFamily::distance: return CombatSkill::distance;
    case WeaponFamily::wand: return CombatSkill::bareHanded;
  }
  return CombatSkill::bareHanded;
}

CombatSkill forAttack(DamageElement element, WeaponFamily family) {
  switch (element) {
    case DamageElement::physical: return forWeaponFamily(family);
    case DamageElement::blood: return CombatSkill::blood;
    case DamageElement::fire: return CombatSkill::fire;
    case DamageElement::ice: return CombatSkill::ice;
    case DamageElement::lightning: return CombatSkill::lightning;
    case DamageElement::earth: return CombatSkill::earth;
    case DamageElement::death: return CombatSkill::death;
  }
  return forWeaponFamily(family);
}

std::optional<DamageElement> elementOf(CombatSkill skill) {
  switch (skill) {
    case CombatSkill::blood: return DamageElement::blood;
    case CombatSkill::fire: return DamageElement::fire;
    case CombatSkill::ice: return DamageElement::ice;
    case CombatSkill::lightning: return DamageElement::lightning;
    case CombatSkill::earth: return DamageElement::earth;
    case CombatSkill::death: return DamageElement::death;
    default: return std::nullopt;
  }
}
}  // namespace combat_skill

int64_t ElementProgression::totalXpForLevel(int64_t level) {
  if (level < 1) return 0;
  // The bound comes before totalFor, whose 64-bit product relies on it. Levels past it share the
  // saturated total.
  if (level > kLevelSearchMax) return kInt64Max;
  const __int128 total = totalFor(level);
  return total > kInt64Max ? kInt64Max : static_cast<int64_t>(total);
}

int64_t ElementProgression::levelFromXp(int64_t xp) {
  if (xp < 1) return 0;
  // Up to level 21 every level costs the same.
  const int64_t flat = xp / 175'000;
  if (flat <= 21) return flat;
  // The highest level whose start is at most xp, by binary search between
  // bounds the costs give: a start is at least 175,000 per level and at
  // least 1,480 k^3 / 3 for k = level - 21 (two levels of rounding margin).
  const int64_t cubic = 21 + static_cast<int64_t>(std::cbrt(3.0 * static_cast<double>(xp) / 1480.0)) + 2;
  // flat ignores the extra cost of higher levels, so it is only an upper bound: 3,850,000 gives
  // flat 22, but level 22 starts at 3,851,480, so the search settles on 21.
  int64_t lo = 21, hi = std::min({kLevelSearchMax, flat, cubic});
  while (lo < hi) {
    // The middle rounds up so that lo = mid makes progress when hi is lo + 1.
    const int64_t mid = lo + (hi - lo + 1) / 2;
    if (totalFor(mid) <= xp) {
      lo = mid;
    } else {
      hi = mid - 1;
    }
  }
  return lo;
}

int64_t ElementProgression::developmentXp(int64_t level, int64_t xpIntoLevel) {
  const int64_t start = totalXpForLevel(std::max<int64_t>(level, 0));
  // Negative progress counts as none, so the result never falls below the level's start.
  return xpIntoLevel < 0 ? start : saturatingAdd(start, xpIntoLevel);
}

ElementProgression ElementProgression::fromJson(const boost::json::object* json) {
  ElementProgression p;
  if (!json) return p;
  for (size_t i = 0; i < kSkills.size(); ++i) {
    const boost::json::value* v = json::field(*json, kSkills[i].name);
    // The old key is read only when bareHanded is absent; with both present, physicalDamage is
    // ignored.
    if (!v && static_cast<CombatSkill>(i) == CombatSkill::bareHanded) v = json::field(*json, "physicalDamage");
    p._xp[i] = lifetimeXpFromJson(v);
  }
  // Staff experience lives on in club.
  auto& staff = p._xp[static_cast<size_t>(CombatSkill::staff)];
  // This must run after the loop has filled both entries. Clearing staff stops its experience from
  // being added again after the next save: staff 1,000 and club 500 become club 1,500 and staff 0.
  if (staff > 0) {
    auto& club = p._xp[static_cast<size_t>(CombatSkill::club)];
    club = saturatingAdd(club, staff);
    staff = 0;
  }
  // Two-handed skills were merged into their one-handed families.
  const std::pair<std::string_view, CombatSkill> merged[] = {{"sword2h", CombatSkill::sword},
                                                             {"axe2h", CombatSkill::axe}};
  for (const auto& [key, into] : merged) {
    // These keys are not in kSkills, so toJson never writes them and the merge is not repeated on
    // a later load.
    const int64_t amount = lifetimeXpFromJson(json::field(*json, key));
    if (amount >= 1) {
      auto& xp = p._xp[static_cast<size_t>(into)];
      xp = saturatingAdd(xp, amount);
    }
  }
  return p;
}

boost::json::object ElementProgression::toJson() const {
  boost::json::object o;
  for (size_t i = 0; i < kSkills.size(); ++i) {
    // Untrained skills are left out; fromJson reads a missing key as 0.
    if (_xp[i] <= 0) continue;
    boost::json::object entry;
    entry["xp"] = _xp[i];
    o[kSkills[i].name] = std::move(entry);
  }
  return o;
}

int64_t ElementProgression::xpIntoLevelOf(CombatSkill skill) const {
  const int64_t xp = xpOf(skill);
  // A total of 400,000 is level 2, which starts at 350,000, so 50,000 remain.
  return xp - totalXpForLevel(levelFromXp(xp));
}

int64_t ElementProgression::addXp(CombatSkill skill, int64_t amount) {
  if (amount < 1) return 0;
  // The old level must be read before the total changes. Adding 400,000 to 170,000 gives 570,000:
  // level 0 becomes 3, and 3 is returned.
  const int64_t before = levelOf(skill);
  auto& xp = _xp[static_cast<size_t>(skill)];
  xp = saturatingAdd(xp, amount);
  // Most grants stay below the next level's start: no second search.
  if (xp < totalXpForLevel(before + 1)) return 0;
  return levelOf(skill) - before;
}

void ElementProgression::setLevel(CombatSkill skill, int64_t level) {
  // Puts the skill at the very start of the level, dropping any progress into it; a level below 1
  // clears it to 0.
  _xp[static_cast<size_t>(skill)] = totalXpForLevel(level);
}

int64_t ElementProgression::highestWeaponSkillLevel() const {
  int64_t best = 0;
  for (CombatSkill s : kWeaponSkills) best = std::max(best, levelOf(s));
  return best;
}

double ElementProgression::physicalResistancePercent() const {
  // The cap of 75 is reached at level 250.
  return std::min(0.3 * static_cast<double>(highestWeaponSkillLevel()), 75.0);
}

double ElementProgression::elementalResistancePercent(CombatSkill skill) const {
  if (!combat_skill::isElemental(skill)) return 0;
  const int64_t level = levelOf(skill);
  const double own = std::min(0.3 * static_cast<double>(level), 75.0);
  int64_t highest = 0;
  for (CombatSkill s : kElementalSkills) highest = std::max(highest, levelOf(s));
  // A skill below the highest elemental level borrows half the resistance that level gives: level
  // 40 next to a highest of 100 has 12 + 15 = 27. A skill that ties for the highest gets no bonus.
  const double bonus = level != highest ? std::min(0.3 * static_cast<double>(highest), 75.0) * 0.5 : 0;
  return std::min(own + bonus, 75.0);
}

int64_t ElementProgression::physicalOutgoingRating(WeaponFamily family) const {
  // Checked first because forWeaponFamily maps a wand to bareHanded, which would otherwise give it
  // that skill's rating.
  if (family == WeaponFamily::wand) return 0;
  return 5 * levelOf(combat_skill::forWeaponFamily(family));
}

std::optional<DamageElement> ElementProgression::highestElement() const {
  std::optional<CombatSkill> best;
  int64_t bestLevel = 0;
  for (CombatSkill s : kElementalSkills) {
    const int64_t level = levelOf(s);
    // Strictly greater than a start of 0 means that untrained elements yield no result and that
    // ties keep the earlier skill.
    if (level > bestLevel) {
      bestLevel = level;
      best = s;
    }
  }
  if (!best) return std::nullopt;
  return combat_skill::elementOf(*best);
}

}  // namespace vorthune
