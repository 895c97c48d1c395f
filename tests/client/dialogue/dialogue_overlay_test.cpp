// The conversation window: how it walks a graph, what it sends the
// simulation, where its ending answers hand over, and the panel headless
// at 1280x720. Picture: build/test/screenshots/dialogue_panel.png.
#include "components/ui/dialogue/dialogue_overlay_state.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "../ingame/ingame_test_support.h"
#include "client/dialogue/dialogue_world_recorder.h"
#include "components/ui/dialogue/dialogue_panel.h"
#include "platform/testing/tester.h"
#include "platform/ui/layout.h"
#include "sim/protocol/intent_quest.h"

using namespace vorthune;
namespace find = engine::testing::find;
namespace ui = engine::ui;

namespace {

// Two NPCs: "mira" talks (her opening line needs level 3 for one answer
// and "seen.all" for another), "mute" has no line for a player without
// the flag "never".
constexpr const char* kGraphs = R"({"npcs": {
  "mira": {"entries": [{"node": "hello"}], "nodes": {
    "hello": {"speaker": "Mira", "text": "Well met, {player}. {player}, again.", "choices": [
      {"id": "oath", "label": "I swear it.", "next": "after", "effects": [{"setFlag": "mira.oath"}], "action": "open"},
      {"id": "ask", "label": "Tell me more.", "next": "more"},
      {"id": "lost", "label": "Where is that?", "next": "nowhere", "action": "none"},
      {"id": "board", "label": "Any work?", "action": "quests"},
      {"id": "shop", "label": "Your wares?", "action": "open"},
      {"id": "veteran", "label": "I am seasoned.", "when": [{"minLevel": 3}], "action": "close"},
      {"id": "story", "label": "The old tales?", "action": "chronicle"},
      {"id": "out", "label": "Take me across.", "action": "waygateOut"}
    ]},
    "after": {"text": "Then it is done.", "choices": [{"id": "bye", "label": "Goodbye.", "action": "close"}]},
    "more": {"speaker": "Mira the Elder", "text": "Long ago...", "choices": [
      {"id": "hidden", "label": "Secret", "when": [{"flag": "seen.all"}], "action": "close"}]}
  }},
  "mute": {"alwaysTalk": false, "entries": [{"node": "only", "when": [{"flag": "never"}]}], "nodes": {
    "only": {"text": "...", "choices": []}}}
}})";

// Sets up one conversation per test: shared state reset, the graphs above loaded, a recording
// world put in place and the panel mounted. The manager and the catalogue are shared by the whole
// process, so the destructor has to undo everything the constructor did. The callbacks capture
// this, so a host must stay where it was built.
struct DialogueHost {
  engine::testing::Tester t{ui::Size{1280, 720}};
  DialogueOverlayStateManager& talk = dialogueOverlayStateManager();
  // Must stay declared ahead of sent and ran: members are initialised in declaration order, and
  // both references bind to vectors inside this recorder.
  std::shared_ptr<dialogue_test::DialogueRecorder> world = std::make_shared<dialogue_test::DialogueRecorder>();
  // The world's answers and the service and quest actions, in order.
  std::vector<StoryChoiceIntent>& sent = world->sent;
  std::vector<std::string>& ran = world->ran;
  int notifications = 0;
  engine::ui::ListenerId listener{};

  DialogueHost() {
    ingametest::resetInGameStates();
    DialogueCatalog::loadFromJsonString(kGraphs);
    world->name = "Aria";
    talk.world = world;
    // Counts what listeners are told, which is not the same as the number of changes: several
    // changes before a pump can arrive as one call.
    listener = talk.addListener([this] { ++notifications; });
    t.mount(ui::stack({ui::positionedFill(dialoguePanel([this] { talk.close(); }))},
                      {ui::Alignment::topLeft(), ui::StackFit::expand}));
    t.pump();
  }
  // Unhooks in an order that leaves nothing calling into a dead host: first the listener, then the
  // panel, and only then the state and the catalogue they draw on.
  ~DialogueHost() {
    talk.removeListener(listener);
    // Mounting a bare box replaces the panel, whose close callback holds this host.
    t.mount(ui::sizedBox(1, 1));
    t.pump();
    ingametest::resetInGameStates();
    DialogueCatalog::clear();
  }
  // The catalogue name differs from the speaker's "Mira" on purpose, so a title check can tell
  // which one was used. Without the quest action, quests stays an empty function, which is how an
  // NPC with no board is put to the window.
  bool openMira(bool withQuestAction = true) {
    std::function<void()> quests;
    if (withQuestAction) quests = [this] { ran.push_back("quests"); };
    return talk.openNpc("mira-from-catalogue", "mira", [this] { ran.push_back("service"); }, quests);
  }
  // Searches the line's full list, not the filtered choices(), so it also finds answers whose
  // conditions fail, such as "veteran" at level 1. A conversation must be open, since node() is
  // dereferenced unchecked. An unknown id throws, so a typing slip in a test fails loudly.
  const DialogueChoice& answer(const std::string& id) {
    for (const DialogueChoice& a : talk.node()->choices)
      if (a.id == id) return a;
    throw std::logic_error("no answer " + id);
  }
};

TEST(DialogueOverlay, NoOpeningLineLeavesTheWindowShutAndUnknownNpcsToo) {
  DialogueHost h;
  EXPECT_FALSE(h.talk.openNpc("Mute", "mute", [] {}, nullptr));
  EXPECT_FALSE(h.talk.openNpc("Nobody", "nobody", [] {}, nullptr));
  // Listeners are told on a frame, so the zero below means something only after one has run.
  h.t.pump();
  EXPECT_FALSE(h.talk.isOpen());
  EXPECT_EQ(h.notifications, 0);
  EXPECT_FALSE(h.t.exists(find::byKey("dialogue-panel")));
}

TEST(DialogueOverlay, AnAnswerWithEffectsAndANextLineSendsOnceAndMovesOnWithoutItsAction) {
  DialogueHost h;
  ASSERT_TRUE(h.openMira());
  EXPECT_EQ(h.talk.title(), "Mira");  // the speaker, not the catalogue's name
  h.talk.choose(h.answer("oath"));
  ASSERT_EQ(h.sent.size(), 1u);
  EXPECT_EQ(h.sent[0].actorId, "");
  EXPECT_EQ(h.sent[0].npcId, "mira");
  // The intent names the line that was answered, though the window has already moved on to
  // "after".
  EXPECT_EQ(h.sent[0].nodeId, "hello");
  EXPECT_EQ(h.sent[0].choiceId, "oath");
  EXPECT_EQ(h.sent[0].times, 1);
  EXPECT_TRUE(h.ran.empty());  // its "open" is not carried out
  ASSERT_TRUE(h.talk.node());
  EXPECT_EQ(h.talk.node()->id, "after");
  // Two lines have been up by now, "hello" and "after", yet the count is one: the opening line
  // does not add to it.
  EXPECT_EQ(h.world->nodesShown, 1) << "the world hears of the line moved to";
  EXPECT_EQ(h.talk.title(), "Mira");  // a line without a speaker keeps the title
}

TEST(DialogueOverlay, AnswersWithoutEffectsStayLocalAndSpeakersRenameTheWindow) {
  DialogueHost h;
  ASSERT_TRUE(h.openMira());
  h.talk.choose(h.answer("ask"));
  EXPECT_TRUE(h.sent.empty());
  EXPECT_EQ(h.talk.node()->id, "more");
  EXPECT_EQ(h.talk.title(), "Mira the Elder");
}

// Each ending answer, from a fresh conversation: what it hands over to.
TEST(DialogueOverlay, EndingAnswersCloseThenHandOver) {
  struct Case {
    std::string answer;
    bool questAction;
    std::vector<std::string> ran;
  };
  // Each row gives the answer, whether a quest action is supplied, and the exact calls expected.
  // "out" reads "mira:out" because the recorder joins the NPC's id and the leg.
  const Case cases[] = {
      {"lost", true, {}},                                          // an unknown next line falls back to its action
      {"board", true, {"quests"}}, {"board", false, {"service"}},  // no board: the NPC's own service
      {"shop", true, {"service"}}, {"story", true, {"chronicle"}}, {"out", true, {"mira:out"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    // A new host for each row, so ran and sent hold that row's calls alone.
    DialogueHost h;
    ASSERT_TRUE(h.openMira(c.questAction));
    h.talk.choose(h.answer(c.answer));
    EXPECT_FALSE(h.talk.isOpen());
    EXPECT_FALSE(h.talk.node());
    EXPECT_FALSE(h.talk.npcId());
    EXPECT_EQ(h.ran, c.ran);
    // None of these answers carries effects, so no choice is submitted even when another service
    // is called.
    EXPECT_TRUE(h.sent.empty());
  }
}

TEST(DialogueOverlay, PlayerNameFillsEveryPlaceAndAnEmptyOneReadsHunter) {
  DialogueHost h;
  ASSERT_TRUE(h.openMira());
  EXPECT_EQ(h.talk.body(), "Well met, Aria. Aria, again.");
  // The conversation is not reopened: body() reads the name afresh on each call.
  h.world->name = "";
  EXPECT_EQ(h.talk.body(), "Well met, Hunter. Hunter, again.");
  h.world->name.reset();
  EXPECT_EQ(h.talk.body(), "Well met, Hunter. Hunter, again.");
  // A name that itself holds the token is not filled again.
  h.world->name = "{player}";
  EXPECT_EQ(h.talk.body(), "Well met, {player}. {player}, again.");
}

TEST(DialogueOverlay, ConditionsReadTheContextAndWithoutOneAnEmptyLevelOne) {
  DialogueHost h;
  ASSERT_TRUE(h.openMira());
  const auto ids = [&h] {
    std::vector<std::string> out;
    for (const DialogueChoice& a : h.talk.choices()) out.push_back(a.id);
    return out;
  };
  // No context function is set yet, so the recorder returns nullopt and the level counts as 1,
  // below the 3 that "veteran" asks for.
  const std::vector<std::string> young = ids();
  EXPECT_EQ(std::count(young.begin(), young.end(), "veteran"), 0);
  QuestLog log;
  // Level 3 meets "minLevel": 3 exactly, so the bound is inclusive.
  h.world->context = [&log] { return std::optional<StoryContext>(StoryContext{nullptr, &log, 3}); };
  const std::vector<std::string> seasoned = ids();
  EXPECT_EQ(std::count(seasoned.begin(), seasoned.end(), "veteran"), 1);
  // Also drops the closure that refers to log. As log is declared after h, it is destroyed first,
  // while the host's teardown is still to run.
  h.world->context = [] { return std::optional<StoryContext>(); };
  const std::vector<std::string> fresh = ids();
  EXPECT_EQ(std::count(fresh.begin(), fresh.end(), "veteran"), 0);
}

TEST(DialogueOverlay, ClosingTwiceNotifiesOnceAndAnOpenThenCloseInOneFrameOnce) {
  DialogueHost h;
  ASSERT_TRUE(h.openMira());
  // No frame has passed since the opening, so both changes reach the listener as a single call.
  h.talk.close();
  h.t.pump();
  EXPECT_EQ(h.notifications, 1);
  // Closing a shut window changes nothing, so the count stays at 1 even after another frame.
  h.talk.close();
  h.t.pump();
  EXPECT_EQ(h.notifications, 1);
}

TEST(DialoguePanel, ShowsTheLineAndAnswersAndATapChooses) {
  DialogueHost h;
  ASSERT_TRUE(h.openMira());
  h.t.pumpAndSettle();
  ASSERT_TRUE(h.t.exists(find::byKey("dialogue-panel")));
  EXPECT_TRUE(h.t.exists(find::text("Well met, Aria. Aria, again.")));
  EXPECT_TRUE(h.t.exists(find::text("I swear it.")));
  EXPECT_FALSE(h.t.exists(find::text("I am seasoned.")));
  // Creates missing parent folders too, and does nothing if the folder is already there, so
  // repeated runs work.
  std::filesystem::create_directories(std::filesystem::path(VORTHUNE_BUILD_DIR) / "screenshots");
  h.t.screenshot((std::filesystem::path(VORTHUNE_BUILD_DIR) / "screenshots" / "dialogue_panel.png").string());
  // A tap on the frame's own text keeps the window; one on an answer acts.
  h.t.tap(find::byKey("dialogue-body"));
  h.t.pumpAndSettle();
  EXPECT_TRUE(h.talk.isOpen());
  // The key ends in the answer's id from the graph, so renaming "ask" there breaks this lookup.
  h.t.tap(find::byKey("dialogue-choice-ask"));
  h.t.pumpAndSettle();
  EXPECT_EQ(h.talk.node()->id, "more");
  // Every answer of this line is hidden: only the farewell is left.
  EXPECT_FALSE(h.t.exists(find::text("Secret")));
  ASSERT_TRUE(h.t.exists(find::byKey("dialogue-farewell")));
  EXPECT_TRUE(h.t.exists(find::text("Farewell.")));
  h.t.tap(find::byKey("dialogue-farewell"));
  h.t.pumpAndSettle();
  EXPECT_FALSE(h.talk.isOpen());
  EXPECT_FALSE(h.t.exists(find::byKey("dialogue-panel")));
}

TEST(DialoguePanel, TheDimmedWorldClosesAndALorePageOffersTheChronicle) {
  DialogueHost h;
  ASSERT_TRUE(h.openMira());
  h.t.pumpAndSettle();
  // A point near the corner lies outside the panel's frame, so the tap lands on the dimmed
  // backdrop and closes the conversation.
  h.t.tapAt(ui::Offset{20, 20});
  h.t.pumpAndSettle();
  EXPECT_FALSE(h.talk.isOpen());

  LoreEntry page;
  page.id = "stone";
  page.title = "The Standing Stone";
  // The token shows that a lore page's text gets the player's name just as an NPC's line does.
  page.text = "Carved for {player}.";
  h.talk.openLorePage(page);
  h.t.pumpAndSettle();
  EXPECT_EQ(h.talk.title(), "The Standing Stone");
  EXPECT_TRUE(h.t.exists(find::byKey("dialogue-lore-tag")));
  EXPECT_TRUE(h.t.exists(find::text("Carved for Aria.")));
  h.t.tap(find::byKey("dialogue-chronicle"));
  h.t.pumpAndSettle();
  EXPECT_FALSE(h.talk.isOpen());
  // The list runs from the start of the test, so an exact match also proves that dismissing Mira's
  // window ran no action.
  EXPECT_EQ(h.ran, (std::vector<std::string>{"chronicle"}));
}

}  // namespace
