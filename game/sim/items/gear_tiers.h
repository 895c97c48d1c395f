/*
 * Declares the lookups that link items, gear groups, material tiers and forge minerals, plus the
 * pickers that turn pools of ids into one rewarded weapon. The lookups are static and hold no
 * state. Group lookup, uniqueness and random numbers come in as callables, so a caller that
 * supplies repeatable ones controls those inputs of a pick.
 */
#pragma once
// The power ladder: item groups to gear groups and material tiers, forge
// minerals per tier, and reward pools built from ids and groups.
#include <boost/json/fwd.hpp>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "imports/item_services.h"
#include "sim/progression/combat_skills.h"

namespace vorthune::items {

enum class GearMineralSet { weapon, armor };

struct GearTiers {
  static int64_t groupOf(int64_t classId);
  static int64_t gearGroupOfItemGroup(int64_t itemGroup);
  static int64_t tierOfGroup(int64_t gearGroup);
  static bool kindHasTiers(ItemKind kind, bool usesWeaponSheet);
  static bool hasTiers(int64_t classId);
  static int64_t forgedTier(int64_t classId);
  static int64_t mineralId(GearMineralSet set, int64_t gearGroup);
  static bool isMineral(int64_t itemId);
  static int64_t groupOfMineral(GearMineralSet set, int64_t itemId);
  static int64_t mineralUnits(int64_t gearGroup);
  static std::vector<int64_t> progressionGroupsOf(int64_t gearGroup);
  static int64_t topProgressionGroupOf(int64_t gearGroup);
};

struct SplitPool {
  std::vector<int64_t> groups, itemIds, uniqueGroups;
  // Compares the three lists element by element in order, so pools with groups {1, 2} and {2, 1}
  // are unequal.
  bool operator==(const SplitPool&) const = default;
};

struct RewardWeaponSelection {
  int64_t itemClassId = 0;
  // Unset is distinct from an empty string: no element was chosen for this weapon.
  std::optional<std::string> attackElement;
};

namespace item_groups {
using UniqueTest = std::function<bool(int64_t)>;
using GroupLookup = std::function<std::vector<int64_t>(int64_t)>;
using NextInt = std::function<int64_t(int64_t bound)>;
using NextReal = std::function<double()>;

bool isUniqueItemId(int64_t id);
// The default isUnique is an empty std::function, and calling one throws std::bad_function_call,
// so it has to be tested before use.
std::vector<int64_t> itemIdsInGroupPool(int64_t group, const GroupLookup& lookup, bool unique,
                                        const UniqueTest& isUnique = {});
std::vector<int64_t> expandItemIdPool(const std::vector<int64_t>& groups, const UniqueTest& isUnique,
                                      const std::vector<int64_t>& itemIds, const std::vector<int64_t>& uniqueGroups,
                                      const GroupLookup& lookup = {});
RewardWeaponSelection pickWeightedWeapon(const NextReal& nextReal, const NextInt& nextInt,
                                         const ElementProgression& progression, const std::vector<int64_t>& ids);
// Progression is a pointer here but a reference in pickWeightedWeapon, so it must be non-null
// before it is passed on.
RewardWeaponSelection pickQuestRewardSelection(const std::vector<int64_t>& catalogueWeaponIds, const NextInt& nextInt,
                                               const ElementProgression* progression, const SplitPool& pool,
                                               bool randomWeapon);
}  // namespace item_groups

}  // namespace vorthune::items
