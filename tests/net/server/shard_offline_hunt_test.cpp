// A shard's offline hunts: the character stays and hunts after its
// transport closes, the hunt's end closes the connection out, and the
// player's own action from 3 s on takes the character back.
#include "net/server/shard_fixture.h"

namespace shard_offline_hunt_test {

using namespace shard_fixture;

using ShardOfflineHunt = ShardFixture;

bool hunting(SimShard& shard, const std::string& characterId) {
  return shard.world().autoHuntSessions.contains("chr-" + characterId);
}

TEST_F(ShardOfflineHunt, TheCharacterHuntsOnUntilTheHuntEnds) {
  Client a = join("a");
  Client b = join("b");
  a.inbox->clear();
  a.send(intent({{"type", "start_offline_auto_hunt"}, {"settings", bj::object{{"targetRangeTiles", 3}}}}));
  ex.runUntilIdle();
  const std::vector<std::string> types = a.inbox->eventTypes();
  EXPECT_NE(std::find(types.begin(), types.end(), "auto_hunt_offline_started"), types.end());
  ASSERT_TRUE(hunting(*shard, "a"));
  EXPECT_EQ(shard->world().autoHuntSessions.find("chr-a")->settings.targetRangeTiles, 3);

  a.link.close();
  ex.runUntilIdle();
  for (int i = 0; i < 700; ++i) {  // 35 s: past the silent expiry
    b.send(intent({{"type", "heartbeat"}}));
    tick();
  }
  ASSERT_TRUE(actor("a")) << "the hunter stays in the world";
  EXPECT_TRUE(hunting(*shard, "a"));

  // The hunt's end closes the connection out and the character leaves.
  shard->world().autoHuntSessions.find("chr-a")->endsAt = 0;
  for (int i = 0; i < 20; ++i) {
    b.send(intent({{"type", "heartbeat"}}));
    tick();
  }
  EXPECT_FALSE(hunting(*shard, "a"));
  EXPECT_FALSE(actor("a"));
  EXPECT_TRUE(actor("b"));
}

TEST_F(ShardOfflineHunt, OnlyTheFirstActionFromThreeSecondsOnTakesOver) {
  Client a = join("a");
  a.send(intent({{"type", "start_offline_auto_hunt"}, {"settings", bj::object{}}}));
  ex.runUntilIdle();
  ASSERT_TRUE(hunting(*shard, "a"));
  tick(40);  // 2 s
  const HeadlessActor* h = actor("a");
  ASSERT_TRUE(h);
  const bj::object step{{"type", "move_start"}, {"floorId", h->floorId}, {"fromX", h->tileX()},
                        {"fromY", h->tileY()},  {"dirX", 1},            {"dirY", 0}};
  a.send(intent(step));
  ex.runUntilIdle();
  EXPECT_TRUE(hunting(*shard, "a")) << "sent just after the hand-over";
  tick(22);  // past 3 s on the world clock
  a.send(intent({{"type", "heartbeat"}}));
  a.send(intent({{"type", "chat"}, {"text", "still here"}}));
  ex.runUntilIdle();
  EXPECT_TRUE(hunting(*shard, "a")) << "chat and heartbeats are no actions";
  const HeadlessActor* now = actor("a");
  a.send(intent(bj::object{{"type", "move_start"}, {"floorId", now->floorId}, {"fromX", now->tileX()},
                           {"fromY", now->tileY()}, {"dirX", 0}, {"dirY", 1}}));
  ex.runUntilIdle();
  EXPECT_FALSE(hunting(*shard, "a"));
  tick(5);
  EXPECT_TRUE(actor("a"));
  EXPECT_FALSE(a.link.isClosed()) << "the player plays on";
}

}  // namespace shard_offline_hunt_test
