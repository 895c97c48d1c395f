/*
 * Follows items from the ground or a boss chest into a bag, and then through the forge. The ground
 * events share a lootKey, which links the spawn, relocation, pet fetch and removal of one drop,
 * and the chest events share a chestKey in the same way. The granted and spawned events repeat the
 * same item details, such as enhance level, shards and craft data, so these can be carried over
 * when an item changes place. Forge events report failed attempts as well as successful ones.
 */
#pragma once
// Loot, ground loot, inventory and equipment events, and the forge and
// item-change events.
#include <boost/json/fwd.hpp>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "sim/protocol/event.h"
#include "sim/protocol/event_payloads.h"

namespace vorthune {

struct LootGrantedEvent : SimEventOf<SimEventKind::lootGranted> {
  std::string actorId;
  int64_t itemClassId = 0;
  int64_t count = 1;
  // Any amount from 1 up makes isCurrency() true whatever the item class is. At 0 the answer
  // depends on the item class alone.
  int64_t gold = 0;
  // Absent means no wear time is given, while 0 is a real reading with no time left.
  std::optional<double> wearRemainingSeconds;
  std::vector<int64_t> appliedShardClassIds;
  std::optional<int64_t> currencyItemClassId;
  int64_t currencyAmount = 0;
  std::optional<std::string> attackElement;
  int64_t enhanceLevel = 0;
  int64_t materialTier = 0;
  std::optional<std::string> itemInstanceId;
  std::optional<std::string> boundPlayerName;
  std::optional<items::CraftedItemData> craft;
  VORTHUNE_EVENT_EQ(LootGrantedEvent);

  // Gold of at least 1, a canonical coin id, or a coin item class.
  bool isCurrency() const;
};
// The struct name is longer than its tag: the kind is lootRemoved and the wire type
// "loot_removed", so search for those as well.
struct LootRemovedFromGroundEvent : SimEventOf<SimEventKind::lootRemoved> {
  std::string lootKey;
  int64_t floorId = 0;
  int64_t tileX = 0;
  int64_t tileY = 0;
  VORTHUNE_EVENT_EQ(LootRemovedFromGroundEvent);
};
struct GroundLootSpawnedEvent : SimEventOf<SimEventKind::groundLootSpawned> {
  std::string lootKey;
  int64_t floorId = 0;
  int64_t tileX = 0;
  int64_t tileY = 0;
  int64_t itemClassId = 0;
  int64_t gold = 0;
  int64_t currencyAmount = 0;
  int64_t count = 1;
  // A stored flag that the producer must set, whereas LootGrantedEvent works out the answer from
  // its own fields with a method of the same name.
  bool isCurrency = false;
  std::optional<std::string> attackElement;
  int64_t enhanceLevel = 0;
  int64_t materialTier = 0;
  std::optional<std::string> boundPlayerName;  // kept even when empty
  std::optional<std::string> itemInstanceId;
  std::optional<double> wearRemainingSeconds;
  std::vector<int64_t> appliedShardClassIds;
  // Holds at most one name and is separate from the owners list below, which can hold several.
  // Setting one does not fill the other.
  std::optional<std::string> reservedFor;
  std::optional<items::CraftedItemData> craft;
  std::vector<std::string> owners;
  VORTHUNE_EVENT_EQ(GroundLootSpawnedEvent);
};
// The ground-loot object: the event without "type", as world snapshots list it.
boost::json::object groundLootSpawnedToJson(const GroundLootSpawnedEvent& e);
// Counterpart of groundLootSpawnedToJson. The object has no "type" to check, so the caller must
// already know that it describes ground loot.
GroundLootSpawnedEvent groundLootSpawnedFromJson(const boost::json::object& o);

// Has no instance id, bound name, wear time, shards, craft data, reservation or owners. A receiver
// should update the drop it knows under this lootKey; rebuilding the drop from this event alone
// would lose those details.
struct GroundLootRelocatedEvent : SimEventOf<SimEventKind::groundLootRelocated> {
  std::string lootKey;
  int64_t fromFloorId = 0;
  int64_t fromTileX = 0;
  int64_t fromTileY = 0;
  int64_t floorId = 0;  // the destination
  int64_t tileX = 0;
  int64_t tileY = 0;
  int64_t itemClassId = 0;
  int64_t gold = 0;
  int64_t currencyAmount = 0;
  int64_t count = 1;
  bool isCurrency = false;
  std::optional<std::string> attackElement;
  int64_t enhanceLevel = 0;
  int64_t materialTier = 0;
  std::optional<double> placedAtSimSeconds;
  VORTHUNE_EVENT_EQ(GroundLootRelocatedEvent);
};
struct BatPetFetchEvent : SimEventOf<SimEventKind::batPetFetch> {
  std::string actorId;
  std::string lootKey;
  int64_t floorId = 0;
  int64_t tileX = 0;
  int64_t tileY = 0;
  VORTHUNE_EVENT_EQ(BatPetFetchEvent);
};
// Holds the bag and the equipment as whole listings with no absent state, so an empty inventory
// reads as an empty bag and not as "no change".
struct EquipmentChangedEvent : SimEventOf<SimEventKind::equipmentChanged> {
  std::string actorId;
  std::vector<InventoryEntrySnapshot> inventory;  // bag order
  EquipmentSnapshots equipment;
  VORTHUNE_EVENT_EQ(EquipmentChangedEvent);
};
// Addressed to one actor, so eligible can differ between players at the same chest. The expiring
// and removed events go to all and therefore carry no actorId.
struct BossChestEvent : SimEventOf<SimEventKind::bossChest> {
  std::string actorId;
  std::string chestKey;
  int64_t floorId = 0;
  int64_t tileX = 0;
  int64_t tileY = 0;
  int64_t creatureId = 0;
  double secondsRemaining = 0;
  bool eligible = false;
  int64_t itemCount = 0;
  VORTHUNE_EVENT_EQ(BossChestEvent);
};
struct BossChestOpenedEvent : SimEventOf<SimEventKind::bossChestOpened> {
  std::string actorId;
  std::string chestKey;
  bool ok = false;
  std::string reason;
  // Taken and remaining are both given, so a partly emptied chest can be reported: 3 taken out of
  // 5 leaves 2 remaining.
  int64_t takenCount = 0;
  int64_t remainingCount = 0;
  bool expired = false;
  VORTHUNE_EVENT_EQ(BossChestOpenedEvent);
};
struct BossChestExpiringEvent : SimEventOf<SimEventKind::bossChestExpiring> {
  std::string chestKey;
  int64_t floorId = 0;
  double secondsRemaining = 0;
  VORTHUNE_EVENT_EQ(BossChestExpiringEvent);
};
struct BossChestRemovedEvent : SimEventOf<SimEventKind::bossChestRemoved> {
  std::string chestKey;
  int64_t floorId = 0;
  VORTHUNE_EVENT_EQ(BossChestRemovedEvent);
};
struct DungeonRewardGrantedEvent : SimEventOf<SimEventKind::dungeonRewardGranted> {
  std::string actorId;
  std::string classId;
  int64_t gainedExperience = 0;
  std::vector<int64_t> itemClassIds;
  VORTHUNE_EVENT_EQ(DungeonRewardGrantedEvent);
};

// ---- forge and item changes ------------------------------------------------

struct ItemEnhancedEvent : SimEventOf<SimEventKind::itemEnhanced> {
  std::string actorId;
  std::string gemKind;
  // Kept apart from success, so a failed attempt that still used up the gem can be reported.
  // Decide whether to remove the gem by this flag and not by the result.
  bool gemConsumed = false;
  bool success = false;
  int64_t itemClassId = 0;
  std::optional<std::string> itemInstanceId;
  // The target is either a bag position or, in the next field, a slot position. Both are optional
  // because 0 is a valid position in each.
  std::optional<int64_t> targetInventoryIndex;
  std::optional<int64_t> targetSlotIndex;
  // The level is given before and after, so the receiver need not derive the change from success:
  // 3 and 4 mean one level gained, 4 and 4 mean none.
  int64_t enhanceLevelBefore = 0;
  int64_t enhanceLevelAfter = 0;  // also written as "enhanceLevel"
  int64_t materialTier = 0;
  int64_t goldSpent = 0;
  std::optional<int64_t> goldAfter;
  VORTHUNE_EVENT_EQ(ItemEnhancedEvent);
};
struct ItemSalvagedEvent : SimEventOf<SimEventKind::itemSalvaged> {
  std::string actorId;
  bool success = false;
  int64_t group = 0;
  std::vector<int64_t> grantClassIds;
  int64_t goldGained = 0;
  std::optional<std::string> batchId;
  std::optional<int64_t> itemClassId;
  std::optional<std::string> failureReason;
  int64_t consumedCount = 1;
  VORTHUNE_EVENT_EQ(ItemSalvagedEvent);
};
struct ItemShardAppliedEvent : SimEventOf<SimEventKind::itemShardApplied> {
  std::string actorId;
  bool success = false;
  std::optional<std::string> reason;
  int64_t goldSpent = 0;
  std::optional<int64_t> goldAfter;
  int64_t shardClassId = 0;
  bool shardConsumed = false;
  std::optional<int64_t> targetInventoryIndex;
  std::optional<int64_t> targetSlotIndex;
  int64_t itemClassId = 0;
  std::optional<std::string> itemInstanceId;
  VORTHUNE_EVENT_EQ(ItemShardAppliedEvent);
};
struct HolyForgeRiteEvent : SimEventOf<SimEventKind::holyForgeRite> {
  std::string actorId;
  std::optional<int64_t> goldAfter;
  std::string rite;
  bool success = false;
  // The item class and the attack element are both given as before and after values, and a change
  // shows by comparing them. An absent attackElementBefore with attackElement set means the item
  // gained an element.
  int64_t itemClassIdBefore = 0;
  int64_t itemClassId = 0;
  std::optional<std::string> itemInstanceId;
  int64_t enhanceLevel = 0;
  int64_t socketCount = 0;
  std::optional<std::string> attackElementBefore;
  std::optional<std::string> attackElement;
  VORTHUNE_EVENT_EQ(HolyForgeRiteEvent);
};
struct HolyForgeLifeRingEvent : SimEventOf<SimEventKind::holyForgeLifeRing> {
  std::string actorId;
  bool success = false;
  int64_t goldSpent = 0;
  // A plain number here, while the enhance, shard, rite and craft events use an optional. A 0 can
  // thus be a real empty purse or a value that was not filled in.
  int64_t goldAfter = 0;
  int64_t resultClassId = 0;
  VORTHUNE_EVENT_EQ(HolyForgeLifeRingEvent);
};
struct ForgeCraftResultEvent : SimEventOf<SimEventKind::forgeCraftResult> {
  std::string actorId;
  // Covers crafting in batches: 5 attempts with 3 forged means that two did not succeed. The
  // default of 1 describes a single craft.
  int64_t attempts = 1;
  int64_t forged = 0;  // written only with "attempts"
  std::string action;
  bool success = false;
  std::optional<std::string> reason;
  int64_t recipeItemId = 0;
  int64_t itemClassId = 0;
  std::optional<std::string> itemInstanceId;
  std::optional<std::string> name;
  std::optional<int64_t> goldAfter;
  int64_t artClassId = 0;
  int64_t materialTier = 0;
  // Stores the shortfall and not the amount required: a recipe that needs 5 of an item when the
  // player has 2 is entered as 3. Being a std::map, it is walked in ascending class id order.
  std::map<int64_t, int64_t> missing;  // item class id to the count lacking
  VORTHUNE_EVENT_EQ(ForgeCraftResultEvent);
};
struct ForgeSkinsEvent : SimEventOf<SimEventKind::forgeSkins> {
  std::string actorId;
  std::vector<int64_t> skins;
  int64_t unlocked = 0;
  std::string notice;
  VORTHUNE_EVENT_EQ(ForgeSkinsEvent);
};
struct ForgeCodexEvent : SimEventOf<SimEventKind::forgeCodex> {
  std::string actorId;
  std::vector<int64_t> recipeIds;
  // Cannot be absent, so an event that only lists the known recipes leaves this at 0. The unlocked
  // field of ForgeSkinsEvent works the same way.
  int64_t learnedRecipeId = 0;
  VORTHUNE_EVENT_EQ(ForgeCodexEvent);
};

}  // namespace vorthune
