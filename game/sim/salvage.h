#pragma once
// What salvaging an item is worth: the gold of gear by group, the gems an
// enhancement level refunds, the gold of regular shards, offer-altar items
// and monster collectibles, and the refund of what was invested in an item.
// Pure functions over the item catalogue; the sell values read the same
// numbers, so a sale and a salvage never disagree on what an item is made of.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "imports/item_balance.h"
#include "sim/items/crafted_item_data.h"

namespace vorthune::salvage {

inline constexpr int64_t kBlessedGem = 8504;
inline constexpr int64_t kSoulGem = 8505;
inline constexpr int64_t kSoulShard = 8536;

// Weapons and armour pieces always; rings and necklaces only when unique.
bool salvageGearKindAccepted(ItemKind kind, bool unique);
// 0 for a group of 0 or less; the table to group 10, doubling above it;
// twenty times as much for a unique item. Saturates instead of wrapping.
int64_t salvageGoldForGroup(int64_t group, bool unique = false);

struct GemExpectation {
  double blessed = 0;
  double soul = 0;
  friend bool operator==(const GemExpectation&, const GemExpectation&) = default;
};
// The gems raising an item to the level is expected to cost (level clamped to 0..7).
GemExpectation expectedEnhanceGemsToLevel(int64_t enhanceLevel);
// Half of that: what a salvage refunds.
GemExpectation salvageGemRefundExpectation(int64_t enhanceLevel);

// The gold of one regular elemental shard (9600..9617) by its tier; 0 for any other class.
int64_t salvageGoldForRegularShard(int64_t classId);

bool isMonsterCollectible(int64_t classId);
int64_t monsterCollectibleGold(double value);
// The fixed table, else the class's catalogue salvage gold (0 without an entry).
int64_t salvageGoldForOfferAltairItem(int64_t classId);
bool isOfferAltairSalvageItem(int64_t classId);

// The gold a temper step costs per group unit (group clamped to 1..11).
int64_t temperGoldPerStep(int64_t group);

// Gold and materials spent on one item instance.
struct ItemInvestment {
  int64_t gold = 0;
  std::map<int64_t, int64_t> items;  // item class id -> count
  // Half the gold and half of each material, rounded down; halves below 1 are left out.
  ItemInvestment refund() const;
  friend bool operator==(const ItemInvestment&, const ItemInvestment&) = default;
};

// What tempering past +9, the sockets of a unique item and the shards in
// its sockets cost. The forging of a crafted item is not counted yet: the
// forge's craft and rite costs are not part of the simulation.
struct SalvageInvestment {
  static ItemInvestment of(const std::vector<int64_t>& appliedShardClassIds,
                           const std::optional<std::string>& attackElement,
                           const std::optional<items::CraftedItemData>& craft, int64_t enhanceLevel, int64_t classId);
};

}  // namespace vorthune::salvage
