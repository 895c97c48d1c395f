// What an NPC has for one player: the quests it offers now and the ones
// handed in to it, over a small inline catalogue.
#include <gtest/gtest.h>

#include <set>

#include <boost/json.hpp>

#include "sim/quests/quest_catalog.h"
#include "sim/quests/quest_rules.h"

namespace vorthune {
namespace {

// The catalogue is static state shared by the whole test binary, so the fixture loads the same
// eight quests before each test and clears them after it. A test builds a log with logOf, asks
// at() what an NPC has, and compares the ids of the result.
struct QuestOffersTest : ::testing::Test {
  QuestOffersTest() {
    // The expected lists below follow the order of these entries, so moving one changes them. Rats
    // and bats share the task board, and rat_king, veteran and sworn are each held back by one
    // condition: a done quest, a level or a flag.
    QuestCatalog::loadFromJsonString(R"({"quests": [
      {"id": "meet_ulf", "title": "A Word with Ulf", "objective": "talk", "targetNpcId": "ulf",
       "board": "quest", "giver": "zezavu"},
      {"id": "rats", "title": "Rats", "objective": "kill", "targetClassNames": ["rat_scavenger"], "count": 5,
       "board": "task", "giver": "zezavu", "repeatable": true},
      {"id": "bats", "title": "Bats", "objective": "kill", "targetClassNames": ["cave_bat"], "count": 2,
       "board": "task", "giver": "zezavu"},
      {"id": "rat_king", "title": "The Rat King", "objective": "kill", "targetClassNames": ["rat_king"],
       "board": "quest", "giver": "zezavu", "requiresCompletedQuestId": "meet_ulf"},
      {"id": "veteran", "title": "Veteran", "objective": "kill", "targetClassNames": ["rat_scavenger"],
       "board": "side", "giver": "zezavu", "minimumLevel": 10},
      {"id": "sworn", "title": "Sworn", "objective": "kill", "targetClassNames": ["rat_scavenger"],
       "board": "side", "giver": "zezavu", "requiresFlags": ["oath"]},
      {"id": "ulf_errand", "title": "Ulf's Errand", "objective": "talk", "targetNpcId": "ulf",
       "board": "side", "giver": "ulf"},
      {"id": "tails", "title": "Tails", "objective": "collect", "collectItemId": 77, "count": 3,
       "board": "side", "giver": "ulf"}]})");
  }
  ~QuestOffersTest() override { QuestCatalog::clear(); }

  // The inner braces fill QuestProgress by position: the first field is accepted, the second the
  // progress count and the last completed. Reordering that struct would silently change what these
  // rows mean.
  static QuestLog logOf(std::initializer_list<std::pair<const char*, QuestProgress>> entries) {
    QuestLog log;
    for (const auto& [id, p] : entries) log.set(id, OpaqueJsonObject(p.toJson()));
    return log;
  }
  static std::vector<std::string> ids(const std::vector<const QuestBalanceEntry*>& qs) {
    std::vector<std::string> out;
    for (const QuestBalanceEntry* q : qs) out.push_back(q->id);
    return out;
  }
  // The defaults describe a level 1 player without flags or items. The lambdas capture by copy, so
  // they don't depend on the parameters' lifetime. Only item class 77, the one "tails" collects,
  // has a held count; other classes count as 0.
  static quest_rules::NpcQuestOffers at(const char* npc, const QuestLog& log, int64_t level = 1,
                                        std::set<std::string> flags = {}, int64_t heldTails = 0) {
    return quest_rules::npcQuestOffers(
        npc, log, level, [flags](const std::string& f) { return flags.contains(f); },
        [heldTails](int64_t classId) { return classId == 77 ? heldTails : 0; });
  }
  using V = std::vector<std::string>;
};

TEST_F(QuestOffersTest, AGiverOffersWhatMayBeAcceptedNow) {
  const QuestLog none;
  EXPECT_EQ(ids(at("zezavu", none).offers), (V{"meet_ulf", "rats", "bats"})) << "no prerequisite, level or flag";
  // Level 10 meets a minimum of exactly 10. The rat_king entry is still absent, because meet_ulf
  // is not done.
  EXPECT_EQ(ids(at("zezavu", none, 10, {"oath"}).offers), (V{"meet_ulf", "rats", "bats", "veteran", "sworn"}));
  EXPECT_EQ(ids(at("ulf", none).offers), (V{"ulf_errand", "tails"}));
  // An unknown NPC id gives an empty list rather than an error, and so does the empty id below.
  EXPECT_TRUE(at("nobody", none).offers.empty());
  EXPECT_TRUE(at("", none).offers.empty());

  // One task at a time; a done prerequisite opens the next quest; a done
  // quest leaves the board (a repeatable one leaves the log when handed in,
  // so it comes back).
  const QuestLog taking = logOf({{"rats", {true, 0, false, false}}});
  // Taking rats hides bats as well, since both are on the task board, while meet_ulf on the quest
  // board stays.
  EXPECT_EQ(ids(at("zezavu", taking).offers), (V{"meet_ulf"}));
  // Bats is done and not repeatable, so it goes and the task board is free for rats again. The
  // done meet_ulf leaves the list and lets rat_king in.
  const QuestLog done = logOf({{"meet_ulf", {false, 0, false, true}}, {"bats", {false, 0, false, true}}});
  EXPECT_EQ(ids(at("zezavu", done).offers), (V{"rats", "rat_king"}));
}

TEST_F(QuestOffersTest, AMetObjectiveIsHandedInWhereTheQuestReports) {
  // Both NPCs are checked for each row, so a quest handed in at the wrong one fails as well as a
  // missing one.
  struct Case {
    const char* name;
    QuestLog log;
    int64_t heldTails;
    V zezavu, ulf;
  };
  // Kill and talk rows are decided by the count in the log, collect rows by the bag: tails has 0
  // logged in both, and 3 held items meet its count of 3 while 2 do not.
  const Case cases[] = {
      {"a kill short of its count", logOf({{"rats", {true, 4, false, false}}}), 0, {}, {}},
      {"a kill at its count, to the giver", logOf({{"rats", {true, 5, false, false}}}), 0, {"rats"}, {}},
      {"a talk to Ulf reports to Ulf, not the giver", logOf({{"meet_ulf", {true, 1, false, false}}}), 0, {},
       {"meet_ulf"}},
      {"a talk not yet held", logOf({{"meet_ulf", {true, 0, false, false}}}), 0, {}, {}},
      {"a collect counts the bag", logOf({{"tails", {true, 0, false, false}}}), 3, {}, {"tails"}},
      {"a collect short in the bag", logOf({{"tails", {true, 0, false, false}}}), 2, {}, {}},
      {"done quests are not handed in again", logOf({{"rats", {false, 5, false, true}}}), 0, {}, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ids(at("zezavu", c.log, 1, {}, c.heldTails).turnIns), c.zezavu) << c.name;
    EXPECT_EQ(ids(at("ulf", c.log, 1, {}, c.heldTails).turnIns), c.ulf) << c.name;
  }
  // An accepted quest is not offered while it runs.
  const V offered = ids(at("ulf", logOf({{"tails", {true, 0, false, false}}})).offers);
  EXPECT_EQ(offered, (V{"ulf_errand"}));
}

// The givers that show an offer over their heads: everything they may hand
// out, or with mandatory only their quest-board quests while none runs.
TEST_F(QuestOffersTest, GiversWithAnOfferAndTheMandatoryOnes) {
  // With no flags and level 1, sworn and veteran stay locked and can't be the reason Zezavu
  // appears.
  const auto none = [](const std::string&) { return false; };
  struct Case {
    const char* name;
    QuestLog log;
    bool mandatoryOnly;
    V givers;
  };
  // Ulf's two quests are on the side board, so he drops out of the mandatory rows. While meet_ulf
  // runs, Zezavu has no quest-board offer either, and the list is empty; without mandatory, rats
  // and bats keep her in it.
  const Case cases[] = {
      {"a new player", {}, false, {"zezavu", "ulf"}},
      {"a new player, mandatory", {}, true, {"zezavu"}},
      {"meet_ulf running: Zezavu busy on her main line", logOf({{"meet_ulf", {true, 0, false, false}}}), true, {}},
      {"meet_ulf running: her tasks still count unless mandatory", logOf({{"meet_ulf", {true, 0, false, false}}}),
       false, {"zezavu", "ulf"}},
      {"meet_ulf done opens the rat king", logOf({{"meet_ulf", {false, 0, false, true}}}), true, {"zezavu"}},
      {"everything of Ulf's done",
       logOf({{"ulf_errand", {false, 0, false, true}}, {"tails", {false, 0, false, true}}}), false, {"zezavu"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(quest_rules::npcIdsWithAvailableQuests(1, c.mandatoryOnly, c.log, none), c.givers) << c.name;
}

}  // namespace
}  // namespace vorthune
