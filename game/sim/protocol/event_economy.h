/*
 * Tells players how their exchanges of gold, coins and items turned out, in shops, trades, the
 * stash and the marketplace. Where a deal can be refused, the refusal usually has its own struct
 * with a reason or a result code. A trade is followed by tradeId through its opened, updated and
 * completed events; the invite carries no id yet, and a cancellation may lack one. Balances named
 * "After" are resulting totals, so a receiver can set them directly and need not add or subtract.
 */
#pragma once
// Shop, trade, stash, marketplace and wallet events.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sim/protocol/event.h"
#include "sim/protocol/event_payloads.h"
#include "sim/protocol/intent_records.h"

namespace vorthune {

struct ShopPurchaseEvent : SimEventOf<SimEventKind::shopPurchase> {
  // The rejection event has the same field, so either answer can be matched to its request. It may
  // be absent, and then no match is possible.
  std::optional<std::string> requestId;
  std::string actorId;
  // A message with goldSpent 30 and no currencySpent reads back as 30 in both fields, which agrees
  // with the default currencyId of "gold".
  int64_t goldSpent = 0;
  std::vector<ShopPurchaseLine> items;
  std::string vendorId = "ulf";
  std::string currencyId = "gold";
  int64_t currencySpent = 0;  // read falls back to "goldSpent"
  // Absent and empty differ: absent means no listing was sent, empty means a bag with nothing in
  // it. Treating the first as the second would clear the receiver's bag.
  std::optional<std::vector<InventoryEntrySnapshot>> inventory;
  std::optional<int64_t> goldAfter;
  std::optional<int64_t> currencyAfter;
  VORTHUNE_EVENT_EQ(ShopPurchaseEvent);
};
struct ShopPurchaseRejectedEvent : SimEventOf<SimEventKind::shopPurchaseRejected> {
  std::optional<std::string> requestId;
  std::string actorId;
  std::string reason = "rejected";
  std::optional<std::string> currencyId;
  std::optional<int64_t> currencyAfter;
  VORTHUNE_EVENT_EQ(ShopPurchaseRejectedEvent);
};
struct ShopSellEvent : SimEventOf<SimEventKind::shopSell> {
  std::string actorId;
  int64_t goldGained = 0;
  // Optional because 0 is a valid index and so cannot stand for "none".
  std::optional<int64_t> inventoryIndex;
  VORTHUNE_EVENT_EQ(ShopSellEvent);
};
struct TradeInviteReceivedEvent : SimEventOf<SimEventKind::tradeInviteReceived> {
  std::string fromActorId;
  std::string fromName;
  std::string toActorId;
  std::string toName;
  VORTHUNE_EVENT_EQ(TradeInviteReceivedEvent);
};
struct TradeOpenedEvent : SimEventOf<SimEventKind::tradeOpened> {
  std::string actorId;
  std::string tradeId;
  std::string partnerActorId;
  std::string partnerName;
  int64_t offerRevision = 0;
  VORTHUNE_EVENT_EQ(TradeOpenedEvent);
};
// Written from the side of actorId, so each trader needs a separate event with the halves swapped.
// If A offers 100 gold and B offers 20, A's event has selfGold 100 and partnerGold 20, and B's has
// 20 and 100.
struct TradeUpdatedEvent : SimEventOf<SimEventKind::tradeUpdated> {
  std::string actorId;
  std::string tradeId;
  int64_t offerRevision = 0;
  int64_t selfGold = 0;
  int64_t partnerGold = 0;
  std::vector<TradeOfferLine> selfItems;
  std::vector<TradeOfferLine> partnerItems;
  bool selfReady = false;
  bool partnerReady = false;
  bool selfConfirmed = false;
  bool partnerConfirmed = false;
  VORTHUNE_EVENT_EQ(TradeUpdatedEvent);
};
struct TradeCompletedEvent : SimEventOf<SimEventKind::tradeCompleted> {
  std::string actorId;
  std::string tradeId;
  std::vector<InventoryEntrySnapshot> inventory;
  int64_t gold = 0;
  VORTHUNE_EVENT_EQ(TradeCompletedEvent);
};
struct TradeCancelledEvent : SimEventOf<SimEventKind::tradeCancelled> {
  std::string actorId;
  std::string reason;
  std::optional<std::string> tradeId;
  VORTHUNE_EVENT_EQ(TradeCancelledEvent);
};
struct TradeErrorEvent : SimEventOf<SimEventKind::tradeError> {
  std::string actorId;
  // Starts as an error code, so an event built without one does not pass for a success.
  TradeResultCode code = TradeResultCode::invalidRequest;
  std::optional<std::string> message;
  VORTHUNE_EVENT_EQ(TradeErrorEvent);
};
struct StashErrorEvent : SimEventOf<SimEventKind::stashError> {
  std::string actorId;
  StashResultCode code = StashResultCode::invalidItem;
  std::optional<std::string> message;
  VORTHUNE_EVENT_EQ(StashErrorEvent);
};
struct StashUpdatedEvent : SimEventOf<SimEventKind::stashUpdated> {
  std::string actorId;
  // Set this explicitly: the default is the same invalidItem that StashErrorEvent starts with,
  // even though this event also carries the stash contents.
  StashResultCode code = StashResultCode::invalidItem;
  AccountStashSnapshot stash;
  std::vector<SheetInventoryRow> inventory;  // character-sheet rows
  std::optional<int64_t> gold;
  VORTHUNE_EVENT_EQ(StashUpdatedEvent);
};
struct MarketplaceRejectedEvent : SimEventOf<SimEventKind::marketplaceRejected> {
  std::string actorId;
  std::string reason;
  VORTHUNE_EVENT_EQ(MarketplaceRejectedEvent);
};
struct MarketplaceSnapshotEvent : SimEventOf<SimEventKind::marketplaceSnapshot> {
  std::string actorId;
  int64_t goldAfter = 0;
  int64_t vyreCoinsAfter = 0;
  int64_t goldBurned = 0;
  int64_t mySellCount = 0;
  int64_t myBuyCount = 0;
  std::vector<MarketplaceCatalogSummary> summaries;
  std::vector<MarketplaceOffer> offers;    // written in the public catalogue form
  std::vector<MarketplaceOffer> myOffers;  // written without "ownerAccountId"
  std::vector<MarketplaceInboxEntry> inbox;
  std::vector<InventoryEntrySnapshot> inventory;
  VORTHUNE_EVENT_EQ(MarketplaceSnapshotEvent);
};
struct VyreCoinsGrantedEvent : SimEventOf<SimEventKind::vyreCoinsGranted> {
  std::string actorId;
  int64_t amount = 0;
  int64_t vyreCoinsAfter = 0;
  std::optional<std::string> reason;
  VORTHUNE_EVENT_EQ(VyreCoinsGrantedEvent);
};

}  // namespace vorthune
