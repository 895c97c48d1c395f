// The chronicle's chapters, the next story step from a giver, and the lore
// and Heartborn catalogues it reads.
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "sim/quests/chronicle.h"
#include "sim/quests/lore_catalog.h"

namespace vorthune {
namespace {

// QuestCatalog and LoreCatalog are static, so whatever a test loads outlives its fixture; the
// destructor empties both to keep quests and lore from reaching the next test. The log and the
// flags are plain members and start fresh with each test.
struct ChronicleTest : ::testing::Test {
  ~ChronicleTest() override {
    QuestCatalog::clear();
    LoreCatalog::clear();
  }
  // The entry is built from the JSON form of the progress, so the log reads it through the same
  // shape the other tests here write. It bypasses the quest's own requirements, which lets a test
  // finish chapters out of order.
  void done(const char* id) { log.set(id, QuestProgressEntry(QuestProgress{false, 0, true, true}.toJson())); }
  // The context borrows the fixture's flags and log by address: it must not outlive the fixture,
  // and a change made to either afterwards is seen through it.
  StoryContext context() {
    StoryContext c;
    c.flags = &flags;
    c.questLog = &log;
    return c;
  }
  QuestLog log;
  StoryFlags flags;
};

TEST_F(ChronicleTest, ALockedChapterCarriesTheHintBeforeIt) {
  // The chain runs a, b, c through requiresCompletedQuestId. b also needs the side quest
  // "elsewhere", which is never finished here, so b stays locked even once a is done.
  QuestCatalog::loadFromJsonString(R"({"quests": [
    {"id": "a", "board": "quest", "hint": "Ask at the harbour.", "journal": "I met the captain."},
    {"id": "b", "board": "quest", "requiresCompletedQuestId": "a", "requiresFlags": [], "minimumLevel": 1,
     "requiresCompletedQuestIds": ["elsewhere"]},
    {"id": "c", "board": "quest", "requiresCompletedQuestId": "b", "description": "The last word."},
    {"id": "elsewhere", "board": "side"}]})");
  // The side quest is a requirement of b but no chapter, hence three and not four.
  EXPECT_EQ(Chronicle::chain("mainland").size(), 3u);
  done("a");
  ChronicleArc arc = Chronicle::buildArc("mainland", context());
  ASSERT_EQ(arc.chapters.size(), 2u) << "c is beyond the stop";
  EXPECT_EQ(arc.chapters[0].status, ChronicleStatus::done);
  EXPECT_EQ(arc.chapters[0].label, "I met the captain.");
  EXPECT_EQ(arc.chapters[1].status, ChronicleStatus::locked);
  // The label of the locked chapter b comes from the hint of a, the chapter before it.
  EXPECT_EQ(arc.chapters[1].label, "Ask at the harbour.");
  EXPECT_EQ(arc.title, "What the Captain Carried");
  done("c");
  arc = Chronicle::buildArc("mainland", context());
  ASSERT_EQ(arc.chapters.size(), 3u) << "done out of order still shows";
  EXPECT_EQ(arc.chapters[2].status, ChronicleStatus::done);
  // c has no journal text, so its description becomes the label.
  EXPECT_EQ(arc.chapters[2].label, "The last word.");
  // a and c count as done while b between them is still locked: two of three.
  EXPECT_EQ(arc.done, 2);
  EXPECT_EQ(arc.total, 3);
  EXPECT_FALSE(Chronicle::buildArc("kemet", context()).started());
}

TEST_F(ChronicleTest, TheNextStoryStepFromAGiver) {
  // m2 needs both m1 and k1, and k1 belongs to another giver. The story of one giver therefore
  // passes through an errand of someone else before it can go on.
  QuestCatalog::loadFromJsonString(R"({"quests": [
    {"id": "m1", "board": "quest", "title": "First Steps"},
    {"id": "m2", "board": "quest", "requiresCompletedQuestId": "m1", "requiresCompletedQuestIds": ["k1"]},
    {"id": "k1", "board": "quest", "giver": "neferkhet", "title": "River Word"},
    {"id": "stray", "board": "quest", "giver": "nobody_here", "title": "Lost Errand"}]})");
  EXPECT_EQ(Chronicle::nextStoryQuest("zezavu", log)->id, "m1");
  done("m1");
  EXPECT_EQ(Chronicle::nextStoryQuest("zezavu", log)->id, "k1") << "the open shared step of another giver";
  EXPECT_EQ(Chronicle::storyGiverOf(QuestCatalog::questById("k1"), "zezavu", log), "neferkhet");
  // The result is empty when the quest's giver is the one being asked, since there is nobody else
  // to send the player to.
  EXPECT_FALSE(Chronicle::storyGiverOf(QuestCatalog::questById("k1"), "neferkhet", log));
  done("k1");
  EXPECT_EQ(Chronicle::nextStoryQuest("zezavu", log)->id, "m2");
  done("m2");
  // "stray" is still unfinished at this point, but no step of this line requires it, so it does
  // not keep the line open.
  EXPECT_EQ(Chronicle::nextStoryQuest("zezavu", log), nullptr) << "the line is told";
  EXPECT_EQ(Chronicle::storyElsewhereText(*QuestCatalog::questById("stray")),
            "Next in story: Lost Errand. Find nobody_here.");

  const QuestBalanceEntry* m1 = QuestCatalog::questById("m1");
  // A separate empty log is used because m1 is already done in the fixture's log.
  QuestLog board;
  EXPECT_TRUE(Chronicle::storyNeedsBoard(m1, board));
  board.set("m1", QuestProgressEntry(QuestProgress{true, 0, false, false}.toJson()));
  EXPECT_FALSE(Chronicle::storyNeedsBoard(m1, board)) << "in progress";
  // Just the count differs from the entry before, 1 instead of 0, and that alone sends the player
  // back to the board.
  board.set("m1", QuestProgressEntry(QuestProgress{true, 1, false, false}.toJson()));
  EXPECT_TRUE(Chronicle::storyNeedsBoard(m1, board)) << "to be handed in";
}

TEST_F(ChronicleTest, LoreAndHeartbornReading) {
  struct Case {
    const char* total;
    int64_t want;
  };
  // A zero, a negative number and a number in quotes all fall back to 7. A fraction is cut and not
  // rounded, so 9.8 gives 9.
  for (const Case& c : {Case{"0", 7}, Case{"-3", 7}, Case{"\"9\"", 7}, Case{"9.8", 9}}) {
    LoreCatalog::loadFromJsonString(std::string(R"({"heartbornTotal": )") + c.total + "}");
    EXPECT_EQ(HeartbornCatalog::total(), c.want) << c.total;
  }
  LoreCatalog::loadFromJsonString(R"({"heartborn": [
      {"classId": "c3", "ordinal": 3, "chartItemId": 903}, {"classId": "c1", "ordinal": 1, "chartItemId": 901},
      {"ordinal": 0, "chartItemId": 900}, {"classId": "c0", "chartItemId": 0},
      {"classId": "bad", "ordinal": "x", "chartItemId": 905}, {"classId": "c2", "ordinal": 2, "chartItemId": 902}],
    "lore": [{"id": "a", "title": 5}, {"id": "b", "forgeHint": "true", "floor": 100.7},
             {"title": "no id"}, {"id": "c", "land": "kemet", "requires": [{"flag": "story.sylvara_truce"}]}]})");
  std::vector<std::string> order;
  for (const HeartbornEntry& e : HeartbornCatalog::entries()) order.push_back(e.classId);
  EXPECT_EQ(order, (std::vector<std::string>{"c1", "c2", "c3"})) << "a bad entry is skipped, the rest sorted";
  EXPECT_TRUE(HeartbornCatalog::isChartItem(902));
  // 905 is the chart of the entry whose ordinal is a string; dropping that entry takes its chart
  // out of the lookup too.
  EXPECT_FALSE(HeartbornCatalog::isChartItem(905));
  // "a" falls out for its numeric title and one entry for its missing id.
  EXPECT_EQ(LoreCatalog::all().keys(), (std::vector<std::string>{"b", "c"}));
  // The quoted "true" is a string and no boolean, so it reads as false.
  EXPECT_FALSE(LoreCatalog::entry("b")->forgeHint);
  EXPECT_EQ(LoreCatalog::entry("b")->floor, 100);
  EXPECT_EQ(LoreCatalog::entry("b")->land, "mainland");
  EXPECT_FALSE(LoreCatalog::entry("c")->readableBy(context()));
  flags.setTrue("story.sylvara_truce");
  EXPECT_TRUE(LoreCatalog::entry("c")->readableBy(context()));
  flags.setTrue("lore.c");
  // c is the one piece of lore in kemet, since b has no land and falls to the mainland.
  EXPECT_EQ(Chronicle::buildArc("kemet", context()).lore.size(), 1u);
}

}  // namespace
}  // namespace vorthune
