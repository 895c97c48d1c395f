// The story graph over small inline catalogues: the land lines walked back
// from the central chain's first quest, the crossings all of them need,
// the player's status on each node and the node to pursue next.
#include "sim/quests/story_graph.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorthune {
namespace {

// Each test loads its own catalogue, then changes log, flags or level and calls graph() to see the
// result. The catalogue is static, so the destructor clears it for the next test.
struct StoryGraphTest : ::testing::Test {
  ~StoryGraphTest() override { QuestCatalog::clear(); }
  void set(const char* id, QuestProgress p) { log.set(id, QuestProgressEntry(p.toJson())); }
  // The entry is no longer accepted and its count is 0, so a node's done status has to come from
  // the completed mark and not from the count.
  void done(const char* id) { set(id, QuestProgress{false, 0, true, true}); }
  // The context points at the fixture's own log and flags, which outlive the graph. Tests call
  // this again after a change to get nodes with the new status.
  StoryGraph graph() {
    StoryContext c;
    c.flags = &flags;
    c.questLog = &log;
    c.level = level;
    return StoryGraph::build(c);
  }
  static std::vector<std::string> ids(const std::vector<StoryNode>& nodes) {
    std::vector<std::string> out;
    for (const StoryNode& n : nodes) out.push_back(n.id);
    return out;
  }
  QuestLog log;
  StoryFlags flags;
  int64_t level = 1;
};

// Three lines into the gate: the mainland's m1 -> m2, Kemet's k1 -> k2 and
// Niflheim's n1 -> n2; "early" is needed by every line (by k1 at 0, m2 and
// n2 at 1), "ford" by all three at 1, and "inn" by two lines only.
constexpr const char* kThreeLines = R"({"quests": [
  {"id": "v1", "board": "quest", "arc": "vyre", "title": "The Gate",
   "requiresAnyCompletedQuestIds": ["k2", "missing", "m2", "n2"]},
  {"id": "v2", "board": "quest", "arc": "vyre", "requiresCompletedQuestId": "v1"},
  {"id": "m1", "board": "quest", "title": "First Steps", "description": "Walk.", "journal": "I walked."},
  {"id": "m2", "board": "quest", "requiresCompletedQuestId": "m1",
   "requiresCompletedQuestIds": ["ford", "early"], "minimumLevel": 12},
  {"id": "k1", "board": "quest", "giver": "neferkhet", "requiresCompletedQuestIds": ["early", "inn"]},
  {"id": "k2", "board": "quest", "giver": "neferkhet", "requiresCompletedQuestId": "k1",
   "requiresCompletedQuestIds": ["ford"]},
  {"id": "n1", "board": "quest", "giver": "sigrid", "requiresCompletedQuestIds": ["inn"]},
  {"id": "n2", "board": "quest", "giver": "sigrid", "requiresCompletedQuestId": "n1",
   "requiresCompletedQuestIds": ["ford", "early"]},
  {"id": "ford", "board": "side"}, {"id": "early", "board": "side"}, {"id": "inn", "board": "side"}]})";

TEST_F(StoryGraphTest, LinesAndCrossingsComeFromTheGatesFirstQuest) {
  QuestCatalog::loadFromJsonString(kThreeLines);
  // The lines come from the catalogue alone and need no player.
  const std::vector<StoryLine> lines = StoryGraph::lines();
  std::vector<std::string> arcs;
  for (const StoryLine& l : lines) arcs.push_back(l.arc);
  // The gate lists k2 first, yet kemet comes out last, so the order is fixed and not taken from
  // the JSON. The mainland quests name no giver and still get their arc.
  EXPECT_EQ(arcs, (std::vector<std::string>{"mainland", "niflheim", "kemet"})) << "line order; a missing id no line";
  ASSERT_EQ(lines[2].quests.size(), 2u);
  EXPECT_EQ(lines[2].quests[0]->id, "k1") << "first quest to last";

  // A crossing is a quest off the lines that each of them needs. Early and ford are needed by all
  // three, but inn only by k1 and n1.
  const std::vector<StoryCrossingQuest> crossings = StoryGraph::crossingsOf(lines);
  ASSERT_EQ(crossings.size(), 2u) << "inn serves two lines only";
  EXPECT_EQ(crossings[0].quest->id, "early") << "first used at 0 by kemet, before ford at 1 everywhere";
  // The map gives, for each arc, the index of the first quest on the line that needs the crossing:
  // k1 at 0 for kemet, m2 and n2 at 1 for the others.
  EXPECT_EQ(crossings[0].before, (std::map<std::string, int64_t>{{"kemet", 0}, {"mainland", 1}, {"niflheim", 1}}));
  EXPECT_EQ(crossings[1].quest->id, "ford");

  // With one line, everything it needs off the line crosses.
  const std::vector<StoryLine> one{lines[1]};
  std::vector<std::string> crossed;
  for (const StoryCrossingQuest& c : StoryGraph::crossingsOf(one)) crossed.push_back(c.quest->id);
  // This is the Niflheim line. Its n1 needs inn at index 0, so inn is first; ford and early tie at
  // 1 and come out in the order n2 lists them.
  EXPECT_EQ(crossed, (std::vector<std::string>{"inn", "ford", "early"}));

  const StoryGraph g = graph();
  ASSERT_EQ(g.landPaths.size(), 3u);
  // The paths keep the line order tested above, so index 0 is the mainland and index 2 Kemet.
  EXPECT_EQ(g.landPaths[0].title, "Vyre Watch");
  EXPECT_EQ(g.landPaths[2].title, "Kemet");
  EXPECT_TRUE(g.landPaths[0].home) << "no residence flag: the mainland";
  EXPECT_EQ(g.central.title, "The Vyre Gate");
  EXPECT_EQ(ids(g.central.nodes), (std::vector<std::string>{"v1", "v2"}));
  EXPECT_FALSE(g.central.nodes[0].isFinal);
  EXPECT_TRUE(g.central.nodes[1].isFinal) << "only the last central node is the gate";
  ASSERT_EQ(g.crossings.size(), 2u);
  EXPECT_EQ(g.crossings[0].node.key, "shared");
  // Lookup by id also reaches the crossings, which are on none of the paths.
  EXPECT_EQ(g.node("ford")->key, "shared");
}

TEST_F(StoryGraphTest, TheWalkBackStopsAtALoopAndALoneLastQuestIsALine) {
  QuestCatalog::loadFromJsonString(R"({"quests": [
    {"id": "v1", "board": "quest", "arc": "vyre", "requiresAnyCompletedQuestIds": ["a3", "solo"]},
    {"id": "a1", "board": "quest", "requiresCompletedQuestId": "a3"},
    {"id": "a2", "board": "quest", "requiresCompletedQuestId": "a1"},
    {"id": "a3", "board": "quest", "requiresCompletedQuestId": "a2"},
    {"id": "solo", "board": "quest", "giver": "sigrid"}]})");
  // From a3 the walk goes back to a2 and a1, whose prerequisite is a3 again. It has to stop there,
  // or it would run forever; reversed, the line reads a1, a2, a3.
  const std::vector<StoryLine> lines = StoryGraph::lines();
  ASSERT_EQ(lines.size(), 2u);
  std::vector<std::string> loop;
  for (const QuestBalanceEntry* q : lines[0].quests) loop.push_back(q->id);
  EXPECT_EQ(loop, (std::vector<std::string>{"a1", "a2", "a3"}));
  // Solo has no prerequisite, so the walk ends where it began. Its giver sigrid puts it in the
  // niflheim arc.
  ASSERT_EQ(lines[1].quests.size(), 1u);
  EXPECT_EQ(lines[1].arc, "niflheim");

  // This load replaces the catalogue above. It has no quest of the vyre arc, so there is no gate
  // to walk back from and m1 lies on no line.
  QuestCatalog::loadFromJsonString(R"({"quests": [{"id": "m1", "board": "quest"}]})");
  const StoryGraph empty = graph();
  EXPECT_TRUE(empty.landPaths.empty());
  EXPECT_TRUE(empty.crossings.empty());
  EXPECT_TRUE(empty.central.nodes.empty());
  EXPECT_EQ(empty.central.title, "The Vyre Gate");
  EXPECT_EQ(empty.current(), nullptr);
  // An empty graph does not count as a finished one: without any path the gate stays shut.
  EXPECT_FALSE(empty.gateOpen());
}

TEST_F(StoryGraphTest, NodesCarryThePlayersStatusAndTheGiver) {
  QuestCatalog::loadFromJsonString(kThreeLines);
  level = 10;
  StoryGraph g = graph();
  const StoryNode* m1 = g.node("m1");
  EXPECT_EQ(m1->status, StoryNodeStatus::available);
  EXPECT_EQ(m1->title, "First Steps");
  EXPECT_EQ(m1->text, "Walk.");
  // The catalogue gives m1 no giver, and the node still names Zezavu and her floor.
  EXPECT_EQ(m1->giverName, "Zezavu");
  EXPECT_EQ(m1->giverFloorId, 100);
  EXPECT_FALSE(m1->giverLandLabel.empty());
  const StoryNode* m2 = g.node("m2");
  // None of m1, ford and early is done, so m2 is undiscovered and its node gives away nothing
  // about the quest: a placeholder title and no text, count, giver or objective.
  EXPECT_EQ(m2->status, StoryNodeStatus::undiscovered);
  EXPECT_EQ(m2->title, "?");
  EXPECT_EQ(m2->text, "");
  EXPECT_EQ(m2->count, 0);
  EXPECT_FALSE(m2->giverFloorId);
  EXPECT_FALSE(m2->objective);

  done("m1");
  done("ford");
  done("early");
  // The assignment replaces the graph that m1 and m2 were looked up in, so the checks below look
  // the nodes up again.
  g = graph();
  EXPECT_EQ(g.node("m1")->status, StoryNodeStatus::done);
  EXPECT_EQ(g.node("m1")->text, "I walked.") << "a done node tells its journal";
  // The log holds a count of 0 here, but a done node shows full progress.
  EXPECT_EQ(g.node("m1")->progress, 1);
  // A level that is too low does not change the status. The node is available once its
  // prerequisites are done, and levelNeeded tells the missing level separately.
  EXPECT_EQ(g.node("m2")->status, StoryNodeStatus::available);
  EXPECT_EQ(g.node("m2")->levelNeeded, 12) << "level 10 below the quest's 12";

  // Accepted and completed at once reads as accepted.
  set("m2", QuestProgress{true, 0, false, true});
  // The accepted mark wins over the completed one, and the count then decides: 0 of 1 is active, 1
  // of 1 below is ready.
  EXPECT_EQ(graph().node("m2")->status, StoryNodeStatus::active);
  set("m2", QuestProgress{true, 1, false, true});
  EXPECT_EQ(graph().node("m2")->status, StoryNodeStatus::ready);
  done("m2");
  g = graph();
  EXPECT_EQ(g.node("m2")->levelNeeded, 0) << "none once done";
  // With m1 and m2 done the mainland path is complete. That one path opens the gate, although the
  // Kemet and Niflheim lines are untouched.
  EXPECT_TRUE(g.landPaths[0].complete());
  EXPECT_TRUE(g.gateOpen());
}

TEST_F(StoryGraphTest, TheCurrentNodePrefersRunningQuestsThenTheCentralPathThenHome) {
  QuestCatalog::loadFromJsonString(kThreeLines);
  // K1 needs early and inn, n1 needs inn, so both could be running at this point.
  done("early");
  done("inn");
  // Kemet's k1 and Niflheim's n1 are running; Kemet is home.
  set("k1", QuestProgress{true, 0, false, false});
  set("n1", QuestProgress{true, 0, false, false});
  flags.setTrue("residence.kemet");
  StoryGraph g = graph();
  EXPECT_TRUE(g.landPaths[2].home);
  EXPECT_EQ(g.current()->id, "k1") << "the home line's running quest before another line's";
  flags = {};
  // Without a residence flag the mainland is home again, but its m1 is only available, and a
  // running quest goes before that.
  EXPECT_EQ(graph().current()->id, "n1") << "without a home line, the first line's in line order";

  // A ready land node beats an available central one.
  set("n1", QuestProgress{true, 1, false, false});
  done("ford");
  log.set("k1", QuestProgressEntry(QuestProgress{false, 0, true, true}.toJson()));
  // One entry of the gate's any-list is enough, so k2 alone makes v1 available.
  done("k2");
  g = graph();
  EXPECT_EQ(g.node("v1")->status, StoryNodeStatus::available);
  EXPECT_EQ(g.current()->id, "n1");
  // A running crossing beats the home line.
  log = QuestLog{};
  set("ford", QuestProgress{true, 0, false, false});
  set("m1", QuestProgress{true, 0, false, false});
  // The log was emptied and no residence flag is set, so m1 is a running quest on the home line.
  // Ford is running too and, as a crossing, goes before it.
  EXPECT_EQ(graph().current()->id, "ford");
}

}  // namespace
}  // namespace vorthune
