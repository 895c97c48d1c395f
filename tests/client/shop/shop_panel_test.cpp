// The shop panel headless: its notices for each way a purchase ends, the
// quantity dialog's hold-to-repeat on the virtual clock, the sell pane that
// confirms a sale only from its answer, the Zorer Iziru card, and reopening.
// The panels render their PNGs under the build tree.
#include <gtest/gtest.h>

#include "client/catalogs/client_catalog_reset.h"
#include "client/shop/shop_panel_world.h"
#include "client/items/picking_grid_checks.h"
#include "components/ui/ingame/ingame_states.h"
#include "components/ui/top_overlay_state.h"
#include "components/ui/shop/shop_panel.h"
#include "imports/item_balance.h"
#include "imports/shop_import.h"
#include "platform/testing/tester.h"
#include "platform/ui/focus.h"
#include "platform/ui/layout.h"
#include "platform/ui/navigator.h"
#include "sim/protocol/event_economy.h"
#include "sim/protocol/intent_shop.h"

namespace vorthune::shop_panel_test {
namespace {

using namespace items_test;
using engine::testing::Tester;
namespace find = engine::testing::find;

// The first of two neighbouring wand ids. The fixture sets up and removes kWand and kWand + 1
// together.
constexpr int64_t kWand = 7106;

// A shop with fixed offers, a fixed clock and a record of submitted intents. A test sets the
// hero's money, picks how the world answers, then calls mountShop; the destructor takes back what
// was put in shared tables.
struct ShopWorld : shop_test::PanelWorld {
  ShopWorld() {
    ItemImport::ingestJsonString(
        R"({"items":[{"id":7106,"name":"Ash Wand","kind":"weapon","weaponFamily":"wand","manaCost":2,"damage":5},
                     {"id":7107,"name":"Oak Wand","kind":"weapon","weaponFamily":"wand","manaCost":2,"damage":6}]})",
        false);
    // The simulation's rows say which wands roll their element.
    for (int64_t id : {kWand, kWand + 1}) {
      ItemBalanceEntry e;
      e.weaponFamily = "wand";
      e.manaPerShot = 2;
      ItemBalanceData::byId().set(id, e);
    }
    // The shop tables are shared between tests, so they are emptied before these vendors are
    // loaded and once more in the destructor.
    ShopImport::reset();
    // The tests lean on these prices: 7401 costs 25, a pack of 50 of 7402 costs 5, 7301 costs
    // 1,200. The personal vendor takes Vyre Coins and, unlike ulf, has no categories.
    ShopImport::loadFromJsonString(R"({"vendors":{
      "ulf":{"title":"Ulf's Provisions","categories":true,"offers":[
        {"itemId":7401,"price":25},{"itemId":7402,"price":5,"count":50},{"itemId":7301,"price":1200},
        {"itemId":7106,"price":40},{"itemId":7107,"price":45}]},
      "personal":{"title":"Vyre Shop","offers":[{"itemId":7305,"price":300,"currency":"vyreCoins"}]}
    }})");
    bindHero();
    m = std::make_unique<TopOverlayStateManager>(&game);
    // Reads the hero's coins at each call, so a test can change them after the panel is mounted.
    trade->coins = [this] { return hero.coins; };
    // A clock that stands still makes request ids predictable. Two requests of one test then
    // differ only in their counter.
    trade->now = 1700000000000000;
    shopOverlayStateManager().world = trade;
  }
  // Unmounts before the shared shop state loses its world, then removes the vendors and the two
  // wand rows so that later tests do not see them.
  ~ShopWorld() {
    unmount();
    shopOverlayStateManager().world = nullptr;
    ShopImport::reset();
    for (int64_t id : {kWand, kWand + 1}) ItemBalanceData::byId().erase(id);
  }
  // A world whose simulation answers inside the submit (solo play).
  void answerAtOnce(std::function<SimEventPtr(const SimIntent&)> answer) {
    // The intent is recorded before it is answered, and the answer is delivered before the submit
    // returns. An answer function may return null, in which case the request stays unanswered.
    trade->onSubmit = [this, answer](const SimIntentPtr& i) {
      sent.push_back(i);
      if (SimEventPtr e = answer(*i)) shopOverlayStateManager().deliverShopResult(*e);
    };
  }
  // A world that answers later (a remote authority).
  void answerLater() {
    // Only records the intent. The test delivers the answer itself, or lets the timeout pass.
    trade->onSubmit = [this](const SimIntentPtr& i) { sent.push_back(i); };
  }
  // Opens the shop state and the overlay before mounting, so the first frame already has the
  // vendor. Money set on the hero before this call is what that frame shows.
  void mountShop(ShopVendor vendor = ShopVendor::ulf) {
    // The game screen answers the shop state's open with the Ulf shop.
    if (vendor == ShopVendor::ulf) shopOverlayStateManager().open(std::nullopt, "Ulf");
    m->openShop(vendor);
    t.mount(engine::ui::make<engine::ui::Navigator>(
        [this](engine::ui::BuildContext&) { return engine::ui::V(engine::ui::make<ShopPanel>(*m)); }));
    t.pump();
  }
  // An absent notice reads as an empty text, so tests can compare against "" without looking for
  // the widget first.
  std::string notice() {
    if (!t.exists(find::byKey("shop-notice"))) return "";
    return t.textOf(find::byKey("shop-notice"));
  }
  // Searches from the newest intent back and skips other kinds of intent. It returns null when no
  // cart was sent; the result points into an intent that sent owns.
  const ShopBuyCartIntent* lastCart() const {
    for (auto it = sent.rbegin(); it != sent.rend(); ++it)
      if (const auto* c = intentAs<ShopBuyCartIntent>(**it)) return c;
    return nullptr;
  }
  // Builds the answer that accepts a cart, so it takes cart intents only. The request id is copied
  // over, as the panel matches answers by it. The amount spent is the caller's number, not worked
  // out from prices.
  static SimEventPtr bought(const SimIntent& i, int64_t spent) {
    const auto* cart = intentAs<ShopBuyCartIntent>(i);
    auto e = std::make_shared<ShopPurchaseEvent>();
    e->actorId = "local";
    e->requestId = cart->requestId;
    e->vendorId = cart->vendorId;
    for (const auto& [id, n] : cart->quantities) e->items.push_back({.itemClassId = id, .count = n});
    e->currencySpent = spent;
    e->goldSpent = spent;
    return e;
  }
  // Takes a bare request id instead of an intent, so a test can also refuse a request that the
  // panel never made.
  static SimEventPtr refused(const std::string& requestId, const std::string& reason) {
    auto e = std::make_shared<ShopPurchaseRejectedEvent>();
    e->actorId = "local";
    e->requestId = requestId;
    e->reason = reason;
    return e;
  }
};

// ---- texts ------------------------------------------------------------------------------------

TEST(ShopTextsTest, RefusalCodesResultLinesAndRequestIds) {
  // The last two rows cover the fallback: a code without a text of its own and an empty code both
  // give the bare "Purchase rejected".
  const std::pair<const char*, const char*> codes[] = {
      {"insufficient_gold", "Purchase rejected: not enough gold"},
      {"potion_cap", "Purchase rejected: carried potion limit reached"},
      {"duplicate_request", "Purchase already processed"},
      {"night_reign_purchase_pending", "Purchase rejected: another Zorer Iziru purchase is in progress"},
      {"npc_not_in_range", "Purchase rejected"},
      {"", "Purchase rejected"},
  };
  for (const auto& [code, text] : codes) EXPECT_EQ(shopRejectionMessage(code), text) << code;

  // Eleven units in three lines, two of them for the same item: the message says 3, and the amount
  // is grouped by thousands.
  ShopPurchaseEvent three;
  three.items = {{.itemClassId = 1, .count = 5}, {.itemClassId = 1, .count = 5}, {.itemClassId = 2, .count = 1}};
  three.currencySpent = 1234567;
  EXPECT_EQ(shopResultMessage(three), "Bought 3 items for 1,234,567 gold") << "lines count purchases, not units";
  // The one line left holds five units and still reads as "1 item", in the singular. The currency
  // id then changes the name of the money from gold to Vyre Coins.
  three.items.resize(1);
  three.currencyId = "vyreCoins";
  three.currencySpent = 300;
  EXPECT_EQ(shopResultMessage(three), "Bought 1 item for 300 Vyre Coins");
  // This vendor id wins over the item line and the currency, both of which are still set on the
  // event.
  three.vendorId = "night_reign";
  EXPECT_EQ(shopResultMessage(three), "Zorer Iziru called for the whole server");
  // A sale gets no purchase line. The sell pane has its own notice, fed by deliverSale.
  EXPECT_EQ(shopResultMessage(ShopSellEvent{}), "");

  EXPECT_EQ(shopRequestId(1700000000123456, 1), "shop-1700000000123456-1");
  // Two cells of 120 fit 264 wide; a phone-narrow 100 still gets 2; 1280 caps at 8.
  EXPECT_EQ(shopGridColumns(264, false), 2);
  EXPECT_EQ(shopGridColumns(100, true), 2);
  // Seven cells of 120 would need 840 before any gap, so 836 holds six.
  EXPECT_EQ(shopGridColumns(836, false), 6);
  EXPECT_EQ(shopGridColumns(1280, false), 8);
}

TEST(ShopTextsTest, ZorerIziruCardReasons) {
  NightReignState s;
  // A fixed clock keeps the answers independent of real time.
  s.clock = [] { return 100.0; };
  EXPECT_EQ(nightReignDisabledReason(s), std::nullopt);
  // Sets both obstacles at once, a locked status and a running wave, to show which reason is given
  // when both apply.
  s.applyStatus({}, "locked", 20);
  s.applyRun(NightReignClientRun{.wave = 1, .totalWaves = 6});
  EXPECT_EQ(nightReignDisabledReason(s), "Zorer Iziru is already scheduled") << "a scheduled one is named first";
  s.applyStatus({}, "idle", 0);
  // The run is applied again after the status change, so this check does not depend on whether
  // applyStatus keeps an earlier run.
  s.applyRun(NightReignClientRun{.wave = 1, .totalWaves = 6});
  EXPECT_EQ(nightReignDisabledReason(s), "Zorer Iziru is already running");
}

// ---- buying -----------------------------------------------------------------------------------

TEST(ShopPanelTest, SoloPurchaseIsToldAtOnceAndShortMoneySendsNothing) {
  ShopWorld f;
  f.hero.goldCount = 950;
  f.answerAtOnce([](const SimIntent& i) { return ShopWorld::bought(i, 25); });
  f.mountShop();
  EXPECT_EQ(f.trade->walletRefreshes, 1) << "the panel opens on the account's balance of now";
  EXPECT_TRUE(f.t.exists(find::text("Ulf")));
  EXPECT_TRUE(f.t.exists(find::text("Balance 950 gold")));
  f.shot("ulf_buy.png");

  // A plain tap on an offer buys one at once, without the quantity dialog.
  f.t.tap(find::byKey("shop-offer-7401"));
  f.t.pump();
  EXPECT_EQ(f.notice(), "Bought 1 item for 25 gold");
  ASSERT_NE(f.lastCart(), nullptr);
  EXPECT_EQ(f.lastCart()->vendorId, "ulf");
  EXPECT_EQ(f.lastCart()->actorId, "local");
  EXPECT_EQ(f.lastCart()->requestId, "shop-1700000000000000-1");
  EXPECT_EQ(f.lastCart()->quantities, (std::map<int64_t, int64_t>{{7401, 1}}));

  f.t.tap(find::byKey("shop-offer-7301"));
  f.t.pump();
  // The balance still reads 950 after the first purchase, because the made-up answer reports 25
  // spent without taking it from the hero.
  EXPECT_EQ(f.notice(), "Need 1,200 gold (have 950 gold)");
  // The one intent is the earlier purchase; the shortage was noticed before anything was
  // submitted.
  EXPECT_EQ(f.sent.size(), 1u) << "nothing goes out without the money";
}

TEST(ShopPanelTest, ARemoteAnswerReplacesTheSubmittedNoticeAndARefusalNamesItsReason) {
  ShopWorld f;
  f.hero.goldCount = 500;
  f.answerLater();
  f.mountShop();
  f.t.tap(find::byKey("shop-offer-7401"));
  f.t.pump();
  EXPECT_EQ(f.notice(), "Purchase submitted");
  // Kept as a copy so that the right answer can be given after the stray one.
  const std::string id = f.lastCart()->requestId;
  shopOverlayStateManager().deliverShopResult(*ShopWorld::refused("someone-else", "potion_cap"));
  f.t.pump();
  EXPECT_EQ(f.notice(), "Purchase submitted") << "an answer to a request this panel did not send";
  shopOverlayStateManager().deliverShopResult(*ShopWorld::refused(id, "potion_cap"));
  f.t.pump();
  EXPECT_EQ(f.notice(), "Purchase rejected: carried potion limit reached");

  // Solo refusals keep their reason too.
  f.answerAtOnce([](const SimIntent& i) {
    // From here the same mounted panel gets its answers inside the submit. The second tap shows
    // that the earlier refusal did not block further purchases.
    return ShopWorld::refused(intentAs<ShopBuyCartIntent>(i)->requestId, "inventory_full");
  });
  f.t.tap(find::byKey("shop-offer-7401"));
  f.t.pump();
  EXPECT_EQ(f.notice(), "Purchase rejected: inventory full");
  EXPECT_EQ(f.lastCart()->requestId, "shop-1700000000000000-2") << "the counter rises per request";
}

TEST(ShopPanelTest, AnUnansweredPurchaseExpiresAndALateAnswerIsNotShown) {
  ShopWorld f;
  f.hero.goldCount = 500;
  f.answerLater();
  f.mountShop();
  f.t.tap(find::byKey("shop-offer-7401"));
  f.t.pump();
  const std::string id = f.lastCart()->requestId;
  // Runs past the timeout by at least 100 ms in half-second steps, so the expiry has fired and
  // been drawn.
  f.t.pumpFor(kShopAnswerTimeout + engine::milliseconds(100), engine::milliseconds(500));
  EXPECT_EQ(f.notice(), "No answer from the shop yet. Check your bag before buying again.");
  // The id is the right one, but the request has already expired. The warning has to stay, since
  // it tells the player to look in the bag first.
  shopOverlayStateManager().deliverShopResult(*ShopWorld::refused(id, "inventory_full"));
  f.t.pump();
  EXPECT_EQ(f.notice(), "No answer from the shop yet. Check your bag before buying again.");
}

TEST(ShopPanelTest, CategoriesEmptyListsAndReopeningStartAfresh) {
  ShopWorld f;
  f.hero.goldCount = 10;
  f.answerLater();
  f.mountShop();
  // None of the five offers is a rune, so the category shows its empty text instead of the offers.
  f.t.tap(find::byKey("shop-category-runes"));
  f.t.pump();
  EXPECT_TRUE(f.t.exists(find::text("Nothing in this category")));
  EXPECT_FALSE(f.t.exists(find::byKey("shop-offer-7401")));
  f.t.tap(find::byKey("shop-category-potions"));
  f.t.pump();
  EXPECT_TRUE(f.t.exists(find::byKey("shop-offer-7401")));
  EXPECT_FALSE(f.t.exists(find::byKey("shop-offer-7301")));
  // This shortage notice, the potions category and the sell tab opened next are leftovers on
  // purpose: reopening has to clear each of them.
  f.t.tap(find::byKey("shop-offer-7401"));
  f.t.pump();
  EXPECT_EQ(f.notice(), "Need 25 gold (have 10 gold)");
  f.t.tap(find::byKey("shop-tab-sell"));
  f.t.pump();
  EXPECT_EQ(f.m->shopPane(), ShopPane::sell);

  // Closed and opened again by a quest master's supply of one item.
  f.m->close(GamePanel::shop);
  f.t.mount(engine::ui::emptyBox());  // the game screen drops a closed panel
  f.t.pump();
  // Opened by hand rather than through mountShop, which would pass the name Ulf and no list. The
  // third argument limits the shop to the listed items.
  shopOverlayStateManager().open(std::nullopt, "Hrolf", std::vector<int64_t>{7402});
  f.m->openShop(ShopVendor::ulf);
  f.t.mount(engine::ui::make<engine::ui::Navigator>(
      [&f](engine::ui::BuildContext&) { return engine::ui::V(engine::ui::make<ShopPanel>(*f.m)); }));
  f.t.pump();
  EXPECT_EQ(f.m->shopPane(), ShopPane::buy);
  EXPECT_TRUE(f.t.exists(find::text("Hrolf")));
  EXPECT_EQ(f.notice(), "");
  // 7402 is on the list and 7401 is not, though 7401 was on show in the category picked before
  // closing.
  EXPECT_TRUE(f.t.exists(find::byKey("shop-offer-7402")));
  EXPECT_FALSE(f.t.exists(find::byKey("shop-offer-7401")));

  // An empty list is not the same as no list: without one the shop shows its offers, with an empty
  // one it shows none. The panel is mounted already and follows the change on the next frame.
  shopOverlayStateManager().open(std::nullopt, "Hrolf", std::vector<int64_t>{});
  f.t.pump();
  EXPECT_TRUE(f.t.exists(find::text("Nothing in this category"))) << "an empty list leaves none";
}

TEST(ShopPanelTest, WandsAskTheirElementAndOneCancelBuysNothing) {
  ShopWorld f;
  f.hero.goldCount = 500;
  f.answerAtOnce([](const SimIntent& i) { return ShopWorld::bought(i, 40); });
  f.mountShop();
  // A wand does not go out on the tap. The picker comes first, as the cart has to carry the
  // element chosen.
  f.t.tap(find::byKey("shop-offer-7106"));
  f.t.pump();
  ASSERT_TRUE(f.t.exists(find::byKey("wand-element-picker")));
  EXPECT_FALSE(f.t.exists(find::byKey("wand-element-physical")));
  f.shot("wand_picker.png");
  // Cancelling ends the purchase before it starts: no intent goes out and no notice appears.
  f.t.tap(find::byKey("wand-element-cancel"));
  f.t.pump();
  EXPECT_TRUE(f.sent.empty());
  EXPECT_EQ(f.notice(), "");

  f.t.tap(find::byKey("shop-offer-7106"));
  f.t.pump();
  f.t.tap(find::byKey("wand-element-ice"));
  f.t.pump();
  ASSERT_NE(f.lastCart(), nullptr);
  // The element travels beside the quantities, keyed by the wand's class id.
  EXPECT_EQ(f.lastCart()->wandElements, (std::map<int64_t, std::string>{{7106, "ice"}}));
  EXPECT_EQ(f.notice(), "Bought 1 item for 40 gold");
}

// ---- quantity dialog --------------------------------------------------------------------------

TEST(ShopPanelTest, HoldingPlusRepeatsToTheMaximumAndAShortPressStepsOnce) {
  ShopWorld f;
  // 37 * 5 = 185 gold at 5 a pack, so the money sets the maximum at 37.
  f.hero.goldCount = 37 * 5;  // 37 packs of arrows
  f.answerAtOnce([](const SimIntent& i) { return ShopWorld::bought(i, 185); });
  f.mountShop();
  // A long press opens the quantity dialog where a tap would buy one.
  f.t.longPress(find::byKey("shop-offer-7402"));
  f.t.pump();
  ASSERT_TRUE(f.t.exists(find::byKey("shop-qty-dialog")));
  EXPECT_TRUE(f.t.exists(find::text("5 gold each (pack of 50)")));
  EXPECT_TRUE(f.t.exists(find::text("Max (37)")));
  f.shot("quantity.png");

  const auto plus = f.t.centerOf(find::byKey("shop-qty-plus"));
  f.t.pointerDown(plus);
  f.t.pump();
  f.t.pointerUp(plus);
  // Waits well past the 400 ms after the release. A repeat that was still armed would have raised
  // the value above 2 by now.
  f.t.pumpFor(engine::milliseconds(600));
  EXPECT_EQ(f.t.textOf(find::byKey("shop-qty-value")), "2") << "released before 400 ms: one step";

  f.t.pointerDown(plus);
  // 400 ms before the repeats plus 40 spans of 80 ms make 3,600 ms. From 2 to 37 takes 35 steps,
  // so the hold goes on after the top is reached and shows that the value stops there.
  f.t.pumpFor(engine::milliseconds(400 + 80 * 40), engine::milliseconds(10));
  EXPECT_EQ(f.t.textOf(find::byKey("shop-qty-value")), "37") << "held: stops at the maximum";
  f.t.pointerUp(plus);
  f.t.pump();
  EXPECT_TRUE(f.t.exists(find::text("Total 185 gold - 185 available")));
  f.t.tap(find::byKey("shop-qty-buy"));
  f.t.pump();
  // The 37 counts packs, not arrows: the price and the maximum in the dialog are per pack of 50.
  EXPECT_EQ(f.lastCart()->quantities, (std::map<int64_t, int64_t>{{7402, 37}}));
  EXPECT_EQ(f.notice(), "Bought 37 items for 185 gold");
}

TEST(ShopPanelTest, AMaximumOfOneOrNoneDisablesTheSteps) {
  struct Case {
    int64_t gold;
    const char* max;
    bool buyEnabled;
  };
  // At 25 a potion, 25 gold allows exactly one and 0 gold allows none. Each case gets a world of
  // its own, so intents are counted from zero.
  for (const Case& c : {Case{25, "Max (1)", true}, Case{0, "Max (0)", false}}) {
    ShopWorld f;
    f.hero.goldCount = c.gold;
    f.answerLater();
    f.mountShop();
    f.t.longPress(find::byKey("shop-offer-7401"));
    f.t.pump();
    EXPECT_TRUE(f.t.exists(find::text(c.max))) << c.gold;
    f.t.tap(find::byKey("shop-qty-plus"));
    f.t.tap(find::byKey("shop-qty-minus"));
    f.t.pump();
    // The value stays at 1 even when the maximum is 0; it is the buy button that stops the
    // purchase.
    EXPECT_EQ(f.t.textOf(find::byKey("shop-qty-value")), "1") << c.gold;
    // With 25 gold the total line also names what is available; with 0 the test looks for the
    // total alone.
    EXPECT_EQ(f.t.exists(find::text(c.gold >= 1 ? "Total 25 gold - 25 available" : "Total 25 gold")), true) << c.gold;
    f.t.tap(find::byKey("shop-qty-buy"));
    f.t.pump();
    EXPECT_EQ(f.sent.size(), c.buyEnabled ? 1u : 0u) << c.gold;
    // The buy button did nothing here, so the dialog is still open and Cancel has to close it.
    if (!c.buyEnabled) {
      f.t.tap(find::byKey("shop-qty-cancel"));
      f.t.pump();
      EXPECT_FALSE(f.t.exists(find::byKey("shop-qty-dialog")));
    }
  }
}

// ---- selling ----------------------------------------------------------------------------------

TEST(ShopPanelTest, ASaleSaysSoldOnlyWithItsAnswer) {
  ShopWorld f;
  f.hero.goldCount = 0;
  f.hero.bag.addItem(item(kPotion, 5));
  // The price is taken from the catalogue instead of written down, so the notices below follow it.
  // The check after it makes sure the sale is worth something.
  const int64_t unit = ShopCatalog::buybackUnitPrice(kPotion);
  ASSERT_GT(unit, 0);
  std::vector<std::pair<int64_t, bool>> sales;
  // The sale handler captures this by reference. Setting it to false later turns the same handler
  // from one that answers at once into one that stays silent.
  bool answer = true;
  f.answerLater();
  // Returning true means that the sale was accepted, not that it was paid. The money is reported
  // separately through deliverSale, and only that may produce the word Sold.
  f.trade->onSell = [&](int64_t slot, bool whole) {
    sales.emplace_back(slot, whole);
    if (answer) shopOverlayStateManager().deliverSale(whole ? unit * 5 : unit);
    return true;
  };
  f.mountShop();
  f.t.tap(find::byKey("shop-tab-sell"));
  f.t.pump();
  EXPECT_TRUE(f.t.exists(find::text("Tap sell one - Hold sell stack - 25% of shop price")));
  f.shot("ulf_sell.png");
  items_test::expectPickingGridCells(f.t, "shop-sell-grid", "shop-sell-slot-");
  f.t.tap(find::byKey("shop-sell-slot-0"));
  f.t.pump();
  EXPECT_EQ(f.t.textOf(find::byKey("shop-sell-notice")), "Sold for " + std::to_string(unit) + " gold");

  // A remote world: the call returns before the answer.
  answer = false;
  // A long press sells the whole stack, so the second recorded sale is slot 0 with true.
  f.t.longPress(find::byKey("shop-sell-slot-0"));
  f.t.pump();
  EXPECT_EQ(f.t.textOf(find::byKey("shop-sell-notice")), "Selling\u2026") << "never Sold before the answer";
  // The notice shows the amount that the answer brings, here four units' worth, though the
  // handler's own formula for a whole stack uses five.
  shopOverlayStateManager().deliverSale(unit * 4);
  f.t.pump();
  EXPECT_EQ(f.t.textOf(find::byKey("shop-sell-notice")), "Sold for " + std::to_string(unit * 4) + " gold");
  EXPECT_EQ(sales, (std::vector<std::pair<int64_t, bool>>{{0, false}, {0, true}}));

  f.t.tap(find::byKey("shop-sell-slot-3"));  // an empty slot
  f.t.pump();
  // Still the two sales from before: a tap on an empty slot does not reach onSell.
  EXPECT_EQ(sales.size(), 2u);
}

// ---- the Vyre coin shop -----------------------------------------------------------------------

TEST(ShopPanelTest, ZorerIziruAsksOnlyWhenItMayBeCalledAndPaid) {
  ShopWorld f;
  // The return type is spelled out because the lambda returns both nullptr and a shared pointer.
  // Intents of other kinds get null and so stay unanswered.
  f.answerAtOnce([](const SimIntent& i) -> SimEventPtr {
    const auto* call = intentAs<BuyNightReignIntent>(i);
    if (!call) return nullptr;
    auto e = std::make_shared<ShopPurchaseEvent>();
    e->actorId = "local";
    e->requestId = call->requestId;
    e->vendorId = "night_reign";
    return e;
  });
  // One coin short of the price of 1,000, to test the limit from below.
  f.hero.coins = 999;
  f.mountShop(ShopVendor::personal);
  EXPECT_FALSE(f.t.exists(find::byKey("shop-tabs"))) << "the coin shop has no Sell pane";
  EXPECT_TRUE(f.t.exists(find::byKey("shop-offer-7305")));
  f.shot("vyre_shop.png");
  f.t.tap(find::byKey("shop-night-reign"));
  f.t.pump();
  EXPECT_EQ(f.notice(), "Need 1,000 Vyre Coins");
  EXPECT_FALSE(f.t.exists(find::byKey("shop-night-reign-dialog")));

  f.hero.coins = 1000;
  // Announces the new balance, so the next frame is built with 1,000 coins before the card is
  // tapped.
  equipmentStateManager().notifyUI();
  f.t.pump();
  f.t.tap(find::byKey("shop-night-reign"));
  f.t.pump();
  ASSERT_TRUE(f.t.exists(find::byKey("shop-night-reign-dialog")));
  f.t.tap(find::byKey("shop-night-reign-start"));
  f.t.pump();
  EXPECT_EQ(f.notice(), "Zorer Iziru called for the whole server");
  // One intent in all: the try with 999 coins sent nothing. It used up no request number either,
  // as the id checked next ends in 1.
  ASSERT_EQ(f.sent.size(), 1u);
  EXPECT_EQ(intentAs<BuyNightReignIntent>(*f.sent[0])->requestId, "shop-1700000000000000-1");

  // Changes the shared state as a server status would, then notifies its listeners so that the
  // card is rebuilt as disabled.
  nightReignState().applyStatus({}, "enlisting", 600);
  nightReignState().notifyListeners();
  f.t.pump();
  f.t.tap(find::byKey("shop-night-reign"));
  f.t.pump();
  EXPECT_FALSE(f.t.exists(find::byKey("shop-night-reign-dialog"))) << "a disabled card takes no tap";
  EXPECT_TRUE(f.t.exists(find::text("Zorer Iziru is already scheduled")));
  // This state is shared with the other tests, so the enlisting status must not be left behind.
  nightReignState().reset();
}

TEST(ShopPanelTest, WithoutASimulationUlfSellsFromTheBagAndTheCoinShopRefuses) {
  ShopWorld f;
  f.hero.goldCount = 100;
  f.hero.coins = 5000;
  std::vector<std::pair<int64_t, int64_t>> local;
  // Neither answerAtOnce nor answerLater is used in this test. The purchase goes to this handler
  // as pairs of item and quantity, and returning true makes the panel show it as bought.
  f.trade->onBuyLocally = [&](const std::vector<std::pair<int64_t, int64_t>>& cart) {
    local = cart;
    return true;
  };
  f.mountShop();
  f.t.tap(find::byKey("shop-offer-7401"));
  f.t.pump();
  EXPECT_EQ(f.notice(), "Bought 1 item for 25 gold");
  EXPECT_EQ(local, (std::vector<std::pair<int64_t, int64_t>>{{7401, 1}}));

  // The first panel is closed and dropped before the other vendor is mounted, as the game screen
  // would do.
  f.m->close(GamePanel::shop);
  f.t.mount(engine::ui::emptyBox());
  f.mountShop(ShopVendor::personal);
  f.t.tap(find::byKey("shop-offer-7305"));
  f.t.pump();
  // 5,000 coins cover the price of 300, so money is not the cause. The coin shop has no local way
  // to buy and gives the refusal without a reason.
  EXPECT_EQ(f.notice(), "Purchase rejected");
}

}  // namespace
}  // namespace vorthune::shop_panel_test
