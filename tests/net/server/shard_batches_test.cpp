// What a receiver gets of a tick: the events chosen for it by every delivery
// of the tick (and of the intents before it) as one numbered batch, in the
// order they were delivered; a heartbeat answered without waiting for a
// tick; and the messages sent beside the batches kept in their order.
#include <algorithm>

#include "shard_fixture.h"

namespace {

using namespace shard_fixture;

class ShardBatchesTest : public ShardFixture {
 protected:
  // Three players a few tiles apart on floor 101, inboxes cleared.
  std::vector<Client> threePlayers() {
    std::vector<Client> out;
    for (const auto& [id, y] : {std::pair{"a", 100}, {"b", 103}, {"c", 106}}) {
      if (!sheets.loadAsService(std::string("acc-") + id, id).get()) seed(id, sheetAt(1, 100, y));
      out.push_back(join(id));
    }
    tick();
    for (auto& c : out) c.inbox->clear();
    return out;
  }
  void step(Client& c, int64_t y) {
    c.send(intent(
        bj::object{{"type", "move_start"}, {"floorId", 101}, {"fromX", 100}, {"fromY", y}, {"dirX", 1}, {"dirY", 0}}));
  }
  static std::vector<std::string> steppers(const bj::object& batch) {
    std::vector<std::string> out;
    for (const auto& e : batch.at("events").as_array()) {
      if (e.at("type").as_string() == "move_started") out.emplace_back(e.at("actorId").as_string());
    }
    std::sort(out.begin(), out.end());
    return out;
  }
};

// Every player steps; whether the tick or the end of the executor's turn
// sends them, each player gets one batch holding the two others' steps
// (never its own), numbered one past its last.
TEST_F(ShardBatchesTest, ThePlayersStepsReachEachAsOneBatch) {
  for (const bool withTick : {true, false}) {
    startServer();
    auto players = threePlayers();
    std::vector<int64_t> seqBefore;
    for (auto& p : players) seqBefore.push_back(shard->replicationLogFor("chr-" + p.characterId).baselineSeq());
    for (size_t i = 0; i < players.size(); ++i) step(players[i], 100 + 3 * int64_t(i));
    if (withTick) {
      tick();
    } else {
      ex.runUntilIdle();
    }
    const std::vector<std::vector<std::string>> others{{"chr-b", "chr-c"}, {"chr-a", "chr-c"}, {"chr-a", "chr-b"}};
    for (size_t i = 0; i < players.size(); ++i) {
      const auto batches = players[i].inbox->ofType("sim_events");
      ASSERT_EQ(batches.size(), 1u) << players[i].characterId << " tick " << withTick;
      EXPECT_EQ(steppers(batches[0]), others[i]) << players[i].characterId;
      EXPECT_EQ(batches[0].at("batchSeq").as_int64(), seqBefore[i] + 1);
    }
  }
}

// A reconnecting player that missed a gathered batch is replayed all of
// it: the log keeps the deliveries' shared bodies, not only the first.
TEST_F(ShardBatchesTest, ACatchUpReplaysAGatheredBatchWhole) {
  auto players = threePlayers();
  const int64_t before = shard->replicationLogFor("chr-a").baselineSeq();
  step(players[1], 103);
  step(players[2], 106);
  tick();
  ASSERT_EQ(players[0].inbox->ofType("sim_events").size(), 1u);
  Client again = open("a");
  bj::object h = hello("a");
  h["lastAckedBatchSeq"] = before;
  again.send(h);
  ex.runUntilIdle();
  const auto catchups = again.inbox->ofType("sim_catchup");
  ASSERT_EQ(catchups.size(), 1u);
  EXPECT_EQ(steppers(catchups[0]), (std::vector<std::string>{"chr-b", "chr-c"}));
}

// A heartbeat is answered in the same turn, to its sender alone, and no
// tick has to pass for it.
TEST_F(ShardBatchesTest, AHeartbeatIsAnsweredBeforeAnyTick) {
  auto players = threePlayers();
  const int64_t tickBefore = shard->tick();
  players[0].send(intent(bj::object{{"type", "heartbeat"}}));
  ex.runUntilIdle();
  EXPECT_EQ(shard->tick(), tickBefore);
  ASSERT_EQ(players[0].inbox->eventTypes(), std::vector<std::string>{"heartbeat_ack"});
  EXPECT_EQ(players[0].inbox->ofType("sim_events")[0].at("events").as_array()[0].at("actorId").as_string(), "chr-a");
  EXPECT_TRUE(players[1].inbox->messages.empty());
  EXPECT_TRUE(players[2].inbox->messages.empty());
}

// A snapshot asked for while a step waits to go out comes after the step's
// batch, and its baseline counts that batch: the client projects it.
TEST_F(ShardBatchesTest, ASnapshotAmidGatheredEventsFollowsThem) {
  auto players = threePlayers();
  step(players[0], 100);
  players[1].send(bj::object{{"t", "sim_refresh"}});
  ex.runUntilIdle();
  const auto& got = players[1].inbox->messages;
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].at("t").as_string(), "sim_events");
  EXPECT_EQ(steppers(got[0]), std::vector<std::string>{"chr-a"});
  EXPECT_EQ(got[1].at("t").as_string(), "sim_snapshot");
  EXPECT_EQ(got[1].at("baselineSeq").as_int64(), got[0].at("batchSeq").as_int64());
}

}  // namespace
