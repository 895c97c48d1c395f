// The chat panel: its list follows new lines only while the count grows (a
// log at its cap does not pull a reader back down), the tabs switch between
// the players' lines, the system lines and each private chat, and collapsing
// keeps only the input row.
#include <gtest/gtest.h>

#include "components/ui/chat/chat_panel.h"
#include "components/ui/game_ui_settings.h"
#include "components/ui/game_ui_text.h"
#include "components/ui/chat/chat_safety.h"
#include "components/ui/chat/chat_state.h"
#include "components/ui/ingame/top_overlay.h"
#include "chat_world_fake.h"
#include "ingame_test_support.h"
#include "platform/testing/tester.h"
#include "platform/ui/navigator.h"
#include "platform/ui/layout.h"
#include "platform/ui/scroll.h"
#include "sim/protocol/event_social.h"

using namespace vorthune;
namespace find = engine::testing::find;
namespace ui = engine::ui;

namespace {

struct ChatPanelHost {
  engine::testing::Tester t{ui::Size{1280, 720}};
  // Off takes the panel out of the screen (the navigator and its sheets stay).
  ui::ValueNotifier<bool> panelThere{true};
  int64_t clock = 1'000'000;
  chattest::FakeChatWorld game;
  ChatPanelHost() {
    ingametest::resetInGameStates();
    chatSafetyPorts() = {};
    chatState().ports = {};
    for (const PrivateChatTab& tab : std::vector<PrivateChatTab>(chatState().privateTabs()))
      chatState().closePrivateChat(tab.name);
    chatState().setViewTab(ChatViewTab::defaultView);
    // Lines earlier tests left (system lines among them) would change how
    // the default view's count moves at the cap.
    chatState().clearLog();
    chatState().clockMs = [this] { return clock; };
    game.actor = "chr-me";
    chatState().ports.world = &game;
    chatState().focusInput();
    // Under a navigator, as in the game screen: a line's menu opens over it.
    t.mount(ui::make<ui::Navigator>([this](ui::BuildContext&) {
      return ui::stack({ui::positioned({10, NAN, NAN, 10, NAN, NAN},
                                       ui::listenableBuilder(&panelThere, [this](ui::BuildContext& c) {
                                         return panelThere.value() ? chatPanel(c) : ui::emptyBox();
                                       }))},
                       {ui::Alignment::topLeft(), ui::StackFit::expand});
    }));
    settle();
  }
  ~ChatPanelHost() {
    t.mount(ui::sizedBox(1, 1));
    t.pump();
    gameUiSettings().setScheme(ControlScheme::keyboard);
    chatState().clockMs = nullptr;
    chatState().ports = {};
    ingametest::resetInGameStates();
  }
  // Past the list's 120 ms glide.
  void settle() {
    t.pump();
    t.pumpFor(engine::milliseconds(300));
  }
  void say(const std::string& from, const std::string& text, const std::string& channel = "say") {
    ChatEvent e;
    e.actorId = "chr-" + from;
    e.fromName = from;
    e.channel = channel;
    e.text = text;
    if (channel == "whisper") {
      e.toActorId = "chr-me";
      e.toName = "Me";
    }
    chatState().applySimChat(e);
  }
  ui::ScrollController& list() {
    std::vector<ui::RenderBox*> open{t.find(find::byKey("chat-list")).renderBox()};
    while (!open.empty()) {
      ui::RenderBox* b = open.back();
      open.pop_back();
      if (auto* v = dynamic_cast<ui::RenderViewport*>(b); v && v->controller) return *v->controller;
      for (ui::RenderBox* c : b->children()) open.push_back(c);
    }
    throw engine::testing::TestFailure("no viewport under the chat list");
  }
};

TEST(ChatPanel, TheListFollowsNewLinesButALineAtTheCapDoesNotScroll) {
  ChatPanelHost h;
  for (int i = 0; i < 40; ++i) h.say("Ann", "line " + std::to_string(i));
  h.settle();
  ui::ScrollController& list = h.list();
  ASSERT_GT(list.maxExtent(), 0) << "40 lines overflow the list";
  EXPECT_DOUBLE_EQ(list.offset(), list.maxExtent()) << "the newest line is in view";

  // A reader who scrolled up is brought back down by a line that adds one.
  list.jumpTo(0);
  h.say("Ann", "one more");
  h.settle();
  EXPECT_DOUBLE_EQ(list.offset(), list.maxExtent());

  while (chatState().messages().size() < ChatState::kMaxLog) h.say("Bo", "filler");
  h.settle();
  EXPECT_DOUBLE_EQ(list.offset(), list.maxExtent());
  EXPECT_FALSE(h.t.exists(find::text("Ann says: line 0"))) << "rows out of view are not built";
  list.jumpTo(0);
  h.settle();
  ASSERT_TRUE(h.t.exists(find::text("Ann says: line 0")));

  // At the cap the oldest line goes as the new one comes: the count stays,
  // and the reader stays where they were.
  h.say("Cy", "at the cap");
  h.settle();
  EXPECT_EQ(chatState().messages().size(), ChatState::kMaxLog);
  EXPECT_EQ(chatState().messages().back().text, "at the cap");
  EXPECT_DOUBLE_EQ(list.offset(), 0);
  EXPECT_FALSE(h.t.exists(find::text("Ann says: line 0"))) << "the oldest line left the list";
  EXPECT_TRUE(h.t.exists(find::text("Ann says: line 1")));
  list.jumpTo(list.maxExtent());
  h.settle();
  EXPECT_TRUE(h.t.exists(find::text("Cy says: at the cap")));
}

TEST(ChatPanel, ALineTooLongForItsRowEndsInAnEllipsisAndKeepsItsText) {
  ChatPanelHost h;
  const std::string longText(200, 'w');
  h.say("Ann", longText);
  h.settle();
  // The whole line is the row's text, in one row.
  ASSERT_TRUE(h.t.exists(find::text("Ann says: " + longText)));
  EXPECT_LE(h.t.rectOf(find::text("Ann says: " + longText)).height(), 20);
}

TEST(ChatPanel, TabsShowThePlayersLinesTheServerLogAndEachPrivateChat) {
  ChatPanelHost h;
  h.say("Ann", "hello all");
  chatState().addSystem("Welcome back.");
  h.say("Bo", "psst", "whisper");
  h.settle();
  // The players' lines alone; the whisper opened an unread tab.
  EXPECT_TRUE(h.t.exists(find::text("Ann says: hello all")));
  EXPECT_FALSE(h.t.exists(find::text("Welcome back.")));
  EXPECT_FALSE(h.t.exists(find::text("Bo: psst")));
  ASSERT_TRUE(h.t.exists(find::byKey("chat-tab-pm-bo")));
  ASSERT_EQ(chatState().privateTabs().size(), 1u);
  EXPECT_TRUE(chatState().privateTabs()[0].unread);

  h.t.tap(find::byKey("chat-tab-server-log"));
  h.settle();
  const std::string stamped = "[" + ChatMessage::formatTimestamp(h.clock) + "] Welcome back.";
  EXPECT_TRUE(h.t.exists(find::text(stamped))) << "system lines with their time";
  EXPECT_FALSE(h.t.exists(find::text("Ann says: hello all")));

  h.t.tap(find::byKey("chat-tab-pm-bo"));
  h.settle();
  EXPECT_TRUE(h.t.exists(find::text("Bo: psst")));
  EXPECT_FALSE(h.t.exists(find::text("Ann says: hello all")));
  EXPECT_FALSE(chatState().privateTabs()[0].unread) << "read once selected";
  // Read as it comes: no unread mark while the chat is shown on that tab.
  h.say("Bo", "still there?", "whisper");
  h.settle();
  EXPECT_FALSE(chatState().privateTabs()[0].unread);
  EXPECT_TRUE(h.t.exists(find::text("Bo: still there?")));

  h.t.tap(find::byKey("chat-tab-pm-bo-close"));
  h.settle();
  EXPECT_FALSE(h.t.exists(find::byKey("chat-tab-pm-bo")));
  EXPECT_TRUE(h.t.exists(find::text("Welcome back.")) || h.t.exists(find::text(stamped)) ||
              h.t.exists(find::text("Ann says: hello all")))
      << "a channel view takes the closed tab's place";
}

TEST(ChatPanel, CollapsedItKeepsTheInputAndAWhisperThenCountsUnread) {
  ChatPanelHost h;
  h.say("Bo", "first", "whisper");
  h.settle();
  h.t.tap(find::byKey("chat-tab-pm-bo"));
  h.settle();
  h.t.tap(find::byKey("chat-collapse"));
  h.settle();
  EXPECT_FALSE(chatState().expanded());
  EXPECT_FALSE(h.t.exists(find::byKey("chat-list")));
  EXPECT_FALSE(h.t.exists(find::byKey("chat-tab-default")));
  EXPECT_TRUE(h.t.exists(find::byKey("chat-expand")));
  // Not read while collapsed, even on its own tab.
  h.say("Bo", "second", "whisper");
  h.settle();
  EXPECT_TRUE(chatState().privateTabs()[0].unread);
  EXPECT_TRUE(chatState().hasUnreadPrivate);

  h.t.tap(find::byKey("chat-expand"));
  h.settle();
  EXPECT_TRUE(h.t.exists(find::byKey("chat-list")));
  EXPECT_TRUE(h.t.exists(find::text("Bo: second")));
  // Hidden, then shown again: expanded.
  chatState().toggleExpanded();
  chatState().toggleVisible();
  chatState().toggleVisible();
  EXPECT_TRUE(chatState().expanded());
}

TEST(ChatPanel, TheHintNamesTheSelectedPrivateChatInPlainCharacters) {
  ChatPanelHost h;
  EXPECT_TRUE(h.t.exists(find::text("Say... (solo)")));
  h.game.online = true;
  chatState().notifyListeners();
  h.settle();
  EXPECT_TRUE(h.t.exists(find::text("Say...  /y yell  /w Name  /invite Name")));
  chatState().beginPrivateMessage("Anna Lee");
  h.settle();
  EXPECT_TRUE(h.t.exists(find::text("Message Anna Lee...")));
}

}  // namespace

namespace {

TEST(ChatPanel, ARightClickOnAnotherPlayersLineOpensItsMenuInTheList) {
  ChatPanelHost h;
  h.say("Ann", "buy gold");
  h.settle();
  const auto r = h.t.rectOf(find::text("Ann says: buy gold"));
  h.t.tapAt({r.left + 5, r.top + r.height() / 2}, 2);
  h.t.pumpAndSettle();
  EXPECT_TRUE(h.t.exists(find::text("Report Ann")));
  EXPECT_TRUE(h.t.exists(find::text("Block Ann")));
  // Nothing is selected: "Copy" waits for a selection, "Copy message"
  // copies the line's words alone, and the menu closes.
  EXPECT_TRUE(h.t.exists(find::byKey("selection-copy")));
  h.t.tap(find::byKey("chat-copy"));
  h.t.pumpAndSettle();
  EXPECT_EQ(GameClipboard::lastCopied(), "buy gold");
  EXPECT_FALSE(h.t.exists(find::byKey("chat-copy")));
}

// A system line has no one to report, but it can be copied as shown.
TEST(ChatPanel, ASystemLineCanBeCopiedButNotReported) {
  ChatPanelHost h;
  chatState().addAnswer("Player not found.");
  h.settle();
  const auto r = h.t.rectOf(find::text("Player not found."));
  h.t.tapAt({r.left + 5, r.top + r.height() / 2}, 2);
  h.t.pumpAndSettle();
  ASSERT_TRUE(h.t.exists(find::byKey("chat-copy")));
  EXPECT_FALSE(h.t.exists(find::byKey("chat-report")));
  h.t.tap(find::byKey("chat-copy"));
  h.t.pumpAndSettle();
  EXPECT_EQ(GameClipboard::lastCopied(), "Player not found.");
}

// On touch a line held down opens its sheet from the bottom: the line, its
// copy, and Report and Block for another player's line. The sheet answers
// once; a barrier tap answers nothing, and a panel gone meanwhile acts on
// nothing.
TEST(ChatPanel, ALongPressOnTouchOpensTheLinesSheet) {
  struct Case {
    const char* what;
    bool system;
    const char* pick;  // a key in the sheet, or the barrier
    bool panelGoes;
    std::string copied, systemLine;
    bool reportable;
  };
  const Case cases[] = {
      {"copy a say line", false, "chat-copy", false, "buy gold", "", true},
      {"copy a system line", true, "chat-copy", false, "Player not found.", "", false},
      {"report while signed out", false, "chat-report", false, "", "Log in to report or block a player.", true},
      {"block while signed out", false, "chat-block", false, "", "Log in to report or block a player.", true},
      {"the barrier", false, "modal-barrier", false, "", "", true},
      {"the panel went", false, "chat-copy", true, "", "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ChatPanelHost h;
    gameUiSettings().setScheme(ControlScheme::mobile);
    GameClipboard::copy("");
    if (c.system)
      chatState().addAnswer("Player not found.");
    else
      h.say("Ann", "buy gold");
    h.settle();
    const std::string shown = c.system ? "Player not found." : "Ann says: buy gold";
    const size_t linesBefore = chatState().messages().size();
    h.t.longPress(find::text(shown));
    h.t.pumpAndSettle();
    ASSERT_TRUE(h.t.exists(find::byKey("chat-line-sheet")));
    EXPECT_EQ(h.t.textOf(find::byKey("chat-line-sheet-text")), shown) << "the sheet shows the line itself";
    EXPECT_TRUE(h.t.exists(find::text("Copy message")));
    EXPECT_EQ(h.t.exists(find::text("Report Ann")), c.reportable);
    EXPECT_EQ(h.t.exists(find::text("Block Ann")), c.reportable);
    if (std::string(c.pick) == "chat-copy" && !c.panelGoes && !c.system)
      ingametest::screenshotToBuild(h.t, "chat_line_sheet_touch.png");
    if (c.panelGoes) {
      h.panelThere.setValue(false);
      h.t.pump();
      ASSERT_FALSE(h.t.exists(find::byKey("chat-panel")));
    }
    if (std::string(c.pick) == "modal-barrier")
      h.t.tapAt({20, 20});
    else
      h.t.tap(find::byKey(c.pick));
    h.t.pumpAndSettle();
    EXPECT_FALSE(h.t.exists(find::byKey("chat-line-sheet"))) << "the sheet closes";
    EXPECT_EQ(GameClipboard::lastCopied(), c.copied);
    if (c.systemLine.empty())
      EXPECT_EQ(chatState().messages().size(), linesBefore);
    else
      EXPECT_EQ(chatState().messages().back().text, c.systemLine);
  }
}

}  // namespace
