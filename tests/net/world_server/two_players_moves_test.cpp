// What one player does that moves it or brings it back, seen on both
// screens through the real world server: a leap at a monster lands the
// leaper beside it on its own screen and on the other's, and a player felled
// in a fight stands up again at home on the other's screen.
#include <optional>
#include <regex>

#include "net/world_server/two_players_fixture.h"

namespace two_players_test {

namespace {

// A seasoned hunter with a bow and a full quiver, standing at `x`,`y` on the
// heights.
boost::json::object seasonedHunter(const char* name, int64_t x, int64_t y) {
  return boost::json::object{
      {"sheetRevision", 1},
      {"name", name},
      {"floorId", 101},
      {"gridX", x},
      {"gridY", y},
      {"experience", vorthune::CharacterProgress::experienceForLevel(30)},
      {"equipment", boost::json::object{{"1", boost::json::object{{"itemClassId", 435}}},
                                        {"6", boost::json::object{{"itemClassId", 436}, {"count", 200}}}}}};
}

int64_t chebyshev(int64_t ax, int64_t ay, int64_t bx, int64_t by) { return std::max(std::abs(ax - bx), std::abs(ay - by)); }

}  // namespace

// A aims at a monster four tiles off and leaps: the server accepts the
// cast, A's hero comes down on another tile, and B's figure of A stands on
// that tile too.
TEST_F(TwoPlayersTest, ALeapMovesTheLeaperOnBothScreens) {
  // A swordsman who spent its first point on the leap, entering with its
  // sheet as the character list gives it.
  boost::json::object sheetA = seasonedHunter("Annabel", 101, 107);
  sheetA["hunterClassId"] = "swordsman";
  sheetA["skillPoints"] = boost::json::object{{"leap", 1}};
  {
    vorthune::SqliteSheetFile sheets((dir / "sheets.sqlite").string());
    sheets.put("acc-a", "chr-a", sheetA);
  }
  startServer();
  ASSERT_GT(wsPort, 0);
  startPlayer(a, "a", {boost::json::serialize(sheetA)});
  auto welcomeA = a.until(R"(^welcome actor=(\S+))");
  ASSERT_TRUE(welcomeA) << a.transcript() << playerLog("a") << serverLog();
  const std::string actorA = (*welcomeA)[1];
  startPlayer(b, "b");
  ASSERT_TRUE(b.until(R"(^welcome actor=)")) << b.transcript() << playerLog("b");
  ASSERT_TRUE(b.until("^proxy actor=" + actorA)) << b.transcript() << playerLog("b") << serverLog();
  ASSERT_TRUE(a.until(R"(^monster id=)")) << a.transcript() << playerLog("a") << serverLog();

  a.send("aim");
  auto aimed = a.until(R"(^aimed id=(\d+) tile=(\d+),(\d+) from=(\d+),(\d+)$)");
  ASSERT_TRUE(aimed) << a.transcript() << playerLog("a");
  const int64_t fromX = std::stoll((*aimed)[4]), fromY = std::stoll((*aimed)[5]);
  a.send("spell 9049");
  ASSERT_TRUE(a.until("^spell id=9049 sent=1$")) << a.transcript() << playerLog("a");

  // The hero comes down off the tile it leapt from (the monster may have
  // come closer meanwhile: the landing is beside where it stands then).
  auto leapt = a.until(R"(^leapt tile=(\d+),(\d+)$)", std::chrono::seconds(60));
  ASSERT_TRUE(leapt) << "the leap never moved the hero\n" << a.transcript() << playerLog("a") << serverLog();
  const int64_t landX = std::stoll((*leapt)[1]), landY = std::stoll((*leapt)[2]);
  // Where the aimed monster last stood on A's screen: a monster that came
  // up beside A on a slow machine has the leap land where A stands.
  const std::regex monsterLine("^monster id=" + (*aimed)[1] + R"( .* tile=(\d+),(\d+)$)");
  std::optional<std::pair<int64_t, int64_t>> prey;
  for (const auto& l : a.seen)
    if (std::smatch m; std::regex_match(l, m, monsterLine)) prey = {std::stoll(m[1]), std::stoll(m[2])};
  ASSERT_TRUE(prey) << a.transcript();
  EXPECT_TRUE(chebyshev(landX, landY, fromX, fromY) >= 1 || chebyshev(landX, landY, prey->first, prey->second) <= 1)
      << "the leap neither moved the hero nor landed beside its monster\n" << a.transcript();
  const std::string tile = (*leapt)[1] + "," + (*leapt)[2];
  ASSERT_TRUE(b.until("^proxy actor=" + actorA + " name=Annabel .* floor=101 tile=" + tile))
      << "B never saw A on " << tile << "\n"
      << b.transcript() << playerLog("b");
  bothLeave();
}

// A (new, of 100 hit points) attacks B, who is peaceful: the server refuses
// the hits but makes A an attacker. B then fights A until A falls; B's
// counterpart of A lies dead, and when the server revives A at home B sees
// it stand up there, alive.
TEST_F(TwoPlayersTest, AFelledPlayerStandsUpAgainAtHomeOnTheOthersScreen) {
  {
    vorthune::SqliteSheetFile sheets((dir / "sheets.sqlite").string());
    sheets.put("acc-b", "chr-b", seasonedHunter("Bertrand", 101, 108));
  }
  const auto [actorA, actorB] = bothInWithPvpOn();
  ASSERT_FALSE(actorA.empty());
  ASSERT_NO_FATAL_FAILURE(bothOutOfSanctuary());
  a.send("strike " + actorB + " 3");
  ASSERT_TRUE(a.until("^struck actor=" + actorB)) << a.transcript() << playerLog("a");

  b.send("strike " + actorA + " kill");
  ASSERT_TRUE(b.until("^counterpart actor=" + actorA + " hp=0/\\d+ dead=1$", std::chrono::seconds(200)))
      << b.transcript() << playerLog("b") << serverLog();
  ASSERT_TRUE(b.until("^struck actor=" + actorA)) << b.transcript();
  ASSERT_TRUE(a.until(R"(^hp=0/\d+$)")) << "A's own hero never fell\n" << a.transcript();

  // The server's revival timer brings A back at home.
  const size_t fell = b.seen.size();
  auto revived = b.until("^counterpart actor=" + actorA + " hp=([1-9]\\d*)/(\\d+) dead=0$", std::chrono::seconds(150));
  ASSERT_TRUE(revived) << "B never saw A revive\n" << b.transcript() << playerLog("b") << serverLog();
  EXPECT_EQ((*revived)[1], (*revived)[2]) << "A stood up without its full hit points";
  // The figure moves home in the same frame as its counterpart stands up.
  const std::string home = "^proxy actor=" + actorA + " name=Annabel .* floor=101 tile=101,107$";
  EXPECT_TRUE(b.wrote(home, fell) || b.until(home)) << b.transcript() << playerLog("b");
  ASSERT_TRUE(a.until(R"(^hp=([1-9]\d*)/\d+$)")) << a.transcript();
  bothLeave();
}

}  // namespace two_players_test
