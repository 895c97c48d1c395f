// A quest master's services on the real world server, asked by a headless
// player of the game through the master's own dialogue: Grizzle Ashtooth's
// unbinding opens the occultist's unbind view in his name, and his gamble
// table takes its price and pays a prize.
#include "net/world_server/two_players_fixture.h"

namespace two_players_test {

TEST_F(TwoPlayersTest, GrizzleUnbindsAndGamblesThroughHisDialogueOnline) {
  {
    // Beside Grizzle in the cellars, met and trusted (his contracts done),
    // past his table's level and with the price of one roll and some.
    vorthune::SqliteSheetFile sheets((dir / "sheets.sqlite").string());
    boost::json::object done{{"accepted", true}, {"completed", true}};
    boost::json::object sheet =
        vorthune::LevelXpSave::fields(vorthune::CharacterProgress::experienceForLevel(30));
    const boost::json::object fields{
        {"sheetRevision", 1}, {"name", "Annabel"}, {"floorId", -1}, {"gridX", 136}, {"gridY", 161}, {"gold", 600000},
        {"storyFlags", boost::json::object{{"story.met_grizzle_ashtooth", true}}},
        {"questLog", boost::json::object{{"qm_grizzle_ashes_of_the_flame", done},
                                         {"qm_grizzle_who_taught_them_fire", done},
                                         {"qm_grizzle_tell_the_captain", done}}}};
    for (auto&& [key, value] : fields)
      sheet[key] = value;
    sheets.put("acc-a", "chr-a", sheet);
  }
  startServer();
  ASSERT_GT(wsPort, 0);
  startPlayer(a, "a");
  ASSERT_TRUE(a.until(R"(^welcome actor=\S+ tile=136,161 floor=-1)")) << a.transcript() << playerLog("a") << serverLog();

  a.send("talk grizzle_ashtooth");
  ASSERT_TRUE(a.until("^dialogue npc=grizzle_ashtooth node=greet answers=.*unbind,gamble,"))
      << a.transcript() << playerLog("a") << serverLog();
  a.send("answer unbind");
  ASSERT_TRUE(a.until("^occultist open=1 unbind=1 title=Grizzle Ashtooth$")) << a.transcript() << serverLog();

  a.send("talk grizzle_ashtooth");
  ASSERT_TRUE(a.until("^dialogue npc=grizzle_ashtooth node=greet")) << a.transcript() << serverLog();
  a.send("answer gamble");
  // The table's price goes, and a prize comes into the bag.
  auto bag = a.until(R"(^bag gold=100000 items=(\S+))");
  ASSERT_TRUE(bag) << a.transcript() << playerLog("a") << serverLog();
  EXPECT_FALSE((*bag)[1].empty());
  EXPECT_FALSE(a.wrote("^banner text=Move closer to talk.$"));
  a.send("leave");
  ASSERT_TRUE(a.until("^left")) << a.transcript();
  EXPECT_EQ(a.wait(), 0);
}

}  // namespace two_players_test
