// A voyage on the real world server, asked by a headless player of the game
// from a harbour captain's chart: the fare is paid and the ship lands the
// hero on the Gauntlet Isle, where no captain waits; the portal on its
// landing plaza takes the hero home, to the land he lives in.
#include "net/world_server/two_players_fixture.h"

namespace two_players_test {

namespace bj = boost::json;

struct VoyageHome {
  const char* residence;  // the story flag the hero lives by; none for the mainland
  const char* arrival;    // where the portal puts him: floor and tiles about his home
};

struct VoyageOnline : TwoPlayersTest, ::testing::WithParamInterface<VoyageHome> {};

TEST_P(VoyageOnline, TheGauntletIsleIsSailedToAndLeftByThePortalHome) {
  bj::object sheet = vorthune::LevelXpSave::fields(vorthune::CharacterProgress::experienceForLevel(10));
  sheet["sheetRevision"] = 1;
  sheet["name"] = "Annabel";
  // Beside Captain Brann on the Vyre Watch quay, with the fare and some.
  sheet["floorId"] = 100;
  sheet["gridX"] = 59;
  sheet["gridY"] = 112;
  sheet["gold"] = 1000;
  if (GetParam().residence) sheet["storyFlags"] = bj::object{{GetParam().residence, true}};
  vorthune::SqliteSheetFile((dir / "sheets.sqlite").string()).put("acc-a", "chr-a", sheet);
  startServer();
  ASSERT_GT(wsPort, 0);
  startPlayer(a, "a", {bj::serialize(sheet)});
  ASSERT_TRUE(a.until("^welcome actor=\\S+ tile=59,112 floor=100")) << a.transcript() << playerLog("a") << serverLog();

  a.send("sail captain_brann gauntlet_isle");
  ASSERT_TRUE(a.until("^sailed land=gauntlet_isle floor=600 refused=none$"))
      << a.transcript() << playerLog("a") << serverLog();
  ASSERT_TRUE(a.until("^at floor=600 tile=(99|100|101),(166|167|168)$")) << a.transcript();
  // The fare, told before or after the landing.
  const std::string fare = "^bag gold=850 ";
  EXPECT_TRUE(a.wrote(fare) || a.until(fare)) << a.transcript();

  a.send("portal 100 174");
  ASSERT_TRUE(a.until(std::string("^crossed ") + GetParam().arrival + "$"))
      << a.transcript() << playerLog("a") << serverLog();
  a.send("leave");
  ASSERT_TRUE(a.until("^left")) << a.transcript();
  EXPECT_EQ(a.wait(), 0) << playerLog("a");
}

// A mainland hero's home is the Heights square; a Kemet resident's the
// village centre of Kemet.
INSTANTIATE_TEST_SUITE_P(Homes, VoyageOnline,
                         ::testing::Values(VoyageHome{nullptr, "floor=101 tile=(100|101|102),(106|107|108)"},
                                           VoyageHome{"residence.kemet", "floor=200 tile=(99|100|101),(99|100|101)"}));

}  // namespace two_players_test
