// The start-up check of the names the catalogues give one another: each bad
// row stops the start with the row and the name it lacks.
#include <gtest/gtest.h>

#include "imports/creature_balance.h"
#include "imports/item_balance.h"
#include "sim/quests/world_content_check.h"
#include "sim/quests/quest_catalog.h"

using namespace vorthune;

namespace {

// Plants one creature row and one item row in the shared catalogues, builds floors -1 and -2,
// loads a one-quest bundle and asks WorldContentCheck for its first problem. The sound bundle must
// give none. Each case then breaks a single name and expects the exact sentence twice: as the
// result of firstProblem and as the text of the runtime_error that require throws. The catalogues
// are static, so the fixture's destructor has to undo what its constructor and the quest loads put
// in.
constexpr int64_t kRat = 990001, kPotion = 990002;

struct WorldContentCheckTest : ::testing::Test {
  std::vector<DungeonFloor> floors;
  WorldContentCheckTest() {
    CreatureBalanceEntry rat;
    rat.id = kRat;
    rat.className = "check_rat";
    CreatureBalanceData::byId().set(kRat, rat);
    ItemBalanceEntry potion;
    potion.id = kPotion;
    ItemBalanceData::byId().set(kPotion, potion);
    for (int64_t id : {-1, -2}) {
      DungeonFloor f;
      f.id = id;
      f.name = "Floor " + std::to_string(id);
      floors.push_back(f);
    }
  }
  // Without this the planted rows and the last quest loaded would stay visible to later tests in
  // the same process.
  ~WorldContentCheckTest() override {
    CreatureBalanceData::byId().erase(kRat);
    ItemBalanceData::byId().erase(kPotion);
    QuestCatalog::clear();
  }
  // The reference points into floors, so it holds only until that vector is reassigned, as the
  // case loop does at each turn.
  DungeonFloor& floor(int64_t id) {
    for (DungeonFloor& f : floors)
      if (f.id == id) return f;
    throw std::runtime_error("no floor " + std::to_string(id));
  }
  // The wrapper already sets "objective" to "kill". The talk case adds its own, so its JSON holds
  // that key twice, with "talk" last.
  static void quest(const std::string& fields) {
    QuestCatalog::loadFromJsonString(
        R"({"quests": [{"id": "q", "title": "Q", "objective": "kill", "board": "quest", )" + fields + "}]}");
  }
};

TEST_F(WorldContentCheckTest, AWholeBundlePassesAndEachBadRowIsNamed) {
  quest(R"("giver": "nib_greywhisker", "targetClassNames": ["check_rat"], "count": 1,
           "rewardStacks": [{"itemClassId": 990002, "count": 1}], "mapMarkers": [{"floor": -1, "x": 1, "y": 1}])");
  EXPECT_EQ(WorldContentCheck::firstProblem(floors), std::nullopt);

  DungeonStair down;
  down.x = 4;
  down.y = 5;
  down.toFloor = -2;
  floor(-1).stairs.push_back(down);
  EXPECT_EQ(WorldContentCheck::firstProblem(floors), std::nullopt) << "a stair to a floor that ships";

  struct Case {
    const char* what;
    std::string questFields;
    int64_t stairTo;  // 0: none
    std::string says;
  };
  const std::vector<Case> cases = {
      {"a stair to a floor no row has", "", -9, "Floor -1 (Floor -1) has a stair at (4, 5) to a missing floor: -9"},
      {"a giver no NPC row has", R"("giver": "nobody_here")", 0, "Quest q names a missing NPC: nobody_here"},
      {"a talk target no NPC row has", R"("giver": "nib_greywhisker", "objective": "talk", "targetNpcId": "ghost_npc")",
       0, "Quest q names a missing NPC: ghost_npc"},
      {"a creature class no creature row has", R"("giver": "nib_greywhisker", "targetClassNames": ["check_bat"])", 0,
       "Quest q names a missing creature: check_bat"},
      {"a reward item no item row has", R"("giver": "nib_greywhisker", "rewardItemIds": [990003])", 0,
       "Quest q names a missing item: 990003"},
      {"a quest item no item row has", R"("giver": "nib_greywhisker", "questItemId": 990004)", 0,
       "Quest q names a missing item: 990004"},
      {"a map pin on a floor no row has",
       R"("giver": "nib_greywhisker", "mapMarkers": [{"floor": 777, "x": 1, "y": 1}])", 0,
       "Quest q names a missing floor: 777"},
  };
  // Copied after the good stair was added, so back() in the loop has a stair on floor -1 to
  // redirect.
  const std::vector<DungeonFloor> whole = floors;
  for (const Case& c : cases) {
    floors = whole;
    if (c.stairTo) floor(-1).stairs.back().toFloor = c.stairTo;
    // Empty fields still load a sound quest, which leaves the redirected stair as the only thing
    // wrong.
    quest(c.questFields.empty() ? R"("giver": "nib_greywhisker")" : c.questFields);
    EXPECT_EQ(WorldContentCheck::firstProblem(floors), std::optional<std::string>(c.says)) << c.what;
    // EXPECT_THROW checks only the exception's type, so the inner catch compares the text and
    // throws it on.
    EXPECT_THROW(
        {
          try {
            WorldContentCheck::require(floors);
          } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), c.says) << c.what;
            throw;
          }
        },
        std::runtime_error)
        << c.what;
  }
}

}  // namespace
