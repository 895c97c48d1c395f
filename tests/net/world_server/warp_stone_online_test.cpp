// Warps between the city's stone and the heights' on the world server: a
// found stone lands the hero on its floor; one the character never touched
// is not offered, and a warp asked for it anyway moves nobody (the world
// answers nothing), while the next warp to a found stone still lands.
#include "net/world_server/two_players_fixture.h"

using namespace two_players_test;

namespace {

constexpr const char* kCityStone = "stone_100_97_112";
constexpr const char* kHeightsStone = "stone_101_101_107";

}  // namespace

struct WarpStoneTest : TwoPlayersTest {
  // One character in the city with `stones` on its sheet and gold to spare,
  // walked up the stair to the heights.
  void onTheHeights(boost::json::array stones) {
    {
      vorthune::SqliteSheetFile sheets((dir / "sheets.sqlite").string());
      sheets.put("acc-a", "chr-a",
                 boost::json::object{{"sheetRevision", 1},
                                     {"name", "Wanderer"},
                                     {"floorId", 100},
                                     {"gridX", 100},
                                     {"gridY", 110},
                                     {"gold", 10000000},
                                     {"discoveredTeleportStoneIds", std::move(stones)}});
    }
    startServer();
    ASSERT_GT(wsPort, 0);
    startPlayer(a, "a");
    ASSERT_TRUE(a.until("^welcome actor=\\S+ tile=\\d+,\\d+ floor=100")) << a.transcript() << playerLog("a");
    a.send("goto 100 127");
    ASSERT_TRUE(a.until("^at floor=101 ", std::chrono::seconds(90))) << a.transcript() << serverLog();
  }
};

TEST_F(WarpStoneTest, AWarpFromTheHeightsLandsBesideTheCitysStone) {
  onTheHeights({kCityStone, kHeightsStone});
  if (HasFatalFailure()) return;
  a.send(std::string("warp ") + kCityStone);
  ASSERT_TRUE(a.until("^warp rows=\\S*" + std::string(kCityStone) + "\\S* sent=1$")) << a.transcript();
  ASSERT_TRUE(a.until("^at floor=100 tile=9[6-8],1(1[1-4])$", std::chrono::seconds(60)))
      << a.transcript() << serverLog() << playerLog("a");
  a.send("leave");
  ASSERT_TRUE(a.until("^left")) << a.transcript();
  EXPECT_EQ(a.wait(), 0) << playerLog("a");
}

TEST_F(WarpStoneTest, AStoneNeverTouchedIsNotOfferedAndAWarpToItMovesNobody) {
  onTheHeights({});
  if (HasFatalFailure()) return;
  // Every character knows the heights' stone; the city's is not on this sheet.
  a.send(std::string("warp ") + kCityStone);
  ASSERT_TRUE(a.until("^warp rows=" + std::string(kHeightsStone) + " sent=1$")) << a.transcript();
  a.send(std::string("warp ") + kHeightsStone);
  ASSERT_TRUE(a.until("^at floor=101 tile=(9[89]|10[01]),1(0[6-9]|10)$", std::chrono::seconds(60)))
      << a.transcript() << serverLog() << playerLog("a");
  EXPECT_FALSE(a.wrote("^at floor=100 tile=9[6-8],1(1[1-4])$")) << a.transcript();
  a.send("leave");
  ASSERT_TRUE(a.until("^left")) << a.transcript();
  EXPECT_EQ(a.wait(), 0) << playerLog("a");
}
