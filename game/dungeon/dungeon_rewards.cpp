/*
 * Turns a dungeon's configured rewards into one list of item ids without duplicates, and rolls a
 * completion item or a bonus gem from such lists. Expansion only asks the catalogue about groups
 * and uniqueness and makes no draws. The rolls take their generator as an argument, and how many
 * draws they make depends on the pool and on earlier results.
 */
#include "dungeon/dungeon_rewards.h"

#include <algorithm>

#include "imports/item_balance.h"

namespace vorthune {

namespace {
void addRewardIdOnce(std::vector<int64_t>& out, int64_t id) {
  if (id >= 1 && std::find(out.begin(), out.end(), id) == out.end()) out.push_back(id);
}
}  // namespace

std::vector<int64_t> ItemBalanceRewardCatalog::idsInGroup(int64_t group) const {
  return ItemBalanceData::idsInGroup(group);
}
bool ItemBalanceRewardCatalog::isUnique(int64_t itemId) const {
  const ItemBalanceEntry* e = ItemBalanceData::entryFor(itemId);
  return e && e->unique;
}
bool ItemBalanceRewardCatalog::isWeapon(int64_t itemId) const {
  const ItemBalanceEntry* e = ItemBalanceData::entryFor(itemId);
  return e && e->kind == ItemKind::weapon;
}

// Listed ids skip the uniqueness test; groups add only their non-unique members and uniqueGroups
// only their unique ones. Listed ids {7, 7, 0} plus a group holding 7 and a non-unique 9 give {7,
// 9}.
std::vector<int64_t> expandedCompletionRewardPool(const DungeonCompletionRewards& rewards,
                                                  const RewardItemCatalog& catalog) {
  std::vector<int64_t> out;
  for (int64_t id : rewards.itemIds) addRewardIdOnce(out, id);
  for (int64_t g : rewards.groups)
    if (g >= 1)
      for (int64_t id : catalog.idsInGroup(g))
        if (!catalog.isUnique(id)) addRewardIdOnce(out, id);
  for (int64_t g : rewards.uniqueGroups)
    if (g >= 1)
      for (int64_t id : catalog.idsInGroup(g))
        if (catalog.isUnique(id)) addRewardIdOnce(out, id);
  return out;
}

std::vector<int64_t> expandedCompletionRewardPool(const DungeonClassDef& c, const RewardItemCatalog& catalog) {
  return expandedCompletionRewardPool(completionRewardsOf(c), catalog);
}

DungeonRandom& DungeonRewards::unseeded() {
  static RngDungeonRandom random(Rng::unseeded());
  return random;
}

std::vector<int64_t> DungeonRewards::rollItemChoices(const std::vector<int64_t>& pool,
                                                     const WeightedWeaponPick* weightedPick,
                                                     const RewardItemCatalog& catalog, DungeonRandom& random) {
  if (pool.empty()) return {};
  if (pool.size() == 1) return {pool.front()};
  const bool allWeapons = std::all_of(pool.begin(), pool.end(), [&](int64_t id) { return catalog.isWeapon(id); });
  if (weightedPick && *weightedPick && allWeapons) {
    const int64_t picked = (*weightedPick)(random, pool);
    // Weapons without a family give no pick; a uniform one below still
    // rewards the member instead of reporting an item id 0.
    if (picked >= 1) return {picked};
  }
  // The shuffle works on a copy because the pool is const. Three items cost two draws, below 3 and
  // then below 2.
  std::vector<int64_t> copy = pool;
  shuffleDraws(copy, random);
  return {copy.front()};
}

std::optional<int64_t> DungeonRewards::rollBonusGem(const std::vector<int64_t>& gemPool, double chance,
                                                    DungeonRandom& random) {
  // Written as a negation so that a NaN chance also ends here, before any draw.
  if (gemPool.empty() || !(chance > 0)) return std::nullopt;
  // real() stays below 1, so a chance of 1 always wins.
  if (!(random.real() < chance)) return std::nullopt;
  return gemPool[static_cast<size_t>(random.intBelow(static_cast<int64_t>(gemPool.size())))];
}

}  // namespace vorthune
