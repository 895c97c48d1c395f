/*
 * Requests that move, wear, drop or use items, set the hotbar, loot filter and look, or manage
 * bots and offline hunting. Plain index fields start at -1, which is no valid position, so a
 * forgotten index does not pass for the first entry; indexes that may be left out are optionals
 * instead. Several intents name an item both by position and by instance id, and the structs do
 * not check that the two agree.
 */
#pragma once
// Item, inventory, appearance, automation and admin intents.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sim/protocol/auto_hunt_settings.h"
#include "sim/protocol/intent.h"
#include "sim/protocol/intent_records.h"

namespace vorthune {

struct PickupLootIntent : SimIntentOf<SimIntentKind::pickupLoot> {
  std::string actorId;
  int64_t tileX = 0;
  int64_t tileY = 0;
  std::optional<std::string> lootKey;
  VORTHUNE_EQ(PickupLootIntent);
};

struct PickupNearbyLootIntent : SimIntentOf<SimIntentKind::pickupNearbyLoot> {
  std::string actorId;
  VORTHUNE_EQ(PickupNearbyLootIntent);
};

struct PullLootIntent : SimIntentOf<SimIntentKind::pullLoot> {
  std::string actorId;
  VORTHUNE_EQ(PullLootIntent);
};

// Class id, instance id and index can each describe the item, so a handler has to cope with their
// disagreeing, for example when the inventory changed after the index was taken.
struct DropItemIntent : SimIntentOf<SimIntentKind::dropItem> {
  std::string actorId;
  int64_t itemClassId = 0;
  std::optional<std::string> itemInstanceId;
  int64_t inventoryIndex = -1;
  int64_t count = 1;
  VORTHUNE_EQ(DropItemIntent);
};

struct DropEquippedItemIntent : SimIntentOf<SimIntentKind::dropEquippedItem> {
  std::string actorId;
  int64_t slotIndex = -1;
  int64_t itemClassId = 0;
  std::optional<std::string> itemInstanceId;
  VORTHUNE_EQ(DropEquippedItemIntent);
};

struct EquipItemIntent : SimIntentOf<SimIntentKind::equipItem> {
  std::string actorId;
  // Two indexes of the same type stand side by side, one into the inventory and one into the
  // slots. Designated initialisers keep them from being swapped unnoticed.
  int64_t inventoryIndex = -1;
  int64_t slotIndex = -1;
  std::optional<std::string> itemInstanceId;
  VORTHUNE_EQ(EquipItemIntent);
};

struct UnequipItemIntent : SimIntentOf<SimIntentKind::unequipItem> {
  std::string actorId;
  int64_t slotIndex = -1;
  VORTHUNE_EQ(UnequipItemIntent);
};

struct MoveEquipmentIntent : SimIntentOf<SimIntentKind::moveEquipment> {
  std::string actorId;
  int64_t fromSlot = -1;
  int64_t toSlot = -1;
  VORTHUNE_EQ(MoveEquipmentIntent);
};

struct ReorderInventoryIntent : SimIntentOf<SimIntentKind::reorderInventory> {
  std::string actorId;
  int64_t fromIndex = -1;
  int64_t toIndex = -1;
  VORTHUNE_EQ(ReorderInventoryIntent);
};

struct SetHotbarIntent : SimIntentOf<SimIntentKind::setHotbar> {
  std::string actorId;
  // Position is the slot, so a free slot must stay in the list as an empty optional. In {5, empty,
  // 7} the 7 sits at index 2; leaving out the gap would move it to index 1.
  std::vector<std::optional<int64_t>> slots;
  std::optional<int64_t> healthPotionItemId;
  std::optional<int64_t> manaPotionItemId;
  // Without this flag an empty potion id could mean either "nothing bound" or "binds not sent".
  bool includesPotionBinds = false;  // no key: decides whether the binds travel
  VORTHUNE_EQ(SetHotbarIntent);
};

struct SetLootFilterIntent : SimIntentOf<SimIntentKind::setLootFilter> {
  std::string actorId;
  // Being written flat, its keys share one object with the intent's own, so a new filter key must
  // not repeat one of those.
  LootFilterConfig filter;  // written flat into the intent object
  VORTHUNE_EQ(SetLootFilterIntent);
};

struct FeedPetIntent : SimIntentOf<SimIntentKind::feedPet> {
  std::string actorId;
  int64_t foodInventoryIndex = -1;
  // The target may be given by inventory index or by slot index, while the food has an inventory
  // index only.
  std::optional<int64_t> targetInventoryIndex;
  std::optional<int64_t> targetSlotIndex;
  std::optional<std::string> foodItemInstanceId;
  std::optional<std::string> targetItemInstanceId;
  VORTHUNE_EQ(FeedPetIntent);
};

struct ApplyShardIntent : SimIntentOf<SimIntentKind::applyShard> {
  std::string actorId;
  int64_t shardInventoryIndex = -1;
  // Both instance ids are plain strings here, unlike in FeedPetIntent, so an unset one shows as
  // empty rather than absent.
  std::string shardItemInstanceId;
  std::string targetItemInstanceId;
  std::optional<int64_t> targetInventoryIndex;
  std::optional<int64_t> targetSlotIndex;
  VORTHUNE_EQ(ApplyShardIntent);
};

struct SetAppearanceIntent : SimIntentOf<SimIntentKind::setAppearance> {
  std::string actorId;
  std::string bodyId = "boy";
  std::string faceId = "boy";
  std::string hairId = "boy";
  // Optional so that an unset colour differs from a colour value of 0.
  std::optional<int64_t> hairColor;
  std::optional<int64_t> skinColor;
  std::optional<int64_t> decalColor;
  std::optional<int64_t> robeColor;
  std::optional<int64_t> eyeColor;
  std::optional<int64_t> shoeColor;
  std::optional<int64_t> hairStyle;
  std::optional<int64_t> faceStyle;
  VORTHUNE_EQ(SetAppearanceIntent);

  // The intent that puts on a look: any look record with the piece ids, the
  // six optional region colours and the two style numbers.
  template <class Look>
  static SetAppearanceIntent wear(std::string actorId, const Look& look) {
    // Each field is copied by its own line, so a field added to the intent stays at its default in
    // every worn look until it gets a line here too.
    SetAppearanceIntent i;
    i.actorId = std::move(actorId);
    i.bodyId = look.bodyId;
    i.faceId = look.faceId;
    i.hairId = look.hairId;
    i.hairColor = look.hairColor;
    i.skinColor = look.skinColor;
    i.decalColor = look.decalColor;
    i.robeColor = look.robeColor;
    i.eyeColor = look.eyeColor;
    i.shoeColor = look.shoeColor;
    // The cast accepts an enum or a narrower integer as the look's style. It also means the
    // optional is always set by this function, even for style 0.
    i.hairStyle = static_cast<int64_t>(look.hairStyle);
    i.faceStyle = static_cast<int64_t>(look.faceStyle);
    return i;
  }
};

struct SpawnVirtualPlayerIntent : SimIntentOf<SimIntentKind::spawnVirtualPlayer> {
  std::string actorId;
  std::string classId;
  std::optional<int64_t> level;
  std::optional<int64_t> weaponProficiency;
  std::optional<int64_t> equipmentGroup;
  std::optional<int64_t> summonCreatureId;
  VORTHUNE_EQ(SpawnVirtualPlayerIntent);
};

// Here `actorId` names the bot to remove; the acting actor is the requester.
struct DespawnVirtualPlayerIntent : SimIntentOf<SimIntentKind::despawnVirtualPlayer> {
  std::string actorId;
  // Code that takes actorId as the sender of an intent would get the bot here; the sender is this
  // field.
  std::string requestingActorId;
  VORTHUNE_EQ(DespawnVirtualPlayerIntent);
};

struct StartOfflineAutoHuntIntent : SimIntentOf<SimIntentKind::startOfflineAutoHunt> {
  std::string actorId;
  AutoHuntSettings settings;
  // The settings are always part of the intent but the base point may be missing, so test it
  // before reading it.
  std::optional<AutoHuntBasePoint> base;
  VORTHUNE_EQ(StartOfflineAutoHuntIntent);
};

}  // namespace vorthune
