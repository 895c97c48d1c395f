// Wire form of the shop, trade, stash, marketplace and wallet events.
#include "sim/protocol/sim_event_wire_detail.h"

#include <boost/json/value.hpp>

namespace vorthune {
// Tells the described codec which members of these events travel, then collects a reader and
// writer for each event in one table. The describe lists name the plain members, kWireRules
// adjusts single members by name, and WireHooks handles those left out of the lists, such as the
// inventory after a purchase or the marketplace offers. economyEventCodecs hands out the table,
// each row pairing an event kind with readEvent, writeEvent and, where the codec can write text, a
// text writer. The rules and hooks have to be declared before codecsOf instantiates the functions
// that use them.
BOOST_DESCRIBE_STRUCT(TradeOfferLine, (), (itemInstanceId, quantity, itemClassId, artClassId, materialTier))

BOOST_DESCRIBE_STRUCT(ShopPurchaseEvent, (),
                      (actorId, requestId, goldSpent, vendorId, currencyId, currencySpent, items))
BOOST_DESCRIBE_STRUCT(ShopPurchaseRejectedEvent, (), (actorId, reason, requestId, currencyId, currencyAfter))
BOOST_DESCRIBE_STRUCT(ShopSellEvent, (), (actorId, goldGained, inventoryIndex))
BOOST_DESCRIBE_STRUCT(TradeInviteReceivedEvent, (), (fromActorId, fromName, toActorId, toName))
BOOST_DESCRIBE_STRUCT(TradeOpenedEvent, (), (actorId, tradeId, partnerActorId, partnerName, offerRevision))
BOOST_DESCRIBE_STRUCT(TradeUpdatedEvent, (),
                      (actorId, tradeId, offerRevision, selfGold, partnerGold, selfItems, partnerItems, selfReady,
                       partnerReady, selfConfirmed, partnerConfirmed))
BOOST_DESCRIBE_STRUCT(TradeCompletedEvent, (), (actorId, tradeId, gold, inventory))
BOOST_DESCRIBE_STRUCT(TradeCancelledEvent, (), (actorId, reason, tradeId))
BOOST_DESCRIBE_STRUCT(TradeErrorEvent, (), (actorId, code, message))
BOOST_DESCRIBE_STRUCT(StashErrorEvent, (), (actorId, code, message))
BOOST_DESCRIBE_STRUCT(StashUpdatedEvent, (), (actorId, code, stash, gold, inventory))
BOOST_DESCRIBE_STRUCT(MarketplaceRejectedEvent, (), (actorId, reason))
BOOST_DESCRIBE_STRUCT(MarketplaceSnapshotEvent, (),
                      (actorId, goldAfter, vyreCoinsAfter, goldBurned, mySellCount, myBuyCount, summaries))
BOOST_DESCRIBE_STRUCT(VyreCoinsGrantedEvent, (), (actorId, amount, vyreCoinsAfter, reason))
}  // namespace vorthune

namespace vorthune::codec {
using namespace vorthune::event_wire;

// The described read leaves currencySpent alone because the hook below fills it with a fallback.
// It stays in the describe list so that it is still written.
template <>
inline constexpr auto kWireRules<ShopPurchaseEvent> = std::array{
    FieldRule{.member = "currencySpent", .read = Read::skip},
    FieldRule{.member = "items", .bound = kShortListMax},
};
template <>
inline constexpr auto kWireRules<TradeUpdatedEvent> = std::array{
    FieldRule{.member = "selfItems", .bound = kBagRowsMax},
    FieldRule{.member = "partnerItems", .bound = kBagRowsMax},
};
template <>
inline constexpr auto kWireRules<TradeCompletedEvent> = std::array{
    FieldRule{.member = "inventory", .bound = kBagRowsMax},
};
template <>
inline constexpr auto kWireRules<StashUpdatedEvent> = std::array{
    FieldRule{.member = "inventory", .read = Read::listOrEmpty, .bound = kBagRowsMax},
};
// Only summaries is bounded here. The offers, myOffers, inbox and inventory lists are not
// described and carry their limits in the hook, so changing one of those limits means editing
// afterRead.
template <>
inline constexpr auto kWireRules<MarketplaceSnapshotEvent> = std::array{
    FieldRule{.member = "summaries", .bound = kShortListMax},
};

// The price in the purchase's currency falls back to the gold spent; the bag
// after the purchase travels only when given, also when empty.
template <>
struct WireHooks<ShopPurchaseEvent> {
  static void afterRead(const object& o, ShopPurchaseEvent& e) {
    // The test is for a missing value, not for zero: a currencySpent of 0 is kept. With no
    // currencySpent and a goldSpent of 250 the member becomes 250, and with neither key it becomes
    // 0.
    auto spent = readOptionalInt(o.if_contains("currencySpent"), "currencySpent");
    if (!spent) spent = readOptionalInt(o.if_contains("goldSpent"), "goldSpent");
    e.currencySpent = spent.value_or(0);
    const value* inventory = o.if_contains("inventory");
    // An absent inventory clears the optional, while a list without rows leaves it set to an empty
    // vector. That keeps "bag not sent" apart from "bag now empty".
    if (detail::absent(inventory)) {
      e.inventory.reset();
    } else {
      std::vector<InventoryEntrySnapshot> rows;
      detail::readStrict(inventory, rows, "inventory", kBagRowsMax);
      e.inventory = std::move(rows);
    }
    e.goldAfter = readOptionalInt(o.if_contains("goldAfter"), "goldAfter");
    e.currencyAfter = readOptionalInt(o.if_contains("currencyAfter"), "currencyAfter");
  }
  // Each test asks whether the optional is set, not what it holds, so a goldAfter of 0 is still
  // written and reads back as 0 rather than as missing.
  static void afterWrite(const ShopPurchaseEvent& e, object& o) {
    if (e.inventory) o["inventory"] = detail::toValue(*e.inventory);
    if (e.goldAfter) o["goldAfter"] = *e.goldAfter;
    if (e.currencyAfter) o["currencyAfter"] = *e.currencyAfter;
  }
};

// Offers go out in their public form, own offers and parcels without the
// owner's account.
template <>
struct WireHooks<MarketplaceSnapshotEvent> {
  static void afterRead(const object& o, MarketplaceSnapshotEvent& e) {
    detail::readStrict(o.if_contains("offers"), e.offers, "offers", kShortListMax);
    detail::readStrict(o.if_contains("myOffers"), e.myOffers, "myOffers", kShortListMax);
    detail::readStrict(o.if_contains("inbox"), e.inbox, "inbox", kShortListMax);
    detail::readStrict(o.if_contains("inventory"), e.inventory, "inventory", kBagRowsMax);
  }
  // Converts the offers one by one through toCatalogJson, whereas myOffers goes through
  // detail::toValue. Swapping the loop for toValue would change what other players' offers reveal.
  static void afterWrite(const MarketplaceSnapshotEvent& e, object& o) {
    boost::json::array offers;
    offers.reserve(e.offers.size());
    for (const MarketplaceOffer& offer : e.offers) offers.push_back(offer.toCatalogJson());
    o["offers"] = std::move(offers);
    o["myOffers"] = detail::toValue(e.myOffers);
    o["inbox"] = detail::toValue(e.inbox);
    o["inventory"] = detail::toValue(e.inventory);
  }
};
}  // namespace vorthune::codec

namespace vorthune::event_wire {

// The table is built at compile time and has static storage, so the returned span stays valid for
// the whole run. An event that is described above but not named here gets no row.
std::span<const EventCodec> economyEventCodecs() {
  static constexpr auto kCodecs =
      codecsOf<ShopPurchaseEvent, ShopPurchaseRejectedEvent, ShopSellEvent, TradeInviteReceivedEvent,
               TradeOpenedEvent, TradeUpdatedEvent, TradeCompletedEvent, TradeCancelledEvent, TradeErrorEvent,
               StashErrorEvent, StashUpdatedEvent, MarketplaceRejectedEvent, MarketplaceSnapshotEvent,
               VyreCoinsGrantedEvent>();
  return kCodecs;
}

}  // namespace vorthune::event_wire
