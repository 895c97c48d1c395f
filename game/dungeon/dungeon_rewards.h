#pragma once
// Completion rewards of a dungeon run: the expanded reward pool of a class
// and the two unseeded rolls (so the same item does not come every run).
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "dungeon/dungeon_classes.h"
#include "dungeon/dungeon_random.h"

namespace vorthune {

// What the rewards ask of the item catalogue.
class RewardItemCatalog {
 public:
  virtual ~RewardItemCatalog() = default;
  virtual std::vector<int64_t> idsInGroup(int64_t group) const = 0;  // catalogue order
  virtual bool isUnique(int64_t itemId) const = 0;   // unknown ids are not
  virtual bool isWeapon(int64_t itemId) const = 0;   // unknown ids are not
};

// The simulation's item balance table.
class ItemBalanceRewardCatalog final : public RewardItemCatalog {
 public:
  std::vector<int64_t> idsInGroup(int64_t group) const override;
  bool isUnique(int64_t itemId) const override;
  bool isWeapon(int64_t itemId) const override;
};

// The member's proficiency-weighted weapon pick: given the draws and the
// candidate weapons, an item id (0 when no candidate has a weapon family).
using WeightedWeaponPick = std::function<int64_t(DungeonRandom& random, const std::vector<int64_t>& candidates)>;

std::vector<int64_t> expandedCompletionRewardPool(const DungeonCompletionRewards& rewards,
                                                  const RewardItemCatalog& catalog);
std::vector<int64_t> expandedCompletionRewardPool(const DungeonClassDef& c, const RewardItemCatalog& catalog);

struct DungeonRewards {
  // Draws from the process-wide OS-seeded generator.
  static DungeonRandom& unseeded();

  // Zero or one item id. `weightedPick` stands for the member's proficiency
  // (none: the member has none or is absent).
  static std::vector<int64_t> rollItemChoices(const std::vector<int64_t>& pool, const WeightedWeaponPick* weightedPick,
                                              const RewardItemCatalog& catalog, DungeonRandom& random = unseeded());
  static std::optional<int64_t> rollBonusGem(const std::vector<int64_t>& gemPool, double chance,
                                             DungeonRandom& random = unseeded());
};

}  // namespace vorthune
