// Player-versus-player on the real world server, played by two headless
// players of the game: the switch decides who a hero may fight, except a
// hunter asleep in the hunt it handed to the world, whom the world lets
// anyone strike.
#include "net/world_server/two_players_fixture.h"

namespace two_players_test {

// A fights B with PvP on; the press that switches it off lets go of B at
// once, before any frame of the game, and Space no longer picks B.
TEST_F(TwoPlayersTest, SwitchingPvpOffLetsGoOfAnotherPlayerAtOnce) {
  const auto [actorA, actorB] = bothInWithPvpOn();
  ASSERT_FALSE(actorA.empty());
  bothOutOfSanctuary();
  a.send("target " + actorB);
  ASSERT_TRUE(a.until("^aimed actor=" + actorB)) << a.transcript() << playerLog("a");
  a.send("targeting");
  ASSERT_TRUE(a.until("^targeting ")) << a.transcript();
  EXPECT_EQ(a.lastMatch, "targeting actor=" + actorB + " drain=0");

  a.send("toggle pvp");
  ASSERT_TRUE(a.until("^pvp asked on=0")) << a.transcript();
  ASSERT_TRUE(a.until("^targeting ")) << a.transcript();
  EXPECT_EQ(a.lastMatch, "targeting none drain=0") << "the switch left the fight with B on";
  ASSERT_TRUE(a.until("^banner You disabled PVP mode$", std::chrono::seconds(60))) << a.transcript();
  a.send("press space");
  ASSERT_TRUE(a.until("^targeting ")) << a.transcript();
  EXPECT_EQ(a.lastMatch, "targeting none drain=0") << "Space picked an awake player with PvP off";
  bothLeave();
}

// A hands its hunt to the world and sleeps in it (at once, by the server's
// test flag). B, arriving later with PvP off, is told A sleeps: Space picks
// A, and B's hits take A's hit points on the server.
TEST_F(TwoPlayersTest, AHunterAsleepInItsHuntIsFairGameWithPvpOff) {
  serverFlags = {"--test-only-hunts-asleep-at-once"};
  startServer();
  ASSERT_GT(wsPort, 0);
  startPlayer(a, "a");
  auto welcomeA = a.until(R"(^welcome actor=(\S+))");
  ASSERT_TRUE(welcomeA) << a.transcript() << playerLog("a") << serverLog();
  const std::string actorA = (*welcomeA)[1];
  a.send("walk 1 0 3");
  ASSERT_TRUE(a.until("^arrived tile=104,107")) << a.transcript() << playerLog("a");
  a.send("handover");
  ASSERT_TRUE(a.until("^handover answer=")) << a.transcript() << playerLog("a");
  ASSERT_EQ(a.lastMatch, "handover answer=none") << serverLog();

  startPlayer(b, "b");
  ASSERT_TRUE(b.until("^welcome actor=")) << b.transcript() << playerLog("b");
  ASSERT_TRUE(b.until("^proxy actor=" + actorA)) << b.transcript() << playerLog("b") << serverLog();
  b.send("walk 0 1 2");
  ASSERT_TRUE(b.until("^arrived tile=101,110")) << b.transcript() << playerLog("b");
  // Space cycles the foes near, nearest first: a monster of the heights
  // may stand nearer than the hunter.
  bool picked = false;
  for (int press = 0; press < 4 && !picked; ++press) {
    b.send("press space");
    ASSERT_TRUE(b.until("^targeting ")) << b.transcript();
    picked = b.lastMatch == "targeting actor=" + actorA + " drain=0";
  }
  ASSERT_TRUE(picked) << "the sleeper was not told apart\n" << b.transcript();
  b.send("strike " + actorA);
  ASSERT_TRUE(b.until("^struck actor=" + actorA + " hp=", std::chrono::seconds(150)))
      << b.transcript() << playerLog("b") << serverLog();
  b.send("leave");
  ASSERT_TRUE(b.until("^left")) << b.transcript();
  EXPECT_EQ(b.wait(), 0) << playerLog("b");
}

}  // namespace two_players_test
