#pragma once
// Pure rules that turn a slain creature into loot: table rolls, the two gem
// drops, coin piles from the creature's strength, the coin vocabulary and the
// sweeping of coins out of old saved bags and hotbars. Randomness comes in as
// two draw functions so every caller advances one stream in the same order.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/game_ids.h"
#include "imports/creature_balance.h"

namespace vorthune::items {


// A creature's loot table row, as the balance catalogue reads it.
using LootTableRow = CreatureBalanceLootEntry;

struct LootDrop {
  int64_t itemClassId = 0;
  int64_t count = 1;
  int64_t materialTier = 0;
  bool operator==(const LootDrop&) const = default;
};

struct CurrencyDrop {
  CurrencyMetal metal = CurrencyMetal::gold;
  int64_t count = 1;
  bool operator==(const CurrencyDrop&) const = default;
};

struct PartitionedLootDrops {
  std::vector<LootDrop> itemDrops;
  std::vector<CurrencyDrop> currencyDrops;
};

struct SweptInventoryRows {
  int64_t gold = 0;
  std::vector<int64_t> inventoryItemIds, inventoryCounts, inventoryWearSeconds, inventoryUpgradeLevels,
      inventoryMaterialTiers, inventoryEnhanceLevels;
  std::vector<std::optional<std::string>> inventoryAttackElements;
  std::vector<std::vector<int64_t>> inventoryAppliedShardClassIds;
};

using UnitDraw = std::function<double()>;
using IndexDraw = std::function<int64_t(int64_t n)>;
using GroupLookup = std::function<std::vector<int64_t>(int64_t group)>;

std::vector<LootDrop> rollLootDrops(const std::vector<LootTableRow>& rows, const UnitDraw& unit, int64_t bonusPercent,
                                    int64_t rateMultiplier, const GroupLookup& groups, const IndexDraw& index);
int64_t rollDropCopies(const UnitDraw& unit, double chance);
double overflowDropChance(int64_t rateMultiplier, int64_t bonusPercent, double baseChance);
std::vector<LootDrop> rollUniversalJewelDrops(const UnitDraw& unit, int64_t bonusPercent, int64_t rateMultiplier,
                                              std::optional<int64_t> creatureGroup);
// Forge-only gear never drops from creatures: the drops kept, in order.
std::vector<LootDrop> withoutForgeOnlyGear(std::vector<LootDrop> drops);
std::vector<LootDrop> rollMonsterItemDrops(const std::vector<LootTableRow>& rows, const UnitDraw& unit,
                                           int64_t rateMultiplier, const GroupLookup& groups,
                                           std::optional<int64_t> creatureGroup, const IndexDraw& index,
                                           int64_t dropRateBonusPercent = 0);
std::vector<CurrencyDrop> rollGoldPileAmounts(int64_t rateMultiplier, int64_t experience, int64_t maxHp,
                                              std::optional<int64_t> creatureGroup, const UnitDraw& unit,
                                              const IndexDraw& index, int64_t dropRateBonusPercent = 0);
int64_t rollGoldAmount(int64_t experience, int64_t maxHp, const IndexDraw& index);
int64_t monsterGoldStrength(int64_t experience, int64_t maxHp);
double goldMultiplierForMonsterGroup(std::optional<int64_t> group);
std::vector<CurrencyDrop> decomposeGoldValue(int64_t value);
PartitionedLootDrops partitionCurrencyLootDrops(const std::vector<LootDrop>& drops);
bool groundLootIsCurrency(bool currencyFlag, int64_t classId);
bool isSameCurrencyMetalLoot(bool currencyA, int64_t classA, bool currencyB, int64_t classB);
bool groundLootHologramStaysAttached(int64_t oldFloor, bool oldCurrency, int64_t oldClass, int64_t oldX, int64_t oldY,
                                     int64_t newFloor, bool newCurrency, int64_t newClass, int64_t newX, int64_t newY);
SweptInventoryRows sweepCurrencyFromInventoryRows(
    const std::vector<int64_t>& itemIds, const std::vector<int64_t>& counts, const std::vector<int64_t>& wearSeconds,
    const std::vector<int64_t>& upgradeLevels, const std::vector<int64_t>& materialTiers,
    const std::vector<int64_t>& enhanceLevels, const std::vector<std::optional<std::string>>& attackElements,
    const std::vector<std::vector<int64_t>>& appliedShards);
std::vector<std::optional<int64_t>> sweepCurrencyFromHotbar(const std::vector<std::optional<int64_t>>& hotbar);
int64_t sanitizeRateMultiplier(int64_t m);

}  // namespace vorthune::items
