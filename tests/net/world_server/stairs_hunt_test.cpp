// A fight among Kaldvik's rats, whose fenced ground holds the stair down to
// the caves, three tiles from where the hero starts: it closes in on each
// rat it hunts and never steps onto the stair it did not mean to take.
#include "net/world_server/two_players_fixture.h"

using namespace two_players_test;

TEST_F(TwoPlayersTest, AChaseAroundAStairNeverTakesIt) {
  {
    vorthune::SqliteSheetFile sheets((dir / "sheets.sqlite").string());
    sheets.put(
        "acc-a", "chr-a",
        boost::json::object{
            {"sheetRevision", 1},
            {"name", "Hunter"},
            {"floorId", 300},
            {"gridX", 129},
            {"gridY", 121},
            {"experience", vorthune::CharacterProgress::experienceForLevel(30)},
            {"hunterClassId", "archer"},
            {"equipment", boost::json::object{{"1", boost::json::object{{"itemClassId", 435}}},
                                              {"6", boost::json::object{{"itemClassId", 436}, {"count", 200}}}}}});
  }
  startServer();
  ASSERT_GT(wsPort, 0);
  startPlayer(a, "a");
  ASSERT_TRUE(a.until("^welcome actor=\\S+ tile=\\d+,\\d+ floor=300")) << a.transcript() << playerLog("a");
  for (int kill = 0; kill < 3; ++kill) {
    ASSERT_TRUE(a.wrote("^monster id=\\d+ sprite=1001 .* floor=300 ") ||
                a.until("^monster id=\\d+ sprite=1001 .* floor=300 ", std::chrono::seconds(60)))
        << a.transcript() << serverLog();
    a.send("hunt");
    auto hunting = a.until(R"(^hunting id=(\d+))");
    ASSERT_TRUE(hunting) << a.transcript() << playerLog("a");
    ASSERT_TRUE(a.until("^killed id=" + (*hunting)[1] + " ", std::chrono::seconds(150)))
        << a.transcript() << serverLog();
  }
  EXPECT_FALSE(a.wrote("^at floor=(?!300 )")) << a.transcript() << playerLog("a");
  EXPECT_FALSE(a.wrote("^at floor=300 tile=132,122$")) << a.transcript();
  a.send("leave");
  ASSERT_TRUE(a.until("^left")) << a.transcript();
  EXPECT_EQ(a.wait(), 0) << playerLog("a");
}
