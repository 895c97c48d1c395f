#include "sim/items/completion_rewards.h"

#include <algorithm>

#include "core/rng.h"
#include "dungeon/dungeon_classes.h"
#include "imports/item_balance.h"

namespace vorthune::items {
namespace {
int64_t boundedDraw(const std::function<int64_t(int64_t)>& f, int64_t bound) {
  return bound <= 0 ? 0 : std::clamp<int64_t>(f(bound), 0, bound - 1);
}
bool isWeapon(int64_t id) { return ItemBalanceData::kindFor(id) == ItemKind::weapon; }

// Whether one unit fits: caps, then a stack to merge into or a free slot.
bool hasRoomFor(const ItemActorRef& a, int64_t classId) {
  if (!InventoryPotionPolicy::canAddToInventory(1, a.inventory, classId)) return false;
  bool stacks = headlessStackableItem(classId);
  if (stacks && std::any_of(a.inventory.begin(), a.inventory.end(),
                            [&](const auto& r) { return r.itemClassId == classId; }))
    return true;
  return int64_t(a.inventory.size()) < BackpackUpgrade::sizeFor(a.storyFlags);
}
}  // namespace

// Rewards need no seed: unscripted draws come from the process-wide
// generator seeded once from the OS.
double CompletionRewardWorld::nextReal() { return Rng::unseeded().nextDouble(); }
int64_t CompletionRewardWorld::nextInt(int64_t bound) { return bound <= 1 ? 0 : Rng::unseeded().nextInt(bound); }

std::vector<CompletionOutcome> DungeonCompletionRewardAuthority::grant(const std::string& classId,
                                                                       const std::vector<std::string>& actorIds,
                                                                       CompletionRewardWorld& world) {
  const auto* cls = DungeonClasses::byId(classId);
  if (!cls) return {};
  const std::function<double()> nextReal = [&world] { return world.nextReal(); };
  const std::function<int64_t(int64_t)> nextInt = [&world](int64_t bound) { return world.nextInt(bound); };
  auto rewards = completionRewardsOf(*cls);
  auto isUnique = [](int64_t id) {
    const auto* e = ItemBalanceData::entryFor(id);
    return e && e->unique;
  };
  std::vector<CompletionOutcome> out;
  for (const auto& id : actorIds) {
    auto actor = world.actor(id);
    if (!actor) continue;
    int64_t gained = cls->completionBonusXp < 1 ? 0 : world.grantExperience(id, cls->completionBonusXp);
    auto pool = item_groups::expandItemIdPool(rewards.groups, isUnique, rewards.itemIds, rewards.uniqueGroups);
    std::vector<int64_t> rolled;
    if (pool.size() == 1) {
      rolled.push_back(pool[0]);
    } else if (pool.size() > 1) {
      int64_t pick = 0;
      if (std::all_of(pool.begin(), pool.end(), isWeapon))
        pick = item_groups::pickWeightedWeapon(nextReal, nextInt, world.progression(id), pool).itemClassId;
      // Weapons without a family give the weighted pick nothing; a uniform
      // draw still rewards the member.
      rolled.push_back(pick > 0 ? pick : pool[size_t(boundedDraw(nextInt, int64_t(pool.size())))]);
    }
    if (!cls->completionGemPool.empty() && cls->completionGemChance > 0 && nextReal() < cls->completionGemChance) {
      const auto& gems = cls->completionGemPool;
      rolled.push_back(gems[size_t(boundedDraw(nextInt, int64_t(gems.size())))]);
    }
    // Only items that really reach the bag are reported: a full bag or a
    // potion cap must not read as a granted reward.
    std::vector<int64_t> granted;
    for (int64_t item : rolled) {
      if (item < 1 || !hasRoomFor(*actor, item)) continue;
      applyBagItemGrant(actor->inventory, item, 1, headlessStackableItem, {.bindUniqueTo = &*actor});
      granted.push_back(item);
    }
    if (gained < 1 && granted.empty()) continue;
    out.push_back(DungeonRewardGranted{id, cls->id, gained, granted});
    if (!granted.empty()) out.push_back(EquipAuthority::equipmentChangedEvent(id, *actor));
  }
  return out;
}

}  // namespace vorthune::items
