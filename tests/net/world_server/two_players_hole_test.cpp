// What lives below shows through a hole online: on the real world server,
// a player standing in the cellars under the hole of Vyre Watch's square is
// drawn through it on the screen of a player beside the hole above.
#include "net/world_server/two_players_fixture.h"

namespace two_players_test {

// A stands in the cellars on a tile under the hole, B in the square beside
// it. B's screen knows A below, and its ghost layer draws more while A
// stands there than once A has stepped out from under the hole.
TEST_F(TwoPlayersTest, APlayerInTheCellarsShowsThroughTheSquaresHoleAbove) {
  {
    vorthune::SqliteSheetFile sheets((dir / "sheets.sqlite").string());
    sheets.put("acc-a", "chr-a",
               boost::json::object{{"sheetRevision", 1}, {"name", "Annabel"}, {"floorId", -1}, {"gridX", 111},
                                   {"gridY", 106}});
    sheets.put("acc-b", "chr-b",
               boost::json::object{{"sheetRevision", 1}, {"name", "Bertrand"}, {"floorId", 100}, {"gridX", 111},
                                   {"gridY", 104}});
  }
  const auto [actorA, actorB] = bothIn();
  ASSERT_FALSE(actorA.empty());
  ASSERT_TRUE(b.until("^below actor=" + actorA + " floor=-1 tile=111,106$"))
      << "B never learnt of A in the cellars\n" << b.transcript() << playerLog("b") << serverLog();
  const auto ghosts = [&] {
    b.send("ghosts");
    auto drawn = b.until(R"(^ghosts drawn=(-?\d+)$)");
    EXPECT_TRUE(drawn) << b.transcript() << playerLog("b");
    return drawn ? std::stoll((*drawn)[1]) : -1;
  };
  const int64_t under = ghosts();
  EXPECT_GE(under, 1) << "nothing shows through the hole";

  // Out from under the hole (it spans 110 to 112 across).
  a.send("walk -1 0 4");
  ASSERT_TRUE(a.until("^arrived tile=107,106$")) << a.transcript() << playerLog("a");
  ASSERT_TRUE(b.until("^below actor=" + actorA + " floor=-1 tile=107,106$")) << b.transcript() << playerLog("b");
  const int64_t away = ghosts();
  EXPECT_LT(away, under) << "A's figure was not among what the hole showed";
  bothLeave();
}

}  // namespace two_players_test
