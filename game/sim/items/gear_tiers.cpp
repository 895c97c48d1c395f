/*
 * Maps catalogue item groups to gear groups, tiers and forging minerals, and draws reward items
 * from pools of ids. The tier functions start from a class id or group number and clamp most
 * out-of-range input instead of refusing it. Reward drawing first builds one list without
 * duplicates, then picks from it evenly or, when the player's skills are given and the list holds
 * only weapons, by weapon category. Randomness comes from the caller's generator, so the order of
 * lists and draws decides which item a given sequence yields.
 */
#include "sim/items/gear_tiers.h"

#include <boost/json/value.hpp>
#include <algorithm>
#include <array>
#include <cmath>

#include "core/json.h"
#include "core/ordered_map.h"
#include "imports/item_balance.h"
#include "sim/items/gear_classes.h"

namespace vorthune::items {
namespace {
// Indexed by item group 0 to 11. Some neighbours share a gear group, for example 4 and 5 both give
// 3, which is why the way back in progressionGroupsOf returns a list.
constexpr std::array<int64_t, 12> kGearGroupOfItemGroup = {0, 1, 1, 2, 3, 3, 4, 5, 6, 6, 7, 8};
constexpr std::array<int64_t, 8> kWeaponMinerals = {10021, 10022, 10023, 10024, 10025, 10026, 10027, 10028};
// Three ids also occur in the weapon table, and 10023 stands at a different position there: it
// belongs to group 3 for weapons and group 4 for armour. An id alone therefore does not fix the
// group.
constexpr std::array<int64_t, 8> kArmorMinerals = {10029, 10030, 10031, 10023, 10025, 10026, 10032, 10033};
const std::array<int64_t, 8>& mineralsOf(GearMineralSet s) {
  return s == GearMineralSet::weapon ? kWeaponMinerals : kArmorMinerals;
}
}  // namespace

// Item groups above 11 count as 11 and give gear group 8; anything below 1 gives 0, meaning no
// gear group.
int64_t GearTiers::gearGroupOfItemGroup(int64_t itemGroup) {
  if (itemGroup < 1) return 0;
  return kGearGroupOfItemGroup[size_t(std::min<int64_t>(itemGroup, 11))];
}
int64_t GearTiers::groupOf(int64_t classId) {
  const auto* e = ItemBalanceData::entryFor(classId);
  return gearGroupOfItemGroup(e ? e->group : 0);
}
int64_t GearTiers::tierOfGroup(int64_t gearGroup) { return weapon_upgrade::clampTier(gearGroup - 1); }
// A weapon needs a sheet cell to have tiers, the four armour kinds always have them, and other
// kinds such as rings never do.
bool GearTiers::kindHasTiers(ItemKind kind, bool usesWeaponSheet) {
  if (kind == ItemKind::weapon) return usesWeaponSheet;
  return kind == ItemKind::armor || kind == ItemKind::helmet || kind == ItemKind::trousers || kind == ItemKind::boots;
}
bool GearTiers::hasTiers(int64_t classId) {
  const auto* e = ItemBalanceData::entryFor(classId);
  return e && kindHasTiers(e->kind, ItemBalanceDerivation::effectiveUsesWeaponSheet(*e));
}
// 0 is returned both for the lowest tier and for a class without tiers; hasTiers tells the two
// apart.
int64_t GearTiers::forgedTier(int64_t classId) { return hasTiers(classId) ? tierOfGroup(groupOf(classId)) : 0; }
// The tier indexes an eight-entry table without a further check, so this relies on clampTier
// staying within 0 to 7.
int64_t GearTiers::mineralId(GearMineralSet set, int64_t gearGroup) {
  return mineralsOf(set)[size_t(tierOfGroup(gearGroup))];
}
bool GearTiers::isMineral(int64_t itemId) {
  return std::find(kWeaponMinerals.begin(), kWeaponMinerals.end(), itemId) != kWeaponMinerals.end() ||
         std::find(kArmorMinerals.begin(), kArmorMinerals.end(), itemId) != kArmorMinerals.end();
}
// Groups count from 1, which leaves 0 free to mean that the item is not a mineral of this set.
int64_t GearTiers::groupOfMineral(GearMineralSet set, int64_t itemId) {
  const auto& m = mineralsOf(set);
  auto it = std::find(m.begin(), m.end(), itemId);
  return it == m.end() ? 0 : 1 + int64_t(it - m.begin());
}
int64_t GearTiers::mineralUnits(int64_t gearGroup) {
  int64_t g = std::clamp<int64_t>(gearGroup, 1, 8);
  // Group 1 is an exception, as the formula would give 6. Group 2 needs 8 units and group 8 needs
  // 20.
  return g == 1 ? 7 : 2 * (g + 2);
}
std::vector<int64_t> GearTiers::progressionGroupsOf(int64_t gearGroup) {
  std::vector<int64_t> out;
  if (gearGroup < 1 || gearGroup > 8) return out;
  for (int64_t g = 1; g <= 11; ++g) {
    if (gearGroupOfItemGroup(g) == gearGroup) out.push_back(g);
  }
  return out;
}
// The clamp keeps back() valid: each gear group from 1 to 8 has at least one item group in the
// table. Group 6 gives 9, and 0 is treated as 1 and gives 2.
int64_t GearTiers::topProgressionGroupOf(int64_t gearGroup) {
  return progressionGroupsOf(std::clamp<int64_t>(gearGroup, 1, 8)).back();
}

namespace item_groups {

bool isUniqueItemId(int64_t id) {
  const auto* e = ItemBalanceData::entryFor(id);
  return e && e->unique;
}

// Returns either the unique or the ordinary ids of a group, never a mix. An empty lookup or test
// function falls back to the catalogue.
std::vector<int64_t> itemIdsInGroupPool(int64_t group, const GroupLookup& lookup, bool unique,
                                        const UniqueTest& isUnique) {
  std::vector<int64_t> out;
  if (group < 1) return out;
  auto ids = lookup ? lookup(group) : ItemBalanceData::idsInGroup(group);
  for (auto id : ids) {
    bool u = isUnique ? isUnique(id) : isUniqueItemId(id);
    if (id > 0 && u == unique) out.push_back(id);
  }
  return out;
}

// Listed ids come first, then ordinary ids of the groups, then unique ones, and the first
// occurrence keeps its place. An id named twice thus has one chance in a draw. Ids listed directly
// skip the unique test, so a unique item can be offered that way.
std::vector<int64_t> expandItemIdPool(const std::vector<int64_t>& groups, const UniqueTest& isUnique,
                                      const std::vector<int64_t>& itemIds, const std::vector<int64_t>& uniqueGroups,
                                      const GroupLookup& lookup) {
  std::vector<int64_t> out;
  InsertionOrderedSet<int64_t> seen;
  auto add = [&](int64_t id) {
    if (id >= 1 && !seen.contains(id)) {
      seen.add(id);
      out.push_back(id);
    }
  };
  for (auto id : itemIds) add(id);
  for (auto g : groups)
    for (auto id : itemIdsInGroupPool(g, lookup, false, isUnique)) add(id);
  for (auto g : uniqueGroups)
    for (auto id : itemIdsInGroupPool(g, lookup, true, isUnique)) add(id);
  return out;
}

namespace {
// A wand is rated by the best of six skills, not their sum: with fire at 12 and the rest at 8 it
// weighs 5 * 12 = 60. A weight of 0 keeps a category out of the weighted draw.
int64_t categoryProficiency(const std::string& category, const ElementProgression& p) {
  if (category == "wand") {
    int64_t best = 0;
    for (CombatSkill s : {CombatSkill::blood, CombatSkill::fire, CombatSkill::ice, CombatSkill::lightning,
                          CombatSkill::earth, CombatSkill::death})
      best = std::max(best, 5 * p.levelOf(s));
    return best;
  }
  auto f = weapon_family::fromName(category);
  if (!f) return 0;
  return p.physicalOutgoingRating(*f);
}
// Forces the generator's answer into range. For an empty list it still returns 0, so callers must
// rule out emptiness before using the result as an index.
int64_t boundedInt(const NextInt& nextInt, int64_t bound) {
  if (bound <= 0) return 0;
  return std::clamp<int64_t>(nextInt(bound), 0, bound - 1);
}
}  // namespace

// Draws a category by skill first and then a weapon evenly within it, so a category does not gain
// from having more weapons. Ids that are unknown, not weapons or without a readable family are
// dropped; if none remain, the selection is empty.
RewardWeaponSelection pickWeightedWeapon(const NextReal& nextReal, const NextInt& nextInt,
                                         const ElementProgression& progression, const std::vector<int64_t>& ids) {
  InsertionOrderedMap<std::string, std::vector<int64_t>> byCategory;
  for (auto id : ids) {
    const auto* e = ItemBalanceData::entryFor(id);
    if (!e || e->kind != ItemKind::weapon) continue;
    auto fam = WeaponFamilies::tryParse(e->weaponFamily ? std::optional<std::string_view>(*e->weaponFamily)
                                                       : std::nullopt);
    if (!fam) continue;
    std::string cat(weapon_family::name(*fam));
    if (auto* l = byCategory.find(cat)) {
      l->push_back(id);
    } else {
      byCategory.set(cat, {id});
    }
  }
  if (byCategory.empty()) return {};
  // Holds pointers to the keys of byCategory, so that map must not change from here on.
  std::vector<std::pair<const std::string*, int64_t>> kept;  // category, running total
  int64_t total = 0;
  for (const auto& [cat, list] : byCategory) {
    int64_t w = categoryProficiency(cat, progression);
    if (w > 0) {
      total += w;
      kept.emplace_back(&cat, total);
    }
  }
  // Without skill in any category the draw is even over all weapons, where larger categories do
  // come up more often. No attack element is set here, not even for a wand.
  if (total <= 0) {
    std::vector<int64_t> all;
    for (const auto& [cat, list] : byCategory) all.insert(all.end(), list.begin(), list.end());
    return {all[size_t(boundedInt(nextInt, int64_t(all.size())))], std::nullopt};
  }
  // With sword at 30 and wand at 10 the running totals are 30 and 40. A draw of 0.75 gives r = 30,
  // which is past sword and picks wand. The outer clamp handles a draw of exactly 1.0, which would
  // give 40 and match nothing.
  int64_t r = std::clamp<int64_t>(int64_t(std::floor(std::clamp(nextReal(), 0.0, 1.0) * double(total))), 0, total - 1);
  const std::string* chosen = kept.back().first;
  for (const auto& [cat, running] : kept) {
    if (running > r) {
      chosen = cat;
      break;
    }
  }
  const auto& list = *byCategory.find(*chosen);
  RewardWeaponSelection sel{list[size_t(boundedInt(nextInt, int64_t(list.size())))], std::nullopt};
  if (*chosen == "wand") {
    const auto* e = ItemBalanceData::entryFor(sel.itemClassId);
    auto el = progression.highestElement();
    // The player's strongest element is filled in only when the wand's own entry names none.
    if (e && !e->attackElement && el) sel.attackElement = std::string(damage_element::name(*el));
  }
  return sel;
}

// The quest's own pool has priority; the catalogue is used only when that pool is empty and
// randomWeapon is set. An empty selection means there is nothing to give.
RewardWeaponSelection pickQuestRewardSelection(const std::vector<int64_t>& catalogueWeaponIds, const NextInt& nextInt,
                                               const ElementProgression* progression, const SplitPool& pool,
                                               bool randomWeapon) {
  // Builds a fraction from 0 to just under 1 out of the integer generator: 786432 gives 0.75. It
  // takes one draw from the same sequence, ahead of the draw for the weapon.
  NextReal nextReal = [&] { return double(boundedInt(nextInt, 1048576)) / 1048576.0; };
  auto ids = expandItemIdPool(pool.groups, {}, pool.itemIds, pool.uniqueGroups);
  auto isWeapon = [](int64_t id) {
    const auto* e = ItemBalanceData::entryFor(id);
    return e && e->kind == ItemKind::weapon;
  };
  if (!ids.empty()) {
    // One id that is not a known weapon switches the whole pool to an even draw, since the
    // weighted one would silently drop it.
    if (progression && std::all_of(ids.begin(), ids.end(), isWeapon))
      return pickWeightedWeapon(nextReal, nextInt, *progression, ids);
    return {ids[size_t(boundedInt(nextInt, int64_t(ids.size())))], std::nullopt};
  }
  if (!randomWeapon) return {};
  std::vector<int64_t> candidates;
  for (auto id : catalogueWeaponIds) {
    // Random weapons exclude unique items, which can be rewarded only through the pool.
    if (id >= 1 && !isUniqueItemId(id)) candidates.push_back(id);
  }
  if (candidates.empty()) return {};
  if (progression) return pickWeightedWeapon(nextReal, nextInt, *progression, candidates);
  return {candidates[size_t(boundedInt(nextInt, int64_t(candidates.size())))], std::nullopt};
}

}  // namespace item_groups
}  // namespace vorthune::items
