#pragma once
// The world model's ground loot: the piles, their keys and ownership, the
// monster drops and boss chests, and the hooks the loot rules install.
// HeadlessDungeonState holds it; the rules reach it through the state.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/ordered_map.h"
#include "sim/items/boss_loot_rules.h"
#include "sim/items/ground_loot.h"
#include "sim/items/loot_rolls.h"
#include "sim/items/offer_altars.h"
#include "sim/protocol/loot_filter_config.h"
#include "sim/world/world_state_fwd.h"

namespace vorthune {

struct CreatureBalanceEntry;

struct WorldLootPart {
  struct CurrencyPileOptions {
    std::vector<std::string> owners;
    std::optional<double> ownedUntilSimSeconds;
    bool playerDropped = false;
  };

  double lootSweepAccumulator = 0;
  InsertionOrderedSet<std::string> playerDroppedLootKeys;
  InsertionOrderedMap<std::string, double> lootOwnershipEnds;
  int64_t nextLootNumber = 1;

  struct MonsterDrops {
    std::vector<items::CurrencyDrop> coins;
    std::vector<items::LootDrop> items;
  };

  // Boss fights, chests and summons (the boss chest rules keep them).
  items::BossContributionLedger bossContributions;
  InsertionOrderedMap<std::string, items::BossLootChest> bossChests;
  InsertionOrderedMap<int64_t, items::BossSummonRecord> bossSummonRecords;
  // Forge recipe drops of a kill (none: no recipes).
  std::function<std::vector<int64_t>(HeadlessDungeonState&, const HeadlessActor&, const CreatureBalanceEntry*,
                                     int64_t floorId)>
      rollForgeRecipeDrops;
  // Forge skin unlocks of one player's share of a boss kill (none: no skins).
  std::function<SimEvents(HeadlessDungeonState&, HeadlessActor&, const CreatureBalanceEntry*, bool summoned)>
      rollForgeSkinUnlocks;
  InsertionOrderedSet<int64_t> deathLootDropped;
  int64_t nextBossChestNumber = 1;

  items::GroundLootStore groundLoot;

  InsertionOrderedMap<std::string, LootFilterConfig> parkedLootFilters;
};

}  // namespace vorthune
