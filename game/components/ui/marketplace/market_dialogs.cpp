// The Auction House's modal dialogs: post an offer, fill one, withdraw an
// own offer and pick goods from the bag. None sends anything; each gives
// the panel one result.
#include <algorithm>

#include "audio/game_sfx.h"
#include "components/catalogs/item_import.h"
#include "components/game/items/equipment_state_manager.h"
#include "components/game/items/weapon.h"
#include "components/ui/item_icons.h"
#include "components/ui/inventory/item_cells.h"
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

// Prices the new offer just ahead of the best one on its own side. Selling with a lowest ask of 50
// suggests 49, and an ask of 1 stays at 1, so the suggestion never drops from 1 to 0. Buying with
// a highest bid of 40 suggests 41.
std::optional<int64_t> marketSuggestedPrice(MarketplaceSide side, std::optional<int64_t> ask, std::optional<int64_t> bid) {
  if (side == MarketplaceSide::sell) {
    if (ask) return *ask > 1 ? *ask - 1 : *ask;
    // With no rival on the same side, the other side's best price is taken unchanged. With neither
    // price known the result is empty and the caller has nothing to prefill.
    return bid;
  }
  if (bid) return *bid + 1;
  return ask;
}

// The largest amount the quantity field offers for a new offer. A seller is bounded by the goods
// owned, a buyer by whole units the gold covers: 1000 gold at 300 each gives 3.
int64_t marketCreateMaxQuantity(MarketplaceSide side, int64_t owned, int64_t gold, int64_t unitPrice) {
  // A unit price below 1 means none has been entered yet, so the buyer gets the full 10000. The
  // test also keeps a zero price out of the division.
  const int64_t n = side == MarketplaceSide::sell ? owned : unitPrice < 1 ? 10000 : gold / unitPrice;
  // The clamp caps large holdings, so 25000 owned gives 10000, and turns a negative count into 0.
  // A result of 0 is possible, so callers must cope with it.
  return std::clamp<int64_t>(n, 0, 10000);
}

// The offer's side is the poster's, so a sell offer means the viewer is buying and gold is the
// limit. With 20 units left at 300 each and 1000 gold the result is 3. A price of 0 or less skips
// the division and leaves the remaining quantity as the limit.
int64_t marketFillMax(const MarketplaceOffer& offer, int64_t owned, int64_t gold) {
  if (offer.side == MarketplaceSide::sell)
    return offer.unitPriceGold > 0 ? std::min(offer.remainingQuantity, gold / offer.unitPriceGold)
                                   : offer.remainingQuantity;
  // The viewer sells into a buy offer, so the bound is the goods owned or what the offer still
  // wants, whichever is less. Gold plays no part here.
  return std::min(offer.remainingQuantity, owned);
}

namespace market_dialogs_detail {

// The expanded label takes the free width and pushes an optional trailing view to the right end. A
// null trailing view is left out of the row.
V fieldLabel(const std::string& label, V trailing = nullptr) {
  std::string up = label;
  // Capitals are made before translation, so L10n::render receives "PRICE PER UNIT" rather than
  // "Price per unit". The cast matters because std::toupper is undefined for negative char values,
  // which non-ASCII bytes can be.
  for (char& ch : up) ch = char(std::toupper(static_cast<unsigned char>(ch)));
  TextStyle s = MarketStyle::columnLabel();
  std::vector<V> parts{expanded(text(L10n::render(up), s))};
  if (trailing) parts.push_back(trailing);
  return padding(EdgeInsets::only(0, 12, 0, 6), row(std::move(parts)));
}

// Stretching across the width lets the ledger lines and the divider fill the box, while the
// minimum main size keeps it as tall as its lines.
V ledgerBox(std::vector<V> lines) {
  BoxDecoration d;
  d.border = BorderSide{Color(0xFF4A3F33), 1};
  d.borderRadius = 6;
  d.color = Color(0xFF15110D);
  return padding(EdgeInsets::only(0, 12, 0, 0),
                 decoratedBox(d, padding(EdgeInsets::all(10), column(std::move(lines), {MainAxisAlignment::start,
                                                                                       CrossAxisAlignment::stretch,
                                                                                       MainAxisSize::min}))));
}

// The infinite width means "as wide as the parent allows", so the divider needs a parent that
// bounds its width, as the stretched column in ledgerBox does.
V divider() { return padding(EdgeInsets::symmetric(0, 4), sizedBox(kInfinity, 1, coloredBox(Color(0xFF4A3F33)))); }

// A hint is muted with an info icon, for an entry that is not filled in yet. Otherwise the message
// is red and bolder with a warning icon. Both share one key, so a dialog should show at most one
// of these lines.
V validationLine(const std::string& message, bool hint) {
  const uint32_t c = hint ? kMuted : kRed;
  return keyed("market-validation",
               padding(EdgeInsets::only(0, 10, 0, 0),
                       row({icon(hint ? "info" : "warning", 15, Color(c)), sizedBox(6, 0),
                            expanded(marketText(message, MarketStyle::plain(12.5, c, hint ? 500 : 600), 2))})));
}

V note(const std::string& s) {
  return padding(EdgeInsets::only(0, 10, 0, 0), marketText(s, MarketStyle::plain(11.5, kMuted), 3));
}

// Leaves the compact flag of marketGoldAmount at false, so ledger sums appear in full digits. A
// given colour replaces the one from the price style, as for the red fee and a negative balance.
V amount(int64_t n, std::optional<uint32_t> colour = {}, bool emphasised = false) {
  TextStyle s = MarketStyle::price(emphasised ? 14 : 13);
  if (colour) s.color = Color(*colour);
  return marketGoldAmount(n, s, 13);
}

// A small tappable pill with a price from the market, which plays the click sound before or around
// the given action through GameSfx::withClick.
V priceHint(const std::string& label, int64_t price, uint32_t colour, std::function<void()> onTap) {
  BoxDecoration d;
  d.border = BorderSide{Color(colour).withOpacity(0.7), 1};
  d.borderRadius = 10;
  return tapTarget(container({.padding = EdgeInsets::symmetric(7, 2), .decoration = d},
                             row({text(L10n::render(label) + " ", MarketStyle::plain(10.5, colour, 700)),
                                  marketGoldAmount(price, MarketStyle::plain(10.5, colour, 700), 10)},
                                 {MainAxisAlignment::start, CrossAxisAlignment::center, MainAxisSize::min})),
                   GameSfx::withClick(std::move(onTap)));
}

}  // namespace market_dialogs_detail

using namespace market_dialogs_detail;

namespace {

// ---------------------------------------------------------------- create

class MarketCreateOfferDialog : public StatefulView {
 public:
  // The view carries the question and the callback; what the player edits lives in the state class
  // below.
  MarketCreateOfferDialog(MarketCreateOfferQuestion q, std::function<void(std::optional<MarketOfferDraft>)> done)
      : q(std::move(q)), done(std::move(done)) {}
  MarketCreateOfferQuestion q;
  // Receives the draft on posting and an empty optional on cancelling. It may be unset, which
  // finish checks.
  std::function<void(std::optional<MarketOfferDraft>)> done;
  std::unique_ptr<ViewStateBase> createState() const override;
};

// Holds two editable values, the quantity and the price text. Totals, limits, validation and the
// state of the confirm button are worked out from them again in each build, so a change to either
// must go through setState.
class MarketCreateOfferDialogState : public ViewState<MarketCreateOfferDialog> {
 public:
  void initState() override {
    _quantity = view().q.initialQuantity;
    // Fills in the price before the first build. Without a suggestion the field stays empty, which
    // unitPrice reads as 0.
    if (auto p = suggested()) _price.setText(std::to_string(*p));
  }
  bool selling() const { return view().q.side == MarketplaceSide::sell; }
  std::optional<int64_t> suggested() const { return marketSuggestedPrice(view().q.side, view().q.lowestAsk, view().q.highestBid); }
  // The text field is the single source of the price, so there is no separate number to keep in
  // step with it.
  int64_t unitPrice() const { return marketReadNumber(_price.text()); }
  // Used by the price hints. The price sits in the controller, not in a state field, so the empty
  // setState is there to make build read the new text.
  void setPrice(int64_t p) {
    _price.setText(std::to_string(p));
    setState([] {});
  }

  V build(BuildContext&) override {
    const MarketCreateOfferQuestion& q = view().q;
    // Read once per build so that validation, quote, quantity limit and the posted draft all use
    // the same price.
    const int64_t price = unitPrice();
    // An empty result means the offer can be posted. Any message both appears under the ledger and
    // leaves the confirm button without an action.
    const std::optional<std::string> message =
        validateMarketOffer(q.side, q.key, _quantity, price, q.owned, q.gold, q.usedSlots);
    const MarketTradeQuote quote = MarketTradeQuote::of(_quantity, price);
    // The quote's total is optional; when it is absent the ledger shows 0 and the buyer's gold
    // after posting equals the present gold.
    const int64_t total = quote.total.value_or(0);
    const uint32_t accent = selling() ? kSell : kBuy;

    // The line under the item name shows what limits the player: gold for a buyer, coins or goods
    // owned for a seller.
    V under;
    if (!selling()) under = marketText("Your gold: " + formatCompactCurrency(q.gold), MarketStyle::plain(12, kMuted));
    else if (q.key.kind == MarketplaceCommodityKind::vyreCoins)
      under = marketText("You own " + formatCompactCurrency(q.owned) + " Vyre Coins", MarketStyle::plain(12, kMuted));
    else under = marketText("In your bag: " + std::to_string(q.owned), MarketStyle::plain(12, kMuted));

    std::vector<V> body{marketItemHeader(q.key, under, q.side)};
    body.push_back(fieldLabel("Amount"));
    // The limit follows the price: with 1000 gold, going from 100 to 300 each lowers it from 10 to
    // 3. The chosen quantity is not changed by that here, so validation receives it as it stands.
    body.push_back(make<MarketQuantityField>(
        _quantity, marketCreateMaxQuantity(q.side, q.owned, q.gold, price),
        [this](int64_t n) { setState([&] { _quantity = n; }); }, "market-create-quantity"));
    std::vector<V> hints;
    // The closure keeps its own copy of the price because it runs on a later tap, after this build
    // has returned.
    if (q.lowestAsk) hints.push_back(priceHint("Low", *q.lowestAsk, kSell, [this, p = *q.lowestAsk] { setPrice(p); }));
    if (q.highestBid) {
      // The gap is added only between two hints, so a lone bid has no blank in front of it.
      if (!hints.empty()) hints.push_back(sizedBox(6, 0));
      hints.push_back(priceHint("Bid", *q.highestBid, kBuy, [this, p = *q.highestBid] { setPrice(p); }));
    }
    // Passing null when there are no hints keeps an empty row out of the label line. The condition
    // is evaluated before the hints are moved from.
    body.push_back(fieldLabel("Price per unit", hints.empty() ? nullptr
                                                               : row(std::move(hints), {MainAxisAlignment::end,
                                                                                        CrossAxisAlignment::center,
                                                                                        MainAxisSize::min})));
    // From 10000 up the price is also shown in compact form beside the typed digits; below that
    // the field has no suffix.
    V readback = price >= 10000 ? keyed("market-create-price-readback",
                                        text(formatCompactCurrency(price), MarketStyle::plain(11, kMuted, 600)))
                                : nullptr;
    // The controller already holds the typed text, so onChanged ignores its argument and just
    // triggers a rebuild. Twelve digits reach at most 999999999999, and times the 10000 unit cap
    // that stays below 10^16, well within int64_t.
    body.push_back(marketTextField({.controller = &_price,
                                    .hint = "Gold each",
                                    .prefix = marketGoldIcon(16),
                                    .suffix = readback,
                                    .onChanged = [this](const std::string&) { setState([] {}); },
                                    .numeric = true,
                                    .maxLength = 12,
                                    .key = "market-create-price"}));
    if (selling()) {
      // The fee and the proceeds come from the same quote as the total, so the three lines
      // describe one quantity and price.
      body.push_back(ledgerBox({marketLedgerLine("Total value", amount(total), false),
                                marketLedgerLine("Market fee (3%)", amount(quote.fee(), kRed), false), divider(),
                                keyed("market-create-receive",
                                      marketLedgerLine("You receive", amount(quote.sellerProceeds(), {}, true), true))}));
    } else {
      // May go below zero, and is then drawn red. With 1000 gold and a quantity of 3, raising the
      // price from 300 to 400 makes the total 1200 and this -200.
      const int64_t after = q.gold - total;
      body.push_back(ledgerBox({marketLedgerLine("Gold reserved", amount(total, {}, true), true),
                                keyed("market-create-after",
                                      marketLedgerLine("Gold after posting",
                                                       amount(after, after < 0 ? std::optional<uint32_t>(kRed)
                                                                               : std::nullopt),
                                                       false))}));
    }
    // A price or quantity of 0 or less counts as an unfinished entry and gets the muted hint.
    // Other messages appear as red warnings.
    if (message) body.push_back(validationLine(*message, price <= 0 || _quantity <= 0));
    body.push_back(note(selling() ? "Goods are held by the Auctioneer for 7 days. The fee is taken only when a sale completes."
                                  : "Gold is held by the Auctioneer for 7 days. Purchases arrive in your Mailbox."));
    // Left empty while there is a message, which is what disables the button. The price is
    // captured by value and the quantity is read on tap; they agree because each edit rebuilds
    // this closure.
    std::function<void()> post;
    if (!message) post = [this, price] { finish(MarketOfferDraft{_quantity, price}); };
    return marketDialogFrame(
        {.title = selling() ? "Post Sell Offer" : "Post Buy Offer",
         .body = column(std::move(body), {MainAxisAlignment::start, CrossAxisAlignment::stretch, MainAxisSize::min}),
         .actions = {keyed("market-dialog-cancel", marketButton({.label = "Cancel",
                                                                 .onTap = [this] { finish(std::nullopt); },
                                                                 .tone = MarketButtonTone::secondary})),
                     keyed("market-create-confirm",
                           marketButton({.label = "Post Offer", .onTap = post, .icon = "hammer",
                                         .tone = selling() ? MarketButtonTone::sell : MarketButtonTone::buy}))},
         .accent = accent,
         .icon = selling() ? "receipt" : "bag",
         .maxWidth = 440});
  }

 private:
  // Calls a local copy of the callback, so the function object stays alive even if closing the
  // dialog destroys the view that holds it.
  void finish(std::optional<MarketOfferDraft> d) {
    if (auto f = view().done) f(d);
  }
  int64_t _quantity = 1;
  // The text field keeps a raw pointer to this controller, so it must live in the state and not in
  // a local of build.
  TextEditingController _price;
};

// Defined down here because the state class must be complete before make_unique can create it.
std::unique_ptr<ViewStateBase> MarketCreateOfferDialog::createState() const {
  return std::make_unique<MarketCreateOfferDialogState>();
}

// ---------------------------------------------------------------- fill

class MarketFillOfferDialog : public StatefulView {
 public:
  MarketFillOfferDialog(MarketplaceOffer o, int64_t owned, int64_t gold, std::function<void(std::optional<int64_t>)> d)
      : offer(std::move(o)), owned(owned), gold(gold), done(std::move(d)) {}
  // Offer, owned count and gold are copies from the moment the dialog was opened; nothing in this
  // class refreshes them.
  MarketplaceOffer offer;
  int64_t owned, gold;
  // Receives the number of units to trade, or an empty optional on cancelling.
  std::function<void(std::optional<int64_t>)> done;
  std::unique_ptr<ViewStateBase> createState() const override;
};

class MarketFillOfferDialogState : public ViewState<MarketFillOfferDialog> {
 public:
  void initState() override {
    // Computed once, unlike the limit in the create dialog, because the unit price here is fixed
    // by the offer.
    _max = marketFillMax(view().offer, view().owned, view().gold);
    // Starts at the most the player can trade. When that is 0 it starts at 1, so validation is
    // asked about a real amount and can give its reason.
    _quantity = _max > 0 ? _max : 1;
  }
  V build(BuildContext&) override {
    const MarketFillOfferDialog& v = view();
    // The player takes the opposite side of the offer: a sell offer is bought from, a buy offer is
    // sold to. The title, ledger, colours and confirm button follow from this flag.
    const bool buying = v.offer.side == MarketplaceSide::sell;
    const std::optional<std::string> message = validateMarketFill(v.gold, v.offer, v.owned, _quantity);
    const MarketTradeQuote quote = MarketTradeQuote::of(_quantity, v.offer.unitPriceGold);
    const int64_t total = quote.total.value_or(0);
    V under = row({text(formatExactCurrency(v.offer.remainingQuantity) + L10n::render(" available at "),
                        MarketStyle::plain(12, kMuted)),
                   marketGoldAmount(v.offer.unitPriceGold, MarketStyle::price(12), 12),
                   text(L10n::render(" each"), MarketStyle::plain(12, kMuted))},
                  {MainAxisAlignment::start, CrossAxisAlignment::center, MainAxisSize::min});
    std::vector<V> body{marketItemHeader(v.offer.key, under, std::nullopt)};
    // Shows the resource that marketFillMax used as its limit, gold when buying or goods owned
    // when selling.
    V have = buying ? row({text(L10n::render("Gold: "), MarketStyle::plain(11, kMuted)),
                           marketGoldAmount(v.gold, MarketStyle::price(11), 11, true)},
                          {MainAxisAlignment::end, CrossAxisAlignment::center, MainAxisSize::min})
                    : text(L10n::render("You have: ") + formatExactCurrency(v.owned), MarketStyle::plain(11, kMuted));
    body.push_back(fieldLabel("Amount", have));
    body.push_back(make<MarketQuantityField>(_quantity, _max, [this](int64_t n) { setState([&] { _quantity = n; }); }));
    if (buying) {
      // Turns negative when not even one unit is affordable. With 50 gold and a price of 80 the
      // limit is 0, the quantity starts at 1 and the line shows -30 in red.
      const int64_t after = v.gold - total;
      body.push_back(ledgerBox({marketLedgerLine("Total cost", amount(total, {}, true), true),
                                marketLedgerLine("Gold after", amount(after, after < 0 ? std::optional<uint32_t>(kRed)
                                                                                       : std::nullopt),
                                                 false)}));
    } else {
      body.push_back(ledgerBox({marketLedgerLine("Total value", amount(total), false),
                                marketLedgerLine("Market fee (3%)", amount(quote.fee(), kRed), false), divider(),
                                marketLedgerLine("You receive", amount(quote.sellerProceeds(), {}, true), true)}));
    }
    // Passes false for the hint, so a message here is drawn as a red warning; the quantity starts
    // at 1 or more and there is no price left to fill in.
    if (message) body.push_back(validationLine(*message, false));
    body.push_back(note(buying ? "Purchased goods are delivered to your Mailbox."
                               : "Gold from the sale is delivered to your Mailbox."));
    std::function<void()> confirm;
    // The quantity is read on tap, through this, so it is the current value of the state and not a
    // copy from the build.
    if (!message) confirm = [this] { finish(_quantity); };
    return marketDialogFrame(
        {.title = buying ? "Buy from Offer" : "Sell to Offer",
         .body = column(std::move(body), {MainAxisAlignment::start, CrossAxisAlignment::stretch, MainAxisSize::min}),
         .actions = {keyed("market-dialog-cancel", marketButton({.label = "Cancel",
                                                                 .onTap = [this] { finish(std::nullopt); },
                                                                 .tone = MarketButtonTone::secondary})),
                     keyed("market-fill-confirm",
                           marketButton({.label = buying ? "Buy" : "Sell", .onTap = confirm,
                                         .tone = buying ? MarketButtonTone::buy : MarketButtonTone::sell}))},
         .accent = buying ? kBuy : kSell,
         .icon = buying ? "bag" : "receipt",
         .maxWidth = 420});
  }

 private:
  // Both buttons end here, Cancel with an empty optional. The callback is copied first for the
  // same reason as in the create dialog.
  void finish(std::optional<int64_t> n) {
    if (auto f = view().done) f(n);
  }
  int64_t _max = 0, _quantity = 1;
};

std::unique_ptr<ViewStateBase> MarketFillOfferDialog::createState() const {
  return std::make_unique<MarketFillOfferDialogState>();
}

// ---------------------------------------------------------------- picker

V pickerTile(const Item& item, bool listable, std::function<void()> onPick) {
  // An item may have no craft data, in which case the name is built from a null pointer in its
  // place.
  const std::string name = ItemDisplay::name({item.classID(), item.enhanceLevel, item.craft() ? &*item.craft() : nullptr});
  ItemIconOptions o;
  o.enhanceLevel = item.enhanceLevel;
  o.materialTier = item.materialTier;
  // Without craft data the flag stays unset, which is distinct from being set to false.
  o.unique = item.craft() ? std::optional<bool>(item.craft()->isUnique()) : std::nullopt;
  // The glow needs a weapon that has an attack element and spends at least 1 mana per shot. For
  // other item types the cast gives null and the option is left alone.
  if (const auto* w = dynamic_cast<const Weapon*>(&item); w && w->attackElement && w->manaPerShot >= 1)
    o.elementGlow = w->attackElement;
  // Later layers are drawn over earlier ones, so name, count and lock sit on top of the icon. The
  // bottom inset of 16 leaves room for the name.
  std::vector<V> layers{positionedFill(padding(EdgeInsets::only(6, 4, 6, 16), ItemSprites::icon(item.artClassId(), o))),
                        positioned(PositionedSpec{.left = 2, .right = 2, .bottom = 2},
                                   marketText(name, MarketStyle::plain(9.5, kInk), 1, TextAlign::center))};
  // A single item gets no count; a stack of 5 shows "x5" in the top right corner.
  if (item.count() > 1)
    layers.push_back(positioned(PositionedSpec{.top = 2, .right = 4},
                                text("x" + std::to_string(item.count()), MarketStyle::plain(10, kInk, 700))));
  if (!listable) layers.push_back(positioned(PositionedSpec{.left = 3, .top = 3}, icon("lock", 12, Color(kMuted))));
  BoxDecoration d;
  d.color = Color(0xFF1C1713);
  d.border = BorderSide{Color(0xFF4A3F33), 1};
  d.borderRadius = 6;
  V tile = decoratedBox(d, stack(std::move(layers)));
  tile = tooltip(L10n::render(listable ? name : name + " - cannot be traded"), tile);
  // Returns before the tap target is added, so a faded tile still has its tooltip but cannot be
  // picked.
  if (!listable) return opacity(0.32, tile);
  return tapTarget(tile, GameSfx::withClick(std::move(onPick)));
}

}  // namespace

// ---------------------------------------------------------------- openers

engine::Future<std::optional<MarketOfferDraft>> showMarketCreateOfferDialog(BuildContext& c, MarketCreateOfferQuestion q) {
  // The builder captures the question by value, since it can run after this function and its
  // parameter are gone.
  return showDialogFor<MarketOfferDraft>(c, [q](BuildContext& dc) -> V {
    return make<MarketCreateOfferDialog>(q, [&dc](std::optional<MarketOfferDraft> d) {
      // popRoute takes a plain draft, so the optional is unpacked here. Popping without a value is
      // how cancelling is reported.
      if (d) popRoute(dc, *d);
      else popRoute(dc);
    });
  });
}

// The future gives the number of units, with no price, since the offer already fixes that. The
// offer and both figures are copied into the builder.
engine::Future<std::optional<int64_t>> showMarketFillOfferDialog(BuildContext& c, MarketplaceOffer offer, int64_t owned,
                                                                 int64_t gold) {
  return showDialogFor<int64_t>(c, [offer, owned, gold](BuildContext& dc) -> V {
    return make<MarketFillOfferDialog>(offer, owned, gold, [&dc](std::optional<int64_t> n) {
      if (n) popRoute(dc, *n);
      else popRoute(dc);
    });
  });
}

// Gives true for "Withdraw" and false for "Keep". An optional holding false still tests as true in
// a plain if, so callers must compare the value inside it.
engine::Future<std::optional<bool>> showMarketCancelOfferDialog(BuildContext& c, MarketplaceOffer offer) {
  return showDialogFor<bool>(c, [offer](BuildContext& dc) -> V {
    const bool sell = offer.side == MarketplaceSide::sell;
    V under = marketText(formatExactCurrency(offer.remainingQuantity) + " left at " +
                             formatExactCurrency(offer.unitPriceGold) + " gold each",
                         MarketStyle::plain(12, kMuted));
    return marketDialogFrame(
        {.title = "Withdraw Offer",
         .body = column({marketItemHeader(offer.key, under, offer.side),
                         note(sell ? "Unsold goods will be returned to your Mailbox."
                                   : "Reserved gold will be returned to your Mailbox.")},
                        {MainAxisAlignment::start, CrossAxisAlignment::stretch, MainAxisSize::min}),
         .actions = {keyed("market-dialog-cancel", marketButton({.label = "Keep",
                                                                 .onTap = [&dc] { popRoute(dc, false); },
                                                                 .tone = MarketButtonTone::secondary})),
                     keyed("market-cancel-confirm", marketButton({.label = "Withdraw",
                                                                  .onTap = [&dc] { popRoute(dc, true); },
                                                                  .icon = "undo",
                                                                  .tone = MarketButtonTone::danger}))},
         .accent = kRed,
         .icon = "undo",
         .maxWidth = 400});
  });
}

// The result is the position of the item in the bag, not the item itself, so it means the same
// goods only while the bag keeps its order.
engine::Future<std::optional<int64_t>> showMarketInventoryPicker(BuildContext& c) {
  return showDialogFor<int64_t>(c, [](BuildContext& dc) -> V {
    // Rebuilds when the equipment notifier fires, so tiles and the empty state follow changes to
    // the bag while the dialog is open. The fixed height of 380 gives the expanded grid below a
    // bounded space to fill.
    V body = sizedBox(kInfinity, 380, listenableBuilder(&equipmentStateManager().notifier, [&dc](BuildContext&) -> V {
      const Inventory* bag = marketplaceBag();
      // Counts what can be listed, skipping empty slots. With no bag at all the count stays 0.
      int64_t listable = 0;
      if (bag)
        for (int64_t i = 0; i < bag->len(); ++i)
          if (ItemPtr it = bag->at(i); it && marketplaceCanListBagItem(*it)) ++listable;
      // Also covers the missing bag, so this return must stay ahead of the dereference in the grid
      // call below.
      if (listable == 0)
        return marketEmptyState("backpack", "No listable items in your bag",
                                "Unique, bound and currency items cannot be traded at the Auction House.");
      // The grid passes each slot's index with its item. An empty slot gets a plain tile without a
      // tap action.
      V grid = inventory_ui::inventorySelectionGrid(*bag, [&dc](BuildContext&, int64_t i, const ItemPtr& it) -> V {
        if (!it) return inventory_ui::emptyInventorySelectionTile();
        // The tile uses the same check as the count above, so a bag that passed the empty test has
        // at least one tile to pick. The index is captured by value and becomes the dialog's
        // result.
        return keyed("market-pick-" + std::to_string(i),
                     pickerTile(*it, marketplaceCanListBagItem(*it), [&dc, i] { popRoute(dc, i); }));
      });
      return column({marketText("Choose the goods to put up for sale. Greyed-out items cannot be traded.",
                                MarketStyle::plain(12, kMuted), 2),
                     sizedBox(0, 10), expanded(keyed("market-pick-grid", grid))},
                    {MainAxisAlignment::start, CrossAxisAlignment::stretch});
    }));
    // The sole button is Cancel, which pops without a value; picking a tile closes the dialog by
    // itself.
    return marketDialogFrame({.title = "List from bag",
                              .body = body,
                              .actions = {keyed("market-dialog-cancel",
                                                marketButton({.label = "Cancel", .onTap = [&dc] { popRoute(dc); },
                                                              .tone = MarketButtonTone::secondary}))},
                              .accent = kGold,
                              .icon = "backpack",
                              .maxWidth = 600});
  });
}

}  // namespace vorthune
