/*
 * Draws the Auction House and turns its buttons and dialogs into market requests. An action goes
 * through submit, which stamps the actor and a new request id and hands the intent to the world.
 * The answer returns through onMarketEvent, which updates the shared overlay state first and then
 * shows a notice. Offers and parcels are drawn from the last snapshot, while gold, bag and coins
 * are read live from the character and the world. Dialog answers arrive later, so their handlers
 * check that the panel is still mounted.
 */
#include "components/ui/marketplace/marketplace_panel.h"

#include <chrono>

#include "audio/game_sfx.h"
#include "components/game/items/equipment_state_manager.h"
#include "components/ui/marketplace/marketplace_overlay_state.h"
#include "components/ui/inventory/inventory_panel.h"
#include "components/ui/marketplace/market_controls.h"
#include "l10n/l10n.h"
#include "platform/runtime/executor.h"
#include "platform/ui/gestures.h"
#include "platform/ui/kit.h"
#include "platform/ui/layout.h"
#include "platform/ui/navigator.h"
#include "platform/ui/notifier.h"
#include "platform/ui/painting.h"
#include "platform/ui/ui_root.h"
#include "sim/protocol/event_economy.h"
#include "sim/protocol/intent_trade.h"

namespace vorthune {

using namespace engine::ui;
using namespace market_colours;

// Searches a fixed table from the top. A code without a row, the empty one included, falls through
// to the general sentence at the end, so the caller has a text to show in every case.
std::string marketplaceRejectionMessage(const std::string& code) {
  static const std::pair<const char*, const char*> kTexts[] = {
      {"npc_not_in_range", "Stand closer to the Auctioneer"},
      {"insufficient_gold", "Not enough gold"},
      {"insufficient_vyre_coins", "Not enough Vyre Coins"},
      {"item_not_in_bag", "That item is not in your bag"},
      {"offer_limit", "All offer slots of that type are in use"},
      {"offer_not_found", "That offer is no longer available"},
      {"cannot_fill_own_offer", "You cannot trade with your own offer"},
      {"inventory_full", "Your bag is full - make room to collect"},
      {"inbox_empty", "Nothing to collect"},
      {"unknown_item", "That item cannot be traded on the market"},
      {"invalid_offer", "Invalid amount or price"},
      {"invalid_quantity", "Invalid amount or price"},
      {"purchase_commit_failed", "Could not save that offer. Try again."},
      {"account_state_conflict", "The market changed. Try again."}};
  for (const auto& [c, text] : kTexts)
    if (code == c) return text;
  return "The Auctioneer refused the request";
}

// The counter keeps two ids apart when both are made in the same microsecond: at 1700 the first
// two requests of a panel are "mkt-1700-0" and "mkt-1700-1".
std::string marketplaceRequestId(int64_t micros, int64_t counter) {
  return "mkt-" + std::to_string(micros) + "-" + std::to_string(counter);
}

// Null until a character is bound, so callers test it before reading a slot. It points at the live
// bag, not a copy: what a slot held before a dialog may have changed after it.
const Inventory* marketplaceBag() {
  EquipmentStateManager& e = equipmentStateManager();
  return e.bound() ? &e.character().inventory() : nullptr;
}
// Zero while no character is bound; the dialogs then work with an empty purse.
int64_t marketplaceGold() {
  EquipmentStateManager& e = equipmentStateManager();
  return e.bound() ? e.character().gold() : 0;
}
// Coins are asked of the trade world, unlike gold, which belongs to the bound character. Without a
// world the balance reads as zero.
int64_t marketplaceVyreCoins() {
  const auto& world = marketplaceOverlayStateManager().world;
  return world ? world->vyreCoins() : 0;
}
int64_t marketplaceNowMicros() { return tradeNowMicros(marketplaceOverlayStateManager().world); }

namespace {

// The order must match the tab list in panel(): the tab bar reports an index that is cast straight
// to this enum, so index 2 opens the mailbox.
enum class MarketTab { market, mine, mailbox };

// Works on any intent type that has these five fields, so sell and buy offers name their goods in
// the same way. A new field in the key has to be added here too, or the intent goes out without
// it.
void fillKey(auto& intent, const MarketplaceItemKey& key) {
  intent.commodityKind = key.kind;
  intent.itemClassId = key.itemClassId;
  intent.enhanceLevel = key.enhanceLevel;
  intent.materialTier = key.materialTier;
  intent.attackElement = key.attackElement;
}

class MarketplacePanelState : public ViewState<MarketplacePanel>, public MarketAnswersPanel {
 public:
  // Registration comes before the browse request, because the answer may arrive inside that call
  // and would otherwise find no panel to take it.
  void initState() override {
    MarketplaceOverlayStateManager& m = marketplaceOverlayStateManager();
    m.shownPanel = this;
    // Two sources cause a redraw: the market state for snapshots and refusals, and the equipment
    // notifier for changes on the character's side.
    _sources = std::make_unique<MergedListenable>(std::vector<Listenable*>{&m, &equipmentStateManager().notifier});
    browse();
  }
  void dispose() override {
    MarketplaceOverlayStateManager& m = marketplaceOverlayStateManager();
    // A panel shown in its place meanwhile keeps the answers.
    if (m.shownPanel == this) m.shownPanel = nullptr;
    // A pending notice timer has no more work once the panel is gone.
    _noticeTimer.cancel();
  }

  V build(BuildContext&) override {
    return listenableBuilder(_sources.get(), [this](BuildContext& c) -> V { return panel(c); });
  }

 private:
  // Null before the first snapshot of the run. The manager owns the object and the next snapshot
  // replaces it, so read it afresh and don't keep the pointer past a submit or a dialog.
  const MarketplaceSnapshotEvent* snap() const { return marketplaceOverlayStateManager().lastSnapshot().get(); }

  // ---- requests

  std::string nextRequestId() { return marketplaceRequestId(marketplaceNowMicros(), _counter++); }

  // The one way out for requests. Takes any intent with an actorId and a requestId and fills in
  // both, so callers set just the fields of their own action. The optional text is shown when a
  // snapshot answers.
  template <class I>
  void submit(I intent, std::optional<std::string> onSuccess = std::nullopt) {
    // Held for the call: a closing world drops the state's share inside it.
    const std::shared_ptr<TradeWorld> world = marketplaceOverlayStateManager().world;
    // A missing world and one that does not simulate end here alike: the player gets a notice, and
    // no id is used up.
    if (!simulatingWorld(world)) {
      showNotice("The Auction House is closed right now", true);
      return;
    }
    intent.actorId = "local";
    intent.requestId = nextRequestId();
    // Before the hand-over: in solo play the answer can come back inside it.
    _pendingSuccess = std::move(onSuccess);
    // Nothing after this line may rely on the panel's earlier state, since the answer may already
    // have been handled when the call returns.
    world->submit(makeIntent(std::move(intent)));
  }

  void browse() { submit(BrowseMarketplaceIntent{}); }

  // The shared state is updated before the mounted check, so a snapshot is kept even if this panel
  // can no longer draw it.
  void onMarketEvent(const SimEvent& e) override {
    marketplaceOverlayStateManager().applyEvent(e);
    if (!mounted()) return;
    if (const auto* r = eventAs<MarketplaceRejectedEvent>(e)) {
      // Dropped on a refusal, or the next plain refresh would announce a success that never
      // happened.
      _pendingSuccess.reset();
      showNotice(marketplaceRejectionMessage(r->reason), true);
    } else if (eventAs<MarketplaceSnapshotEvent>(e) && _pendingSuccess) {
      // Copied out and cleared first, so the text is shown once and later snapshots redraw without
      // a notice.
      std::string s = *_pendingSuccess;
      _pendingSuccess.reset();
      showNotice(s, false);
    }
  }

  // Shows one notice at a time, refusals for 6 seconds and successes for 4.
  void showNotice(const std::string& text, bool error) {
    // Without this the older notice's timer would clear the newer one: a success at 0 s followed
    // by a refusal at 3 s would vanish at 4 s instead of 9 s.
    _noticeTimer.cancel();
    setState([&] {
      _notice = text;
      _noticeIsError = error;
    });
    // The flag is held by the callback itself, so it can be tested before `this` is touched.
    auto alive = mountedFlag();
    _noticeTimer = engine::Executor::current().addTimer(engine::milliseconds(error ? 6000 : 4000), [this, alive] {
      if (!alive || !*alive) return;
      setState([&] { _notice.reset(); });
    });
  }

  // ---- dialogs

  void createOffer(const MarketplaceItemKey& key, MarketplaceSide side, std::optional<int64_t> initialQuantity = {},
                   std::optional<int64_t> inventoryIndex = {}) {
    // Before the first snapshot the order book is built from an empty list, so the dialog opens
    // without a lowest ask or highest bid.
    const MarketplaceSnapshotEvent* s = snap();
    static const std::vector<MarketplaceOffer> kNone;
    const MarketOrderBook book = MarketOrderBook::forKey(s ? s->offers : kNone, key);
    const int64_t owned = MarketItemVisuals::ownedCount(key, marketplaceBag(), marketplaceVyreCoins());
    const bool sell = side == MarketplaceSide::sell;
    // Used slots are counted per side: a sell question carries the sell count, a buy question the
    // buy count.
    MarketCreateOfferQuestion q{side, key, owned, marketplaceGold(),
                                s ? (sell ? s->mySellCount : s->myBuyCount) : 0, book.lowestAsk(), book.highestBid()};
    // An amount given by the caller wins. Otherwise buying starts at 1, and selling starts at
    // everything owned, except that coins, or goods the player has none of, start at 1. Owning 37
    // of an item proposes 37; owning 500 coins proposes 1.
    q.initialQuantity = initialQuantity ? *initialQuantity
                        : !sell         ? 1
                        : (owned < 1 || key.kind == MarketplaceCommodityKind::vyreCoins) ? 1
                                                                                        : owned;
    auto alive = mountedFlag();
    showMarketCreateOfferDialog(context(), q).then([this, alive, key, side, inventoryIndex](const std::optional<MarketOfferDraft>& d) {
      if (!d || !alive || !*alive) return;
      const std::string name = MarketItemVisuals::name(key);
      if (side == MarketplaceSide::sell) {
        CreateMarketplaceSellOfferIntent i;
        fillKey(i, key);
        // The slot picked in the bag wins. Coins lie in no slot and send -1; other goods look up
        // their first slot now, after the dialog, because the bag may have changed while it was
        // open.
        i.inventoryIndex = inventoryIndex ? *inventoryIndex
                           : key.kind == MarketplaceCommodityKind::vyreCoins
                               ? -1
                               : MarketItemVisuals::firstBagIndex(key, marketplaceBag());
        i.quantity = d->quantity;
        i.unitPriceGold = d->unitPrice;
        submit(std::move(i), "Sell offer posted for " + name);
      } else {
        CreateMarketplaceBuyOfferIntent i;
        fillKey(i, key);
        i.quantity = d->quantity;
        i.unitPriceGold = d->unitPrice;
        submit(std::move(i), "Buy offer posted for " + name);
      }
    });
  }

  void fill(const MarketplaceOffer& offer) {
    // The offer's side is the other party's: filling a sell offer is a purchase, which picks the
    // success text below. The handler captures the id by value, since the offer reference need not
    // outlive the dialog.
    const int64_t owned = MarketItemVisuals::ownedCount(offer.key, marketplaceBag(), marketplaceVyreCoins());
    auto alive = mountedFlag();
    showMarketFillOfferDialog(context(), offer, owned, marketplaceGold())
        .then([this, alive, id = offer.id, buying = offer.side == MarketplaceSide::sell](const std::optional<int64_t>& n) {
          if (!n || !alive || !*alive) return;
          FillMarketplaceOfferIntent i;
          i.offerId = id;
          i.quantity = *n;
          submit(std::move(i), buying ? "Purchase complete - collect it from your Mailbox"
                                      : "Sale complete - collect your gold from the Mailbox");
        });
  }

  void cancel(const MarketplaceOffer& offer) {
    auto alive = mountedFlag();
    showMarketCancelOfferDialog(context(), offer).then([this, alive, id = offer.id](const std::optional<bool>& yes) {
      // An empty answer and a plain no both leave the offer standing.
      if (!yes || !*yes || !alive || !*alive) return;
      CancelMarketplaceOfferIntent i;
      i.offerId = id;
      submit(std::move(i), "Offer withdrawn - escrow returned to your Mailbox");
    });
  }

  void selectFromInventory() {
    auto alive = mountedFlag();
    showMarketInventoryPicker(context()).then([this, alive](const std::optional<int64_t>& slot) {
      if (!slot || !alive || !*alive) return;
      // The picker returned a slot number, not an item, so the slot is read again: it may be empty
      // by now or hold goods that can't be listed.
      const Inventory* bag = marketplaceBag();
      ItemPtr item = bag ? bag->at(*slot) : nullptr;
      if (!item || !marketplaceCanListBagItem(*item)) {
        showNotice("That item cannot be traded on the market", true);
        return;
      }
      const MarketplaceItemKey key = marketplaceKeyForBagItem(*item);
      setState([&] { _selected = key; });
      // Proposes the size of this stack, not the whole amount owned: with stacks of 20 and 17,
      // picking the first starts the dialog at 20.
      createOffer(key, MarketplaceSide::sell, item->count(), *slot);
    });
  }

  // An absent id stands for all parcels; a given one collects that parcel alone.
  void collect(std::optional<std::string> entryId) {
    CollectMarketplaceInboxIntent i;
    const bool all = !entryId;
    i.entryId = std::move(entryId);
    submit(std::move(i), all ? "All parcels collected" : "Parcel collected");
  }

  // ---- drawing

  V panel(BuildContext& c) {
    const MarketplaceSnapshotEvent* s = snap();
    const size_t parcels = s ? s->inbox.size() : 0;
    // Both sides together: 3 sell and 5 buy offers label the tab "My Offers (8)". With none open
    // the label has no number.
    const int64_t open = s ? s->mySellCount + s->myBuyCount : 0;
    const UiRoot* root = c.rootOrNull();
    const bool narrow = root && root->viewSize().width < 640;
    std::vector<MarketTabSpec> tabs{{"Market", "storefront", 0},
                                    {open >= 1 ? "My Offers (" + std::to_string(open) + ")" : "My Offers", "receipt", 0},
                                    {"Mailbox", "mail", int64_t(parcels)}};
    std::vector<V> body{marketTabBar(tabs, int(_tab),
                                     [this](int i) {
                                       // Tapping the current tab makes no sound and causes no
                                       // redraw.
                                       if (MarketTab(i) == _tab) return;
                                       GameSfx::ui("ui/tab_switch");
                                       setState([&] { _tab = MarketTab(i); });
                                     },
                                     narrow)};
    if (_notice)
      body.push_back(padding(EdgeInsets::only(0, 6, 0, 0), marketNoticeBanner(*_notice, _noticeIsError, [this] {
                               setState([&] { _notice.reset(); });
                             })));
    body.push_back(expanded(padding(EdgeInsets::only(0, 6, 0, 0), tabView())));
    body.push_back(balanceBar(open, s == nullptr));
    inventory_ui::InventoryPanel frame;
    frame.title = L10n::render("Auction House");
    frame.subtitle = L10n::render("Trade with every adventurer in the realm");
    frame.onClose = view().close;
    frame.width = 1120;
    frame.height = 680;
    frame.body = padding(EdgeInsets::all(10), column(std::move(body), {MainAxisAlignment::start, CrossAxisAlignment::stretch}));
    BoxDecoration scrim;
    scrim.color = Color(0xCC000000);
    // The scrim lies under the panel and is opaque to touches, so a tap that reaches it closes the
    // house and goes no further.
    return stack({positionedFill(keyed("market-scrim", gestureDetector(decoratedBox(scrim),
                                                                       GestureCallbacks{.onTap = view().close},
                                                                       HitBehavior::opaque))),
                  positionedFill(keyed("market-panel", make<inventory_ui::InventoryPanel>(frame)))});
  }

  V tabView() {
    // A static stand-by for the time before the first snapshot; the reference below needs an
    // object that outlives the expression, and the tabs then draw empty lists.
    static const MarketplaceSnapshotEvent kEmpty;
    const MarketplaceSnapshotEvent& s = snap() ? *snap() : kEmpty;
    switch (_tab) {
      case MarketTab::market: {
        auto v = make<MarketBrowseView>();
        v->summaries = s.summaries;
        v->offers = s.offers;
        // The ids let the view tell the player's own offers from the others in the public list.
        for (const auto& o : s.myOffers) v->myOfferIds.insert(o.id);
        v->selectedKey = _selected;
        v->onSelect = [this](const MarketplaceItemKey& k) { setState([&] { _selected = k; }); };
        v->onFill = [this](const MarketplaceOffer& o) { fill(o); };
        // No amount is passed, so createOffer chooses the starting quantity itself.
        v->onCreate = [this](MarketplaceSide side, const MarketplaceItemKey& k) { createOffer(k, side); };
        return keyed("market-tab-market", v);
      }
      case MarketTab::mine:
        return keyed("market-tab-mine", marketMyOffersTab(s.myOffers, s.mySellCount, s.myBuyCount, marketplaceNowMicros(),
                                                          [this] { selectFromInventory(); },
                                                          [this](const MarketplaceOffer& o) { cancel(o); }));
      case MarketTab::mailbox:
        return keyed("market-tab-mailbox",
                     marketMailboxTab(s.inbox, [this](const MarketplaceInboxEntry& p) { collect(p.id); },
                                      [this] { collect(std::nullopt); }));
    }
    return emptyBox();
  }

  V balanceBar(int64_t open, bool loading) {
    BoxDecoration d;
    d.color = Color(0xFF15110D);
    d.border = BorderSide{Color(0xFF3A3128), 1};
    d.borderRadius = 6;
    // Until a first snapshot exists the offer count is unknown, so a spinner takes its place
    // instead of a misleading 0.
    V right = loading ? keyed("market-balance-busy", spinner(16, Color(kGold)))
                      : keyed("market-balance-offers",
                              text(L10n::render("Offers ") + std::to_string(open) + "/40", MarketStyle::plain(12, kMuted, 600)));
    return padding(EdgeInsets::only(0, 6, 0, 0),
                   decoratedBox(d, padding(EdgeInsets::symmetric(12, 6),
                                           row({text(L10n::render("PURSE"), MarketStyle::columnLabel()), sizedBox(12, 0),
                                                keyed("market-balance-gold", marketGoldAmount(marketplaceGold(), {}, 15, true)),
                                                sizedBox(14, 0),
                                                keyed("market-balance-vyre", marketVyreAmount(marketplaceVyreCoins(), 16, true, true)),
                                                spacer(), right, sizedBox(10, 0),
                                                tooltip(L10n::render("Refresh market"),
                                                        keyed("market-refresh",
                                                              tapTarget(padding(EdgeInsets::all(4), icon("refresh", 17, Color(kGold))),
                                                                        GameSfx::withClick([this] { browse(); }))))}))));
  }

  MarketTab _tab = MarketTab::market;
  // Kept here and not in the browse view, so a pick from the bag on another tab can set it too.
  std::optional<MarketplaceItemKey> _selected;
  int64_t _counter = 0;
  std::optional<std::string> _notice;
  bool _noticeIsError = false;
  engine::Timer _noticeTimer;
  // Set just before a request is handed over and cleared by the first snapshot or refusal after
  // it; a request without a text also clears an older one.
  std::optional<std::string> _pendingSuccess;
  std::unique_ptr<MergedListenable> _sources;
};

}  // namespace

std::unique_ptr<ViewStateBase> MarketplacePanel::createState() const { return std::make_unique<MarketplacePanelState>(); }

}  // namespace vorthune
