#pragma once
// Everything the world knows about one character that is not its identity or
// look: the body of a local save and of a character sheet. The bag is held as
// parallel lists (row i of each list is bag row i), the equipment as maps from
// the slot number's text to a value.
//
// Reading (`fromJson`) is forgiving about content and strict about shape:
// unknown keys are ignored, missing keys take defaults, numbers are clamped,
// but a key holding the wrong JSON type fails the whole read with
// WorldStateTypeError and no state is produced.
#include <boost/json/object.hpp>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/codec/wire_time.h"
#include "core/ordered_map.h"
#include "sim/game_difficulty.h"
#include "sim/monsters/saved_monster.h"
#include "sim/progression/skill_point_map.h"
#include "sim/protocol/event_combat.h"
#include "sim/protocol/event_payloads.h"
#include "sim/protocol/event_quest.h"
#include "sim/protocol/marketplace_records.h"
#include "sim/world_rates.h"

namespace vorthune {

// A save or sheet key held a JSON type its reader does not take.
struct WorldStateTypeError : std::invalid_argument {
  using std::invalid_argument::invalid_argument;
};

template <class T>
using SlotMap = InsertionOrderedMap<std::string, T>;
using TimesByKey = InsertionOrderedMap<std::string, codec::WireTime>;

struct CharacterWorldState {
  static constexpr int64_t kCurrentCityMapRev = 2;

  int64_t hitPoints = 150;
  int64_t maxHitPoints = 150;
  int64_t mana = 50;
  int64_t maxMana = 50;
  int64_t experience = 0;
  int64_t gridX = 101;
  int64_t gridY = 107;
  int64_t floorId = 101;
  int64_t gold = 0;
  std::optional<boost::json::object> activeInstance;

  std::vector<int64_t> inventoryItemIds;
  std::vector<int64_t> inventoryCounts;
  std::vector<int64_t> inventoryWearSeconds;
  std::vector<int64_t> inventoryUpgradeLevels;
  std::vector<int64_t> inventoryMaterialTiers;
  std::vector<int64_t> inventoryEnhanceLevels;
  std::vector<std::optional<std::string>> inventoryAttackElements;
  std::vector<std::vector<int64_t>> inventoryAppliedShardClassIds;
  // The world's id of each bag row, as a world sheet names it (none: the
  // client gives the row its own): a trade or a sale names a row by it.
  std::vector<std::optional<std::string>> inventoryInstanceIds;

  SlotMap<std::optional<int64_t>> equipmentItemIds;
  SlotMap<int64_t> equipmentCounts;
  SlotMap<int64_t> equipmentWearSeconds;
  SlotMap<int64_t> equipmentUpgradeLevels;
  SlotMap<int64_t> equipmentMaterialTiers;
  SlotMap<int64_t> equipmentEnhanceLevels;
  SlotMap<std::string> equipmentAttackElements;
  SlotMap<std::vector<int64_t>> equipmentAppliedShardClassIds;
  int64_t equipmentSlotSchemaVersion = 1;

  std::vector<std::optional<int64_t>> hotbarItemIds;
  std::optional<int64_t> hotbarHealthPotionItemId;
  std::optional<int64_t> hotbarManaPotionItemId;

  int64_t storyChapter = 1;
  boost::json::object storyFlags;
  int64_t playTimeSeconds = 0;
  OutfitProgress outfits;
  std::vector<std::optional<boost::json::object>> inventoryCrafted;
  SlotMap<boost::json::object> equipmentCrafted;
  std::vector<int64_t> forgeCodex;
  std::vector<int64_t> forgeSkins;
  SkillPointMap skillPoints;
  int64_t rebirths = 0;
  std::optional<AccountStashSnapshot> soloStash;
  boost::json::object combatSkills;
  boost::json::object questLog;
  std::optional<std::string> hunterClassId;
  std::optional<std::string> hunterRankId;
  std::optional<int64_t> capturedSummonCreatureId;
  std::vector<int64_t> celebratedSpellUnlockIds;
  int64_t cityMapRev = kCurrentCityMapRev;
  std::optional<SavedMonsterWorld> monsterWorld;
  int64_t xpMultiplier = 1;
  int64_t dropRateMultiplier = 1;
  GameDifficulty difficulty = GameDifficulty::normal;
  std::vector<std::string> discoveredTeleportStoneIds;
  std::optional<codec::WireTime> arenaLastMatchAt;
  std::optional<DeathMarker> deathMarker;
  TimesByKey activityStartedAtByGiver;
  std::vector<codec::WireTime> zezavuTaskStartTimes;
  std::optional<codec::WireTime> lastPlayerAttackAt;
  std::optional<codec::WireTime> lastPlayerKillAt;
  TimesByKey passiveCooldownReadyAt;
  PvpWeeklyKills pvpWeeklyKills;
  // Solo play: the loot keys of what was taken from the map chests, sorted.
  std::vector<std::string> takenChestItems;
  // Solo play: Zorer Iziru fees paid and not yet spent or refunded; the
  // world gives them back when the run they paid for never happens.
  int64_t nightReignGoldHeld = 0;
  // Solo play: the world's auction house, kept with the bag it took goods
  // and gold from, so that one write holds both sides of every trade.
  // Entries that no longer read stay in `soloMarketUnread` and are written
  // back as they were: they may hold a player's escrow.
  MarketplaceState soloMarket;
  std::vector<boost::json::object> soloMarketUnread;

  struct FreshOptions {
    int64_t startingWeaponIndex = 0;
    int64_t xpMultiplier = 1;
    int64_t dropRateMultiplier = 1;
    GameDifficulty difficulty = GameDifficulty::normal;
  };
  // A brand-new character with its starting weapon; rates below 1 become 1.
  static CharacterWorldState fresh(const FreshOptions& options);
  static CharacterWorldState fresh() { return fresh(FreshOptions{}); }

  // The save form; keys with default values are left out (see the writer).
  boost::json::object toJson() const;
  // Reads the save form, the sheet form ("inventory"/"equipment" rows) and
  // older saves; throws WorldStateTypeError on a mistyped key.
  static CharacterWorldState fromJson(const boost::json::object& json);

  int64_t level() const;
  WorldRates worldRates() const;
  // Appends one bag row of `itemClassId` with row defaults, first padding
  // every parallel list to the bag's length.
  void appendBagRow(int64_t itemClassId);
  // Pads the parallel lists with row defaults to the bag's length.
  void padBagLists();
};

namespace world_state_rows {
inline constexpr int64_t kDefaultCount = 1;
inline constexpr int64_t kNoWear = -1;
}  // namespace world_state_rows

}  // namespace vorthune
