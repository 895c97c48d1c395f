/*
 * Feeds made-up key events to `handleGameKey` and checks both its answer, whether the key was
 * used, and what changed in the chat, the overlays, the panels and the settings sheet. The fixture
 * mounts a game focus node and the chat input in a `Tester`, points a `GameKeyContext` at them and
 * plays the settings sheet itself. Focus decides much of the routing, so tests pump the tree after
 * asking for focus and before they rely on it. The chat, overlay and control states outlive a
 * test: the fixture resets the in-game states before and after, and tests that plug in a view or
 * controls unplug them again.
 */
#include <gtest/gtest.h>

#include "components/ui/ingame/ingame_keys.h"
#include "components/game/items/equipment_state_manager.h"
#include "components/ui/ingame/ingame_states.h"
#include "components/ui/hud_panel_views.h"
#include "components/ui/travel/altar_overlays.h"
#include "hud_controls_recorder.h"
#include "ingame_test_support.h"
#include "platform/testing/tester.h"
#include "platform/ui/kit.h"
#include "platform/ui/layout.h"

using namespace vorthune;
using engine::testing::Tester;
namespace keys = engine::ui::keys;

namespace {

// Modifiers stay at their defaults until the caller sets them. Despite the name, `phase` can also
// make a repeat or a release.
engine::KeyEvent keyDown(uint32_t keyval, engine::KeyPhase phase = engine::KeyPhase::Down) {
  engine::KeyEvent e;
  e.keyval = keyval;
  e.phase = phase;
  return e;
}

// The fixture is its own `GameKeySettings`, so the handler's calls to the sheet end up in
// `settingsCalls`.
struct KeyFixture : ::testing::Test, GameKeySettings {
  // The node outlives the tester, whose tree holds it to the end.
  engine::ui::FocusNode game{"game"};
  Tester t;
  std::unique_ptr<TopOverlayStateManager> m;
  inventory_ui::InventorySelection selection;
  // Answers `settingsOpen()`, and both sheet calls update it, which is what makes repeated Escapes
  // alternate between open and close.
  bool sheetOpen = false;
  std::vector<std::string> settingsCalls;
  GameKeyContext c;

  KeyFixture() {
    // Runs before the text field is bound to the shared chat state, so nothing left by an earlier
    // test reaches the tree.
    ingametest::resetInGameStates();
    using namespace engine::ui;
    t.mount(column({make<Focus>(sizedBox(10, 10), &game),
                    sizedBox(200, 40, textField(&chatState().input, {}, &chatState().inputFocus))}));
    // Each test starts with the game holding the focus, not the chat input.
    game.requestFocus();
    t.pump();
    m = std::make_unique<TopOverlayStateManager>(&game);
    c.manager = m.get();
    c.selection = &selection;
    c.focus = &t.root().focus();
    c.settings = this;
  }
  // The sheet's calls, recorded.
  bool settingsOpen() const override { return sheetOpen; }
  void openSettings() override {
    settingsCalls.push_back("open");
    sheetOpen = true;
  }
  void dismissSettings() override {
    settingsCalls.push_back("close");
    sheetOpen = false;
  }
  // This body runs before the members are destroyed, so the manager is disposed of while the focus
  // node and the tree still exist.
  ~KeyFixture() override {
    m->dispose();
    ingametest::resetInGameStates();
  }
  bool press(uint32_t keyval) { return handleGameKey(c, keyDown(keyval)); }
  // A letter's key value is its character code, so 'P' stands for the shifted key.
  bool letter(char ch) { return press(uint32_t(ch)); }
};

TEST(EscapeOrder, FirstMatchingConditionWins) {
  using A = EscapeHotkeyAction;
  struct Case {
    bool typing, details, chat, overlay, settings;
    A want;
  };
  // Each row drops the foremost condition and keeps the later ones true, so the result shows
  // priority and not just a match.
  const Case cases[] = {{true, true, true, true, true, A::unfocusChat},
                        {false, true, true, true, true, A::closeItemDetails},
                        {false, false, true, true, true, A::closeChat},
                        {false, false, false, true, true, A::closeOverlay},
                        {false, false, false, false, true, A::dismissSettings},
                        {false, false, false, false, false, A::openSettings}};
  for (const auto& k : cases)
    EXPECT_EQ(chooseEscapeAction(k.typing, k.details, k.chat, k.overlay, k.settings), k.want);
}

TEST_F(KeyFixture, EscapeClosesTheWorldMapAndAltarsFirst) {
  // The chat input gets the focus first, to show that the map goes before the typing step that
  // otherwise leads.
  chatState().focusInput();
  t.pump();
  ASSERT_TRUE(chatState().inputFocus.hasFocus());
  worldMapOverlayState().open(101);
  EXPECT_TRUE(press(keys::escape.keyval));
  EXPECT_FALSE(worldMapOverlayState().shownFloor);
  EXPECT_TRUE(chatState().inputFocus.hasFocus());  // only the map closed

  items::OfferAltair altar;
  altar.x = 3;
  altar.itemIds = {7};
  offerAltairOverlayState().open(altar, nullptr, [](SimIntentPtr) {});
  // While an offer is being submitted, Escape counts as used but leaves the card open, so the key
  // does not fall through to the chat or the settings.
  offerAltairOverlayState().isSubmitting = true;
  EXPECT_TRUE(press(keys::escape.keyval));  // swallowed, still open
  EXPECT_TRUE(offerAltairOverlayState().altar);
  offerAltairOverlayState().isSubmitting = false;
  EXPECT_TRUE(press(keys::escape.keyval));
  EXPECT_FALSE(offerAltairOverlayState().altar);

  // The summon card closes only once no offer card is open.
  items::SummonAltair summon;
  summon.itemIds = {7};
  summonAltairOverlayState().open(summon, nullptr, [](SimIntentPtr) {});
  EXPECT_TRUE(press(keys::escape.keyval));
  EXPECT_FALSE(summonAltairOverlayState().altar);
}

TEST_F(KeyFixture, EscapeWalksTypingDetailsChatPanelThenSettings) {
  // Sets up a panel, a focused chat input and a selected item together. Each Escape below must
  // then remove exactly one layer and leave the rest.
  m->open(GamePanel::inventory);
  chatState().focusInput();
  t.pump();
  selection.select(InventorySource::inventory, 2, true);

  EXPECT_TRUE(press(keys::escape.keyval));
  EXPECT_FALSE(chatState().inputFocus.hasFocus());
  EXPECT_TRUE(press(keys::escape.keyval));
  EXPECT_FALSE(selection.showDetails);
  EXPECT_TRUE(chatState().shown());
  EXPECT_TRUE(press(keys::escape.keyval));
  EXPECT_FALSE(chatState().shown());
  EXPECT_TRUE(m->isOpen(GamePanel::inventory));
  EXPECT_TRUE(press(keys::escape.keyval));
  EXPECT_FALSE(m->hasOverlayOpen());
  // With nothing left to close, Escape toggles the sheet, so three presses give open, close, open.
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(press(keys::escape.keyval));
  EXPECT_EQ(settingsCalls, (std::vector<std::string>{"open", "close", "open"}));
}

TEST_F(KeyFixture, EnterOpensSendsOrClosesTheChatButNotOverAPanel) {
  EXPECT_TRUE(press(keys::enter.keyval));
  EXPECT_TRUE(chatState().shown());
  t.pump();
  EXPECT_TRUE(chatState().inputFocus.hasFocus());
  // Inside the focused input Enter is the input's own.
  EXPECT_FALSE(press(keys::enter.keyval));

  // The chat is still shown but no longer has the focus, so Enter now reaches the handler: text is
  // sent and clears the input, while blanks alone count as empty and close the chat.
  chatState().inputFocus.unfocus();
  chatState().input.setText("hello");
  EXPECT_TRUE(press(keys::numpadEnter.keyval));
  EXPECT_TRUE(chatState().input.text().empty()) << "the line went out";
  chatState().input.setText("   ");
  EXPECT_TRUE(press(keys::enter.keyval));
  EXPECT_FALSE(chatState().shown());
  t.pump();
  // Closing the chat hands the focus back to the game, so its own keys work again.
  EXPECT_TRUE(game.hasPrimaryFocus());

  m->open(GamePanel::social);
  EXPECT_FALSE(press(keys::enter.keyval));
  EXPECT_FALSE(chatState().shown());
}

TEST_F(KeyFixture, LettersOpenOnlyOverNothingAndCloseTheirOwnPanel) {
  EXPECT_TRUE(letter('p'));
  EXPECT_TRUE(m->isOpen(GamePanel::spellbook));
  EXPECT_FALSE(letter('i'));  // another panel is open
  EXPECT_FALSE(m->isOpen(GamePanel::inventory));
  EXPECT_TRUE(letter('P'));  // shifted letters are the same key
  EXPECT_FALSE(m->hasOverlayOpen());

  // The second press of each pair has to close the panel, because a letter is refused while
  // another panel is open. A panel left open here would make the next letter fail.
  EXPECT_TRUE(letter('k'));
  EXPECT_EQ(m->shopVendor(), ShopVendor::personal);
  EXPECT_TRUE(letter('k'));
  EXPECT_TRUE(letter('c'));
  EXPECT_TRUE(letter('c'));
  EXPECT_TRUE(letter('o'));
  EXPECT_TRUE(letter('o'));
  // J opens the chronicle through its state, which opens the panel.
  EXPECT_TRUE(letter('j'));
  EXPECT_TRUE(chronicleOverlayStateManager().isOpen());
  EXPECT_TRUE(m->isOpen(GamePanel::chronicle));
  EXPECT_TRUE(letter('j'));
  EXPECT_FALSE(m->hasOverlayOpen());
  // A letter with no panel of its own is reported as unused, even with nothing open.
  EXPECT_FALSE(letter('x'));
}

// T opens warp points only when its dropdown can show; without it T is
// not used and every other key still works.
TEST_F(KeyFixture, TOpensWarpPointsOnlyWhenItsDropdownShows) {
  // The views are registered outside the fixture, so this checks that none is left over before
  // relying on its absence.
  ASSERT_FALSE(hasHudPanelView(GamePanel::warpPoints));
  EXPECT_FALSE(letter('t'));
  EXPECT_FALSE(m->hasOverlayOpen());
  EXPECT_TRUE(letter('p'));
  EXPECT_TRUE(m->isOpen(GamePanel::spellbook));
  EXPECT_TRUE(letter('p'));

  setHudPanelView(GamePanel::warpPoints, [](engine::ui::BuildContext&, std::function<void()>) {
    return engine::ui::sizedBox(10, 10);
  });
  EXPECT_TRUE(letter('t'));
  EXPECT_TRUE(m->isOpen(GamePanel::warpPoints));
  EXPECT_FALSE(letter('c'));
  EXPECT_TRUE(press(keys::escape.keyval));
  EXPECT_FALSE(m->hasOverlayOpen()) << "Escape closes it";
  EXPECT_TRUE(letter('t'));
  EXPECT_TRUE(letter('t'));
  EXPECT_FALSE(m->hasOverlayOpen());
  // An empty function unregisters the view, which `resetInGameStates` is not relied on to do.
  setHudPanelView(GamePanel::warpPoints, {});
}

TEST_F(KeyFixture, ModifiersRepeatsAndTypingAreLeftAlone) {
  // These letters open panels when pressed plainly, so the refusals come from the modifier, the
  // phase or the focused input.
  auto ctrl = keyDown('i');
  ctrl.control = true;
  EXPECT_FALSE(handleGameKey(c, ctrl));
  auto meta = keyDown('k');
  meta.meta = true;
  EXPECT_FALSE(handleGameKey(c, meta));
  EXPECT_FALSE(handleGameKey(c, keyDown('i', engine::KeyPhase::Repeat)));
  EXPECT_FALSE(handleGameKey(c, keyDown('i', engine::KeyPhase::Up)));
  EXPECT_FALSE(m->hasOverlayOpen());
  chatState().focusInput();
  t.pump();
  EXPECT_FALSE(letter('i'));
  EXPECT_FALSE(m->hasOverlayOpen());
}

// Shift+Up and Shift+Down in the chat input walk the lines sent, and past
// the newest bring back what was being typed; plain arrows are the field's.
TEST_F(KeyFixture, ShiftArrowsInTheChatInputRecallTheLinesSent) {
  auto& chat = chatState();
  chat.history = ChatInputHistory{};
  chat.history.add("first");
  chat.history.add("second");
  chat.focusInput();
  t.pump();
  // This unsent text must survive the walk through the history and return as its last step.
  chat.input.setText("half typ");
  auto shifted = [&](uint32_t keyval) {
    auto e = keyDown(keyval);
    e.shift = true;
    return handleGameKey(c, e);
  };
  EXPECT_FALSE(press(keys::arrowUp.keyval)) << "without Shift the key is the field's";
  EXPECT_EQ(chat.input.text(), "half typ");
  // Two steps up reach the oldest line. The third changes nothing but still counts as used, and it
  // is not stored as an extra step: a single step down already gives "second".
  const std::pair<uint32_t, const char*> steps[] = {{keys::arrowUp.keyval, "second"},
                                                    {keys::arrowUp.keyval, "first"},
                                                    {keys::arrowUp.keyval, "first"},  // the oldest stays
                                                    {keys::arrowDown.keyval, "second"},
                                                    {keys::arrowDown.keyval, "half typ"}};
  for (const auto& [key, want] : steps) {
    EXPECT_TRUE(shifted(key));
    EXPECT_EQ(chat.input.text(), want);
  }
  chat.inputFocus.unfocus();
  t.pump();
  EXPECT_FALSE(shifted(keys::arrowUp.keyval)) << "only while the input has the focus";
  chat.history = ChatInputHistory{};
}

TEST_F(KeyFixture, SpaceRunsTheCharactersActionOnlyWhileTheGameLacksTheFocus) {
  int spaces = 0;
  HudControlsRecorder controls;
  controls.space = [&] {
    ++spaces;
    return true;
  };
  // The port keeps a plain pointer to this local recorder, so it must be cleared before the test
  // returns. Only EXPECT checks are used in between, and these carry on after a failure.
  hudControlPorts().controls = &controls;
  equipmentStateManager().setHudCharacter(LocalCharacterView{});
  EXPECT_FALSE(press(keys::space.keyval));  // the game has the focus: its own key
  game.unfocus();
  // Besides running the action, the handler gives the focus back to the game, as the check after
  // the pump shows.
  EXPECT_TRUE(press(keys::space.keyval));
  EXPECT_EQ(spaces, 1);
  t.pump();
  EXPECT_TRUE(game.hasPrimaryFocus());
  // The focus is taken away again so that the refusal below is due to the open panel, not to the
  // game having the focus.
  game.unfocus();
  m->open(GamePanel::inventory);  // hotkeys suspended
  EXPECT_FALSE(press(keys::space.keyval));
  EXPECT_EQ(spaces, 1);
  hudControlPorts().controls = nullptr;
}

}  // namespace
