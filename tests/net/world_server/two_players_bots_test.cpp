// An admin's bot on the real world server, seen by another player: the
// chat line that spawns it, the level the world gives it and the creature
// a necromancer bot summons once it has someone to fight.
#include "net/world_server/two_players_fixture.h"

namespace two_players_test {

// A, an admin by the server's list, stands off the start's sanctuary and
// spawns a level-70 necromancer with a goblin. B's figure of the bot reads
// level 70, and the goblin the bot calls to spar with its owner comes into
// B's view.
TEST_F(TwoPlayersTest, AnAdminsNecromancerBotShowsItsLevelAndSummonsItsGoblin) {
  const fs::path admins = dir / "admins";
  std::ofstream(admins) << "acc-a\n";
  fs::permissions(admins, fs::perms(0600));
  serverFlags = {"--admins", admins.string()};
  const auto [actorA, actorB] = bothIn();
  ASSERT_FALSE(actorA.empty());
  ASSERT_TRUE(b.until("^proxy actor=" + actorA)) << b.transcript() << playerLog("b");
  bothOutOfSanctuary();

  a.send("chat /spawn necro 70 100 4 goblin");
  ASSERT_TRUE(a.until(R"(^chat channel=\S+ line=Spawned \[Bot\] Necromancer$)")) << a.transcript() << serverLog();
  // From its first sight on: a bot relays no pose that could tell it later.
  const auto bot = b.until(R"(^proxy actor=vp-\d+ name=\[Bot\] Necromancer level=(\d+) )");
  ASSERT_TRUE(bot) << b.transcript() << playerLog("b") << serverLog();
  EXPECT_EQ((*bot)[1], "70") << b.transcript();
  EXPECT_TRUE(b.until(R"(^monster id=\d+ sprite=1148 )", std::chrono::seconds(60))) << b.transcript() << serverLog();
  bothLeave();
}

}  // namespace two_players_test
