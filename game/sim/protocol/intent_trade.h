/*
 * Data records for two-player trades, marketplace offers and the account stash. Each family has
 * its own base template for the fields its members share, so a struct here lists only its
 * additions, and some have none. The trade and stash kinds must also appear in isTradeIntent and
 * isStashIntent, which recognise them by kind and not by base.
 */
#pragma once
// Trade, marketplace and account stash intents.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sim/protocol/intent.h"
#include "sim/protocol/intent_records.h"

namespace vorthune {

// Two-player trade.
struct RequestTradeIntent : TradeIntentOf<SimIntentKind::requestTrade> {
  // The other trade records name no partner, so the trade they mean has to be found from what the
  // base carries.
  std::string targetActorId;
  VORTHUNE_EQ(RequestTradeIntent);
};
struct AcceptTradeIntent : TradeIntentOf<SimIntentKind::acceptTrade> {
  VORTHUNE_EQ(AcceptTradeIntent);
};
struct DeclineTradeIntent : TradeIntentOf<SimIntentKind::declineTrade> {
  VORTHUNE_EQ(DeclineTradeIntent);
};
struct CancelTradeIntent : TradeIntentOf<SimIntentKind::cancelTrade> {
  VORTHUNE_EQ(CancelTradeIntent);
};
// Gold and item lines travel in one record, so an offer can change both together; an empty list
// leaves gold only. expectedRevision gives the receiver a number to compare with its own.
struct UpdateTradeOfferIntent : TradeIntentOf<SimIntentKind::updateTradeOffer> {
  int64_t expectedRevision = 0;
  int64_t gold = 0;
  std::vector<TradeOfferLine> items;
  VORTHUNE_EQ(UpdateTradeOfferIntent);
};
struct SetTradeReadyIntent : TradeIntentOf<SimIntentKind::setTradeReady> {
  // One intent serves both ways: true sets readiness and false withdraws it.
  bool ready = false;
  VORTHUNE_EQ(SetTradeReadyIntent);
};
struct ConfirmTradeIntent : TradeIntentOf<SimIntentKind::confirmTrade> {
  VORTHUNE_EQ(ConfirmTradeIntent);
};

// Marketplace; the create intents carry the market item key flat.
struct CreateMarketplaceSellOfferIntent : MarketplaceIntentOf<SimIntentKind::createMarketplaceSellOffer> {
  // The item fields below exist for either commodity. With vyreCoins they simply keep whatever was
  // set, by default 0, so read this field first.
  MarketplaceCommodityKind commodityKind = MarketplaceCommodityKind::item;
  int64_t inventoryIndex = -1;
  int64_t itemClassId = 0;
  int64_t enhanceLevel = 0;
  int64_t materialTier = 0;
  std::optional<std::string> attackElement;
  int64_t quantity = 0;
  int64_t unitPriceGold = 0;
  VORTHUNE_EQ(CreateMarketplaceSellOfferIntent);
};
// Matches the sell record except for the inventory index, since a buyer has no stack of their own
// to point at.
struct CreateMarketplaceBuyOfferIntent : MarketplaceIntentOf<SimIntentKind::createMarketplaceBuyOffer> {
  MarketplaceCommodityKind commodityKind = MarketplaceCommodityKind::item;
  int64_t itemClassId = 0;
  int64_t enhanceLevel = 0;
  int64_t materialTier = 0;
  std::optional<std::string> attackElement;
  int64_t quantity = 0;
  int64_t unitPriceGold = 0;
  VORTHUNE_EQ(CreateMarketplaceBuyOfferIntent);
};
struct CancelMarketplaceOfferIntent : MarketplaceIntentOf<SimIntentKind::cancelMarketplaceOffer> {
  std::string offerId;
  VORTHUNE_EQ(CancelMarketplaceOfferIntent);
};
struct FillMarketplaceOfferIntent : MarketplaceIntentOf<SimIntentKind::fillMarketplaceOffer> {
  std::string offerId;
  // Separate from the offer's own quantity, so a fill can ask for a part of it. The default of 0
  // asks for nothing.
  int64_t quantity = 0;
  VORTHUNE_EQ(FillMarketplaceOfferIntent);
};
struct CollectMarketplaceInboxIntent : MarketplaceIntentOf<SimIntentKind::collectMarketplaceInbox> {
  std::optional<std::string> entryId;  // none: collect every parcel
  VORTHUNE_EQ(CollectMarketplaceInboxIntent);
};
struct BrowseMarketplaceIntent : MarketplaceIntentOf<SimIntentKind::browseMarketplace> {
  VORTHUNE_EQ(BrowseMarketplaceIntent);
};

// Account stash, used at a stash chest (floor and tile in the base).
struct OpenStashIntent : StashIntentOf<SimIntentKind::openStash> {
  VORTHUNE_EQ(OpenStashIntent);
};
struct StashDepositIntent : StashIntentOf<SimIntentKind::stashDeposit> {
  int64_t inventoryIndex = -1;
  std::optional<std::string> itemInstanceId;
  int64_t tabId = 0;
  // Starts at -1, which names no slot, while tabId starts at 0 and so does name a tab.
  int64_t stashSlot = -1;
  VORTHUNE_EQ(StashDepositIntent);
};
struct StashWithdrawIntent : StashIntentOf<SimIntentKind::stashWithdraw> {
  int64_t tabId = 0;
  int64_t stashSlot = -1;
  // Optional here, whereas the deposit record uses -1 for an index that was not given; test for a
  // value instead of a negative number.
  std::optional<int64_t> inventoryIndex;
  std::optional<int64_t> count;
  VORTHUNE_EQ(StashWithdrawIntent);
};
struct StashDepositAllIntent : StashIntentOf<SimIntentKind::stashDepositAll> {
  int64_t tabId = 0;
  // Starts as all, so a record without a category covers the whole range and not a single group.
  ItemCategory category = ItemCategory::all;
  VORTHUNE_EQ(StashDepositAllIntent);
};
struct StashWithdrawAllIntent : StashIntentOf<SimIntentKind::stashWithdrawAll> {
  int64_t tabId = 0;
  ItemCategory category = ItemCategory::all;
  VORTHUNE_EQ(StashWithdrawAllIntent);
};
// One tabId serves both slots, so this record cannot describe a move between tabs.
struct StashMoveIntent : StashIntentOf<SimIntentKind::stashMove> {
  int64_t tabId = 0;
  int64_t fromSlot = -1;
  int64_t toSlot = -1;
  VORTHUNE_EQ(StashMoveIntent);
};
struct StashExpandIntent : StashIntentOf<SimIntentKind::stashExpand> {
  VORTHUNE_EQ(StashExpandIntent);
};
struct StashGoldDepositIntent : StashIntentOf<SimIntentKind::stashGoldDeposit> {
  int64_t amount = 0;
  VORTHUNE_EQ(StashGoldDepositIntent);
};
// The direction comes from the kind, not from the sign of the amount. The type is signed, so a
// negative amount can be represented and has to be judged by the handler.
struct StashGoldWithdrawIntent : StashIntentOf<SimIntentKind::stashGoldWithdraw> {
  int64_t amount = 0;
  VORTHUNE_EQ(StashGoldWithdrawIntent);
};

}  // namespace vorthune
