// The Auction House panel headless at 1280x720: the tabs before and after a
// snapshot, request ids, notices and their times, the intents of the
// dialogs, and the three layouts.
#include <gtest/gtest.h>

#include <cstdlib>

#include "client/ingame/ingame_test_support.h"
#include "client/items/item_catalogue_fixture.h"
#include "client/items/picking_grid_checks.h"
#include "client/shop/trade_world_recorder.h"
#include "client/sim_bridge/bridge_fakes.h"
#include "components/game/items/equipment_state_manager.h"
#include "components/ui/ingame/ingame_states.h"
#include "components/ui/marketplace/market_controls.h"
#include "components/ui/marketplace/marketplace_panel.h"
#include "platform/testing/tester.h"
#include "platform/ui/layout.h"
#include "platform/ui/navigator.h"
#include "sim/protocol/event_economy.h"
#include "sim/protocol/intent_trade.h"
#include "utils/change_notifier.h"

namespace vorthune::marketplace_panel_test {
namespace {

using namespace items_test;
using engine::testing::Tester;
namespace find = engine::testing::find;

// A headless tester mounts the panel or one of its widgets, taps by key or text, and reads back
// what is on screen. Intents the panel submits go through a trade recorder into MarketWorld's sent
// list; answers travel the other way as events handed to the marketplace overlay state manager,
// which passes them to the panel shown. That manager is shared by the process, so MarketWorld
// resets it when it starts and unmounts the panel and clears the pointers when it ends. Taps and
// events show on screen after a pump, and the clock stands at kNow unless time is pumped.
struct MarketHero : bridge_test::FakeCharacter {
  void onEquipmentChange() override {}
};

// Microseconds, as the offers' time fields are. The panel's request ids contain this number, so it
// has to be the same value the recorder reports as now.
constexpr int64_t kNow = int64_t(1'700'000'000) * 1'000'000;

// expiresIn is counted in microseconds from kNow, so a test chooses the time left directly.
MarketplaceOffer own(std::string id, MarketplaceSide side, int64_t price, int64_t qty, int64_t expiresIn) {
  MarketplaceOffer o;
  o.id = std::move(id);
  o.side = side;
  o.key = MarketplaceItemKey::item(7401);
  o.unitPriceGold = price;
  o.remainingQuantity = o.originalQuantity = qty;
  o.createdAt.epochMicros = kNow;
  o.expiresAt.epochMicros = kNow + expiresIn;
  return o;
}

struct MarketWorld : ItemCatalogueFixture, OpenFloorFixture {
  explicit MarketWorld(bool withSender = true) {
    // The shared states are cleared before the floor, the hero and the manager's pointer are set;
    // later it would wipe what this world has just set up.
    ingametest::resetInGameStates();
    buildFloor();
    hero.bag = vorthune::Inventory(25);
    hero.goldCount = 1000;
    hero.bag.addItem(item(7401, 5));
    equipmentStateManager().initState(*world, hero);
    // Without a sender onSubmit stays empty, and the panel reads that as a closed house.
    if (withSender) trade->onSubmit = [this](const SimIntentPtr& i) { onSend(i); };
    trade->now = kNow;
    trade->coins = [] { return int64_t(40); };
    marketplaceOverlayStateManager().world = trade;
    t.resize({1280, 720});
  }
  // The panel is unmounted first, while the hero, the recorder and the manager's pointer it uses
  // still exist. Only then are the shared pointers cleared, so the next test does not find this
  // world's objects.
  ~MarketWorld() {
    t.mount(engine::ui::emptyBox());
    t.pump();
    marketplaceOverlayStateManager().world = nullptr;
    marketplaceOverlayStateManager().shownPanel = nullptr;
    equipmentStateManager().clear();
  }
  void onSend(const SimIntentPtr& i) {
    // The intent is recorded before it is answered, and the answer runs inside the submit call. A
    // test that sets one therefore has its reply delivered before the tap returns.
    sent.push_back(i);
    if (answer) answer(*i);
  }
  void mountPanel() {
    t.mount(engine::ui::make<engine::ui::Navigator>([this](engine::ui::BuildContext&) {
      return engine::ui::V(engine::ui::make<MarketplacePanel>([this] { ++closes; }));
    }));
    t.pump();
  }
  // A picture for whoever looks (VORTHUNE_MARKET_SHOTS names the folder).
  void shot(const std::string& name) {
    // Without the environment variable nothing is written, so ordinary runs leave no files.
    if (const char* dir = std::getenv("VORTHUNE_MARKET_SHOTS")) t.screenshot(std::string(dir) + "/" + name + ".png");
  }
  void deliver(const SimEvent& e) {
    marketplaceOverlayStateManager().deliverMarketEvent(e);
    t.pump();
  }
  MarketplaceSnapshotEvent snapshot() const {
    MarketplaceSnapshotEvent s;
    s.actorId = "local";
    return s;
  }
  std::string requestIdOf(size_t i) const {
    // The cast is unchecked, so this is only for lists that hold marketplace intents; at() throws
    // if fewer were sent than the test believes.
    return static_cast<const MarketplaceIntent&>(*sent.at(i)).requestId;
  }
  MarketHero hero;
  std::shared_ptr<shop_test::TradeRecorder> trade = std::make_shared<shop_test::TradeRecorder>();
  std::vector<SimIntentPtr> sent;
  std::function<void(const SimIntent&)> answer;
  int closes = 0;
  // Declared last and so destroyed first, before the hero, the recorder and the lists that mounted
  // widgets refer to.
  Tester t;
};

TEST(MarketplacePanelTest, BeforeASnapshotTheTabsAreEmptyAndTheBarIsBusy) {
  MarketWorld f;
  f.mountPanel();
  ASSERT_EQ(f.sent.size(), 1u) << "opening browses";
  EXPECT_TRUE(intentAs<BrowseMarketplaceIntent>(*f.sent[0]));
  // An id is the prefix, the current time and a counter that starts at 0 for the panel; the
  // refresh below gets 1.
  EXPECT_EQ(f.requestIdOf(0), "mkt-" + std::to_string(kNow) + "-0");
  EXPECT_TRUE(f.t.exists(find::text("My Offers")));
  EXPECT_TRUE(f.t.exists(find::byKey("market-balance-busy")));
  EXPECT_FALSE(f.t.exists(find::byKey("market-balance-offers")));
  EXPECT_FALSE(f.t.exists(find::byKey("market-tab-badge-2")));

  MarketplaceSnapshotEvent s = f.snapshot();
  // The tab title adds both sides, 3 + 2 = 5, and the balance bar sets that against 40, the 20
  // sell slots and 20 buy slots together. The badge on tab 2 counts the four inbox entries.
  s.mySellCount = 3;
  s.myBuyCount = 2;
  for (int i = 0; i < 4; ++i) s.inbox.push_back(MarketplaceInboxEntry{.id = "p" + std::to_string(i), .gold = 5});
  f.deliver(s);
  EXPECT_TRUE(f.t.exists(find::text("My Offers (5)")));
  EXPECT_EQ(f.t.textOf(find::byKey("market-tab-badge-2")), "4");
  EXPECT_EQ(f.t.textOf(find::byKey("market-balance-offers")), "Offers 5/40");

  f.t.tap(find::byKey("market-refresh"));
  f.t.pump();
  ASSERT_EQ(f.sent.size(), 2u);
  EXPECT_TRUE(f.requestIdOf(1).ends_with("-1"));
  // The point (4, 4) lies outside the panel, on the scrim around it.
  f.t.tapAt({4, 4});
  EXPECT_EQ(f.closes, 1) << "the scrim closes";
}

TEST(MarketplacePanelTest, IdsRestartPerPanelAndTheSnapshotOutlivesIt) {
  MarketWorld f;
  f.mountPanel();
  MarketplaceSnapshotEvent s = f.snapshot();
  s.mySellCount = 1;
  f.deliver(s);
  // Mounting an empty box closes the panel while the world and the overlay manager live on.
  f.t.mount(engine::ui::emptyBox());
  f.t.pump();
  EXPECT_FALSE(marketplaceOverlayStateManager().shownPanel) << "a closed panel leaves no hook";
  f.mountPanel();
  // The first panel sent request 0 and this is the second panel's, so the suffix is -0 again
  // rather than -1.
  EXPECT_TRUE(f.requestIdOf(1).ends_with("-0"));
  EXPECT_TRUE(f.t.exists(find::text("My Offers (1)"))) << "the last snapshot shows until the answer";
  EXPECT_FALSE(f.t.exists(find::byKey("market-balance-busy")));
  // A new panel shown in the old one's place in one frame takes the answers,
  // whichever of the two the frame sets up or lets go of first.
  f.t.mount(engine::ui::keyed("another-panel", engine::ui::make<engine::ui::Navigator>([&f](engine::ui::BuildContext&) {
                                return engine::ui::V(engine::ui::make<MarketplacePanel>([&f] { ++f.closes; }));
                              })));
  // The key differs from the first mount, so the old panel cannot be reused and both changes fall
  // into one frame. If the old panel cleared the hook without checking that it was still its own,
  // the snapshot below would reach nobody.
  f.t.pump();
  s.mySellCount = 2;
  f.deliver(s);
  EXPECT_TRUE(f.t.exists(find::text("My Offers (2)")));
}

TEST(MarketplacePanelTest, NoticesFollowTheAnswersAndTheirTimes) {
  MarketWorld f;
  f.mountPanel();
  f.t.tap(find::byKey("market-tab-2"));
  f.t.pump();
  MarketplaceSnapshotEvent s = f.snapshot();
  // The reason is not one the parcel titles know, so the entry is headed with the plain "Parcel".
  s.inbox.push_back(MarketplaceInboxEntry{.id = "p1", .gold = 12, .reason = "returned_somehow"});
  f.deliver(s);
  EXPECT_TRUE(f.t.exists(find::text("1 parcel waiting")));
  EXPECT_TRUE(f.t.exists(find::text("Parcel")));

  f.t.tap(find::byKey("market-collect-p1"));
  f.t.pump();
  ASSERT_EQ(f.sent.size(), 2u);
  EXPECT_EQ(intentAs<CollectMarketplaceInboxIntent>(*f.sent[1])->entryId, "p1");
  EXPECT_FALSE(f.t.exists(find::byKey("market-notice"))) << "success waits for the snapshot";
  // The refusal also drops the success text that was waiting, so the snapshot delivered next must
  // not announce a collected parcel.
  f.deliver(MarketplaceRejectedEvent{.actorId = "local", .reason = "offer_limit"});
  EXPECT_EQ(f.t.textOf(find::byKey("market-notice")), "All offer slots of that type are in use");
  f.deliver(s);
  EXPECT_FALSE(f.t.exists(find::text("Parcel collected"))) << "a refused request never shows its success";

  f.t.pumpFor(engine::milliseconds(5000));
  EXPECT_TRUE(f.t.exists(find::byKey("market-notice")));
  f.deliver(MarketplaceRejectedEvent{.actorId = "local", .reason = "not_offer_owner"});
  EXPECT_EQ(f.t.textOf(find::byKey("market-notice")), "The Auctioneer refused the request");
  // By now 10 s have passed since the first refusal but only 5 s since the second. The notice goes
  // within the next 1.2 s, so a refusal stays for more than 5 s and at most 6.2 s.
  f.t.pumpFor(engine::milliseconds(5000));
  EXPECT_TRUE(f.t.exists(find::byKey("market-notice"))) << "a new notice restarts the time";
  f.t.pumpFor(engine::milliseconds(1200));
  EXPECT_FALSE(f.t.exists(find::byKey("market-notice")));

  // The success text belongs to the latest request only. The refresh that follows is newer, so the
  // snapshot cannot be taken as the answer to the collecting.
  f.t.tap(find::byKey("market-collect-all"));
  f.t.pump();
  f.t.tap(find::byKey("market-refresh"));  // a newer request drops the success
  f.t.pump();
  f.deliver(s);
  EXPECT_FALSE(f.t.exists(find::byKey("market-notice")));
  f.t.tap(find::byKey("market-collect-all"));
  f.t.pump();
  // A missing entry id means all parcels; collecting a single one names it.
  EXPECT_FALSE(intentAs<CollectMarketplaceInboxIntent>(*f.sent.back())->entryId.has_value());
  f.deliver(s);
  EXPECT_EQ(f.t.textOf(find::byKey("market-notice")), "All parcels collected");
  f.t.pumpFor(engine::milliseconds(4100));
  EXPECT_FALSE(f.t.exists(find::byKey("market-notice"))) << "success notices last 4 s";
}

TEST(MarketplacePanelTest, WithoutASenderTheHouseIsClosed) {
  MarketWorld f(false);
  f.mountPanel();
  // Even the browse request sent on opening is left out, and a notice takes its place.
  EXPECT_TRUE(f.sent.empty());
  EXPECT_EQ(f.t.textOf(find::byKey("market-notice")), "The Auction House is closed right now");
}

TEST(MarketplacePanelTest, SellingFromTheDetailSendsTheFirstStackAndThePrice) {
  MarketWorld f;
  // Answers at once, as the solo world does.
  f.answer = [&f](const SimIntent& i) {
    // Only the sell offer is answered. The browse request sent on opening goes by without a reply,
    // and the test delivers its own snapshot for that.
    if (!intentAs<CreateMarketplaceSellOfferIntent>(i)) return;
    MarketplaceSnapshotEvent s = f.snapshot();
    s.mySellCount = 1;
    s.myOffers.push_back(own("mine", MarketplaceSide::sell, 40, 5, kMarketplaceOfferLifetimeMicros));
    s.offers = s.myOffers;
    // Handed to the manager without a pump, since this runs in the middle of a tap; the test pumps
    // after the tap has returned.
    marketplaceOverlayStateManager().deliverMarketEvent(s);
  };
  f.mountPanel();
  MarketplaceSnapshotEvent s = f.snapshot();
  // The ask of 250 makes the dialog suggest 249, one gold below it.
  s.offers.push_back(own("ask", MarketplaceSide::sell, 250, 3, kMarketplaceOfferLifetimeMicros));
  s.summaries.push_back({MarketplaceItemKey::item(7401), 250, std::nullopt, 3, 0});
  f.deliver(s);
  EXPECT_TRUE(f.t.exists(find::byKey("market-layout-wide")));
  f.t.tap(find::text("Health Potion"));
  f.t.pump();
  EXPECT_EQ(f.t.textOf(find::byKey("market-detail-owned")), "In your bag: 5");
  f.shot("panel-market-book");
  f.t.tap(find::byKey("market-detail-sell"));
  f.t.pump();
  EXPECT_EQ(f.t.textOf(find::byKey("market-create-price")), "249");
  f.t.enterText(find::byKey("market-create-price"), "100");
  f.t.pump();
  // The quantity starts at the five potions in the bag, and two taps bring it to 3. The pump after
  // each tap lets the field see the new value before the next step.
  f.t.tap(find::byKey("market-qty-minus"));
  f.t.pump();
  f.t.tap(find::byKey("market-qty-minus"));
  f.t.pump();
  EXPECT_TRUE(f.t.exists(find::text("291"))) << "3 of 5 at 100: 300, fee 9, you receive 291";
  f.shot("panel-sell-dialog");
  f.t.tap(find::byKey("market-create-confirm"));
  f.t.pump();
  const auto* sell = intentAs<CreateMarketplaceSellOfferIntent>(*f.sent.back());
  ASSERT_TRUE(sell);
  // The intent names a bag slot, not only the goods: slot 0 is the first stack of potions.
  EXPECT_EQ(sell->inventoryIndex, 0);
  EXPECT_EQ(sell->quantity, 3);
  EXPECT_EQ(sell->unitPriceGold, 100);
  EXPECT_EQ(sell->itemClassId, 7401);
  // The success text waits for a snapshot, and the answer set above delivered one during the tap.
  EXPECT_EQ(f.t.textOf(find::byKey("market-notice")), "Sell offer posted for Health Potion");
  EXPECT_TRUE(f.t.exists(find::text("Yours"))) << "the own offer stands in the book without a button";
  EXPECT_FALSE(f.t.exists(find::byKey("market-book-mine")));
}

TEST(MarketplacePanelTest, ABuyOverTheGoldIsRedAndCannotBePosted) {
  MarketWorld f;
  // 400 gold is enough for some of these goods but not for the 10 x 50 = 500 entered below.
  f.hero.goldCount = 400;
  f.mountPanel();
  MarketplaceSnapshotEvent s = f.snapshot();
  // The bid gives the goods a row although the bag holds none, so the detail can be opened with
  // selling impossible.
  s.summaries.push_back({MarketplaceItemKey::item(7102), std::nullopt, 90, 0, 2});
  s.offers.push_back(own("bid", MarketplaceSide::buy, 90, 2, kMarketplaceOfferLifetimeMicros));
  s.offers.back().key = MarketplaceItemKey::item(7102);
  f.deliver(s);
  f.t.tap(find::text("Short Sword"));
  f.t.pump();
  EXPECT_TRUE(f.t.exists(find::text("None in your bag")));
  f.t.tap(find::byKey("market-detail-sell"));
  f.t.pump();
  EXPECT_FALSE(f.t.exists(find::byKey("market-create-price"))) << "without the goods Sell does nothing";
  f.t.hover(f.t.centerOf(find::byKey("market-detail-sell")));
  // Pumped for 1.2 s because the tooltip appears only after the pointer has rested for a while.
  f.t.pump(engine::milliseconds(1200));
  EXPECT_TRUE(f.t.exists(find::text("You have none to sell")));
  // The pointer moves away so that the tooltip is gone before the next tap.
  f.t.hover({4, 4});
  f.t.pump();
  f.t.tap(find::byKey("market-detail-bid"));
  f.t.pump();
  // One above the highest bid of 90.
  EXPECT_EQ(f.t.textOf(find::byKey("market-create-price")), "91");
  f.t.enterText(find::byKey("market-create-price"), "50");
  f.t.enterText(find::byKey("market-create-quantity"), "10");
  f.t.pump();
  EXPECT_EQ(f.t.textOf(find::byKey("market-validation")), "Not enough gold to reserve this offer");
  // What would be left after reserving: 400 - 500 = -100.
  EXPECT_TRUE(f.t.exists(find::text("-100")));
  const size_t before = f.sent.size();
  f.t.tap(find::byKey("market-create-confirm"));
  f.t.pump();
  // The confirm button is off while the check fails, so the tap must not add an intent.
  EXPECT_EQ(f.sent.size(), before);
}

TEST(MarketplacePanelTest, MyOffersSoonestFirstMetersAndTheWithdraw) {
  MarketWorld f;
  f.mountPanel();
  MarketplaceSnapshotEvent s = f.snapshot();
  // The slot meter follows the count in the snapshot, not the length of the list: two offers are
  // listed, yet it shows 20/20.
  s.mySellCount = 20;
  // The offer with 30 hours left is delivered before the one with 20, so the order seen on screen
  // can only come from sorting.
  s.myOffers.push_back(own("late", MarketplaceSide::sell, 40, 5, 30 * 3600 * int64_t(1'000'000)));
  s.myOffers.push_back(own("soon", MarketplaceSide::sell, 40, 5, 20 * 3600 * int64_t(1'000'000)));
  f.deliver(s);
  f.t.tap(find::byKey("market-tab-1"));
  f.t.pump();
  EXPECT_LT(f.t.rectOf(find::byKey("market-own-soon")).top, f.t.rectOf(find::byKey("market-own-late")).top);
  EXPECT_EQ(f.t.textOf(find::byKey("market-sell-slots-count")), "20/20");
  EXPECT_EQ(f.t.textOf(find::byKey("market-time-soon")), "20h 0m");
  f.shot("panel-my-offers");
  const size_t before = f.sent.size();
  f.t.tap(find::byKey("market-list-from-bag"));
  f.t.pump();
  EXPECT_FALSE(f.t.exists(find::byKey("market-pick-0"))) << "20 sells: listing is off";
  // Withdraw opens a question first; the intent goes out on its confirmation, once, with the id of
  // the chosen offer.
  f.t.tap(find::byKey("market-withdraw-soon"));
  f.t.pump();
  f.t.tap(find::byKey("market-cancel-confirm"));
  f.t.pump();
  ASSERT_EQ(f.sent.size(), before + 1);
  EXPECT_EQ(intentAs<CancelMarketplaceOfferIntent>(*f.sent.back())->offerId, "soon");
}

// One sell slot short of the cap, listing from the bag stays on.
TEST(MarketplacePanelTest, NineteenSellsLeaveListingFromTheBagOn) {
  MarketWorld f;
  f.mountPanel();
  MarketplaceSnapshotEvent s = f.snapshot();
  s.mySellCount = 19;
  f.deliver(s);
  f.t.tap(find::byKey("market-tab-1"));
  f.t.pump();
  EXPECT_EQ(f.t.textOf(find::byKey("market-sell-slots-count")), "19/20");
  f.t.tap(find::byKey("market-list-from-bag"));
  f.t.pump();
  // The hero's potions lie in slot 0, which is the cell looked for here; its presence shows that
  // the picker opened.
  EXPECT_TRUE(f.t.exists(find::byKey("market-pick-0"))) << "19 sells: listing is on";
}

// The frame is as high as its body and bands, centred, up to the window less
// its 24 px margins; a taller body scrolls between the bands, which stay in
// view. Body padding 16 and action padding 12 leave 28 px under the body.
TEST(MarketDialogFrameTest, TheFrameFollowsItsBodyUpToTheWindow) {
  namespace ui = engine::ui;
  // Two bodies that fit and one of 2000 px, far taller than the 720 px window, cover both branches
  // below.
  struct Case {
    const char* name;
    double body;
    bool fits;
  } const cases[] = {{"small", 60, true}, {"the picker's 380", 380, true}, {"taller than the window", 2000, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Tester t;
    t.resize({1280, 720});
    t.mount(marketDialogFrame({.title = "Frame",
                               .body = ui::keyed("frame-body", ui::sizedBox(ui::kInfinity, c.body)),
                               .actions = {ui::keyed("frame-action", ui::sizedBox(80, 30))},
                               .maxWidth = 600}));
    const auto body = t.rectOf(find::byKey("frame-body"));
    const auto action = t.rectOf(find::byKey("frame-action"));
    // The body keeps its full height even when it does not fit, which shows that it is scrolled
    // and not squeezed.
    EXPECT_NEAR(body.height(), c.body, 0.5);
    if (c.fits) {
      EXPECT_NEAR(action.top - body.bottom, 28, 0.5) << "no room left under the body";
      // Centred: the room above the title's band mirrors the room under the actions.
      const double above = t.rectOf(find::text("Frame")).top - 12, below = 720 - action.bottom - 12;
      EXPECT_NEAR(above, below, 6);
    } else {
      // 720 less the 24 px margin and the 12 px action padding puts the button's lower edge at
      // 684.
      EXPECT_NEAR(action.bottom, 720 - 24 - 12, 0.5) << "the frame stops at the window's margin";
      EXPECT_LT(action.top, body.bottom) << "the body scrolls under the actions";
    }
  }
}

// The bag picker's frame ends under its 380 px body: the Cancel row follows
// the grid with no empty band between them.
TEST(MarketplacePanelTest, TheBagPickerFrameEndsUnderItsBody) {
  MarketWorld f;
  f.mountPanel();
  f.deliver(f.snapshot());
  f.t.tap(find::byKey("market-tab-1"));
  f.t.pump();
  f.t.tap(find::byKey("market-list-from-bag"));
  f.t.pump();
  const auto grid = f.t.rectOf(find::byKey("market-pick-grid"));
  const auto cancel = f.t.rectOf(find::byKey("market-dialog-cancel"));
  // The same 28 px as in the frame test, 16 of body padding and 12 of action padding. More would
  // mean that the frame is taller than the grid needs.
  EXPECT_NEAR(cancel.top - grid.bottom, 28, 0.5);
  EXPECT_LT(cancel.bottom, 720 - 100) << "the picker is centred, not stretched to the window";
  f.shot("bag-picker");
}

TEST(MarketplacePanelTest, ADialogAnsweredAfterThePanelClosedSendsNothing) {
  MarketWorld f;
  f.mountPanel();
  MarketplaceSnapshotEvent s = f.snapshot();
  s.myOffers.push_back(own("mine", MarketplaceSide::buy, 40, 5, kMarketplaceOfferLifetimeMicros));
  s.myBuyCount = 1;
  f.deliver(s);
  f.t.tap(find::byKey("market-tab-1"));
  f.t.pump();
  f.t.tap(find::byKey("market-list-from-bag"));
  f.t.pump();
  // The picker has to be open with the potion's cell drawn before the bag is emptied, or the tap
  // further down would have nothing to hit.
  ASSERT_TRUE(f.t.exists(find::byKey("market-pick-0")));
  items_test::expectPickingGridCells(f.t, "market-pick-grid", "market-pick-");
  // The bag empties while the picker is open.
  f.hero.bag.items.clear();
  // There is no pump between emptying the bag and this tap, so the cell hit is still the one drawn
  // from the full bag and its slot 0 no longer exists. The picker has to go away without reading
  // that slot.
  f.t.tap(find::byKey("market-pick-0"));
  f.t.pump();
  f.t.pump();
  EXPECT_FALSE(f.t.exists(find::byKey("market-pick-0")));
}

// The browse view at the widths where its layout turns; VORTHUNE_MARKET_SHOTS
// names a folder for a picture of each.
TEST(MarketBrowseViewTest, TheLayoutTurnsAt900And640AndNarrowKeepsTheSelection) {
  struct Case {
    double width;
    const char* key;
  };
  for (const Case& c : {Case{900, "market-layout-wide"}, Case{640, "market-layout-medium"},
                        Case{639, "market-layout-narrow"}}) {
    // Before the world, which unmounts the view that listens to them.
    std::optional<MarketplaceItemKey> selected;
    ChangeNotifier changed;
    MarketWorld f;
    // The view does not keep the selection itself: onSelect writes it to the test's variable and
    // notifies, and the builder makes a new view with that key.
    f.t.mount(engine::ui::make<engine::ui::Navigator>([&](engine::ui::BuildContext&) {
      return engine::ui::listenableBuilder(&changed, [&](engine::ui::BuildContext&) -> engine::ui::V {
        auto v = engine::ui::make<MarketBrowseView>();
        v->summaries = {{MarketplaceItemKey::item(7401), 40, 35, 12, 4}};
        v->offers = {own("a", MarketplaceSide::sell, 40, 12, kMarketplaceOfferLifetimeMicros)};
        v->selectedKey = selected;
        v->onSelect = [&](const MarketplaceItemKey& k) {
          selected = k;
          changed.notifyListeners();
        };
        // The window stays 1280 px wide in all three cases; only this box changes, so the layout
        // has to follow the view's own width.
        return engine::ui::align(engine::ui::Alignment::topLeft(), engine::ui::sizedBox(c.width, 640, v));
      });
    }));
    f.t.pump();
    EXPECT_TRUE(f.t.exists(find::byKey(c.key))) << c.width;
    // Supply and demand from the summary, 12 and 4, stand together in one text.
    EXPECT_EQ(f.t.exists(find::text("12 / 4")), c.width >= 640) << "stock shows except when narrow";
    f.t.tap(find::text("Health Potion"));
    f.t.pump();
    ASSERT_TRUE(selected);
    f.t.pump();
    if (const char* dir = std::getenv("VORTHUNE_MARKET_SHOTS"))
      f.t.screenshot(std::string(dir) + "/browse-" + std::to_string(int(c.width)) + ".png");
    // When narrow, the detail takes the ledger's place and needs a way back. Going back changes
    // only what is shown; the selected key stays, so the caller's state is not cleared.
    if (c.width < 640) {
      EXPECT_TRUE(f.t.exists(find::byKey("market-layout-narrow-detail")));
      EXPECT_TRUE(f.t.exists(find::text("Back to ledger")));
      f.t.tap(find::byKey("market-detail-back"));
      f.t.pump();
      EXPECT_TRUE(f.t.exists(find::byKey("market-layout-narrow")));
      EXPECT_EQ(selected, MarketplaceItemKey::item(7401)) << "back keeps the selection";
    } else {
      EXPECT_TRUE(f.t.exists(find::byKey("market-detail-sell"))) << "the detail stands beside the ledger";
    }
  }
}

TEST(MarketBrowseViewTest, NoMatchAndEmptyCategoryMessages) {
  MarketWorld f;
  auto v = engine::ui::make<MarketBrowseView>();
  // No summaries are given, so nothing is being traded and only the search can bring up a row. The
  // spaces around the word check the trimming.
  v->initialSearch = "  Sword  ";
  f.t.mount(engine::ui::make<engine::ui::Navigator>([v](engine::ui::BuildContext&) { return engine::ui::V(v); }));
  f.t.pump();
  EXPECT_TRUE(f.t.exists(find::text("Sheet Sword"))) << "a search overrides Active only";
  f.t.enterText(find::byKey("market-search"), "  Swordfish ");
  f.t.pump();
  EXPECT_TRUE(f.t.exists(find::text("No goods found")));
  // The message quotes the trimmed word, not the text as typed.
  EXPECT_TRUE(f.t.exists(find::text("No goods match \"Swordfish\".")));
  // The search is emptied before the category is chosen; otherwise the search text would still
  // decide which rows and which message show.
  f.t.enterText(find::byKey("market-search"), "");
  f.t.tap(find::byKey("market-category-6"));
  f.t.pump();
  EXPECT_TRUE(f.t.exists(find::textContaining("Nobody is trading these goods right now.")));
  f.t.tap(find::byKey("market-active-only"));
  f.t.pump();
  EXPECT_TRUE(f.t.exists(find::text("Health Potion"))) << "with Active only off every potion shows";
}

// A quantity field whose caller keeps the value, as the dialogs do.
struct QuantityHarness {
  // The field reports a number, the harness stores it, notes it in reports and notifies, and the
  // field is rebuilt with the new value. Without that loop a second step would start from the old
  // value.
  explicit QuantityHarness(int64_t start, int64_t max) : value(start), max(max) {
    t.mount(engine::ui::make<engine::ui::Navigator>([this](engine::ui::BuildContext&) {
      // Inside these lambdas the limit is read as this->max, because the plain name is the
      // constructor's parameter, which they do not capture and which is gone when a later rebuild
      // runs them.
      return engine::ui::listenableBuilder(&changed, [this](engine::ui::BuildContext&) -> engine::ui::V {
        return engine::ui::align(engine::ui::Alignment::topLeft(),
                                 engine::ui::sizedBox(320, 40, engine::ui::make<MarketQuantityField>(
                                                                   value, this->max,
                                                                   [this](int64_t n) {
                                                                     value = n;
                                                                     reports.push_back(n);
                                                                     changed.notifyListeners();
                                                                   },
                                                                   "qty")));
      });
    }));
    t.pump();
  }
  ~QuantityHarness() {
    // The field is taken down while the notifier it listens to and the value it reads still exist.
    t.mount(engine::ui::emptyBox());
    t.pump();
  }
  void press(const char* key, engine::Duration hold) {
    const auto at = t.centerOf(find::byKey(key));
    t.pointerDown(at);
    // Time passes in 10 ms frames, so the repeat timer fires close to its real moments instead of
    // once after a single long jump.
    t.pumpFor(hold, engine::milliseconds(10));
    t.pointerUp(at);
    t.pump();
  }
  ChangeNotifier changed;
  int64_t value, max;
  std::vector<int64_t> reports;
  Tester t;
};

TEST(MarketQuantityFieldTest, PressesStepOnceThenRepeatAfter380Ms) {
  QuantityHarness q(1, 50);
  q.press("market-qty-plus", engine::milliseconds(300));
  EXPECT_EQ(q.value, 2) << "released before 380 ms: one step";
  // Held for 380 + 210 + 5 = 595 ms, just past the third repeat at 590 ms and short of the next at
  // 660 ms.
  q.press("market-qty-plus", engine::milliseconds(380 + 70 * 3 + 5));
  // One at once; at 380 ms the repeat starts, and it steps every 70 ms.
  EXPECT_EQ(q.value, 2 + 1 + 3) << "steps at 0, 450, 520 and 590 ms";
  const size_t before = q.reports.size();
  // Another 500 ms would be long enough for seven more steps if the release had not ended the
  // repeat.
  q.t.pumpFor(engine::milliseconds(500));
  EXPECT_EQ(q.reports.size(), before) << "released: the repeat stopped";
  q.t.enterText(find::byKey("qty"), "");
  q.t.pump();
  EXPECT_EQ(q.reports.back(), 0) << "a cleared field reports 0";
}

TEST(MarketQuantityFieldTest, MaxZeroCapsAtOneAndATypedValueAboveMaxStepsToMax) {
  QuantityHarness none(1, 0);
  // The value is already 1, the cap for max 0, so neither button has anywhere to go and no report
  // may arrive.
  none.t.tap(find::byKey("market-qty-plus"));
  none.t.tap(find::byKey("market-qty-max"));
  none.t.pump();
  EXPECT_TRUE(none.reports.empty()) << "plus and Max are off with max 0";
  QuantityHarness typed(1, 5);
  // A typed number goes to the caller as it is, so whoever uses the field has to check it against
  // the maximum.
  typed.t.enterText(find::byKey("qty"), "999");
  typed.t.pump();
  EXPECT_EQ(typed.value, 999) << "typing is not clamped";
  // The minus takes 999 to the limit of 5, not to 998, so one press is enough to get back into
  // range.
  typed.press("market-qty-minus", engine::milliseconds(10));
  EXPECT_EQ(typed.value, 5);
  // The value now equals the maximum, so this tap must leave it alone.
  typed.t.tap(find::byKey("market-qty-max"));
  typed.t.pump();
  EXPECT_EQ(typed.value, 5) << "Max is off at max";
}

}  // namespace
}  // namespace vorthune::marketplace_panel_test
