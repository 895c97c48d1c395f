// Two players walk to the cellar stair of Vyre Watch's east house by the
// map, on the real world server: the first one's way closes the house's
// door behind it, and the second one's tap on the same stair still walks
// there through the closed door and takes the stair down, as often as the
// first one's did.
#include "net/world_server/two_players_fixture.h"

namespace two_players_test {

TEST_F(TwoPlayersTest, TheSecondPlayersMapTapReachesTheStairBehindAClosedDoor) {
  {
    vorthune::SqliteSheetFile sheets((dir / "sheets.sqlite").string());
    sheets.put("acc-a", "chr-a",
               boost::json::object{
                   {"sheetRevision", 1}, {"name", "Annabel"}, {"floorId", 100}, {"gridX", 106}, {"gridY", 106}});
    sheets.put("acc-b", "chr-b",
               boost::json::object{
                   {"sheetRevision", 1}, {"name", "Bertrand"}, {"floorId", 100}, {"gridX", 104}, {"gridY", 108}});
  }
  const auto [actorA, actorB] = bothIn();
  ASSERT_FALSE(actorA.empty());
  for (Child* c : {&a, &b}) {
    SCOPED_TRACE(c == &a ? "the first player" : "the second player");
    c->send("maptap 130 101");
    ASSERT_TRUE(c->until("^maptap planned=1$")) << c->transcript() << playerLog(c == &a ? "a" : "b");
    ASSERT_TRUE(c->until("^at floor=-1 ", std::chrono::seconds(90)))
        << c->transcript() << playerLog(c == &a ? "a" : "b") << serverLog();
  }
  bothLeave();
}

}  // namespace two_players_test
