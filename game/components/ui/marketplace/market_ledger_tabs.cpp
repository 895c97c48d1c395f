// The player's side of the market: the own offers with slot meters, time
// left and a withdraw button, and the mailbox of parcels to collect.
#include <algorithm>

#include "audio/game_sfx.h"
#include "components/ui/marketplace/market_controls.h"
#include "components/ui/marketplace/marketplace_panel.h"
#include "l10n/l10n.h"
#include "platform/ui/gestures.h"
#include "platform/ui/kit.h"
#include "platform/ui/layout.h"
#include "platform/ui/navigator.h"
#include "platform/ui/painting.h"
#include "platform/ui/scroll.h"
#include "utils/currency_format.h"

namespace vorthune {

using namespace engine::ui;
using namespace market_colours;

// Reason codes are matched exactly, letter case included, and a code not listed here falls through
// to the plain "Parcel". parcelCard tests the same four codes to choose its badge, so a new reason
// needs a branch in both places or the card will pair a specific title with the generic mail
// badge.
std::string marketParcelTitle(const std::string& reason) {
  if (reason == "purchase") return "Purchase delivered";
  if (reason == "sale_proceeds") return "Sale proceeds";
  if (reason == "expired") return "Offer expired";
  if (reason == "cancelled") return "Offer cancelled";
  return "Parcel";
}

namespace {

// Stacks a coloured fill over a dark track 4 high. The fill takes the clamped fraction of the
// width from the left, so 0.25 paints the left quarter and 1.3 paints no more than the whole
// track. With the default width the bar stretches to whatever its parent allows, so the parent has
// to bound it.
V bar(double fraction, uint32_t colour, double width = kInfinity) {
  return sizedBox(width, 4, clipRRect(2, stack({positionedFill(coloredBox(Color(0xFF2A231C))),
                                               positionedFill(align(Alignment::centerLeft(),
                                                                    make<FractionallySizedBox>(std::clamp(fraction, 0.0, 1.0), 1.0,
                                                                                               coloredBox(Color(colour)))))})));
}

// The limit is the divisor for the bar, so it must not be zero; both calls in this file pass 20.
// The key is used twice, as given for the whole meter and with "-count" added for the figure, so
// each meter needs a key of its own.
V slotMeter(const std::string& label, int64_t used, int64_t limit, uint32_t colour, const std::string& key) {
  // Reaching the limit already counts as full: 19 of 20 keeps the side's colour, 20 of 20 turns
  // both figure and bar red. A count above the limit is still printed as it is, while bar caps the
  // fill.
  const bool full = used >= limit;
  const uint32_t c = full ? kRed : colour;
  return keyed(key, sizedBox(120, 30, column({row({expanded(marketText(label, MarketStyle::plain(11, kMuted))),
                                                   keyed(key + "-count", text(std::to_string(used) + "/" + std::to_string(limit),
                                                                              MarketStyle::plain(11, c, 700)))}),
                                              sizedBox(0, 4), bar(double(used) / double(limit), c)},
                                             {MainAxisAlignment::start, CrossAxisAlignment::stretch, MainAxisSize::min})));
}

// Builds one row from a snapshot of the offer and the time passed in. Nothing here ticks: the time
// label and the bar move on only when the tab is built again with a later now. The offer id goes
// into three widget keys, so ids must be unique within the list.
V ownOfferRow(const MarketplaceOffer& o, int64_t now, std::function<void()> onWithdraw) {
  const bool sell = o.side == MarketplaceSide::sell;
  const uint32_t side = sell ? kSell : kBuy;
  // An untouched offer shows just its size, and a partly filled one shows both numbers. With 10
  // originally and 10 remaining the row says "10 listed"; once 6 are traded it says "4 of 10
  // left".
  const std::string qty = o.originalQuantity - o.remainingQuantity < 1
                              ? formatExactCurrency(o.remainingQuantity) + " listed"
                              : formatExactCurrency(o.remainingQuantity) + " of " + formatExactCurrency(o.originalQuantity) + " left";
  // The quote covers what is still open, not the original quantity. It comes back without a total
  // when quantity or price is outside the market limits, which is why the total is tested before
  // it is dereferenced below.
  const MarketTradeQuote total = MarketTradeQuote::of(o.remainingQuantity, o.unitPriceGold);
  std::vector<V> price{marketGoldAmount(o.unitPriceGold)};
  // For a single unit the total would equal the unit price, so the second line is left out.
  if (o.remainingQuantity > 1 && total.total)
    price.push_back(text(L10n::render("Total ") + formatExactCurrency(*total.total), MarketStyle::plain(10.5, kMuted)));
  // The label and the bar both derive from expiresAt and the same now, so they cannot drift apart
  // within one build.
  const double fraction = marketLifetimeFraction(o.expiresAt.epochMicros, now);
  // The fraction is measured against seven days, so 0.15 is about 25 hours. An offer with one day
  // left has 1/7, roughly 0.143, and is drawn in red; one with two days left has about 0.286 and
  // keeps its normal colours.
  const bool late = fraction < 0.15;
  const uint32_t timeColour = late ? kRed : kMuted;
  BoxDecoration d;
  d.color = Color(0xFF1A1511);
  d.border = BorderSide{Color(0xFF2E2720), 1};
  d.borderRadius = 6;
  // The name column and the price column share the leftover width 5 to 3, while the stripe, icon,
  // time block and button keep their own size. A long item name therefore gives way inside its own
  // column and does not push the withdraw button out.
  V card = decoratedBox(
      d, row({sizedBox(3, 58, coloredBox(Color(side))), sizedBox(10, 0), marketFramedIcon(o.key, 42, false, true),
              sizedBox(10, 0),
              expanded(column({row({marketSideBadge(o.side), sizedBox(6, 0),
                                    flexible(marketText(MarketItemVisuals::name(o.key), MarketStyle::plain(13, kInk, 600)))}),
                               sizedBox(0, 3), text(L10n::render(qty), MarketStyle::numeric(11.5))},
                              {MainAxisAlignment::center, CrossAxisAlignment::start}),
                       5),
              expanded(column(std::move(price), {MainAxisAlignment::center, CrossAxisAlignment::end}), 3),
              sizedBox(10, 0),
              sizedBox(74, 40, column({row({icon("hourglass", 12, Color(timeColour)), sizedBox(4, 0),
                                            keyed("market-time-" + o.id,
                                                  text(L10n::render(marketTimeLeftLabel(o.expiresAt.epochMicros, now)),
                                                       MarketStyle::plain(11, timeColour, 600)))},
                                           {MainAxisAlignment::end, CrossAxisAlignment::center}),
                                      sizedBox(0, 5), bar(fraction, late ? kRed : side)},
                                     {MainAxisAlignment::center, CrossAxisAlignment::stretch})),
              sizedBox(6, 0),
              tooltip(L10n::render("Withdraw offer"),
                      keyed("market-withdraw-" + o.id,
                            tapTarget(padding(EdgeInsets::all(8), icon("undo", 17, Color(kRed))),
                                      GameSfx::withClick(std::move(onWithdraw))))),
              sizedBox(4, 0)}));
  return padding(EdgeInsets::symmetric(0, 3), keyed("market-own-" + o.id, card));
}

// Turns a mailbox entry into a card: badge and title from the reason, contents from gold, coins
// and items in that order. The entry is only read while building; the collect action arrives
// ready-made from the caller, which has already bound it to this parcel.
V parcelCard(const MarketplaceInboxEntry& p, std::function<void()> onCollect) {
  struct Badge {
    const char* icon;
    uint32_t colour;
  };
  // The chain ends in a default, so an unknown reason still gets an icon and a colour. The icon
  // names are string literals, so the raw pointers in Badge stay valid for the whole program.
  const Badge b = p.reason == "purchase"        ? Badge{"bag", kBuy}
                  : p.reason == "sale_proceeds" ? Badge{"coin", kGold}
                  : p.reason == "expired"       ? Badge{"hourglass", kSell}
                  : p.reason == "cancelled"     ? Badge{"undo", kMuted}
                                                : Badge{"mail", kGold};
  // Amounts of zero or less add nothing, and a parcel may carry several kinds of content at once.
  // The pieces go into a wrap, so a parcel with many items grows in height instead of overflowing
  // sideways.
  std::vector<V> contents;
  if (p.gold > 0) contents.push_back(marketGoldAmount(p.gold));
  if (p.vyreCoins > 0) contents.push_back(marketVyreAmount(p.vyreCoins, 14, false, false));
  for (const auto& r : p.items) {
    // The row is turned into a market key first, so that name and icon go through the same lookups
    // as the offers do and an enhanced item shows as such here too.
    const MarketplaceItemKey key = marketplaceKeyForRow(r);
    const std::string name = MarketItemVisuals::name(key);
    // The count is shown only for stacks: 3 gives "3x " and the name, 1 gives the name alone. Only
    // the name is passed through the translation lookup, because the number varies and would not
    // match a fixed entry.
    contents.push_back(row({marketFramedIcon(key, 26, false, true), sizedBox(5, 0),
                            text(r.count > 1 ? std::to_string(r.count) + "x " + L10n::render(name) : L10n::render(name),
                                 MarketStyle::plain(12, kInk, 500))},
                           {MainAxisAlignment::start, CrossAxisAlignment::center, MainAxisSize::min}));
  }
  if (p.isEmpty()) contents.push_back(text(L10n::render("Empty parcel"), MarketStyle::plain(12, kMuted)));
  BoxDecoration circle;
  circle.circle = true;
  circle.color = Color(b.colour).withOpacity(0.16);
  BoxDecoration d;
  d.color = Color(0xFF1A1511);
  d.border = BorderSide{Color(0xFF2E2720), 1};
  d.borderRadius = 6;
  return padding(
      EdgeInsets::symmetric(0, 3),
      keyed("market-parcel-" + p.id,
            decoratedBox(d, padding(EdgeInsets::all(10),
                                    row({container({.width = 36, .height = 36, .decoration = circle},
                                                   center(icon(b.icon, 18, Color(b.colour)))),
                                         sizedBox(10, 0),
                                         expanded(column({row({expanded(marketText(marketParcelTitle(p.reason),
                                                                                   MarketStyle::plain(13, kInk, 700))),
                                                               text(marketParcelDateLabel(p.createdAt.epochMicros),
                                                                    MarketStyle::plain(10.5, kMuted))}),
                                                          sizedBox(0, 4),
                                                          wrap(std::move(contents), WrapOptions{.spacing = 10, .runSpacing = 4})},
                                                         {MainAxisAlignment::start, CrossAxisAlignment::start,
                                                          MainAxisSize::min})),
                                         sizedBox(10, 0),
                                         keyed("market-collect-" + p.id,
                                               marketButton({.label = "Collect", .onTap = std::move(onCollect),
                                                             .icon = "download", .tone = MarketButtonTone::secondary,
                                                             .compact = true}))})))));
}

}  // namespace

// Shows the offers that are still active, split into selling and buying. The slot meters use
// sellCount and buyCount from the caller and not the list, whereas the section headers count the
// filtered offers, so the caller must supply counts that agree with the offers.
V marketMyOffersTab(const std::vector<MarketplaceOffer>& offers, int64_t sellCount, int64_t buyCount, int64_t now,
                    std::function<void()> onListFromBag, std::function<void(const MarketplaceOffer&)> onCancel) {
  std::vector<MarketplaceOffer> active;
  for (const auto& o : offers)
    if (o.status == MarketplaceOfferStatus::active) active.push_back(o);
  // Soonest to expire comes first, and being stable the sort leaves offers with the same expiry in
  // the order they arrived. Both sections below walk this one list, so each inherits the order.
  std::stable_sort(active.begin(), active.end(),
                   [](const MarketplaceOffer& a, const MarketplaceOffer& b) { return a.expiresAt < b.expiresAt; });
  // The list button gets its handler only while a sell slot is free: at 19 it is passed on, at 20
  // the button receives a null onTap. Buy slots play no part, as listing from the bag uses the
  // sell side.
  V header = padding(EdgeInsets::all(10),
                     wrap({slotMeter("Sell slots", sellCount, 20, kSell, "market-sell-slots"), sizedBox(16, 0),
                           slotMeter("Buy slots", buyCount, 20, kBuy, "market-buy-slots"), sizedBox(16, 0),
                           keyed("market-list-from-bag",
                                 marketButton({.label = "List from bag",
                                               .onTap = sellCount < 20 ? onListFromBag : nullptr,
                                               .icon = "backpack"}))},
                          WrapOptions{.spacing = 8, .runSpacing = 8}));
  V body;
  if (active.empty()) {
    body = marketEmptyState("receipt", "No active offers",
                            "List goods from your bag, or place a bid on any item from the Market tab.");
  } else {
    std::vector<V> list;
    size_t sells = 0, buys = 0;
    // Both sides are counted ahead of the passes, because a header is pushed before its rows and
    // needs the number by then.
    for (const auto& o : active) (o.side == MarketplaceSide::sell ? sells : buys)++;
    auto count = [](size_t n, uint32_t c) { return text(std::to_string(n), MarketStyle::plain(11, c, 700)); };
    // Pass 0 is selling, pass 1 buying. A side without offers is skipped along with its header.
    for (int pass = 0; pass < 2; ++pass) {
      const MarketplaceSide side = pass == 0 ? MarketplaceSide::sell : MarketplaceSide::buy;
      const size_t n = pass == 0 ? sells : buys;
      if (n == 0) continue;
      // The gap separates two sections, so it is added only when a selling section stands above.
      if (pass == 1 && sells > 0) list.push_back(sizedBox(0, 10));
      list.push_back(pass == 0 ? marketSectionHeader("Selling", kSell, count(n, kSell), "receipt")
                               : marketSectionHeader("Buying", kBuy, count(n, kBuy), "bag"));
      // The callback captures the offer by value. It runs on a later tap, when the local active
      // list is long gone, so a reference would dangle. The empty check sits inside the callback,
      // which means a row can be built without a cancel handler and a tap then does nothing.
      for (const auto& o : active)
        if (o.side == side) list.push_back(ownOfferRow(o, now, [onCancel, o] { if (onCancel) onCancel(o); }));
    }
    body = scrollView(padding(EdgeInsets::symmetric(10, 4),
                              column(std::move(list), {MainAxisAlignment::start, CrossAxisAlignment::stretch,
                                                       MainAxisSize::min})));
  }
  // The header keeps its natural height and the body takes the rest, which gives the scroll view a
  // bounded height to scroll in.
  return column({header, expanded(body)}, {MainAxisAlignment::start, CrossAxisAlignment::stretch});
}

// Shows a summary line above the parcels, newest first.
V marketMailboxTab(const std::vector<MarketplaceInboxEntry>& parcels,
                   std::function<void(const MarketplaceInboxEntry&)> onCollect, std::function<void()> onCollectAll) {
  // Returning early for an empty mailbox leaves at least one parcel for the code below, so the
  // heading never has to word a count of zero.
  if (parcels.empty())
    return marketEmptyState("mail", "Your Mailbox is empty",
                            "Purchases, sale proceeds and returned goods are delivered here for you to collect.");
  // Negative amounts are raised to zero before adding, so that one odd parcel cannot lower the
  // sum: 50, -5 and 20 give 70. This agrees with the cards, which show gold only when it is above
  // zero.
  int64_t gold = 0;
  for (const auto& p : parcels) gold += std::max<int64_t>(0, p.gold);
  std::vector<V> head{icon("mail", 17, Color(kGold)), sizedBox(8, 0),
                      keyed("market-parcels-waiting",
                            text(L10n::render(parcels.size() == 1 ? std::string("1 parcel waiting")
                                                                  : std::to_string(parcels.size()) + " parcels waiting"),
                                 MarketStyle::plain(13, kInk, 700)))};
  if (gold > 0) {
    head.push_back(sizedBox(10, 0));
    head.push_back(keyed("market-parcels-gold", marketGoldAmount(gold)));
  }
  head.push_back(spacer());
  head.push_back(keyed("market-collect-all",
                       marketButton({.label = "Collect All", .onTap = onCollectAll, .icon = "download"})));
  // The list builder below is called after this function has returned, as cards are needed.
  // Sharing ownership of the sorted copy keeps the parcels alive for as long as the list holds the
  // builder, independent of the caller's vector.
  auto sorted = std::make_shared<std::vector<MarketplaceInboxEntry>>(parcels);
  std::stable_sort(sorted->begin(), sorted->end(),
                   [](const MarketplaceInboxEntry& a, const MarketplaceInboxEntry& b) { return a.createdAt > b.createdAt; });
  // Only the index arrives from the list, so the builder must read the same sorted copy whose size
  // was given here. The collect callback takes its own copy of the entry and so does not depend on
  // the list when it is tapped.
  V list = make<LazyList>(int(sorted->size()), 78, [sorted, onCollect](BuildContext&, int i) -> V {
    const MarketplaceInboxEntry& p = (*sorted)[size_t(i)];
    return parcelCard(p, [onCollect, p] { if (onCollect) onCollect(p); });
  });
  return column({padding(EdgeInsets::all(10), row(std::move(head))), expanded(padding(EdgeInsets::symmetric(10, 0), list))},
                {MainAxisAlignment::start, CrossAxisAlignment::stretch});
}

}  // namespace vorthune
