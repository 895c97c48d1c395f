#pragma once
// How items enter, sit in and leave a player's bag: the stacking rule, bag
// and ammunition-slot grants, the instance-id planners that mirror them,
// row lookups, potion carry caps, where healing works and the bag size.
// None of these emit events; the deciding authority checks room first.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/ordered_map.h"
#include "imports/item_balance.h"
#include "sim/protocol/event_payloads.h"  // ShopPurchaseLine
#include "sim/items/item_row.h"
#include "sim/protocol/story_flags.h"

namespace vorthune::items {

using Bag = std::vector<HeadlessInventoryEntry>;

// The part of a player record the item rules read and change.
struct ItemActorRef {
  const std::string& name;
  const std::optional<std::string>& accountId;
  Bag& inventory;
  EquipmentMap& equipment;
  const StoryFlags& storyFlags;
};

inline constexpr int64_t kAmmoSlot = 6;

// Stack counts never wrap, whatever a stored row holds.
int64_t addCounts(int64_t a, int64_t b);

// headlessStackableItem (whether a class stacks in a bag row) is a rule of
// the item table: imports/item_balance.h.
using StackTest = std::function<bool(int64_t classId)>;

struct BagGrantOptions {
  std::optional<std::string> itemInstanceId;  // preferred id
  std::optional<std::string> attackElement;
  int64_t enhanceLevel = 0;
  int64_t materialTier = 0;
  std::optional<std::string> boundPlayerName;
  const ItemActorRef* bindUniqueTo = nullptr;
  std::optional<CraftedItemData> craft;
  std::optional<double> wearRemainingSeconds;
  std::vector<int64_t> appliedShardClassIds;
};

void applyBagItemGrant(Bag& bag, int64_t classId, int64_t count, const StackTest& stacks,
                       const BagGrantOptions& options = {});
bool ammoGrantGoesToAmmoSlot(std::optional<int64_t> slotClassId, int64_t classId);
bool applyAmmoSlotGrant(ItemActorRef actor, int64_t classId, int64_t count,
                        const std::optional<std::string>& preferredId);
std::string planLootGrantInstanceId(ItemActorRef actor, const StackTest& stacks, int64_t classId,
                                    const std::optional<std::string>& preferredId = std::nullopt);
std::string planBagGrantInstanceId(const Bag& bag, int64_t classId,
                                   const std::optional<std::string>& preferredId = std::nullopt);

std::vector<ShopPurchaseLine> expandNonStackableGrantLines(const std::vector<ShopPurchaseLine>& lines);
std::vector<ShopPurchaseLine> assignInstanceIdsToGrantLines(const Bag& bag, const StackTest& stacks,
                                                            const std::vector<ShopPurchaseLine>& lines);

struct OwnedRow {
  HeadlessInventoryEntry* row = nullptr;
  std::optional<int64_t> equipmentSlot;  // none: in the bag
};

struct InventoryRowLookup {
  static int64_t resolve(const Bag& bag, int64_t claimedIndex, const std::optional<std::string>& claimedId,
                         std::optional<int64_t> itemClassId = std::nullopt);
  static std::optional<OwnedRow> findOwned(ItemActorRef actor, const std::optional<std::string>& id);
  static int64_t heldUnits(const Bag& bag, int64_t classId);
  static int64_t consumeUnits(Bag& bag, int64_t index, int64_t units);
};

struct BackpackTier {
  int64_t size;
  int64_t goldCost;
};
struct BackpackUpgrade {
  static const std::vector<BackpackTier>& tiers();
  static int64_t upgradesOwned(const StoryFlags& flags);
  static std::optional<int64_t> upgradedSize(const StoryFlags& flags);
  static int64_t sizeFor(const StoryFlags& flags);
  static std::optional<BackpackTier> nextTier(const StoryFlags& flags);
  static std::string notEnoughGoldMessage(const BackpackTier& tier);
  static std::string formatGold(int64_t amount);
  static std::string flagFor(const BackpackTier& tier) { return "backpack.slots." + std::to_string(tier.size); }
};

enum class PotionCarryKind { health, mana };
inline constexpr int64_t kPotionCap = 100;

struct InventoryPotionPolicy {
  static std::optional<PotionCarryKind> carryKindFor(int64_t classId);
  static bool isPotionClass(int64_t classId) { return carryKindFor(classId).has_value(); }
  static int64_t carriedCount(const Bag& bag, PotionCarryKind kind);
  static int64_t carriedCountForClass(const Bag& bag, int64_t classId);
  static bool canAddToInventory(int64_t count, const Bag& bag, int64_t classId);
  // Grant maps keep their order: the first entry to pass a cap refuses the grant.
  using GrantMap = InsertionOrderedMap<int64_t, int64_t>;
  static bool canGrantClassCounts(const std::vector<std::pair<int64_t, int64_t>>& heldCountClass,
                                  const GrantMap& grant);
  static bool canGrantQuantities(const Bag& bag, const GrantMap& grant);
  static bool canGrantEntries(const Bag& toGrant, const Bag& bag);
};

struct ItemUseGate {
  static bool healingAllowed(int64_t floorId, int64_t tileX, int64_t tileY, bool arenaMatchActive = false);
};

}  // namespace vorthune::items
