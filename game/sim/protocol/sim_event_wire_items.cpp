// Wire form of the loot, ground loot, inventory and equipment events and of
// the forge and item-change events.
#include <boost/json/value.hpp>
#include <limits>

#include "sim/protocol/sim_event_wire_detail.h"

namespace vorthune {
// Maps these events to JSON and back through describe lists, with rules that leave out
// uninformative values and cap incoming lists. Two events also need hooks: ItemEnhancedEvent sends
// one level under two keys, and ForgeCraftResultEvent has a key that depends on another member.
// Ground loot can also be converted on its own through groundLootSpawnedToJson and
// groundLootSpawnedFromJson, which use the same description as the event table, so a change to its
// list or rules affects both routes. itemEventCodecs returns the table for the whole group.
BOOST_DESCRIBE_STRUCT(LootGrantedEvent, (),
                      (actorId, itemClassId, count, gold, currencyItemClassId, currencyAmount, attackElement,
                       enhanceLevel, materialTier, itemInstanceId, boundPlayerName, craft, wearRemainingSeconds,
                       appliedShardClassIds))
BOOST_DESCRIBE_STRUCT(LootRemovedFromGroundEvent, (), (lootKey, floorId, tileX, tileY))
BOOST_DESCRIBE_STRUCT(GroundLootSpawnedEvent, (),
                      (lootKey, floorId, tileX, tileY, itemClassId, gold, currencyAmount, count, isCurrency,
                       attackElement, enhanceLevel, materialTier, boundPlayerName, reservedFor, craft, itemInstanceId,
                       wearRemainingSeconds, appliedShardClassIds, owners))
BOOST_DESCRIBE_STRUCT(GroundLootRelocatedEvent, (),
                      (lootKey, fromFloorId, fromTileX, fromTileY, floorId, tileX, tileY, itemClassId, gold,
                       currencyAmount, count, isCurrency, attackElement, enhanceLevel, materialTier,
                       placedAtSimSeconds))
BOOST_DESCRIBE_STRUCT(BatPetFetchEvent, (), (actorId, lootKey, floorId, tileX, tileY))
BOOST_DESCRIBE_STRUCT(EquipmentChangedEvent, (), (actorId, inventory, equipment))
BOOST_DESCRIBE_STRUCT(BossChestEvent, (),
                      (actorId, chestKey, floorId, tileX, tileY, creatureId, secondsRemaining, eligible, itemCount))
BOOST_DESCRIBE_STRUCT(BossChestOpenedEvent, (), (actorId, chestKey, ok, reason, takenCount, remainingCount, expired))
BOOST_DESCRIBE_STRUCT(BossChestExpiringEvent, (), (chestKey, floorId, secondsRemaining))
BOOST_DESCRIBE_STRUCT(BossChestRemovedEvent, (), (chestKey, floorId))
BOOST_DESCRIBE_STRUCT(DungeonRewardGrantedEvent, (), (actorId, classId, gainedExperience, itemClassIds))
BOOST_DESCRIBE_STRUCT(ItemEnhancedEvent, (),
                      (actorId, gemKind, gemConsumed, success, itemClassId, itemInstanceId, targetInventoryIndex,
                       targetSlotIndex, enhanceLevelBefore))
BOOST_DESCRIBE_STRUCT(ItemSalvagedEvent, (),
                      (actorId, success, group, goldGained, grantClassIds, batchId, itemClassId, consumedCount,
                       failureReason))
BOOST_DESCRIBE_STRUCT(ItemShardAppliedEvent, (),
                      (actorId, success, reason, goldSpent, goldAfter, shardClassId, shardConsumed,
                       targetInventoryIndex, targetSlotIndex, itemClassId, itemInstanceId))
BOOST_DESCRIBE_STRUCT(HolyForgeRiteEvent, (),
                      (actorId, rite, success, itemClassIdBefore, itemClassId, itemInstanceId, enhanceLevel,
                       socketCount, attackElementBefore, attackElement, goldAfter))
BOOST_DESCRIBE_STRUCT(HolyForgeLifeRingEvent, (), (actorId, success, goldSpent, goldAfter, resultClassId))
BOOST_DESCRIBE_STRUCT(ForgeCraftResultEvent, (),
                      (actorId, action, success, reason, recipeItemId, itemClassId, itemInstanceId, name, goldAfter,
                       artClassId, materialTier, attempts, forged, missing))
BOOST_DESCRIBE_STRUCT(ForgeSkinsEvent, (), (actorId, skins, unlocked, notice))
BOOST_DESCRIBE_STRUCT(ForgeCodexEvent, (), (actorId, recipeIds, learnedRecipeId))
}  // namespace vorthune

namespace vorthune::codec {
using namespace vorthune::event_wire;

// An unenhanced item without a tier sends neither key, so a missing enhanceLevel or materialTier
// stands for zero and not for an error.
template <>
inline constexpr auto kWireRules<LootGrantedEvent> = std::array{
    FieldRule{.member = "enhanceLevel", .write = Write::positive},
    FieldRule{.member = "materialTier", .write = Write::positive},
    FieldRule{.member = "appliedShardClassIds", .write = Write::nonEmpty, .read = Read::lenientIntList,
              .bound = kShortListMax},
};
// These rules also shape the output of groundLootSpawnedToJson, not just the event. An empty
// owners list leaves its key out.
template <>
inline constexpr auto kWireRules<GroundLootSpawnedEvent> = std::array{
    FieldRule{.member = "enhanceLevel", .write = Write::positive},
    FieldRule{.member = "materialTier", .write = Write::positive},
    FieldRule{.member = "appliedShardClassIds", .write = Write::nonEmpty, .read = Read::lenientIntList,
              .bound = kShortListMax},
    FieldRule{.member = "owners", .write = Write::nonEmpty, .read = Read::listOrEmpty, .bound = kShortListMax},
};
template <>
inline constexpr auto kWireRules<GroundLootRelocatedEvent> = std::array{
    FieldRule{.member = "enhanceLevel", .write = Write::positive},
    FieldRule{.member = "materialTier", .write = Write::positive},
};
template <>
inline constexpr auto kWireRules<EquipmentChangedEvent> = std::array{
    FieldRule{.member = "inventory", .read = Read::listOrEmpty, .bound = kBagRowsMax},
    FieldRule{.member = "equipment", .bound = kShortListMax},
};
// A missing eligible key means false and a missing itemCount means zero. secondsRemaining has no
// such rule, so its zero is not filtered out.
template <>
inline constexpr auto kWireRules<BossChestEvent> = std::array{
    FieldRule{.member = "eligible", .write = Write::whenTrue},
    FieldRule{.member = "itemCount", .write = Write::positive},
};
template <>
inline constexpr auto kWireRules<BossChestOpenedEvent> = std::array{
    FieldRule{.member = "reason", .write = Write::nonEmpty},
    FieldRule{.member = "takenCount", .write = Write::positive},
    FieldRule{.member = "remainingCount", .write = Write::positive},
    FieldRule{.member = "expired", .write = Write::whenTrue},
};
template <>
inline constexpr auto kWireRules<DungeonRewardGrantedEvent> = std::array{
    FieldRule{.member = "itemClassIds", .write = Write::nonEmpty, .read = Read::positiveIntList,
              .bound = kShortListMax},
};
// One consumed item is the case left unsaid: a consumedCount of 5 or 0 is written, 1 is not. A
// missing key therefore stands for one, not for zero.
template <>
inline constexpr auto kWireRules<ItemSalvagedEvent> = std::array{
    FieldRule{.member = "grantClassIds", .read = Read::intList, .bound = kShortListMax},
    FieldRule{.member = "consumedCount", .write = Write::notOne},
};
// forged and missing are held back from the described write because the hook below writes them
// under its own conditions. They remain described so that reading still fills them, which is why
// the hook's afterRead has nothing to do.
template <>
inline constexpr auto kWireRules<ForgeCraftResultEvent> = std::array{
    FieldRule{.member = "recipeItemId", .write = Write::positive},
    FieldRule{.member = "itemClassId", .write = Write::positive},
    FieldRule{.member = "artClassId", .write = Write::positive},
    FieldRule{.member = "materialTier", .write = Write::positive},
    FieldRule{.member = "attempts", .write = Write::aboveOne},
    FieldRule{.member = "forged", .write = Write::never},
    FieldRule{.member = "missing", .write = Write::never, .read = Read::lenientMap, .bound = kMapEntriesMax},
};
template <>
inline constexpr auto kWireRules<ForgeSkinsEvent> = std::array{
    FieldRule{.member = "skins", .read = Read::intList, .bound = kShortListMax},
    FieldRule{.member = "unlocked", .write = Write::positive},
    FieldRule{.member = "notice", .write = Write::nonEmpty},
};
template <>
inline constexpr auto kWireRules<ForgeCodexEvent> = std::array{
    FieldRule{.member = "recipeIds", .read = Read::intList, .bound = kShortListMax},
    FieldRule{.member = "learnedRecipeId", .write = Write::positive},
};

// The level after travels twice; "enhanceLevel" stands in when the first is missing.
template <>
struct WireHooks<ItemEnhancedEvent> {
  static void afterRead(const object& o, ItemEnhancedEvent& e) {
    // Only a missing enhanceLevelAfter leads to enhanceLevel. A level of 0 under the first key is
    // kept even when the second says 3, and with neither key the level is 0.
    auto after = readOptionalInt(o.if_contains("enhanceLevelAfter"), "enhanceLevelAfter");
    if (!after) after = readOptionalInt(o.if_contains("enhanceLevel"), "enhanceLevel");
    e.enhanceLevelAfter = after.value_or(0);
    // A missing tier or cost reads as 0, but a missing goldAfter stays unset, so a balance that
    // was not sent cannot be mistaken for an empty purse.
    e.materialTier = readInt(o.if_contains("materialTier"), 0, "materialTier");
    e.goldSpent = readInt(o.if_contains("goldSpent"), 0, "goldSpent");
    e.goldAfter = readOptionalInt(o.if_contains("goldAfter"), "goldAfter");
  }
  static void afterWrite(const ItemEnhancedEvent& e, object& o) {
    // Both keys carry the level after the attempt. Going from 6 to 7 sends enhanceLevelBefore 6
    // through the describe list, then enhanceLevelAfter 7 and enhanceLevel 7 from here.
    o["enhanceLevelAfter"] = e.enhanceLevelAfter;
    o["enhanceLevel"] = e.enhanceLevelAfter;
    o["materialTier"] = e.materialTier;
    // Leaving out a cost of 0 loses nothing, since afterRead restores 0 for a missing key.
    // goldAfter is tested for presence instead, so a balance of 0 is sent.
    if (e.goldSpent > 0) o["goldSpent"] = e.goldSpent;
    if (e.goldAfter) o["goldAfter"] = *e.goldAfter;
  }
};

// A summed-up forging writes "forged" only together with "attempts".
template <>
struct WireHooks<ForgeCraftResultEvent> {
  static void afterRead(const object&, ForgeCraftResultEvent&) {}
  static void afterWrite(const ForgeCraftResultEvent& e, object& o) {
    // Five attempts with none forged still send forged 0, which tells a wholly failed series from
    // a single try. With attempts at 1 neither key goes out and success alone gives the outcome.
    if (e.attempts > 1) o["forged"] = e.forged;
    if (!e.missing.empty()) o["missing"] = detail::toValue(e.missing);
  }
};
}  // namespace vorthune::codec

namespace vorthune {

// One sign is enough: gold of at least 1, a currency class id that is set, whatever its value, or
// an item class that counts as a coin. currencyAmount is not consulted. The answer is worked out
// on each call and is not sent, unlike the isCurrency member of the ground loot events.
bool LootGrantedEvent::isCurrency() const {
  return gold >= 1 || currencyItemClassId.has_value() || isCoinItemClass(itemClassId);
}

boost::json::object groundLootSpawnedToJson(const GroundLootSpawnedEvent& e) {
  boost::json::object o;
  // Room for 20 keys covers the 19 described members without the object having to grow. No "type"
  // key is added here.
  o.reserve(20);
  codec::writeDescribed(e, o);
  return o;
}

// Fills a default-constructed event and returns it by value. Unlike readEvent, it neither steps
// over a leading "type" key nor consults EventRefusal, so a refusal added for this event would not
// apply here.
GroundLootSpawnedEvent groundLootSpawnedFromJson(const boost::json::object& o) {
  GroundLootSpawnedEvent e;
  codec::readDescribed(o, e);
  return e;
}

}  // namespace vorthune

namespace vorthune::event_wire {

// Keep this below the rules and hooks. Naming an event in codecsOf instantiates its reader and
// writer, and a specialisation declared after such a use is an error that compilers need not
// report.
std::span<const EventCodec> itemEventCodecs() {
  static constexpr auto kCodecs =
      codecsOf<LootGrantedEvent, LootRemovedFromGroundEvent, GroundLootSpawnedEvent, GroundLootRelocatedEvent,
               BatPetFetchEvent, EquipmentChangedEvent, BossChestEvent, BossChestOpenedEvent, BossChestExpiringEvent,
               BossChestRemovedEvent, DungeonRewardGrantedEvent, ItemEnhancedEvent, ItemSalvagedEvent,
               ItemShardAppliedEvent, HolyForgeRiteEvent, HolyForgeLifeRingEvent, ForgeCraftResultEvent,
               ForgeSkinsEvent, ForgeCodexEvent>();
  return kCodecs;
}

}  // namespace vorthune::event_wire
