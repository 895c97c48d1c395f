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
  // Minions a monster's spell summoned drop nothing (none: no minions).
  std::function<bool(int64_t entityId)> isSpellMinion;
  // The monster whose spell summoned a minion (none: no minions); hits on
  // the minion count toward that monster's boss fight.
  std::function<std::optional<int64_t>(int64_t entityId)> spellMinionSummonerOf;
  InsertionOrderedSet<int64_t> deathLootDropped;
  int64_t nextBossChestNumber = 1;

  items::GroundLootStore groundLoot;

  InsertionOrderedMap<std::string, LootFilterConfig> parkedLootFilters;

  // The shop rules' offers (none: no vendor offers anything).
  std::function<bool(const std::string& vendorId, int64_t classId)> vendorOffers;
};

}  // namespace vorthune
