// Wire form of the item, inventory, appearance, automation and admin intents.
#include "sim/protocol/sim_intent_wire_detail.h"

namespace vorthune {
// LootFilterConfig is no intent but is described too, because the SetLootFilterIntent hook reads
// and writes it field by field. That intent's own list is empty for the same reason: its hook
// supplies the keys.
BOOST_DESCRIBE_STRUCT(PickupLootIntent, (), (tileX, tileY, lootKey))
BOOST_DESCRIBE_STRUCT(PickupNearbyLootIntent, (), ())
BOOST_DESCRIBE_STRUCT(PullLootIntent, (), ())
BOOST_DESCRIBE_STRUCT(DropItemIntent, (), (itemClassId, count, itemInstanceId, inventoryIndex))
BOOST_DESCRIBE_STRUCT(DropEquippedItemIntent, (), (slotIndex, itemClassId, itemInstanceId))
BOOST_DESCRIBE_STRUCT(EquipItemIntent, (), (inventoryIndex, slotIndex, itemInstanceId))
BOOST_DESCRIBE_STRUCT(UnequipItemIntent, (), (slotIndex))
BOOST_DESCRIBE_STRUCT(MoveEquipmentIntent, (), (fromSlot, toSlot))
BOOST_DESCRIBE_STRUCT(ReorderInventoryIntent, (), (fromIndex, toIndex))
BOOST_DESCRIBE_STRUCT(SetHotbarIntent, (), (slots))
BOOST_DESCRIBE_STRUCT(LootFilterConfig, (),
                      (minGroup, minMaterialTier, pickConsumables, pickGold, pickUniques, excludedWandElements,
                       autoReadRecipes, skipKnownRecipes))
BOOST_DESCRIBE_STRUCT(SetLootFilterIntent, (), ())
BOOST_DESCRIBE_STRUCT(FeedPetIntent, (),
                      (foodInventoryIndex, foodItemInstanceId, targetInventoryIndex, targetSlotIndex,
                       targetItemInstanceId))
BOOST_DESCRIBE_STRUCT(ApplyShardIntent, (),
                      (shardInventoryIndex, shardItemInstanceId, targetItemInstanceId, targetInventoryIndex,
                       targetSlotIndex))
BOOST_DESCRIBE_STRUCT(SetAppearanceIntent, (),
                      (bodyId, faceId, hairId, hairColor, skinColor, decalColor, robeColor, eyeColor, shoeColor,
                       hairStyle, faceStyle))
BOOST_DESCRIBE_STRUCT(SpawnVirtualPlayerIntent, (),
                      (classId, level, weaponProficiency, equipmentGroup, summonCreatureId))
BOOST_DESCRIBE_STRUCT(DespawnVirtualPlayerIntent, (), (actorId))
BOOST_DESCRIBE_STRUCT(StartOfflineAutoHuntIntent, (), ())
}  // namespace vorthune

namespace vorthune::codec {
using namespace vorthune::intent_wire;

// An empty lootKey is left out, so the tile alone then identifies the request.
template <>
inline constexpr auto kWireRules<PickupLootIntent> = std::array{
    FieldRule{.member = "lootKey", .write = Write::nonEmpty},
};
// Index 0 is a real slot and must be written; only negative values, meaning no slot, are left out.
template <>
inline constexpr auto kWireRules<DropItemIntent> = std::array{
    FieldRule{.member = "inventoryIndex", .write = Write::nonNegative},
};
// Caps the client's list at the ten hotbar slots.
template <>
inline constexpr auto kWireRules<SetHotbarIntent> = std::array{
    FieldRule{.member = "slots", .bound = kHotbarSlots},
};
// The three pick flags use the reader under which a missing key counts as true, so a filter that
// does not mention gold still picks it up. The two recipe flags work the other way: they are sent
// only when true, and absence means off.
template <>
inline constexpr auto kWireRules<LootFilterConfig> = std::array{
    FieldRule{.member = "pickConsumables", .read = Read::falseFlag},
    FieldRule{.member = "pickGold", .read = Read::falseFlag},
    FieldRule{.member = "pickUniques", .read = Read::falseFlag},
    FieldRule{.member = "excludedWandElements", .write = Write::nonEmpty},
    FieldRule{.member = "autoReadRecipes", .write = Write::whenTrue},
    FieldRule{.member = "skipKnownRecipes", .write = Write::whenTrue},
};
// Only reading is special here: the six colours share one reader and the two styles another. The
// remaining ids have no rule of their own.
template <>
inline constexpr auto kWireRules<SetAppearanceIntent> = std::array{
    FieldRule{.member = "hairColor", .read = Read::colour},
    FieldRule{.member = "skinColor", .read = Read::colour},
    FieldRule{.member = "decalColor", .read = Read::colour},
    FieldRule{.member = "robeColor", .read = Read::colour},
    FieldRule{.member = "eyeColor", .read = Read::colour},
    FieldRule{.member = "shoeColor", .read = Read::colour},
    FieldRule{.member = "hairStyle", .read = Read::lookStyle},
    FieldRule{.member = "faceStyle", .read = Read::lookStyle},
};
// Here actorId names the bot to remove, not the sender. The sender sits in requestingActorId,
// which actingActor prefers, so stamping the intent leaves the bot's id alone.
template <>
inline constexpr auto kWireRules<DespawnVirtualPlayerIntent> = std::array{
    FieldRule{.member = "actorId", .write = Write::nonEmpty},
};

// The two potion binds travel only together, and only when included.
template <>
struct WireHooks<SetHotbarIntent> {
  static void afterRead(const object& o, SetHotbarIntent& v) {
    const value* hp = o.if_contains("healthPotionItemId");
    const value* mp = o.if_contains("manaPotionItemId");
    // Presence counts, not value: a key holding null still sets the flag. That keeps a message
    // with empty binds distinct from one that does not mention them.
    v.includesPotionBinds = hp != nullptr || mp != nullptr;
    if (v.includesPotionBinds) {
      // Both are assigned even if only one key came; the other is then read from a null pointer.
      v.healthPotionItemId = readPositiveInt(hp);
      v.manaPotionItemId = readPositiveInt(mp);
    }
  }
  static void afterWrite(const SetHotbarIntent& v, object& o) {
    // Writes both keys or neither. With a health bind of 41 and no mana bind the object gets 41
    // and null, and afterRead turns that back into the same pair with the flag set.
    if (!v.includesPotionBinds) return;
    o["healthPotionItemId"] = v.healthPotionItemId ? value(*v.healthPotionItemId) : value(nullptr);
    o["manaPotionItemId"] = v.manaPotionItemId ? value(*v.manaPotionItemId) : value(nullptr);
  }
};

// The filter is written flat into the intent and read back sanitised.
template <>
struct WireHooks<SetLootFilterIntent> {
  // The filter's keys lie directly in the intent's object, so it is read from the same object as
  // "type". Sanitising happens on this side only; afterWrite sends the filter as it is held.
  static void afterRead(const object& o, SetLootFilterIntent& v) {
    readDescribed(o, v.filter);
    v.filter = v.filter.sanitized();
  }
  static void afterWrite(const SetLootFilterIntent& v, object& o) { writeDescribed(v.filter, o); }
};

template <>
struct WireHooks<StartOfflineAutoHuntIntent> {
  // Missing settings become the defaults and a missing base becomes no base. A key that is present
  // but null is not treated as missing; it goes to fromJson.
  static void afterRead(const object& o, StartOfflineAutoHuntIntent& v) {
    const value* settings = o.if_contains("settings");
    v.settings = settings ? AutoHuntSettings::fromJson(*settings) : AutoHuntSettings{};
    const value* base = o.if_contains("base");
    v.base = base ? AutoHuntBasePoint::fromJson(*base) : std::nullopt;
  }
  // Settings are written each time, the base only when there is one, which matches what afterRead
  // makes of its absence.
  static void afterWrite(const StartOfflineAutoHuntIntent& v, object& o) {
    o["settings"] = v.settings.toJson();
    if (v.base) o["base"] = v.base->toJson();
  }
};
}  // namespace vorthune::codec

namespace vorthune::intent_wire {

std::span<const IntentCodec> itemIntentCodecs() {
  // LootFilterConfig is not listed, as it travels only inside an intent and has no kind of its
  // own.
  static constexpr auto kCodecs =
      codecsOf<PickupLootIntent, PickupNearbyLootIntent, PullLootIntent, DropItemIntent, DropEquippedItemIntent,
               EquipItemIntent, UnequipItemIntent, MoveEquipmentIntent, ReorderInventoryIntent, SetHotbarIntent,
               SetLootFilterIntent, FeedPetIntent, ApplyShardIntent, SetAppearanceIntent, SpawnVirtualPlayerIntent,
               DespawnVirtualPlayerIntent, StartOfflineAutoHuntIntent>();
  return kCodecs;
}

}  // namespace vorthune::intent_wire
