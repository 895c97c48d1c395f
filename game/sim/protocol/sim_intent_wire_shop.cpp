// Wire form of the shop and forge intents.
#include "sim/protocol/sim_intent_wire_detail.h"

namespace vorthune {
// ForgeCraftChoice is described here but has no entry in the codec list below, so it can be part
// of a message but never arrive as an intent itself.
BOOST_DESCRIBE_STRUCT(ShopBuyCartIntent, (), (vendorId, requestId, quantities, wandElements))
BOOST_DESCRIBE_STRUCT(SellInventorySlotIntent, (), (inventoryIndex, sellAll, itemInstanceId, itemClassId))
BOOST_DESCRIBE_STRUCT(BuyNightReignIntent, (), (requestId))
BOOST_DESCRIBE_STRUCT(ForgeLearnRecipeIntent, (), (inventoryIndex, itemInstanceId))
BOOST_DESCRIBE_STRUCT(ForgeCraftIntent, (), (recipeItemId, templateClassId, name, lookClassId, element))
BOOST_DESCRIBE_STRUCT(ForgeInfuseIntent, (), (itemInstanceId, recipeItemId, uniqueTemplateClassId))
BOOST_DESCRIBE_STRUCT(ForgeCraftChoice, (), (classKey, templateClassId, name, lookClassId, amount))
BOOST_DESCRIBE_STRUCT(HolyForgeCookIntent, (), (inventoryIndices, itemInstanceIds, counts, expectedGoldCost, craft))
BOOST_DESCRIBE_STRUCT(HolyForgeLifeRingIntent, (), (inventoryIndexA, inventoryIndexB, itemInstanceIdA, itemInstanceIdB))
BOOST_DESCRIBE_STRUCT(HighForgeCombineIntent, (), (inventoryIndexA, inventoryIndexB))
BOOST_DESCRIBE_STRUCT(EnhanceItemIntent, (),
                      (gemInventoryIndex, targetInventoryIndex, targetSlotIndex, gemKind, gemItemInstanceId,
                       targetItemInstanceId))
BOOST_DESCRIBE_STRUCT(SalvageItemIntent, (), (inventoryIndex, batchId, salvageAll, itemInstanceId, itemClassId))
BOOST_DESCRIBE_STRUCT(TemperIntent, (), (itemInstanceId))
BOOST_DESCRIBE_STRUCT(TemperUpIntent, (), (itemInstanceId))
BOOST_DESCRIBE_STRUCT(RiteUnbindIntent, (), (itemInstanceId, recipeItemId))
}  // namespace vorthune

namespace vorthune::codec {
using namespace vorthune::intent_wire;

// The shop and salvage ids are kept in per-actor replay records; a client's
// id longer than any it makes is cut here.
inline constexpr int32_t kShopRequestIdMax = 64;

// A default vendorId and empty requestId or wandElements are left out. Both lists are capped at
// the longest bag. The id is cut at 64, so two ids must differ within their first 64 units to stay
// distinct.
template <>
inline constexpr auto kWireRules<ShopBuyCartIntent> = std::array{
    FieldRule{.member = "vendorId", .write = Write::nonDefault},
    FieldRule{.member = "requestId", .write = Write::nonEmpty, .bound = kShopRequestIdMax},
    FieldRule{.member = "quantities", .bound = kBagSlotsMax},
    FieldRule{.member = "wandElements", .write = Write::nonEmpty, .bound = kBagSlotsMax},
};
// Without the key the sale covers no more than sellAll being false allows.
template <>
inline constexpr auto kWireRules<SellInventorySlotIntent> = std::array{
    FieldRule{.member = "sellAll", .write = Write::whenTrue},
};
// Uses the same 64 limit as the cart, since both ids serve the replay records.
template <>
inline constexpr auto kWireRules<BuyNightReignIntent> = std::array{
    FieldRule{.member = "requestId", .write = Write::nonEmpty, .bound = kShopRequestIdMax},
};
// The two texts are read with limits of their own, 64 for the name and 16 for the element. A
// lookClassId of 0 or below is left out.
template <>
inline constexpr auto kWireRules<ForgeCraftIntent> = std::array{
    FieldRule{.member = "name", .read = Read::bounded, .bound = 64},
    FieldRule{.member = "lookClassId", .write = Write::positive},
    FieldRule{.member = "element", .read = Read::bounded, .bound = 16},
};
// Zero or a negative id stands for no unique template and is not sent.
template <>
inline constexpr auto kWireRules<ForgeInfuseIntent> = std::array{
    FieldRule{.member = "uniqueTemplateClassId", .write = Write::positive},
};
// Name and lookClassId follow the same limits as ForgeCraftIntent, so keep the two in step. Amount
// is sent only above one: 3 is written, while 1 and also 0 are dropped, unlike the notOne rule,
// which would write the 0.
template <>
inline constexpr auto kWireRules<ForgeCraftChoice> = std::array{
    FieldRule{.member = "classKey", .read = Read::bounded, .bound = 16},
    FieldRule{.member = "name", .read = Read::bounded, .bound = 64},
    FieldRule{.member = "lookClassId", .write = Write::positive},
    FieldRule{.member = "amount", .write = Write::aboveOne},
};
// The fallback for an index is -1, because 0 would name a real slot, while a count falls back to
// 0. An empty counts list is left out; the two other lists have no write condition.
template <>
inline constexpr auto kWireRules<HolyForgeCookIntent> = std::array{
    FieldRule{.member = "inventoryIndices", .read = Read::boundedList, .itemDefault = -1},
    FieldRule{.member = "itemInstanceIds", .read = Read::boundedList},
    FieldRule{.member = "counts", .write = Write::nonEmpty, .read = Read::boundedList, .itemDefault = 0},
};
// The batch id shares the 64 limit of the shop ids but, unlike them, is not dropped by a rule when
// empty.
template <>
inline constexpr auto kWireRules<SalvageItemIntent> = std::array{
    FieldRule{.member = "batchId", .bound = kShopRequestIdMax},
    FieldRule{.member = "salvageAll", .write = Write::whenTrue},
};
// The item id is read with a limit of 64, the same for all three intents from here on that name
// one item to work on.
template <>
inline constexpr auto kWireRules<TemperIntent> = std::array{
    FieldRule{.member = "itemInstanceId", .read = Read::bounded, .bound = 64},
};
template <>
inline constexpr auto kWireRules<TemperUpIntent> = std::array{
    FieldRule{.member = "itemInstanceId", .read = Read::bounded, .bound = 64},
};
template <>
inline constexpr auto kWireRules<RiteUnbindIntent> = std::array{
    FieldRule{.member = "itemInstanceId", .read = Read::bounded, .bound = 64},
};
}  // namespace vorthune::codec

namespace vorthune::intent_wire {

std::span<const IntentCodec> shopIntentCodecs() {
  // Each entry pairs a class with its reader, writers and actor stamping. A new shop intent needs
  // its description above and its name here, and listing it twice makes the registry throw.
  static constexpr auto kCodecs =
      codecsOf<ShopBuyCartIntent, SellInventorySlotIntent, BuyNightReignIntent, ForgeCraftIntent, ForgeInfuseIntent,
               ForgeLearnRecipeIntent, HolyForgeCookIntent, HolyForgeLifeRingIntent, HighForgeCombineIntent,
               EnhanceItemIntent, SalvageItemIntent, TemperIntent, TemperUpIntent, RiteUnbindIntent>();
  return kCodecs;
}

}  // namespace vorthune::intent_wire
