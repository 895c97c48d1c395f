// The trade and the exchange desk on the game screen, headless at 1280x720:
// a trade request prompt answered, the trade window an update opens, bag
// offers and the gold dialog sent as intents, and a desk's window with its
// counts, preview and disabled exchange. The screenshots go to
// build/screenshots.
#include <gtest/gtest.h>

#include <filesystem>

#include "client/items/item_catalogue_fixture.h"
#include "client/shell/shell_test_support.h"
#include "client/shop/trade_world_recorder.h"
#include "client/sim_bridge/bridge_fakes.h"
#include "components/game/creatures/net_player_proxy.h"
#include "components/game/items/equipment_state_manager.h"
#include "components/ui/game_boot_state.h"
#include "components/ui/ingame/ingame_states.h"
#include "components/ui/ingame/main_game_view.h"
#include "components/ui/party/party_states.h"
#include "components/ui/trade/player_trade.h"
#include "ingame_test_support.h"
#include "sim/protocol/intent_trade.h"
#include "client/social/social_world_recorder.h"

using namespace vorthune;
using engine::testing::Tester;
namespace find = engine::testing::find;

namespace {

// The override does nothing, so a test changes this hero by writing its fields and must then tell
// the UI itself, as bag() does.
struct TradeHero : bridge_test::FakeCharacter {
  void onEquipmentChange() override {}
};

// The instance id names one stack through the whole test: "sword" gives the widget key
// "trade-bag-sword" and comes back as itemInstanceId in the offer. Give each stack of a bag its
// own id, or their keys collide.
ItemPtr tagged(int64_t classId, int64_t count, const std::string& id) {
  ItemPtr it = items_test::item(classId, count);
  it->instanceId = id;
  return it;
}

// Intents go to two separate places: those of the player trade land in sent, a desk's story
// choices in choices. The social rig and the desk's callback hold pointers into this object, so it
// must stay where it was built.
struct TradeScreen : items_test::ItemCatalogueFixture, items_test::OpenFloorFixture {
  Tester t{engine::ui::Size{1280, 720}};
  shelltest::FreshSettings settings;
  TradeHero hero;
  std::vector<SimIntentPtr> sent;
  std::optional<socialtest::SocialRig> social;
  std::vector<StoryChoiceIntent> choices;
  std::shared_ptr<shop_test::TradeRecorder> desk = std::make_shared<shop_test::TradeRecorder>();

  TradeScreen() {
    // The UI states are reached through global functions and outlive a test, so they are reset
    // before the screen is built on them and again at the end.
    ingametest::resetInGameStates();
    ingametest::openBareGameScreen(t, "Mira");
    buildFloor();
    hero.bag = Inventory(25);
    hero.goldCount = 1200;
    // The manager goes on using this same hero, which is why later writes to its bag and gold show
    // after a notification.
    equipmentStateManager().initState(*world, hero);
    equipmentStateManager().setHudCharacter(LocalCharacterView{});
    gameBootState().end();
    for (int i = 0; i < 4; ++i) t.pump(engine::milliseconds(16));
    social.emplace(&sent);
    social->world.online = true;
    // Only story choices are kept; an intent of another type is dropped here without a trace.
    desk->onSubmit = [this](const SimIntentPtr& i) {
      if (const auto* c = intentAs<StoryChoiceIntent>(*i)) choices.push_back(*c);
    };
    exchangeOverlayState().world = desk;
  }
  ~TradeScreen() {
    // The game screen is replaced first, while the hero, the manager's binding and the social rig
    // still exist. Clearing those under a mounted screen would let its widgets read state that is
    // gone.
    t.mount(engine::ui::sizedBox(1, 1));
    t.pump();
    equipmentStateManager().clear();
    ingametest::resetInGameStates();
    social.reset();
  }
  // Replaces the items and leaves the bag's 25 slots as they are. Writing the vector notifies
  // nobody, hence notifyUI; the same call also brings gold set just before it to the screen.
  void bag(std::vector<ItemPtr> items) {
    hero.bag.items = std::move(items);
    equipmentStateManager().notifyUI();
    t.pumpAndSettle();
  }
  std::string shot(const char* name) { return ingametest::screenshotToBuild(t, name); }
};

}  // namespace

// One trade from request to cancellation, where each step starts from the state the last one left.
// The sent list is not emptied between steps, so later checks look at its last entry.
TEST(TradeScreen, ARequestIsAnsweredAndTheWindowSendsOffersAndGold) {
  TradeScreen s;
  s.bag({tagged(7401, 5, "potions"), tagged(7101, 1, "sword"), tagged(7402, 40, "arrows")});
  applyPlayerTradeEvent(TradeInviteReceivedEvent{.fromName = "Ann the Very Long Named Wanderer of the Northern Marches",
                                                 .toActorId = "local"});
  s.t.pumpAndSettle();
  ASSERT_TRUE(s.t.exists(find::byKey("trade-invite-prompt")));
  s.shot("ingame_trade_invite.png");
  s.t.tap(find::byKey("trade-invite-accept"));
  s.t.pumpAndSettle();
  ASSERT_EQ(s.sent.size(), 1u);
  EXPECT_TRUE(intentAs<AcceptTradeIntent>(*s.sent[0]));
  // The prompt goes on the answer itself; no event from the server has come yet.
  EXPECT_FALSE(s.t.exists(find::byKey("trade-invite-prompt")));

  // The first update opens the window, though no opened event came.
  TradeUpdatedEvent u{.actorId = "local", .offerRevision = 3, .partnerGold = 2500};
  // The second line has no class id, so the window must also cope with an offered item it is not
  // told the class of.
  u.partnerItems = {{.itemInstanceId = "p1", .quantity = 12, .itemClassId = 7403},
                    {.itemInstanceId = "p2", .quantity = 2}};
  applyPlayerTradeEvent(u);
  s.t.pumpAndSettle();
  ASSERT_TRUE(s.t.exists(find::byKey("trade-panel")));
  // No event has named the partner so far, so the title falls back to "player".
  EXPECT_TRUE(s.t.exists(find::text("Trade - player")));
  EXPECT_TRUE(s.t.exists(find::text("Partner: 2,500")));
  EXPECT_TRUE(s.t.exists(find::text("Confirm trade")));
  EXPECT_FALSE(s.t.exists(find::byKey("trade-partner-confirmed")));

  s.t.tap(find::byKey("trade-bag-sword"));
  s.t.pumpAndSettle();
  const auto* offer = intentAs<UpdateTradeOfferIntent>(*s.sent.back());
  ASSERT_TRUE(offer);
  // The offer repeats the revision of the last update, here 3, to say which state of the trade it
  // was made against.
  EXPECT_EQ(offer->expectedRevision, 3);
  ASSERT_EQ(offer->items.size(), 1u);
  EXPECT_EQ(offer->items[0].itemInstanceId, "sword");

  // The test now plays the server: the tapped sword comes back as the character's own line, and
  // both sides are confirmed.
  u.selfItems = {{.itemInstanceId = "sword", .quantity = 1, .itemClassId = 7101}};
  u.selfConfirmed = true;
  u.partnerConfirmed = true;
  // The opened event brings the partner's name to a window already open. The update after it
  // carries no name, and the title must still read "Ann".
  applyPlayerTradeEvent(TradeOpenedEvent{.actorId = "local", .partnerName = "Ann", .offerRevision = 4});
  u.offerRevision = 4;
  applyPlayerTradeEvent(u);
  s.t.pumpAndSettle();
  EXPECT_TRUE(s.t.exists(find::text("Trade - Ann")));
  EXPECT_TRUE(s.t.exists(find::text("Confirmed \u2014 waiting for partner")));
  // The partner's confirmation has its mark, also over an empty offer.
  EXPECT_TRUE(s.t.exists(find::byKey("trade-partner-confirmed")));
  s.shot("ingame_trade_panel.png");

  // The gold dialog: more than the character has sends all its gold.
  s.t.tap(find::byKey("trade-gold-plus"));
  s.t.pumpAndSettle();
  ASSERT_TRUE(s.t.exists(find::byKey("trade-gold-dialog")));
  s.t.enterText(find::byKey("trade-gold-field"), "99999");
  s.t.pumpAndSettle();
  s.shot("ingame_trade_gold.png");
  s.t.tap(find::byKey("trade-gold-offer"));
  s.t.pumpAndSettle();
  // Fetched again, because the pointer still refers to the earlier sword offer.
  offer = intentAs<UpdateTradeOfferIntent>(*s.sent.back());
  ASSERT_TRUE(offer);
  EXPECT_EQ(offer->gold, 1200);
  // An offer is sent whole: changing the gold repeats the item lines, here the one sword from the
  // last update.
  EXPECT_EQ(offer->items, playerTradeState().ownLines);
  EXPECT_FALSE(s.t.exists(find::byKey("trade-gold-dialog")));

  // Pressing confirm again still sends; closing cancels, the server closes.
  s.t.tap(find::byKey("trade-confirm"));
  s.t.pumpAndSettle();
  EXPECT_TRUE(intentAs<ConfirmTradeIntent>(*s.sent.back()));
  s.t.tap(find::byKey("trade-close"));
  s.t.pumpAndSettle();
  EXPECT_TRUE(intentAs<CancelTradeIntent>(*s.sent.back()));
  EXPECT_TRUE(s.t.exists(find::byKey("trade-panel")));
  // The event returns the message for the player, with the underscore of the reason code turned
  // into a space.
  EXPECT_EQ(applyPlayerTradeEvent(TradeCancelledEvent{.actorId = "local", .reason = "partner_disconnected"}),
            "Trade cancelled \u2014 partner disconnected.");
  s.t.pumpAndSettle();
  EXPECT_FALSE(s.t.exists(find::byKey("trade-panel")));
}

TEST(TradeScreen, WithNoGoldTheGoldButtonIsDisabled) {
  TradeScreen s;
  // Set before bag(), whose notification makes the screen see it.
  s.hero.goldCount = 0;
  s.bag({});
  applyPlayerTradeEvent(TradeOpenedEvent{.actorId = "local", .partnerName = "Ann"});
  s.t.pumpAndSettle();
  EXPECT_TRUE(s.t.exists(find::text("No tradable items.")));
  EXPECT_TRUE(s.t.exists(find::text("Nothing offered.")));
  // Empty offers keep the window short: the gold row follows the columns.
  EXPECT_LT(s.t.rectOf(find::byKey("trade-gold-plus")).top - s.t.rectOf(find::text("Nothing offered.")).bottom, 60);
  s.t.tap(find::byKey("trade-gold-plus"));
  s.t.pumpAndSettle();
  EXPECT_FALSE(s.t.exists(find::byKey("trade-gold-dialog")));
  // Neither opening the window nor tapping the disabled button sends anything.
  EXPECT_TRUE(s.sent.empty());
}

// A full bag scrolls inside the window, which stops at its height cap.
TEST(TradeScreen, AFullBagScrollsInsideTheCappedWindow) {
  TradeScreen s;
  std::vector<ItemPtr> many;
  // 25 swords fill the 25 slots the fixture gives the bag, each with its own id.
  for (int i = 0; i < 25; ++i) many.push_back(tagged(7101, 1, "sword-" + std::to_string(i)));
  s.bag(std::move(many));
  applyPlayerTradeEvent(TradeOpenedEvent{.actorId = "local", .partnerName = "Ann"});
  s.t.pumpAndSettle();
  // Measured from the title's top to the confirm button's bottom, so the window's padding outside
  // these two is not counted.
  const double top = s.t.rectOf(find::text("Trade - Ann")).top;
  const double bottom = s.t.rectOf(find::byKey("trade-confirm")).bottom;
  EXPECT_LE(bottom - top, 420);
  EXPECT_GT(bottom - top, 300) << "a full bag uses the room it has";
}

TEST(TradeScreen, TheDeskShowsCountsPreviewAndAShortage) {
  TradeScreen s;
  // One item of another class: the count of 0 below shows that the desk counts the class it takes,
  // not whatever is in the bag.
  s.bag({items_test::item(7502, 1)});
  exchangeOverlayState().open("jewel_broker_vyre_watch");
  s.t.pumpAndSettle();
  ASSERT_TRUE(s.t.exists(find::byKey("exchange-panel")));
  EXPECT_TRUE(s.t.exists(find::text("YOU GIVE")));
  EXPECT_TRUE(s.t.exists(find::byKey("exchange-give-8505")));
  EXPECT_TRUE(s.t.exists(find::byKey("exchange-get-8504")));
  // None held: "Max" gives 1 and the exchange stays disabled.
  s.t.tap(find::byKey("exchange-max"));
  s.t.pumpAndSettle();
  EXPECT_EQ(exchangeOverlayState().amount(), 1);
  EXPECT_TRUE(s.t.exists(find::text("You have 0 Blessed Gem.")));
  s.t.tap(find::byKey("exchange-submit"));
  s.t.pumpAndSettle();
  // The tap on the disabled button must not reach the desk.
  EXPECT_TRUE(s.choices.empty());

  // Rate 2 x amount 7 shows 14 in the preview.
  exchangeOverlayState().setAmount(7);
  s.t.pumpAndSettle();
  EXPECT_TRUE(s.t.exists(find::text("14 Blessed Gem for 7 Soul Gem")));
  s.shot("ingame_exchange_panel.png");
  // Typing 0 leaves the amount; a fourth digit is not taken.
  s.t.enterText(find::byKey("exchange-amount"), "0");
  s.t.pumpAndSettle();
  EXPECT_EQ(exchangeOverlayState().amount(), 7);
  s.t.enterText(find::byKey("exchange-amount"), "1234");
  s.t.pumpAndSettle();
  EXPECT_EQ(exchangeOverlayState().amount(), 123);
  s.t.tap(find::byKey("exchange-less"));
  s.t.pumpAndSettle();
  // The button takes one off the amount typed before, 123 to 122.
  EXPECT_EQ(exchangeOverlayState().amount(), 122);
  s.t.tap(find::byKey("inventory-close"));
  s.t.pumpAndSettle();
  // Both are checked: the state has closed and the panel has left the screen.
  EXPECT_FALSE(exchangeOverlayState().isOpen());
  EXPECT_FALSE(s.t.exists(find::byKey("exchange-panel")));
}
