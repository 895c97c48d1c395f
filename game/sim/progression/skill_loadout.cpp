/*
 * Turns learned skill points into a cached bundle of stat sums and abilities, and gives those
 * abilities ids. A class id leads to a tree, the tree and the point map are summed by build, and
 * the result is stored on the point map itself until its revision or the class changes. The
 * derived values of the loadout read those sums only. Two tables live for the whole process: the
 * tree registry, fixed once built, and the id table, which watches abilities through weak pointers
 * and so never prolongs their life.
 */
#include "sim/progression/skill_loadout.h"

#include <bit>
#include <cmath>
#include <map>
#include <unordered_map>

#include "dungeon/dungeon_random.h"
#include "imports/item_services.h"
#include "sim/progression/missing_hp_curve.h"
#include "sim/progression/skill_tree_catalog.h"

namespace vorthune {

// ---- SkillLoadout ----

const std::shared_ptr<const SkillLoadout>& SkillLoadout::empty() {
  static const std::shared_ptr<const SkillLoadout> e = std::make_shared<const SkillLoadout>();
  return e;
}

int64_t SkillLoadout::roundedValue(SkillStat s) const { return rounded(value(s)); }

// The product is rounded once, not per level, so fractions add up: 2.5 per level at level 3 gives
// 7.5 and so 8. Levels outside 1 to 9999 are clamped first.
int64_t SkillLoadout::passiveBonusHpForLevel(int64_t level) const {
  return rounded(passiveBonusHpPerLevel() * static_cast<double>(std::clamp<int64_t>(level, 1, 9999)));
}

double SkillLoadout::missingHpLifeStealBonusPercent(int64_t hp, int64_t maxHp) const {
  const double maximum = value(SkillStat::missingHpLifeStealMaxPercent);
  // Written as a negated comparison so that NaN also ends here.
  if (!(maximum > 0)) return 0;
  return missing_hp_curve::missingHpBonusPercent(hp, maxHp, maximum, 0);
}

double SkillLoadout::axeRageBonusPercent(int64_t hp, int64_t maxHp) const {
  const double maximum = axeRageMaxBonusPercent();
  if (!(maximum > 0)) return 0;
  return missing_hp_curve::missingHpBonusPercent(hp, maxHp, maximum);
}

double SkillLoadout::valorDamageReductionPercent(int64_t hp, int64_t maxHp) const {
  return missing_hp_curve::missingHpBonusPercent(hp, maxHp, valorMaxDamageReductionPercent());
}

// Only whole tiles count: 3.9 tiles give 30 %, or 25 % when the maximum is 25. Below one tile,
// negative or NaN distances give 0.
double SkillLoadout::passiveDistanceDamageNegationPercent(double distanceTiles) const {
  const double maximum = distanceDamageReductionMaxPercent();
  if (!(maximum > 0) || std::isnan(distanceTiles)) return 0;
  const double d = std::floor(distanceTiles);
  if (d <= 0) return 0;
  return std::min(10 * d, maximum);
}

// ---- SkillTrees ----

namespace {

// The map points into the vector's elements, so trees must be declared first and never resized
// after construction. If two trees share a class id, the first one stays.
struct Registry {
  std::vector<SkillTree> trees = SkillTreeCatalog::build();
  std::unordered_map<std::string, const SkillTree*> byClass;
  Registry() {
    for (const SkillTree& t : trees) byClass.emplace(t.classId(), &t);
  }
};

const Registry& registry() {
  static const Registry r;
  return r;
}

// The order is a contract with skillTreeAbility, which reads the sums by index; a reordering here
// must be made there too.
constexpr SkillStat kAbilityStats[9] = {
    SkillStat::damageDealtPercent,         SkillStat::spellDamagePercent,     SkillStat::damageReductionPercent,
    SkillStat::healingReceivedPercent,     SkillStat::healingDonePercent,     SkillStat::elementalResistancePercent,
    SkillStat::maxHpPercent,               SkillStat::maxManaPercent,         SkillStat::crowdControlReductionPercent};

}  // namespace

// The id is tried as given first and made canonical only on a miss.
const SkillTree* SkillTrees::forClassId(std::optional<std::string_view> classId) {
  if (!classId) return nullptr;
  const auto& byClass = registry().byClass;
  auto it = byClass.find(std::string(*classId));
  if (it != byClass.end()) return it->second;
  it = byClass.find(hunter_class::canonicalId(*classId));
  return it == byClass.end() ? nullptr : it->second;
}

SkillPointMap SkillTrees::trunkPoints(std::optional<std::string_view> classId) {
  SkillPointMap out;
  const SkillTree* tree = forClassId(classId);
  if (!tree) return out;
  for (const SkillNode& n : tree->nodes()) {
    if (!n.branchId) {
      out.set(n.id, n.maxPoints.value_or(1));
      continue;
    }
    // A branch node gets a single point however many spells it unlocks, hence the break after the
    // first match.
    for (SkillStat s : n.stats()) {
      if (skill_stat::unlocksSpell(s)) {
        out.set(n.id, 1);
        break;
      }
    }
  }
  return out;
}

// Node ids unknown to the tree and counts of 0 or less add nothing, so a map with leftover entries
// still builds.
std::shared_ptr<const SkillLoadout> SkillTrees::build(const SkillTree& tree, const SkillPointMap& points) {
  std::array<double, kSkillStatCount> values;
  values.fill(0);
  std::vector<AbilityRef> abilities;
  for (const auto& [id, count] : points) {
    if (count <= 0) continue;
    const SkillNode* n = tree.node(id);
    if (!n) continue;
    for (const auto& [stat, v] : n->perPoint) values[static_cast<size_t>(stat)] += n->valueAt(stat, count);
    // valueAt is asked for the stat as a whole, so a stat listed both per point and per rank must
    // be added just once; the per-point pass has already done it.
    for (const auto& [stat, ranks] : n->perRank) {
      bool counted = false;
      for (const auto& [s, v] : n->perPoint) counted = counted || s == stat;
      if (!counted) values[static_cast<size_t>(stat)] += n->valueAt(stat, count);
    }
    if (n->ability) abilities.push_back(n->ability);
  }
  std::array<double, 9> sums;
  bool any = false;
  for (size_t i = 0; i < 9; ++i) {
    sums[i] = values[static_cast<size_t>(kAbilityStats[i])];
    any = any || sums[i] != 0;  // NaN counts as set
  }
  if (any) abilities.push_back(SkillAbilityIds::skillTreeAbility(sums));
  return std::make_shared<const SkillLoadout>(values, std::move(abilities));
}

std::shared_ptr<const SkillLoadout> SkillTrees::loadout(std::optional<std::string_view> classId,
                                                        const SkillPointMap& points) {
  return heldLoadout(classId, points);
}

// The returned reference is to the map's own slot: a later call with another class on the same map
// replaces what it shows. Callers that need the loadout for longer take the counted copy from
// loadout().
const std::shared_ptr<const SkillLoadout>& SkillTrees::heldLoadout(std::optional<std::string_view> classId,
                                                                   const SkillPointMap& points) {
  if (points.empty()) return SkillLoadout::empty();
  const std::string_view key = classId.value_or(std::string_view());
  // No class and an empty class id both have no tree, so one key serves both.
  if (points._loadout && points._loadoutRevision == points._revision && points._loadoutClass == key) {
    return points._loadout;
  }
  const SkillTree* tree = forClassId(classId);
  // A class without a tree is cached as well, so its failed lookup is not repeated.
  points._loadout = tree ? build(*tree, points) : SkillLoadout::empty();
  points._loadoutRevision = points._revision;
  // Copied, since the key is just a view of the caller's text.
  points._loadoutClass.assign(key);
  return points._loadout;
}

// ---- class defence ----

namespace hunter_class {
IncomingDefense incomingDefense(int64_t hp, std::optional<std::string_view> classId, int64_t maxHp,
                                const SkillPointMap& skillPoints, double distanceTiles, double physicalDefensePercent) {
  std::optional<std::string> canonical;
  // The cache compares ids as text, so the canonical form lets all spellings of a class share one
  // cached loadout here.
  if (classId) canonical = canonicalId(*classId);
  const auto loadout = SkillTrees::loadout(canonical, skillPoints);
  IncomingDefense d;
  d.classDamageReductionPercent = loadout->valorDamageReductionPercent(hp, maxHp);
  // Negative and NaN input both become 0.
  d.physicalDefensePercent = physicalDefensePercent > 0 ? physicalDefensePercent : 0;
  d.distanceNegationPercent = loadout->passiveDistanceDamageNegationPercent(distanceTiles);
  return d;
}
}  // namespace hunter_class

// ---- SkillAbilityIds ----

namespace {

struct IdTable {
  struct Held {
    int64_t id;
    std::weak_ptr<const UniqueWeaponAbility> ability;
  };
  // An address alone does not prove identity once its ability is gone; the weak pointer in Held
  // tells whether the entry still counts.
  std::unordered_map<const UniqueWeaponAbility*, Held> byAbility;
  std::unordered_map<int64_t, std::weak_ptr<const UniqueWeaponAbility>> byId;
  // The live "Skill tree" abilities by the bits of their sums.
  std::map<std::array<uint64_t, 9>, std::weak_ptr<const UniqueWeaponAbility>> skillTree;
  // Counts down and is never reset, so a released id is not reused.
  int64_t next = SkillAbilityIds::kFirstId;
  size_t sweepAt = 64;

  // Forgets what no loadout holds any more; amortised over the growth.
  void sweepIfDue() {
    if (byAbility.size() + skillTree.size() < sweepAt) return;
    for (auto it = byAbility.begin(); it != byAbility.end();) {
      if (it->second.ability.expired()) {
        // The id has to be read before the entry holding it is erased, and both maps must lose it
        // together.
        byId.erase(it->second.id);
        it = byAbility.erase(it);
      } else {
        ++it;
      }
    }
    for (auto it = skillTree.begin(); it != skillTree.end();) {
      it = it->second.expired() ? skillTree.erase(it) : std::next(it);
    }
    // With 100 entries left the next sweep waits for 264, so the cost of a full pass is spread
    // over many insertions.
    sweepAt = 2 * (byAbility.size() + skillTree.size()) + 64;
  }
};

IdTable& table() {
  static IdTable t;
  return t;
}

}  // namespace

AbilityRef SkillAbilityIds::skillTreeAbility(const std::array<double, 9>& sums) {
  IdTable& t = table();
  std::array<uint64_t, 9> key;
  // Negative zero is folded into zero so that equal sums share a key. Comparing bits also keeps
  // the map's ordering valid for NaN.
  for (size_t i = 0; i < 9; ++i) key[i] = std::bit_cast<uint64_t>(sums[i] == 0 ? 0.0 : sums[i]);
  auto it = t.skillTree.find(key);
  if (it != t.skillTree.end()) {
    if (AbilityRef live = it->second.lock()) return live;
  }
  // The sweep may erase the expired entry found above, so the iterator must not be used from here
  // on.
  t.sweepIfDue();
  // Damage reduction changes sign, as the record stores damage received: a sum of 5 becomes -5.
  AbilityRef a = std::make_shared<const UniqueWeaponAbility>(UniqueWeaponAbility{
      .healingReceivedPercent = sums[3],
      .damageDealtPercent = sums[0],
      .damageReceivedPercent = -sums[2],
      .spellDamagePercent = sums[1],
      .crowdControlReductionPercent = sums[8],
      .healingDonePercent = sums[4],
      .elementalResistancePercent = sums[5],
      .maxHpPercent = sums[6],
      .maxManaPercent = sums[7],
      .summary = std::string(SkillTrees::kSkillTreeAbilityName)});
  t.skillTree[key] = a;
  return a;
}

// Ids come out in the order of the loadout's abilities, one for each. A live ability keeps the id
// it was first given.
std::vector<int64_t> SkillAbilityIds::idsFor(const SkillLoadout& loadout) {
  IdTable& t = table();
  std::vector<int64_t> out;
  out.reserve(loadout.abilities().size());
  for (const AbilityRef& a : loadout.abilities()) {
    auto it = t.byAbility.find(a.get());
    if (it != t.byAbility.end() && !it->second.ability.expired()) {
      out.push_back(it->second.id);
      continue;
    }
    // An expired entry at this address belonged to another ability, so its id is dropped and a new
    // one issued.
    if (it != t.byAbility.end()) {
      t.byId.erase(it->second.id);
      t.byAbility.erase(it);
    }
    t.sweepIfDue();
    const int64_t id = t.next--;
    t.byAbility.emplace(a.get(), IdTable::Held{id, a});
    t.byId.emplace(id, a);
    out.push_back(id);
  }
  return out;
}

AbilityRef SkillAbilityIds::lookup(int64_t id) {
  // Ids count down from kFirstId, so anything above it, such as -699,999, cannot be in the table.
  if (id > kFirstId) return nullptr;
  IdTable& t = table();
  auto it = t.byId.find(id);
  // An expired ability may still be listed until the next sweep; lock then yields null, the same
  // as an unknown id.
  return it == t.byId.end() ? nullptr : it->second.lock();
}

size_t SkillAbilityIds::liveIds() {
  size_t n = 0;
  // Entries awaiting a sweep are skipped, so the count can be below the table's size.
  for (const auto& [p, held] : table().byAbility) n += held.ability.expired() ? 0 : 1;
  return n;
}

}  // namespace vorthune
