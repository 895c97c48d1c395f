#pragma once
// What salvaging an item is worth: the gold of gear by group, the gems an
// enhancement level refunds, the gold of regular shards, offer-altar items
// and monster collectibles, and the refund of what was invested in an item.
// Pure functions over the item catalogue; the sell values read the same
// numbers, so a sale and a salvage never disagree on what an item is made of.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "imports/item_balance.h"
#include "sim/protocol/crafted_item_data.h"
#include "sim/items/forge_gems.h"

namespace vorthune::salvage {

inline constexpr int64_t kSoulGem = forge_gems::kSoulGem;
inline constexpr int64_t kBlessedGem = forge_gems::kBlessedGem;
inline constexpr int64_t kSoulShard = forge_gems::kSoulShard;

// Weapons and armour pieces always; rings and necklaces only when unique.
bool salvageGearKindAccepted(ItemKind kind, bool unique);
// 0 for a group of 0 or less; the table to group 10, doubling above it;
// twenty times as much for a unique item. Saturates instead of wrapping.
int64_t salvageGoldForGroup(int64_t group, bool unique = false);

// Counted by the gem: Soul Gems raise an item step by step to +6, Blessed
// Gems by chance beyond.
struct GemExpectation {
  double soulGems = 0;
  double blessedGems = 0;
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

// ---- yields -------------------------------------------------------------

struct SalvageGrant {
  int64_t classId = 0;
  int64_t count = 1;
  friend bool operator==(const SalvageGrant&, const SalvageGrant&) = default;
};
// roll(n) gives a number in 0..n-1; every random choice of a salvage goes
// through it, so the simulation, the local salvage and tests agree.
using SalvageRoll = std::function<int64_t(int64_t n)>;

// 30 chance points a group: each whole hundred one jewel, the rest a chance
// of one more; roll(2) picks a Blessed (0) or a Soul Gem (1).
std::vector<SalvageGrant> outputsForGroup(int64_t group, const SalvageRoll& roll);
// Unique gear gives max(group, 1) Soul Shards.
std::vector<SalvageGrant> salvageSoulShardGrants(int64_t group, bool unique);
// The whole gems an enhancement refunds, the group's jewels, the Soul Shards.
std::vector<SalvageGrant> salvageGemRefunds(int64_t enhanceLevel, int64_t group, const SalvageRoll& roll,
                                            bool unique);
// 1, 2 or 3 random jewels by the shard's tier; none for another class.
std::vector<SalvageGrant> salvageRegularShardJewels(int64_t classId, const SalvageRoll& roll);
bool isSalvageableJewel(int64_t classId);
// 5 potions a jewel: a Blessed Gem gives Greater Mana Potions, a Soul Gem
// Greater Health Potions.
std::vector<SalvageGrant> salvageJewelPotionGrants(int64_t classId, int64_t count);
inline constexpr int64_t kGreaterHealthPotion = 290;
inline constexpr int64_t kGreaterManaPotion = 291;
std::string salvageMaterialName(int64_t classId, int64_t count);
// "10 Greater Mana Potions, 5 Greater Health Potions" for the jewels of a
// selection of (class id, units); none when no jewel is selected.
std::optional<std::string> salvageJewelSelectionSummary(const std::vector<std::pair<int64_t, int64_t>>& selection);

// One bag row the player picked for a salvage batch, and the request it becomes.
struct SalvageSelectionRecord {
  int64_t index = 0;
  int64_t itemClassId = 0;
  std::optional<std::string> itemInstanceId;
  int64_t selected = 1;
  int64_t stackCount = 1;
};
struct SalvageBatchRequest {
  int64_t index = 0;
  int64_t itemClassId = 0;
  std::optional<std::string> itemInstanceId;
  bool salvageAll = false;
  friend bool operator==(const SalvageBatchRequest&, const SalvageBatchRequest&) = default;
};
// Highest row first, so a row that goes never shifts one still to come; a
// whole stack of a class already taken whole is left out, since taking one
// row of a class whole takes its other rows too.
std::vector<SalvageBatchRequest> salvageBatchRequests(std::vector<SalvageSelectionRecord> records);
// "0.375 seconds".
std::string salvageStackHoldLabel();

// How the client reads one salvage outcome of an `ItemSalvagedEvent`.
bool isUnworthySalvage(int64_t gold, const std::vector<SalvageGrant>& grants, int64_t group);
std::string salvageSuccessMessage(int64_t group, const std::vector<SalvageGrant>& grants, int64_t gold);
struct SalvageClientResult {
  bool unworthy = false;
  std::optional<std::string> message;
  friend bool operator==(const SalvageClientResult&, const SalvageClientResult&) = default;
};
SalvageClientResult salvageClientResult(int64_t goldGained, const std::vector<int64_t>& grantClassIds, int64_t group,
                                        bool success);

}  // namespace vorthune::salvage
