// What one player does that moves it or brings it back, seen on both
// screens through the real world server: a leap at the other player lands
// the leaper beside it on its own screen and on the other's, and a player felled
// in a fight stands up again at home on the other's screen, and a night
// dash hides the dasher there for its time only.
#include "net/world_server/two_players_fixture.h"
#include "sim/protocol/experience_triple.h"
#include "sim/walk_speed.h"

namespace two_players_test {

namespace {

// A hunter of level 30 with a bow and a full quiver, standing at `x`,`y` on
// the heights. The experience goes on all three scales, as a sheet keeps it:
// "experience" alone is the oldest scale and reads as a lower level.
boost::json::object seasonedHunter(const char* name, int64_t x, int64_t y) {
  boost::json::object hero{
      {"sheetRevision", 1},
      {"name", name},
      {"floorId", 101},
      {"gridX", x},
      {"gridY", y},
      {"equipment", boost::json::object{{"1", boost::json::object{{"itemClassId", 435}}},
                                        {"6", boost::json::object{{"itemClassId", 436}, {"count", 200}}}}}};
  vorthune::writeExperienceTriple(hero, vorthune::CharacterProgress::experienceForLevel(30));
  return hero;
}

// Bounds for a machine under load: two players of the game start beside
// the server, each under the sanitizers.
constexpr auto kPatient = std::chrono::seconds(300);

int64_t chebyshev(int64_t ax, int64_t ay, int64_t bx, int64_t by) { return std::max(std::abs(ax - bx), std::abs(ay - by)); }

}  // namespace

// A leaps at B, who stands three tiles east on the open grass of the
// heights (no tree, rock or water between them or around B): the server
// accepts the cast, A's hero comes down beside B, and B's figure of A
// stands on that tile too. B is the target, so nothing wanders off with
// it; the first leap of a fresh hero has no cooldown to wait for.
// The server up with A's sheet on file, both players in (A entering with
// that sheet, as the character list gives it) and B seeing A; none when a
// step failed (the failure is reported).
class TwoPlayersMovesTest : public TwoPlayersTest {
 protected:
  std::pair<std::string, std::string> bothInWithSheetA(const boost::json::object& sheetA) {
    {
      vorthune::SqliteSheetFile sheets((dir / "sheets.sqlite").string());
      sheets.put("acc-a", "chr-a", sheetA);
    }
    const auto actors = bothIn({boost::json::serialize(sheetA)}, kPatient);
    if (actors.first.empty() || actors.second.empty()) return {};
    if (!b.until("^proxy actor=" + actors.first, kPatient)) {
      ADD_FAILURE() << "B never saw A\n" << b.transcript() << playerLog("b") << serverLog();
      return {};
    }
    return actors;
  }
};

TEST_F(TwoPlayersMovesTest, ALeapMovesTheLeaperOnBothScreens) {
  // A swordsman who spent its first point on the leap, entering with its
  // sheet as the character list gives it.
  boost::json::object sheetA = seasonedHunter("Annabel", 101, 107);
  sheetA["hunterClassId"] = "swordsman";
  sheetA["skillPoints"] = boost::json::object{{"leap", 1}};
  const auto patient = kPatient;
  const auto [actorA, actorB] = bothInWithSheetA(sheetA);
  ASSERT_FALSE(actorA.empty() || actorB.empty());
  for (Child* c : {&a, &b}) {
    c->send("pvp");
    ASSERT_TRUE(c->until("^pvp on", patient)) << c->transcript();
  }
  // Out of the start's sanctuary: A to 104,107, B to 107,108.
  a.send("walk 1 0 3");
  ASSERT_TRUE(a.until("^arrived tile=104,107", patient)) << a.transcript() << playerLog("a");
  b.send("walk 1 0 6");
  ASSERT_TRUE(b.until("^arrived tile=107,108", patient)) << b.transcript() << playerLog("b");
  const std::string bThere = "^proxy actor=" + actorB + " .* tile=107,108$";
  ASSERT_TRUE(a.wrote(bThere) || a.until(bThere, patient)) << a.transcript();

  a.send("target " + actorB);
  auto aimed = a.until(R"(^aimed actor=\S+ tile=(\d+),(\d+) from=(\d+),(\d+)$)", patient);
  ASSERT_TRUE(aimed) << a.transcript() << playerLog("a");
  const int64_t fromX = std::stoll((*aimed)[3]), fromY = std::stoll((*aimed)[4]);
  a.send("spell 9049");
  ASSERT_TRUE(a.until(R"(^spell id=9049 sent=1$)", patient)) << a.transcript() << playerLog("a");
  auto leapt = a.until(R"(^leapt tile=(\d+),(\d+)$)", patient);
  ASSERT_TRUE(leapt) << "no leap came down\n" << a.transcript() << serverLog();
  const int64_t toX = std::stoll((*leapt)[1]), toY = std::stoll((*leapt)[2]);
  EXPECT_GE(chebyshev(toX, toY, fromX, fromY), 1) << "the leap came down where it began";
  EXPECT_EQ(chebyshev(toX, toY, 107, 108), 1) << "the leap did not come down beside its target";
  const std::string tile = (*leapt)[1] + "," + (*leapt)[2];
  ASSERT_TRUE(b.until("^proxy actor=" + actorA + " name=Annabel .* floor=101 tile=" + tile, patient))
      << "B never saw A on " << tile << "\n"
      << b.transcript() << playerLog("b");
  bothLeave();
}

// A walks east at its own pace, casts Haste and walks on: B's figure of A
// takes the hasted steps at their faster pace, not at the pace the first
// walk set.
TEST_F(TwoPlayersMovesTest, AHastedWalkIsSeenAtItsOwnPaceOnTheOthersScreen) {
  const auto patient = kPatient;
  const auto [actorA, actorB] = bothInWithSheetA(seasonedHunter("Annabel", 101, 107));
  ASSERT_FALSE(actorA.empty() || actorB.empty());
  const std::string stride = "^stride actor=" + actorA + " speed=(\\d+)$";
  a.send("walk 1 0 3");
  ASSERT_TRUE(a.until("^arrived tile=104,107", patient)) << a.transcript() << playerLog("a");
  const auto plain = b.until(stride, patient);
  ASSERT_TRUE(plain) << b.transcript();
  a.send("spell 9005");
  ASSERT_TRUE(a.until(R"(^spell id=9005 sent=1$)", patient)) << a.transcript() << playerLog("a");
  // The world's answer takes the haste's mana.
  ASSERT_TRUE(a.until(R"(^mana=)", patient)) << a.transcript();
  a.send("walk 1 0 3");
  ASSERT_TRUE(a.until("^arrived tile=107,107", patient)) << a.transcript() << playerLog("a");
  const auto hasted = b.until(stride, std::chrono::seconds(30));
  ASSERT_TRUE(hasted) << "B's figure of A kept one pace\n" << b.transcript() << a.transcript();
  EXPECT_GE(std::stod((*hasted)[1]), std::stod((*plain)[1]) * 1.2) << b.transcript();
  bothLeave();
}

// A wears the last tier's utility wings: the world walks A at the pace
// they give (+24 %), not at the level's, so B's figure of A strides at it
// and A's hero walks at it on A's own screen.
TEST_F(TwoPlayersMovesTest, AWingedWalkIsSeenAtItsOwnPaceOnTheOthersScreen) {
  boost::json::object sheetA = seasonedHunter("Annabel", 101, 107);
  sheetA["equipment"].as_object()["11"] = boost::json::object{{"itemClassId", 12374}};
  const auto [actorA, actorB] = bothInWithSheetA(sheetA);
  ASSERT_FALSE(actorA.empty() || actorB.empty());
  a.send("walk 1 0 3");
  ASSERT_TRUE(a.until("^arrived tile=104,107", kPatient)) << a.transcript() << playerLog("a");
  const auto stride = b.until("^stride actor=" + actorA + " speed=(\\d+)$", kPatient);
  ASSERT_TRUE(stride) << b.transcript();
  // The level B's figure of A shows: the sheet's own.
  std::smatch level;
  const std::string seen = b.transcript();
  ASSERT_TRUE(std::regex_search(seen, level, std::regex("proxy actor=" + actorA + " name=Annabel level=(\\d+)")));
  EXPECT_EQ(level[1], "30") << "the sheet's level did not survive the world's reading";
  const double plain = vorthune::naturalWalkSpeedPxPerSec(std::stoll(level[1]), false, 0, 0, 0);
  EXPECT_NEAR(std::stod((*stride)[1]), plain * 1.24, 1.0) << "the level's pace is " << plain << "\n" << seen;
  // A walks at that pace on its own screen too: the world's word on it.
  const std::string own = a.transcript();
  const std::regex paceLine("pace speed=(\\d+)");
  std::optional<double> pace;  // the last one told
  for (auto it = std::sregex_iterator(own.begin(), own.end(), paceLine); it != std::sregex_iterator(); ++it)
    pace = std::stod((*it)[1]);
  ASSERT_TRUE(pace) << own;
  EXPECT_NEAR(*pace, plain * 1.24, 1.0) << own;
  bothLeave();
}

// A stalker's night dash hides it on B's screen, and ends there on time:
// the world counts the dash down and says it is over, though A never
// attacks, so B sees A again a few seconds later.
TEST_F(TwoPlayersTest, ANightDashHidesTheDasherAndEndsOnTheOthersScreen) {
  boost::json::object sheetA = seasonedHunter("Annabel", 101, 107);
  sheetA["hunterClassId"] = "stalker";
  sheetA["mana"] = 500;
  {
    vorthune::SqliteSheetFile sheets((dir / "sheets.sqlite").string());
    sheets.put("acc-a", "chr-a", sheetA);
  }
  const auto patient = std::chrono::seconds(300);
  const std::string actorA = bothIn({boost::json::serialize(sheetA)}, patient).first;
  ASSERT_FALSE(actorA.empty());
  ASSERT_TRUE(b.until("^dash actor=" + actorA + " on=0$", patient)) << b.transcript() << playerLog("b");
  a.send("spell 9032");
  ASSERT_TRUE(a.until(R"(^spell id=9032 sent=1$)", patient)) << a.transcript() << playerLog("a");
  ASSERT_TRUE(b.until("^dash actor=" + actorA + " on=1$", patient)) << "B never saw A dash\n"
                                                                    << b.transcript() << a.transcript() << serverLog();
  ASSERT_TRUE(b.until("^dash actor=" + actorA + " on=0$", patient)) << "A's dash never ended on B's screen\n"
                                                                    << b.transcript() << serverLog();
  bothLeave();
}

// A (new, of 100 hit points) attacks B, who is peaceful: the server refuses
// the hits but makes A an attacker. B then fights A until A falls; B's
// counterpart of A lies dead, and when the server revives A at home B sees
// it stand up there, alive.
TEST_F(TwoPlayersTest, AFelledPlayerStandsUpAgainAtHomeOnTheOthersScreen) {
  {
    // B armed to fell A in a few shots: how long a kill takes is not the point.
    boost::json::object bertrand = seasonedHunter("Bertrand", 101, 108);
    bertrand["equipment"].as_object()["1"] = kKillingBow;
    vorthune::SqliteSheetFile sheets((dir / "sheets.sqlite").string());
    sheets.put("acc-b", "chr-b", bertrand);
  }
  const auto [actorA, actorB] = bothInWithPvpOn();
  ASSERT_FALSE(actorA.empty());
  // Out of the start's sanctuary, each its own way.
  a.send("walk 1 0 3");
  ASSERT_TRUE(a.until("^arrived tile=104,107")) << a.transcript() << playerLog("a");
  b.send("walk 0 1 2");
  ASSERT_TRUE(b.until("^arrived tile=101,110")) << b.transcript() << playerLog("b");
  a.send("strike " + actorB + " 3");
  ASSERT_TRUE(a.until("^struck actor=" + actorB)) << a.transcript() << playerLog("a");

  b.send("strike " + actorA + " kill");
  // A kill of a few dozen hits and the server's revival timer: generous
  // waits, as both run on the game's clock on a loaded machine.
  ASSERT_TRUE(b.until("^counterpart actor=" + actorA + " hp=0/\\d+ dead=1$", std::chrono::seconds(400)))
      << b.transcript() << playerLog("b") << serverLog();
  ASSERT_TRUE(b.until("^struck actor=" + actorA)) << b.transcript();
  ASSERT_TRUE(a.until(R"(^hp=0/\d+$)")) << "A's own hero never fell\n" << a.transcript();

  // The server's revival timer brings A back at home.
  const size_t fell = b.seen.size();
  auto revived = b.until("^counterpart actor=" + actorA + " hp=([1-9]\\d*)/(\\d+) dead=0$", std::chrono::seconds(300));
  ASSERT_TRUE(revived) << "B never saw A revive\n" << b.transcript() << playerLog("b") << serverLog();
  EXPECT_EQ((*revived)[1], (*revived)[2]) << "A stood up without its full hit points";
  // The figure moves home in the same frame as its counterpart stands up.
  const std::string home = "^proxy actor=" + actorA + " name=Annabel .* floor=101 tile=101,107$";
  EXPECT_TRUE(b.wrote(home, fell) || b.until(home)) << b.transcript() << playerLog("b");
  ASSERT_TRUE(a.until(R"(^hp=([1-9]\d*)/\d+$)")) << a.transcript();
  bothLeave();
}

}  // namespace two_players_test
