// What one player's screen shows of the other's hit points through the real
// world server: the figure's bar and the combat counterpart that hits find
// take the server's numbers, from the first sight on and after a fight.
#include "net/world_server/two_players_fixture.h"

namespace two_players_test {

// B is in first; A, a seasoned hunter with far more hit points than a new
// hero, enters after it, so that B first learns of A from its arrival and
// not from a snapshot. Bar and counterpart must both say the server's
// maximum, then, after B's blows, the server's hit points over it.
TEST_F(TwoPlayersTest, TheOthersBarAndCounterpartShowTheServersHitPoints) {
  const boost::json::object sheetA{{"sheetRevision", 1}, {"name", "Annabel"},
                                   {"floorId", 101},      {"gridX", 101},
                                   {"gridY", 107},        {"experience", vorthune::CharacterProgress::experienceForLevel(30)}};
  {
    vorthune::SqliteSheetFile sheets((dir / "sheets.sqlite").string());
    sheets.put("acc-a", "chr-a", sheetA);
  }
  // The level the server reads from the sheet, and the hit points it gives.
  const int64_t maxHp = vorthune::CharacterProgress::maxHitPointsFor(
      vorthune::CharacterProgress::levelFromExperience(vorthune::LevelXpSave::read(sheetA)));
  ASSERT_GT(maxHp, 150) << "a seasoned hero must stand out from a new one and from the stand-in of 100";
  startServer();
  ASSERT_GT(wsPort, 0);
  startPlayer(b, "b");
  ASSERT_TRUE(b.until(R"(^welcome actor=)")) << b.transcript() << playerLog("b") << serverLog();
  startPlayer(a, "a");
  auto welcomeA = a.until(R"(^welcome actor=(\S+))");
  ASSERT_TRUE(welcomeA) << a.transcript() << playerLog("a") << serverLog();
  const std::string actorA = (*welcomeA)[1];
  const std::string full = std::to_string(maxHp) + "/" + std::to_string(maxHp);

  ASSERT_TRUE(b.until("^proxy actor=" + actorA)) << b.transcript() << playerLog("b") << serverLog();
  const std::string bar = "^bar actor=" + actorA + " hp=" + full + "$";
  const std::string counterpart = "^counterpart actor=" + actorA + " hp=" + full + " dead=0$";
  EXPECT_TRUE(b.wrote(bar) || b.until(bar, std::chrono::seconds(30))) << b.transcript();
  EXPECT_TRUE(b.wrote(counterpart) || b.until(counterpart, std::chrono::seconds(30))) << b.transcript();
  // No line ever showed a stand-in maximum.
  EXPECT_FALSE(b.wrote("^(bar|counterpart) actor=" + actorA + " hp=\\d+/100( |$)")) << b.transcript();

  // A fight: B's blows take A's hit points down, and both of B's pictures
  // of A follow the server's numbers.
  auto actorB = a.until(R"(^proxy actor=(\S+))");
  ASSERT_TRUE(actorB) << a.transcript();
  for (Child* c : {&a, &b}) {
    c->send("pvp");
    ASSERT_TRUE(c->until("^pvp on")) << c->transcript();
  }
  bothOutOfSanctuary();
  const std::string out = "^proxy actor=" + actorA + " .* tile=104,107$";
  ASSERT_TRUE(b.wrote(out) || b.until(out)) << b.transcript();
  // A strikes first (refused, B is peaceful), which makes A fair game.
  a.send("strike " + (*actorB)[1] + " 3");
  ASSERT_TRUE(a.until("^struck actor=" + (*actorB)[1])) << a.transcript() << playerLog("a");
  b.send("strike " + actorA);
  auto struck = b.until("^struck actor=" + actorA + " hp=(\\d+)/(\\d+)$", std::chrono::seconds(150));
  ASSERT_TRUE(struck) << b.transcript() << playerLog("b") << serverLog();
  EXPECT_EQ((*struck)[2], std::to_string(maxHp));
  const std::string hurt = (*struck)[1] + "/" + std::to_string(maxHp);
  EXPECT_TRUE(b.wrote("^bar actor=" + actorA + " hp=" + hurt + "$") ||
              b.until("^bar actor=" + actorA + " hp=" + hurt + "$", std::chrono::seconds(30)))
      << b.transcript();
  // A walks on: the poses of its steps keep the server's maximum.
  a.send("goto 105 107");
  ASSERT_TRUE(a.until("^arrived tile=105,107")) << a.transcript();
  const std::string on = "^proxy actor=" + actorA + " .* tile=105,107$";
  ASSERT_TRUE(b.wrote(on) || b.until(on)) << b.transcript();
  EXPECT_FALSE(b.wrote("^(bar|counterpart) actor=" + actorA + " hp=\\d+/(?!" + std::to_string(maxHp) + "( |$))"))
      << b.transcript();
  bothLeave();
}

}  // namespace two_players_test
