/*
 * Drives the panel manager of the game screen against the real feature states, with one focus node
 * standing in for the game. Panels are opened and closed both through the manager and through
 * states such as the stash, shop, trade and marketplace; the tests then read which panels are
 * open, which one is shown, the sound cues and the sent intents. Those states are shared through
 * global accessors, so the fixture resets them around each test.
 */
#include <gtest/gtest.h>

#include "components/ui/ingame/ingame_states.h"
#include "components/ui/top_overlay_state.h"
#include "components/ui/party/party_states.h"
#include "sim/protocol/intent_trade.h"
#include "ingame_test_support.h"
#include "platform/testing/tester.h"
#include "platform/ui/focus.h"
#include "platform/ui/layout.h"
#include "client/social/social_world_recorder.h"

using namespace vorthune;
using engine::testing::Tester;

namespace {

struct PanelFixture : ::testing::Test {
  // The node outlives the tester, whose tree holds it to the end.
  engine::ui::FocusNode game{"game"};
  Tester t;
  ingametest::RecordedSounds recorded;
  // Refers to the recorder's own list, so it must be declared after the recorder, and clearing it
  // drops the cues heard so far.
  std::vector<std::string>& sounds = *recorded.cues;
  std::unique_ptr<TopOverlayStateManager> m;
  int notified = 0;

  PanelFixture() {
    ingametest::resetInGameStates();
    auto focus = engine::ui::make<engine::ui::Focus>(engine::ui::sizedBox(10, 10), &game);
    t.mount(focus);
    // The node has to be mounted before it can take focus, and the pump settles that, so each test
    // starts with the game focused.
    game.requestFocus();
    t.pump();
    m = std::make_unique<TopOverlayStateManager>(&game);
    m->addListener([this] { ++notified; });
  }
  ~PanelFixture() override {
    // The manager reacts to the global states, so it lets go of them before they are reset.
    m->dispose();
    ingametest::resetInGameStates();
  }
};

TEST_F(PanelFixture, PanelSoundsFollowTheOpenSet) {
  m->open(GamePanel::inventory);
  m->close(GamePanel::inventory);
  EXPECT_EQ(sounds, (std::vector<std::string>{"ui/open_bag", "ui/close_bag"}));
  sounds.clear();
  m->open(GamePanel::nightReign);
  EXPECT_TRUE(sounds.empty());
  EXPECT_TRUE(nightReignState().popupOpen());
  m->close(GamePanel::nightReign);
  EXPECT_TRUE(sounds.empty());
  m->open(GamePanel::exchange);  // sounds as the shop
  EXPECT_EQ(sounds, (std::vector<std::string>{"ui/open_shop"}));
  // This set holds sound panels, not game panels: the open exchange is listed as the shop.
  EXPECT_EQ(m->openPanels(), (SfxPanelSet{SfxPanel::shop}));
}

TEST_F(PanelFixture, DollRequestOverTheBagIsOneCharacterPanelCue) {
  m->open(GamePanel::inventory);
  sounds.clear();
  notified = 0;
  dollTutorialState().request();
  EXPECT_FALSE(m->isOpen(GamePanel::inventory));
  EXPECT_TRUE(m->isOpen(GamePanel::character));
  // Swapping the bag for the character panel counts as one change: listeners hear it once, and no
  // closing cue of the bag is played.
  EXPECT_EQ(notified, 1);
  EXPECT_EQ(sounds, (std::vector<std::string>{"ui/open_panel"}));
  // A skill tree request while the character panel is open is consumed.
  skillTreeState().request();
  EXPECT_FALSE(skillTreeState().takeOpenRequest());
}

TEST_F(PanelFixture, CloseAnyOverlayWalksTheCloseOrder) {
  notified = 0;
  EXPECT_FALSE(m->closeAnyOverlay());
  EXPECT_EQ(notified, 0);
  EXPECT_TRUE(sounds.empty());

  stashOverlayState().open();  // the chest opens its panel
  m->open(GamePanel::inventory);
  ASSERT_TRUE(m->isOpen(GamePanel::stash));
  // One call closes one panel: the bag goes, and the chest beneath it becomes the shown panel.
  EXPECT_TRUE(m->closeAnyOverlay());
  EXPECT_FALSE(m->isOpen(GamePanel::inventory));
  EXPECT_TRUE(m->isOpen(GamePanel::stash));
  EXPECT_EQ(m->shownPanel(), GamePanel::stash);
}

TEST_F(PanelFixture, TradeClosedByEscapeCancelsItClosedByItsStateDoesNot) {
  socialtest::SocialRig social;
  std::vector<SimIntentPtr>& sent = social.sent;
  playerTradeState().applyOpened(TradeOpenedEvent{.actorId = "local", .partnerName = "Ann"});
  ASSERT_TRUE(m->isOpen(GamePanel::playerTrade));
  EXPECT_TRUE(m->closeAnyOverlay());
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_TRUE(intentAs<CancelTradeIntent>(*sent[0]));
  // The server's cancellation closes the trade; the panel follows, sending nothing.
  playerTradeState().applyOpened(TradeOpenedEvent{.actorId = "local", .partnerName = "Ann"});
  ASSERT_TRUE(m->isOpen(GamePanel::playerTrade));
  EXPECT_EQ(playerTradeState().applyCancelled(TradeCancelledEvent{.actorId = "local", .reason = "cancelled"}),
            "Trade cancelled.");
  EXPECT_FALSE(m->isOpen(GamePanel::playerTrade));
  // The count is still the 1 from the escape above; a second intent would answer a cancellation
  // with another cancellation.
  EXPECT_EQ(sent.size(), 1u);
}

TEST_F(PanelFixture, NpcShopOpensBehindTheCharacterPanelOnItsBuyPane) {
  m->open(GamePanel::character);
  shopOverlayStateManager().open();
  EXPECT_TRUE(m->isOpen(GamePanel::shop));
  EXPECT_EQ(m->shopVendor(), ShopVendor::ulf);
  // The panel opened last is not necessarily the shown one: the shop is open, but the character
  // panel stays in front until it closes.
  EXPECT_EQ(m->shownPanel(), GamePanel::character);
  m->close(GamePanel::character);
  EXPECT_EQ(m->shownPanel(), GamePanel::shop);
  EXPECT_EQ(m->shopPane(), ShopPane::buy);
  sounds.clear();
  m->setShopPane(ShopPane::sell);
  m->setShopPane(ShopPane::sell);
  // Two calls give one cue, since choosing the pane already shown changes nothing.
  EXPECT_EQ(sounds, (std::vector<std::string>{"ui/tab_switch"}));
  m->close(GamePanel::shop);
  m->openShop();
  sounds.clear();
  m->setShopPane(ShopPane::sell);  // the player's own shop has no panes
  EXPECT_EQ(m->shopPane(), ShopPane::buy);
  EXPECT_TRUE(sounds.empty());
}

TEST_F(PanelFixture, APanelSuspendsHotkeysAndFocusReturnsAfterTheFrame) {
  ASSERT_TRUE(game.hasPrimaryFocus());
  m->open(GamePanel::spellbook);
  EXPECT_TRUE(hudControlPorts().hotkeysSuspended);
  EXPECT_FALSE(game.hasPrimaryFocus());
  m->close(GamePanel::spellbook);
  EXPECT_FALSE(hudControlPorts().hotkeysSuspended);
  EXPECT_FALSE(game.hasPrimaryFocus());  // not before the frame
  t.pump();
  EXPECT_TRUE(game.hasPrimaryFocus());
}

TEST_F(PanelFixture, WarpPointsHotkeyNeverStacksOnAPanel) {
  // The result tells whether the hotkey acted: true for opening and for closing its own panel,
  // false when another panel is open.
  EXPECT_TRUE(m->toggleWarpPointsFromHotkey());
  EXPECT_TRUE(m->isOpen(GamePanel::warpPoints));
  EXPECT_TRUE(m->toggleWarpPointsFromHotkey());
  EXPECT_FALSE(m->isOpen(GamePanel::warpPoints));
  m->open(GamePanel::social);
  EXPECT_FALSE(m->toggleWarpPointsFromHotkey());
  EXPECT_FALSE(m->isOpen(GamePanel::warpPoints));
}

TEST_F(PanelFixture, OpeningTheOccultistClearsTheForgeResultQuietly) {
  highForgeOverlayStateManager().lastCraftMessage = "sword";
  highForgeOverlayStateManager().craftMessage = "done";
  int forgeTold = 0;
  // Counts what the forge's listeners hear; the two messages are cleared without telling them.
  engine::ui::Subscription sub(&highForgeOverlayStateManager(), [&] { ++forgeTold; });
  m->open(GamePanel::occultist);
  EXPECT_FALSE(highForgeOverlayStateManager().lastCraftMessage);
  EXPECT_FALSE(highForgeOverlayStateManager().craftMessage);
  EXPECT_EQ(forgeTold, 0);
}

TEST_F(PanelFixture, FeatureStatesThatCloseThemselvesCloseTheirPanel) {
  marketplaceOverlayStateManager().open();
  ASSERT_TRUE(m->isOpen(GamePanel::marketplace));
  // The manager is not called here; it follows the state's own closing.
  marketplaceOverlayStateManager().close();
  EXPECT_FALSE(m->isOpen(GamePanel::marketplace));
  // The stash only opens: closing the chest leaves the panel to its button.
  stashOverlayState().open();
  stashOverlayState().close();
  EXPECT_TRUE(m->isOpen(GamePanel::stash));
}

}  // namespace
