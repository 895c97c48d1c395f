// Wire form of the trade, marketplace and account stash intents.
#include "sim/protocol/sim_intent_wire_detail.h"

namespace vorthune {
// Reflection knows the enumerators by the names listed here, so a new enumerator must be added to
// its line, and renaming one changes the name that reflection reports. TradeOfferLine is described
// beside the intents but is not one itself, so it has no place in the codec table at the end.
BOOST_DESCRIBE_ENUM(MarketplaceCommodityKind, item, vyreCoins)
BOOST_DESCRIBE_ENUM(ItemCategory, all, weapons, armor, consumables, materials)
BOOST_DESCRIBE_STRUCT(TradeOfferLine, (), (itemInstanceId, quantity, itemClassId, artClassId, materialTier))

BOOST_DESCRIBE_STRUCT(RequestTradeIntent, (), (targetActorId))
BOOST_DESCRIBE_STRUCT(AcceptTradeIntent, (), ())
BOOST_DESCRIBE_STRUCT(DeclineTradeIntent, (), ())
BOOST_DESCRIBE_STRUCT(CancelTradeIntent, (), ())
BOOST_DESCRIBE_STRUCT(UpdateTradeOfferIntent, (), (expectedRevision, gold, items))
BOOST_DESCRIBE_STRUCT(SetTradeReadyIntent, (), (ready))
BOOST_DESCRIBE_STRUCT(ConfirmTradeIntent, (), ())

BOOST_DESCRIBE_STRUCT(CreateMarketplaceSellOfferIntent, (),
                      (commodityKind, inventoryIndex, itemClassId, enhanceLevel, materialTier, attackElement, quantity,
                       unitPriceGold))
BOOST_DESCRIBE_STRUCT(CreateMarketplaceBuyOfferIntent, (),
                      (commodityKind, itemClassId, enhanceLevel, materialTier, attackElement, quantity, unitPriceGold))
BOOST_DESCRIBE_STRUCT(CancelMarketplaceOfferIntent, (), (offerId))
BOOST_DESCRIBE_STRUCT(FillMarketplaceOfferIntent, (), (offerId, quantity))
BOOST_DESCRIBE_STRUCT(CollectMarketplaceInboxIntent, (), (entryId))
BOOST_DESCRIBE_STRUCT(BrowseMarketplaceIntent, (), ())

BOOST_DESCRIBE_STRUCT(OpenStashIntent, (), ())
BOOST_DESCRIBE_STRUCT(StashDepositIntent, (), (inventoryIndex, tabId, stashSlot, itemInstanceId))
BOOST_DESCRIBE_STRUCT(StashWithdrawIntent, (), (tabId, stashSlot, inventoryIndex, count))
BOOST_DESCRIBE_STRUCT(StashDepositAllIntent, (), (tabId, category))
BOOST_DESCRIBE_STRUCT(StashWithdrawAllIntent, (), (tabId, category))
BOOST_DESCRIBE_STRUCT(StashMoveIntent, (), (tabId, fromSlot, toSlot))
BOOST_DESCRIBE_STRUCT(StashExpandIntent, (), ())
BOOST_DESCRIBE_STRUCT(StashGoldDepositIntent, (), (amount))
BOOST_DESCRIBE_STRUCT(StashGoldWithdrawIntent, (), (amount))
}  // namespace vorthune

namespace vorthune::codec {
using namespace vorthune::intent_wire;

// The account economy's request ids are capped; the coordinators judge them.
template <>
inline constexpr auto kWireRules<TradeIntent> = std::array{
    FieldRule{.member = "requestId", .bound = kRequestIdMax},
};
// Trade, marketplace and stash intents are separate families, so each needs its own specialisation
// even though all three share the limit kRequestIdMax.
template <>
inline constexpr auto kWireRules<MarketplaceIntent> = std::array{
    FieldRule{.member = "requestId", .bound = kRequestIdMax},
};
// Same cap as the two families above; raising it for stash requests alone would need a constant of
// its own.
template <>
inline constexpr auto kWireRules<StashIntent> = std::array{
    FieldRule{.member = "requestId", .bound = kRequestIdMax},
};
// The bound ties the offer list to the bag size, kBagSlotsMax, so a change to that constant also
// changes what this message accepts.
template <>
inline constexpr auto kWireRules<UpdateTradeOfferIntent> = std::array{
    FieldRule{.member = "items", .bound = kBagSlotsMax},
};
// The rule concerns writing only; it sets no bound on entryId.
template <>
inline constexpr auto kWireRules<CollectMarketplaceInboxIntent> = std::array{
    FieldRule{.member = "entryId", .write = Write::nonEmpty},
};
}  // namespace vorthune::codec

namespace vorthune::intent_wire {

// Returns a view of a table with static lifetime, so the result may be kept and costs nothing to
// ask for again.
std::span<const IntentCodec> tradeIntentCodecs() {
  // Holds the 22 intents described above, in the same order: seven for trade, six for the
  // marketplace and nine for the stash. An intent missing here is absent from the returned span,
  // even if it has rules and a description.
  static constexpr auto kCodecs =
      codecsOf<RequestTradeIntent, AcceptTradeIntent, DeclineTradeIntent, CancelTradeIntent, UpdateTradeOfferIntent,
               SetTradeReadyIntent, ConfirmTradeIntent, CreateMarketplaceSellOfferIntent,
               CreateMarketplaceBuyOfferIntent, CancelMarketplaceOfferIntent, FillMarketplaceOfferIntent,
               CollectMarketplaceInboxIntent, BrowseMarketplaceIntent, OpenStashIntent, StashDepositIntent,
               StashWithdrawIntent, StashDepositAllIntent, StashWithdrawAllIntent, StashMoveIntent,
               StashExpandIntent, StashGoldDepositIntent, StashGoldWithdrawIntent>();
  return kCodecs;
}

}  // namespace vorthune::intent_wire
