/*
 * Answers questions about spells, mostly by looking ids up in small constant sets. Class
 * visibility runs through the hidden, common and never-offered sets first, then a switch of class
 * rules, and for spells without a rule it compares the spell's element with the class's favoured
 * combat skills. The cooldown functions build a loadout from class and points and multiply the
 * reductions, with the percentage form derived from the multiplier. No state is kept between
 * calls, so equal input and equal tables give equal answers.
 */
#include "sim/spells/spell_access.h"

#include <algorithm>
#include <array>

#include "core/spell_ids.h"
#include "imports/item_services.h"
#include "sim/progression/hunter_class.h"
#include "sim/progression/skill_loadout.h"

namespace vorthune {

namespace spell_access_detail {

using namespace spell_ids;

template <size_t N>
bool in(const std::array<int64_t, N>& set, int64_t id) {
  return std::find(set.begin(), set.end(), id) != set.end();
}

constexpr std::array<int64_t, 7> kHidden = {9057, 9063, 9064, 9065, 9066, 9067, 9068};
constexpr std::array<int64_t, 3> kCommon = {kLightHealing, kWeakLight, kGreatLight};
constexpr std::array<int64_t, 4> kNeverOffered = {9019, 9025, kChallenge, kStoneSkin};
// 9019 is also in kNeverOffered: it is offered to no class but still counts as a heavy missile.
constexpr std::array<int64_t, 7> kHeavyMissiles = {9002, 9014, 9015, 9016, 9017, 9018, 9019};
constexpr std::array<int64_t, 9> kToggles = {kHaste,      kStrongHaste, kMagicShield, kStalk,    kDenyDeath,
                                             kPerseverance, kStoneSkin, kExtraction,  kDoubleHit};

// The combat skill an element trains; physical spells count as earth.
std::optional<CombatSkill> skillForElement(std::string_view e) {
  if (e == "fire") return CombatSkill::fire;
  if (e == "ice") return CombatSkill::ice;
  if (e == "death") return CombatSkill::death;
  if (e == "earth" || e == "physical") return CombatSkill::earth;
  if (e == "lightning") return CombatSkill::lightning;
  if (e == "blood") return CombatSkill::blood;
  return std::nullopt;
}

// A spell matches when the skill its element trains is among the class's favoured ones. A missing
// class, a spell without an element or an element without a skill all give false.
bool hasDamageElement(std::optional<HunterClass> c, int64_t spellId) {
  auto e = elementOf(spellId);
  if (!e || !c) return false;
  auto skill = skillForElement(*e);
  if (!skill) return false;
  for (CombatSkill s : hunter_class::favoredSkills(*c)) {
    if (s == *skill) return true;
  }
  return false;
}

// Turns a reduction into the factor that remains: 25 gives 0.75. The clamp keeps the factor
// between 0 and 1.
double cut(double percent) { return 1 - std::clamp(percent, 0.0, 100.0) / 100; }

}  // namespace spell_access_detail

bool SpellAccess::spellVisibleForClassId(std::optional<std::string_view> classId, int64_t spellId) {
  using namespace spell_access_detail;
  using H = HunterClass;
  // The order of these tests matters. Common spells pass before the class is looked at, so they
  // are visible even without one, and a hidden id would stay hidden even if it were also common.
  if (in(kHidden, spellId)) return false;
  if (in(kCommon, spellId)) return true;
  if (in(kNeverOffered, spellId)) return false;
  if (!classId || classId->empty() || *classId == "none") return false;
  const std::optional<H> c = hunter_class::fromId(classId);
  // An empty class compares unequal to every H, so an id that yields no class fails all the class
  // rules below.
  auto is = [&](H h) { return c == h; };
  const bool pureMage = c && hunter_class::isPureMage(*c);
  const bool warrior = c && hunter_class::canUseGroundSlam(*c);
  switch (spellId) {
    case kHaste: return c.has_value() && *c != H::none;
    case kStrongHaste: return pureMage || is(H::necromancer) || is(H::vampire);
    case kMagicShield: return pureMage;
    case kNightDash:
    case kStalk:
    case 9046:
    case kDoubleHit: return is(H::stalker);
    case kFriendHealing:
    case kBreathOfForest:
    case kWildGrowth:
    case kRevive: return is(H::natureMage);
    case kDenyDeath:
    case kManaDrainField:
    case kConjureSummon:
    case kConsumeSoul: return is(H::necromancer);
    case kPerseverance: return warrior;
    case kExtraction:
    case 9043:
    case 9044:
    case kBloodAura: return is(H::vampire);
    case kArrowShot:
    case kEnemyPush:
    case kConjureArrows:
    case kRainOfArrows:
    case kConjureBolts: return is(H::archer);
    case kLeap:
    case kGroundSlam: return warrior;
    case kEnemyPull: return c && hunter_class::canUseEnemyPull(*c);
    case kScorchingEarth:
    case kFirePillar: return is(H::fireMage);
    case kFrozenGround: return is(H::iceMage);
    case kMagicWall:
    case kConjureWallRune: return is(H::deathMage);
    case kFinalTrap: return is(H::archer) || is(H::stalker);
    // 9026 follows the element rule like the default case, except that necromancers are refused
    // even if the element would suit them.
    case 9026:
      if (is(H::necromancer)) return false;
      return hasDamageElement(c, spellId);
    default: return hasDamageElement(c, spellId);
  }
}

std::string_view SpellAccess::elementForSpellId(int64_t spellId) {
  return spell_ids::elementOf(spellId).value_or("physical");
}

bool SpellAccess::isHeavyMissileSpell(int64_t spellId) {
  return spell_access_detail::in(spell_access_detail::kHeavyMissiles, spellId);
}

bool SpellAccess::startsCooldownAfterEffectEnds(int64_t spellId) {
  return spellId == spell_ids::kNightDash || spellId == spell_ids::kStalk || spellId == spell_ids::kFinalTrap;
}

double SpellAccess::spellCooldownMultiplier(std::optional<std::string_view> classId, bool offensive,
                                            const SkillPointMap& points, double uniqueReductionPercent) {
  using spell_access_detail::cut;
  const auto loadout = SkillTrees::loadout(classId, points);
  // The reductions multiply, so they never add up to a free spell. 20 percent from the tree and 25
  // from unique items leave 0.8 * 0.75 = 0.6, and 10 percent more for an offensive spell leaves
  // 0.54.
  double m = cut(loadout->passiveSpellCooldownReductionPercent()) * cut(uniqueReductionPercent);
  if (offensive) m *= cut(loadout->passiveOffensiveSpellCooldownReductionPercent());
  // Together the reductions take off 80 percent at most.
  constexpr double kFloor = 1 - 0.8;
  return m < kFloor ? kFloor : m;
}

// Derived from the multiplier so that both agree, floor included: 0.54 gives 46 percent.
double SpellAccess::spellCooldownReductionPercent(std::optional<std::string_view> classId, bool offensive,
                                                  const SkillPointMap& points, double uniqueReductionPercent) {
  return (1 - spellCooldownMultiplier(classId, offensive, points, uniqueReductionPercent)) * 100;
}

bool ToggleSpells::isToggle(int64_t spellId) {
  return spell_access_detail::in(spell_access_detail::kToggles, spellId);
}

bool NightReignSpellGate::isLightSpell(int64_t spellId) {
  return spellId == spell_ids::kWeakLight || spellId == spell_ids::kGreatLight;
}

bool NightReignSpellGate::blocksLightSpell(int64_t floorId, int64_t spellId) {
  constexpr int64_t kZorerIziruFloor = 104;
  return floorId == kZorerIziruFloor && isLightSpell(spellId);
}

std::optional<int64_t> RuneSpells::spellFor(int64_t itemClassId) {
  if (itemClassId == spell_ids::kMagicWallRuneItem) return spell_ids::kMagicWall;
  return std::nullopt;
}

// An item that casts nothing yields an empty optional, which never equals the wall spell.
bool RuneSpells::isMagicWallRune(int64_t itemClassId) { return spellFor(itemClassId) == spell_ids::kMagicWall; }

}  // namespace vorthune
