// Chat and the account service: the chat rules asked once before a signed-in
// account's first line, and Report and Block on another player's line, each
// outcome told in the log.
#include "components/ui/chat/chat_panel.h"
#include "components/ui/chat/chat_safety.h"

#include <gtest/gtest.h>

#include "components/ui/ingame/top_overlay.h"
#include "chat_world_fake.h"
#include "ingame_test_support.h"
#include "legal/play_legal.h"
#include "platform/ui/navigator.h"
#include "platform/testing/tester.h"
#include "platform/ui/layout.h"
#include "sim/protocol/event_social.h"
#include "client/ingame/chat_safety_fake.h"

using namespace vorthune;
namespace find = engine::testing::find;
namespace ui = engine::ui;

namespace {

// A fake account behind the ports: signed in or not, the rules accepted or
// not, and every request it was asked.
struct SafetyHost {
  engine::testing::Tester t{ui::Size{1280, 720}};
  chattest::BoundChatSafety safety;
  bool &signedIn = safety.account.online, &accepted = safety.account.accepted, &agree = safety.account.agree,
       &failAccept = safety.account.failAccept, &failRequests = safety.account.failRequests;
  int &dialogs = safety.account.dialogs, &accepts = safety.account.accepts;
  std::vector<std::string>&reports = safety.account.reports, &blocks = safety.account.blocks;
  chattest::RecordingRuntime world;
  chattest::FakeChatWorld game;
  std::vector<SimIntentPtr>& sent = world.sent;
  SafetyHost() {
    ingametest::resetInGameStates();
    // Whatever an earlier test left: its ports and an open private chat.
    chatState().ports = {};
    for (const PrivateChatTab& tab : std::vector<PrivateChatTab>(chatState().privateTabs()))
      chatState().closePrivateChat(tab.name);
    game.online = true;
    game.actor = "chr-me";
    chatState().ports = {&world.runtime, &game};
  }
  ~SafetyHost() {
    t.mount(ui::sizedBox(1, 1));
    t.pump();
    chatState().ports = {};
    ingametest::resetInGameStates();
  }
  void submit(const std::string& line) {
    chatState().input.setText(line);
    (void)submitChatWithTerms();
    t.pump();
  }
  std::string lastSystemLine() const {
    for (auto it = chatState().messages().rbegin(); it != chatState().messages().rend(); ++it)
      if (it->channel == ChatChannelType::system) return it->text;
    return {};
  }
};

TEST(ChatTerms, TheRulesAreAskedOnceAndCancelKeepsTheLine) {
  SafetyHost h;
  h.submit("   ");
  EXPECT_EQ(h.dialogs, 0) << "a blank line asks nothing";

  h.submit("hello");
  EXPECT_EQ(h.dialogs, 1);
  EXPECT_TRUE(h.sent.empty());
  EXPECT_EQ(chatState().input.text(), "hello") << "Cancel keeps the line";

  h.agree = true;
  h.submit("hello");
  EXPECT_EQ(h.dialogs, 2);
  EXPECT_EQ(h.accepts, 1);
  ASSERT_EQ(h.sent.size(), 1u);
  EXPECT_EQ(chatState().input.text(), "");

  h.submit("again");
  EXPECT_EQ(h.dialogs, 2) << "never asked again";
  EXPECT_EQ(h.sent.size(), 2u);
}

TEST(ChatTerms, SignedOutSendsWithoutTheRulesAndAFailedSaveKeepsTheLine) {
  SafetyHost h;
  h.signedIn = false;
  h.submit("hello");
  EXPECT_EQ(h.dialogs, 0);
  EXPECT_EQ(h.sent.size(), 1u);

  h.signedIn = true;
  h.agree = true;
  h.failAccept = true;
  h.submit("second");
  EXPECT_EQ(h.sent.size(), 1u);
  EXPECT_EQ(chatState().input.text(), "second");
  EXPECT_EQ(h.lastSystemLine(), "Could not save chat rules. Try again.");
}

TEST(ChatSafety, OnlyAnotherPlayersNamedLineCanBeReported) {
  struct Case {
    ChatMessage line;
    std::optional<std::string> name;
  };
  for (const Case& c : {Case{{.channel = ChatChannelType::say, .text = "hi", .senderName = "  Ann "}, "Ann"},
                        Case{{.channel = ChatChannelType::whisper, .text = "psst", .senderName = "Bo"}, "Bo"},
                        Case{{.channel = ChatChannelType::system, .text = "Welcome", .senderName = "Ann"}, std::nullopt},
                        Case{{.channel = ChatChannelType::say, .text = "me", .senderName = "Me", .outgoing = true},
                             std::nullopt},
                        Case{{.channel = ChatChannelType::say, .text = "hi", .senderName = "   "}, std::nullopt}})
    EXPECT_EQ(chatReportableName(c.line), c.name) << c.line.text;
}

TEST(ChatSafety, ReportAndBlockFromALinesMenuTellTheirOutcome) {
  SafetyHost h;
  chatState().focusInput();
  ChatEvent e;
  e.actorId = "chr-ann";
  e.text = "buy gold at example";
  e.fromName = "Ann";
  chatState().applySimChat(e);
  ASSERT_FALSE(chatState().messages().empty());
  const ChatMessage said = chatState().messages().back();
  ASSERT_EQ(said.senderName, "Ann");
  // Under a navigator, as in the game screen: the line's menu opens over it.
  h.t.mount(ui::make<ui::Navigator>([](ui::BuildContext&) {
    return ui::stack({ui::positioned({10, NAN, NAN, 10, NAN, NAN}, ui::builder([](ui::BuildContext& c) {
                       return chatPanel(c);
                     }))},
                     {ui::Alignment::topLeft(), ui::StackFit::expand});
  }));
  // The list glides to its newest line (earlier tests' lines stay in the log).
  h.t.pump();
  h.t.pumpFor(engine::milliseconds(300));
  ASSERT_TRUE(h.t.exists(find::byKey("chat-panel")));
  EXPECT_FALSE(h.t.exists(find::text("Report Ann")));
  // A right click on the line offers both.
  const auto r = h.t.rectOf(find::text(said.formattedLine()));
  h.t.tapAt({r.left + 5, r.top + r.height() / 2}, 2);
  h.t.pumpAndSettle();
  ASSERT_TRUE(h.t.exists(find::text("Report Ann")));
  ingametest::screenshotToBuild(h.t, "chat_report_block.png");
  h.t.tap(find::text("Report Ann"));
  h.t.pumpAndSettle();
  EXPECT_EQ(h.reports, std::vector<std::string>{"say|Ann|buy gold at example"});
  EXPECT_EQ(h.lastSystemLine(), "Report sent.");
  EXPECT_FALSE(h.t.exists(find::text("Report Ann"))) << "the menu closes";

  h.t.tapAt({r.left + 5, r.top + r.height() / 2}, 2);
  h.t.pumpAndSettle();
  h.t.tap(find::text("Block Ann"));
  h.t.pump();
  EXPECT_EQ(h.blocks, std::vector<std::string>{"Ann"});
  EXPECT_EQ(h.lastSystemLine(), "Blocked Ann.");

  h.failRequests = true;
  h.t.mount(ui::sizedBox(1, 1));
  (void)applyChatSafetyAction(said, "Ann", ChatSafetyAction::block);
  h.t.pump();
  EXPECT_EQ(h.lastSystemLine(), "Could not update chat safety.");
  h.signedIn = false;
  (void)applyChatSafetyAction(said, "Ann", ChatSafetyAction::report);
  h.t.pump();
  EXPECT_EQ(h.lastSystemLine(), "Log in to report or block a player.");
  EXPECT_EQ(h.reports.size(), 1u);
}

// The real rules dialog: as tall as its text, each answer closes it and the
// chat goes on, with no answer resuming a coroutine that is gone.
TEST(ChatTerms, TheRulesDialogAnswersAndCloses) {
  for (const bool agree : {false, true}) {
    SafetyHost h;
    int clicks = 0;
    h.t.mount(ui::make<ui::Navigator>([](ui::BuildContext&) { return ui::keyed("home", ui::text("Home")); }));
    ui::BuildContext* home = &h.t.find(find::byKey("home"));
    h.safety.account.dialog = [home, &clicks] { return showChatTermsDialog(*home, [&clicks] { ++clicks; }); };
    h.submit("hello");
    ASSERT_TRUE(h.t.exists(find::text("I agree")));
    // The dialog is as tall as its three paragraphs, not the whole window:
    // the answers sit under the text at 1280x720.
    const double tall = h.t.rectOf(find::text("I agree")).bottom - h.t.rectOf(find::text("Chat rules")).top;
    EXPECT_LT(tall, 400) << "the rules stretch the dialog over the screen";
    h.t.tap(find::text(agree ? "I agree" : "Cancel"));
    h.t.pump();
    h.t.pump();
    EXPECT_FALSE(h.t.exists(find::text("I agree")));
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(h.sent.size(), agree ? 1u : 0u);
    EXPECT_EQ(chatState().input.text(), agree ? "" : "hello");
  }
}

}  // namespace
