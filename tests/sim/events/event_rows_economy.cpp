// Rows of the shop, trade, stash, marketplace and wallet events.
#include "event_table.h"

namespace vorthune::test {

// A row gives the event's type name, a full wire text, the same event as a C++ value, a second
// text with the keys at their empty values, a list of keys and the audience. The text and the
// value of one row must be edited together. Their order may differ: designated initializers have
// to follow the order in which the struct declares its members, while the text follows the order
// of the wire. ShopPurchaseEvent, for instance, starts with requestId and then actorId, but its
// text has actorId first, and TradeCompletedEvent sets inventory before gold although gold is
// written first.
std::vector<EventRow> economyEventRows() {
  using A = SimEventAudience;
  namespace bj = boost::json;
  // This snapshot is used by the stash_updated row alone. It starts empty and gets its content
  // through its object member in the next statement, since the content is opaque JSON and not a
  // set of typed fields. The second text of that row has null for the stash, so an event that
  // carries no stash is written differently from one whose stash has no tabs. The local is filled
  // before the table because the row copies it while the return value is being built; anything
  // changed later would not reach the event.
  AccountStashSnapshot stash;
  // The keys must keep this order, as the text of stash_updated repeats them one by one and the
  // object is written in the order of insertion. The zero for vyreCoins and the empty tabs array
  // are put in on purpose as real values: they have to come out as 0 and [], and must be neither
  // dropped nor turned into null. The gold of 10 belongs to the stash, while the event has its own
  // gold of 500 beside it. As the two amounts differ, a writer that took one for the other would
  // not match the text.
  stash.object = OpaqueJsonObject(bj::object{{"version", 2}, {"gold", 10}, {"vyreCoins", 0}, {"tabs", bj::array{}}});
  // Values that a row's C++ side leaves unset can still appear in its text. An
  // InventoryEntrySnapshot is written with count 1, enhanceLevel 0 and materialTier 0 even if only
  // itemClassId is given, as in marketplace_snapshot. Other fields vanish when unset: the
  // partner's line in trade_updated names no itemClassId, and its text has no such key, while the
  // player's own line has both. Null and an empty list are different too. In the second texts,
  // shop_purchase has null for its inventory, but trade_completed and marketplace_snapshot have
  // []. A new field has to be placed in one of these groups.
  return {
      {"shop_purchase",
       R"({"type":"shop_purchase","actorId":"A","requestId":"shop-1-2","goldSpent":5,"vendorId":"personal","currencyId":"vyreCoins","currencySpent":40,"items":[{"itemClassId":301,"count":2,"attackElement":"fire"}],"inventory":[{"itemClassId":301,"count":2,"enhanceLevel":0,"materialTier":0,"attackElement":"fire"}],"goldAfter":100,"currencyAfter":60})",
       makeEvent(ShopPurchaseEvent{
           .requestId = "shop-1-2", .actorId = "A", .goldSpent = 5,
           .items = {ShopPurchaseLine{.itemClassId = 301, .count = 2, .attackElement = "fire"}},
           .vendorId = "personal", .currencyId = "vyreCoins", .currencySpent = 40,
           .inventory = std::vector{InventoryEntrySnapshot{.itemClassId = 301, .count = 2, .attackElement = "fire"}},
           .goldAfter = 100, .currencyAfter = 60}),
       R"({"type":"shop_purchase","actorId":"","requestId":null,"goldSpent":0,"vendorId":"ulf","currencyId":"gold","currencySpent":null,"items":[],"inventory":null,"goldAfter":null,"currencyAfter":null})",
       {}, A::origin},
      {"shop_purchase_rejected",
       R"({"type":"shop_purchase_rejected","actorId":"A","reason":"insufficient_gold","requestId":"shop-1-2","currencyId":"gold","currencyAfter":30})",
       makeEvent(ShopPurchaseRejectedEvent{.requestId = "shop-1-2", .actorId = "A", .reason = "insufficient_gold",
                                           .currencyId = "gold", .currencyAfter = 30}),
       R"({"type":"shop_purchase_rejected","actorId":"","reason":"rejected","requestId":null,"currencyId":null,"currencyAfter":null})",
       {}, A::origin},
      {"shop_sell", R"({"type":"shop_sell","actorId":"A","goldGained":25,"inventoryIndex":4})",
       makeEvent(ShopSellEvent{.actorId = "A", .goldGained = 25, .inventoryIndex = 4}),
       R"({"type":"shop_sell","actorId":"","goldGained":0,"inventoryIndex":null})", {}, A::origin},
      {"trade_invite_received",
       R"({"type":"trade_invite_received","fromActorId":"A","fromName":"Ann","toActorId":"B","toName":"Bob"})",
       makeEvent(TradeInviteReceivedEvent{.fromActorId = "A", .fromName = "Ann", .toActorId = "B", .toName = "Bob"}),
       R"({"type":"trade_invite_received","fromActorId":"","fromName":"","toActorId":"","toName":""})", {}, A::actor},
      {"trade_opened",
       R"({"type":"trade_opened","actorId":"A","tradeId":"t1","partnerActorId":"B","partnerName":"Bob","offerRevision":2})",
       makeEvent(TradeOpenedEvent{.actorId = "A", .tradeId = "t1", .partnerActorId = "B", .partnerName = "Bob",
                                  .offerRevision = 2}),
       R"({"type":"trade_opened","actorId":"","tradeId":"","partnerActorId":"","partnerName":"","offerRevision":0})",
       {}, A::actor},
      {"trade_updated",
       R"({"type":"trade_updated","actorId":"A","tradeId":"t1","offerRevision":3,"selfGold":100,"partnerGold":50,"selfItems":[{"itemInstanceId":"itm_1","quantity":1,"itemClassId":301}],"partnerItems":[{"itemInstanceId":"itm_2","quantity":2}],"selfReady":true,"partnerReady":true,"selfConfirmed":true,"partnerConfirmed":true})",
       makeEvent(TradeUpdatedEvent{.actorId = "A", .tradeId = "t1", .offerRevision = 3, .selfGold = 100,
                                   .partnerGold = 50,
                                   .selfItems = {TradeOfferLine{.itemInstanceId = "itm_1", .quantity = 1,
                                                                .itemClassId = 301}},
                                   .partnerItems = {TradeOfferLine{.itemInstanceId = "itm_2", .quantity = 2}},
                                   .selfReady = true, .partnerReady = true, .selfConfirmed = true,
                                   .partnerConfirmed = true}),
       R"({"type":"trade_updated","actorId":"","tradeId":"","offerRevision":0,"selfGold":0,"partnerGold":0,"selfItems":[],"partnerItems":[],"selfReady":false,"partnerReady":false,"selfConfirmed":false,"partnerConfirmed":false})",
       {"selfReady", "partnerReady", "selfConfirmed", "partnerConfirmed"}, A::actor},
      {"trade_completed",
       R"({"type":"trade_completed","actorId":"A","tradeId":"t1","gold":150,"inventory":[{"itemInstanceId":"itm_2","itemClassId":302,"count":2,"enhanceLevel":0,"materialTier":0}]})",
       makeEvent(TradeCompletedEvent{
           .actorId = "A", .tradeId = "t1",
           .inventory = {InventoryEntrySnapshot{.itemInstanceId = "itm_2", .itemClassId = 302, .count = 2}},
           .gold = 150}),
       R"({"type":"trade_completed","actorId":"","tradeId":"","gold":0,"inventory":[]})", {}, A::actor},
      {"trade_cancelled", R"({"type":"trade_cancelled","actorId":"A","reason":"declined","tradeId":"t1"})",
       makeEvent(TradeCancelledEvent{.actorId = "A", .reason = "declined", .tradeId = "t1"}),
       R"({"type":"trade_cancelled","actorId":"","reason":"","tradeId":null})", {}, A::actor},
      {"trade_error", R"({"type":"trade_error","actorId":"A","code":"insufficientGold","message":"not enough"})",
       makeEvent(TradeErrorEvent{.actorId = "A", .code = TradeResultCode::insufficientGold, .message = "not enough"}),
       R"({"type":"trade_error","actorId":"","code":null,"message":null})", {}, A::origin},
      {"stash_error", R"({"type":"stash_error","actorId":"A","code":"stashFull","message":"full"})",
       makeEvent(StashErrorEvent{.actorId = "A", .code = StashResultCode::stashFull, .message = "full"}),
       R"({"type":"stash_error","actorId":"","code":null,"message":null})", {}, A::origin},
      {"stash_updated",
       R"({"type":"stash_updated","actorId":"A","code":"ok","stash":{"version":2,"gold":10,"vyreCoins":0,"tabs":[]},"gold":500,"inventory":[{"itemInstanceId":"itm_1","itemClassId":301,"count":1,"enhanceLevel":0,"materialTier":0,"boundAccountId":"acc-1"}]})",
       makeEvent(StashUpdatedEvent{
           .actorId = "A", .code = StashResultCode::ok, .stash = stash,
           .inventory = {SheetInventoryRow{InventoryEntrySnapshot{.itemInstanceId = "itm_1", .itemClassId = 301,
                                                                  .boundPlayerName = "acc-1"}}},
           .gold = 500}),
       R"({"type":"stash_updated","actorId":"","code":null,"stash":null,"gold":null,"inventory":[]})",
       {"stash", "inventory"}, A::origin},
      {"marketplace_rejected", R"({"type":"marketplace_rejected","actorId":"A","reason":"offer_limit"})",
       makeEvent(MarketplaceRejectedEvent{.actorId = "A", .reason = "offer_limit"}),
       R"({"type":"marketplace_rejected","actorId":"","reason":""})", {}, A::origin},
      {"marketplace_snapshot",
       R"({"type":"marketplace_snapshot","actorId":"A","goldAfter":1000,"vyreCoinsAfter":5,"goldBurned":300,"mySellCount":1,"myBuyCount":2,"summaries":[{"key":{"kind":"item","itemClassId":301},"sellQuantity":4}],"offers":[{"id":"o1","side":"sell","unitPriceGold":50}],"myOffers":[{"id":"o2","ownerId":"A","side":"buy","escrowGold":100}],"inbox":[{"id":"p1","ownerId":"A","gold":20}],"inventory":[{"itemClassId":301,"count":1,"enhanceLevel":0,"materialTier":0}]})",
       makeEvent(MarketplaceSnapshotEvent{
           .actorId = "A", .goldAfter = 1000, .vyreCoinsAfter = 5, .goldBurned = 300, .mySellCount = 1,
           .myBuyCount = 2,
           .summaries = {MarketplaceCatalogSummary{OpaqueJsonObject(bj::object{
               {"key", bj::object{{"kind", "item"}, {"itemClassId", 301}}}, {"sellQuantity", 4}})}},
           .offers = {MarketplaceOffer{
               OpaqueJsonObject(bj::object{{"id", "o1"}, {"side", "sell"}, {"unitPriceGold", 50}})}},
           .myOffers = {MarketplaceOffer{OpaqueJsonObject(
               bj::object{{"id", "o2"}, {"ownerId", "A"}, {"side", "buy"}, {"escrowGold", 100}})}},
           .inbox = {MarketplaceInboxEntry{OpaqueJsonObject(bj::object{{"id", "p1"}, {"ownerId", "A"}, {"gold", 20}})}},
           .inventory = {InventoryEntrySnapshot{.itemClassId = 301}}}),
       R"({"type":"marketplace_snapshot","actorId":"","goldAfter":0,"vyreCoinsAfter":0,"goldBurned":0,"mySellCount":0,"myBuyCount":0,"summaries":[],"offers":[],"myOffers":[],"inbox":[],"inventory":[]})",
       {}, A::origin},
      {"vyre_coins_granted",
       R"({"type":"vyre_coins_granted","actorId":"A","amount":100,"vyreCoinsAfter":150,"reason":"gift"})",
       makeEvent(VyreCoinsGrantedEvent{.actorId = "A", .amount = 100, .vyreCoinsAfter = 150, .reason = "gift"}),
       R"({"type":"vyre_coins_granted","actorId":"","amount":0,"vyreCoinsAfter":0,"reason":null})", {}, A::actor},
  };
}

}  // namespace vorthune::test
