// The quest masters' table as the story reads it (main givers, sanctuaries,
// caches) and the ranks a player earns with one.
#include "sim/quests/quest_master_ranks.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "sim/quests/chronicle.h"

namespace vorthune {
namespace {

struct QuestMasterRanksTest : ::testing::Test {
  ~QuestMasterRanksTest() override { QuestCatalog::clear(); }
  // Files the quest as completed and no longer accepted, replacing any earlier entry for the same
  // id.
  void done(const std::string& id) { log.set(id, QuestProgressEntry(QuestProgress{false, 0, true, true}.toJson())); }
  // Works the rank out anew from the current log and flags at each call, so a test can add one
  // thing and ask again. The NPC must be in the shipped table.
  QuestMasterRank rank(const char* npc) {
    const QuestMasterEntry* m = QuestMasterTable::shipped().byNpcId(npc);
    EXPECT_NE(m, nullptr) << npc;
    return QuestMasterRanks::of(*m, log, [this](const std::string& f) { return flags.count(f) != 0; });
  }
  QuestLog log;
  std::set<std::string> flags;
};

// Nib's band: the intro, the oath, the two final contracts and one more.
constexpr const char* kNibBand = R"({"quests": [
  {"id": "qm_nib_a_talking_rat", "board": "quest", "giver": "nib_greywhisker"},
  {"id": "qm_nib_digging_from_below", "board": "quest", "giver": "nib_greywhisker"},
  {"id": "qm_nib_the_crumb_trail", "board": "quest", "giver": "nib_greywhisker"},
  {"id": "qm_nib_the_kings_larder", "board": "quest", "giver": "nib_greywhisker"},
  {"id": "qm_nib_errand", "board": "quest", "giver": "nib_greywhisker"},
  {"id": "qm_nib_side", "board": "side", "giver": "nib_greywhisker"}]})";

TEST_F(QuestMasterRanksTest, TrustGrowsWithTheBandAndSwornNeedsTheOathAndFinals) {
  // Five of the six quests are on the quest board, and the intro is not counted towards trust,
  // which leaves the four the messages below speak of.
  QuestCatalog::loadFromJsonString(kNibBand);
  EXPECT_EQ(rank("nib_greywhisker"), QuestMasterRank::stranger);
  flags.insert("story.met_nib_greywhisker");
  EXPECT_EQ(rank("nib_greywhisker"), QuestMasterRank::met) << "the met flag alone";
  // The flag is taken away again so that the next check rests on the finished intro alone.
  flags.clear();
  done("qm_nib_a_talking_rat");
  EXPECT_EQ(rank("nib_greywhisker"), QuestMasterRank::met) << "the intro alone";
  done("qm_nib_errand");
  done("qm_nib_side");
  EXPECT_EQ(rank("nib_greywhisker"), QuestMasterRank::met) << "one of four band quests; a side quest is none";
  // This is one of the two finals, and it counts as an ordinary band quest too: with the errand it
  // makes two of four, enough for trusted.
  done("qm_nib_the_crumb_trail");
  EXPECT_EQ(rank("nib_greywhisker"), QuestMasterRank::trusted) << "two of four";
  // Three of the four are now done. Neither the number nor the finals give the last rank while the
  // oath is open.
  done("qm_nib_the_kings_larder");
  EXPECT_EQ(rank("nib_greywhisker"), QuestMasterRank::trusted) << "both finals but no oath";
  done("qm_nib_digging_from_below");
  EXPECT_EQ(rank("nib_greywhisker"), QuestMasterRank::sworn);
  // Grizzle knows the player from Nib's oath quest; none of its own band ships here.
  EXPECT_EQ(rank("grizzle_ashtooth"), QuestMasterRank::met);
  EXPECT_EQ(rank("wren_halloway"), QuestMasterRank::stranger);
}

TEST_F(QuestMasterRanksTest, TheTableFilesMastersUnderTheirLandsGiver) {
  // These checks read the shipped table itself, so a change to its masters or places has to be
  // carried over here.
  const QuestMasterTable& t = QuestMasterTable::shipped();
  EXPECT_EQ(t.all().size(), 18u);
  EXPECT_EQ(t.mainGiverOf("ratatosk"), "sigrid");
  EXPECT_EQ(t.mainGiverOf("ulf"), "ulf") << "no master stands for itself";
  // A sanctuary covers an area: 128, 67 lies inside Nib's and 129, 64 outside it.
  ASSERT_NE(t.sanctuaryAt(-1, 128, 67), nullptr);
  EXPECT_EQ(t.sanctuaryAt(-1, 128, 67)->npcId, "nib_greywhisker");
  EXPECT_EQ(t.sanctuaryAt(-1, 129, 64), nullptr);
  EXPECT_EQ(t.sanctuaryAt(-2, 125, 64), nullptr) << "another floor";
  // A cache belongs to its own tile, so a diagonal neighbour finds none.
  ASSERT_NE(t.cacheAt(-2, 142, 25), nullptr);
  EXPECT_EQ(t.cacheAt(-2, 142, 25)->npcId, "wren_halloway");
  EXPECT_EQ(t.cacheAt(-2, 143, 24), nullptr);
  EXPECT_EQ(t.byNpcId("modgud")->waygate->gateFloorId, -202);

  // The chronicle files a master's quests under its main giver's arc and
  // reaches them from that giver.
  QuestCatalog::loadFromJsonString(R"({"quests": [
    {"id": "s1", "board": "quest", "giver": "sigrid"},
    {"id": "r1", "board": "quest", "giver": "ratatosk", "requiresCompletedQuestId": "s1"}]})");
  // Ratatosk has no arc of its own; the quest lands in niflheim because its main giver is Sigrid,
  // which is also why the chain counts both quests.
  EXPECT_EQ(Chronicle::arcForGiver("ratatosk"), "niflheim");
  EXPECT_EQ(Chronicle::chain("niflheim").size(), 2u);
  // r1 requires s1, so finishing s1 makes r1 the next story quest, from Sigrid as well as from
  // Ratatosk.
  done("s1");
  ASSERT_NE(Chronicle::nextStoryQuest("sigrid", log), nullptr);
  EXPECT_EQ(Chronicle::nextStoryQuest("sigrid", log)->id, "r1");
  EXPECT_EQ(Chronicle::nextStoryQuest("ratatosk", log)->id, "r1");
}

}  // namespace
}  // namespace vorthune
