// A talk the real world server refuses, answered in the game as a player
// meets it: a request the world finds out of talk range walks the hero on
// to the NPC, whose dialogue then opens; one that no walk mends says why
// in the chat's system lines.
#include "net/world_server/two_players_fixture.h"

namespace two_players_test {

namespace bj = boost::json;

struct NpcTalkOnline : TwoPlayersTest {
  // The one hero of the test, stored on that tile and entered from the
  // character list on the started server.
  void playHeroAt(int64_t floorId, int64_t x, int64_t y) {
    bj::object sheet = vorthune::LevelXpSave::fields(vorthune::CharacterProgress::experienceForLevel(10));
    sheet["sheetRevision"] = 1;
    sheet["name"] = "Annabel";
    sheet["floorId"] = floorId;
    sheet["gridX"] = x;
    sheet["gridY"] = y;
    vorthune::SqliteSheetFile((dir / "sheets.sqlite").string()).put("acc-a", "chr-a", sheet);
    startServer();
    ASSERT_GT(wsPort, 0);
    startPlayer(a, "a", {bj::serialize(sheet)});
    const std::string welcome =
        "^welcome actor=\\S+ tile=" + std::to_string(x) + "," + std::to_string(y) + " floor=" + std::to_string(floorId);
    ASSERT_TRUE(a.until(welcome)) << a.transcript() << playerLog("a") << serverLog();
  }
  void leave() {
    a.send("leave");
    ASSERT_TRUE(a.until("^left")) << a.transcript();
    EXPECT_EQ(a.wait(), 0);
  }
};

// Seven tiles west of Morwen the world refuses the talk as out of range;
// the hero walks on to her and asks again, and her dialogue opens.
TEST_F(NpcTalkOnline, ATalkRefusedAsOutOfRangeWalksTheHeroOnAndOpensTheDialogue) {
  playHeroAt(100, 86, 101);
  if (HasFatalFailure()) return;
  a.send("ask occultist_vyre_watch");
  ASSERT_TRUE(a.until("^asked npc=occultist_vyre_watch$")) << a.transcript();
  ASSERT_TRUE(a.until("^dialogue npc=occultist_vyre_watch node=greet"))
      << a.transcript() << playerLog("a") << serverLog();
  EXPECT_FALSE(a.wrote("^chat channel=system line=Move closer to talk\\.$")) << "the walk mended it";
  EXPECT_TRUE(a.wrote("^at floor=100 tile=(8[7-9]|9[0-9]),")) << "the hero walked on toward her";
  leave();
}

// A talk with an NPC of another floor, or with no NPC at all, is refused
// by the world; the chat says so, and nothing opens.
TEST_F(NpcTalkOnline, ATalkNoWalkMendsSaysWhyInTheChat) {
  playHeroAt(100, 86, 101);
  if (HasFatalFailure()) return;
  struct Case {
    const char* npc;
    const char* line;
  } cases[] = {
      {"auctioneer", "Auctioneer is not here\\."},  // on the market's floor
      {"no_such_npc", "No one answers\\."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.npc);
    a.send(std::string("ask ") + c.npc);
    ASSERT_TRUE(a.until(std::string("^chat channel=system line=") + c.line + "$"))
        << a.transcript() << playerLog("a") << serverLog();
  }
  EXPECT_FALSE(a.wrote("^dialogue ")) << "no dialogue opened";
  leave();
}

}  // namespace two_players_test
