// What a receiver gets of a tick: the events chosen for it by every delivery
// of the tick (and of the intents before it) as one numbered batch, in the
// order they were delivered; a status addressed to one actor kept to where
// that actor is seen; a heartbeat answered without waiting for a tick; and
// the messages sent beside the batches kept in their order.
#include <algorithm>
#include <array>

#include "shard_fixture.h"
#include "sim/protocol/event_combat.h"
#include "sim/protocol/event_items.h"
#include "sim/protocol/event_presence.h"
#include "sim/protocol/event_social.h"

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
  // A on floor 101 with "near" beside it; its party mate and a stranger
  // ("away") on floor 7; inboxes cleared.
  std::array<Client, 4> twoFloors() {
    std::array<Client, 4> out{join("a"), join("near"), join("mate"), join("away")};
    shard->world().upsertActorPose("chr-a", 101, 800, 800);
    shard->world().upsertActorPose("chr-near", 101, 900, 800);
    shard->world().upsertActorPose("chr-mate", 7, 800, 800);
    shard->world().upsertActorPose("chr-away", 7, 900, 800);
    shard->deliverIntentEvents({makeEvent(PartyUpdatedEvent{.partyId = "party-1",
                                                            .leaderActorId = "chr-a",
                                                            .members = {{"chr-a", "A"}, {"chr-mate", "M"}},
                                                            .reason = "joined"})},
                               shard->connections()[0]->clientId);
    ex.runUntilIdle();
    for (auto& c : out) c.inbox->clear();
    return out;
  }
  void step(Client& c, int64_t y) {
    c.send(intent(
        bj::object{{"type", "move_start"}, {"floorId", 101}, {"fromX", 100}, {"fromY", y}, {"dirX", 1}, {"dirY", 0}}));
  }
  // The catch-ups a new connection of `id` gets that last acknowledged `seq`.
  std::vector<bj::object> reconnectAfter(const std::string& id, int64_t seq) {
    Client again = open(id);
    bj::object h = hello(id);
    h["lastAckedBatchSeq"] = seq;
    again.send(h);
    ex.runUntilIdle();
    return again.inbox->ofType("sim_catchup");
  }
  // Each event of the batch as "type actor", in order.
  static std::vector<std::string> listed(const bj::object& batch) {
    std::vector<std::string> out;
    for (const auto& e : batch.at("events").as_array())
      out.push_back(std::string(e.at("type").as_string()) + " " + std::string(e.at("actorId").as_string()));
    return out;
  }
  // Each player got one batch listing what `want` gives it, in order.
  static void expectOneBatchEach(std::vector<Client>& players, const std::vector<std::vector<std::string>>& want) {
    for (size_t i = 0; i < players.size(); ++i) {
      const auto batches = players[i].inbox->ofType("sim_events");
      ASSERT_EQ(batches.size(), 1u) << players[i].characterId;
      EXPECT_EQ(listed(batches[0]), want[i]) << players[i].characterId;
    }
  }
  // A new connection of `id` after `seq` is replayed `want` first (what its
  // own hello delivered follows the missed batch).
  void expectReplayStartsWith(const std::string& id, int64_t seq, const std::vector<std::string>& want) {
    const auto catchups = reconnectAfter(id, seq);
    ASSERT_EQ(catchups.size(), 1u);
    const auto replayed = listed(catchups[0]);
    ASSERT_GE(replayed.size(), want.size());
    EXPECT_EQ(std::vector<std::string>(replayed.begin(), replayed.begin() + long(want.size())), want);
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

// Steps that skip their own player, between them a hit every receiver
// shares and a heartbeat's answer to one: each player's one batch holds
// them in the order delivered, its own step left out, and a catch-up
// replays the same list first.
TEST_F(ShardBatchesTest, StepsAroundASharedHitKeepTheirOrderInOneBatch) {
  auto players = threePlayers();
  const int64_t before = shard->replicationLogFor("chr-a").baselineSeq();
  step(players[0], 100);
  players[1].send(intent(bj::object{{"type", "heartbeat"}}));
  shard->deliverEvents({makeEvent(ActorDamagedEvent{.actorId = "chr-b", .damageDealt = 2, .hp = 8, .maxHp = 10})});
  step(players[2], 106);
  ex.runUntilIdle();
  const std::string stepA = "move_started chr-a", ack = "heartbeat_ack chr-b", hit = "actor_damaged chr-b",
                    stepC = "move_started chr-c";
  const std::vector<std::vector<std::string>> want{{hit, stepC}, {stepA, ack, hit, stepC}, {stepA, hit}};
  expectOneBatchEach(players, want);
  expectReplayStartsWith("a", before, want[0]);
}

// Steps of a floor's players in one turn, one player's own heartbeat
// answered among them: each player gets the others' steps in the order
// they came, its own left out and its answer where it came, and a
// catch-up replays the same list.
TEST_F(ShardBatchesTest, AStepBetweenOthersIsLeftOutOfItsOwnPlayersBatch) {
  auto players = threePlayers();
  const int64_t before = shard->replicationLogFor("chr-b").baselineSeq();
  step(players[0], 100);
  step(players[1], 103);
  players[1].send(intent(bj::object{{"type", "heartbeat"}}));
  step(players[2], 106);
  ex.runUntilIdle();
  const std::string stepA = "move_started chr-a", stepB = "move_started chr-b", ack = "heartbeat_ack chr-b",
                    stepC = "move_started chr-c";
  const std::vector<std::vector<std::string>> want{{stepB, stepC}, {stepA, ack, stepC}, {stepA, stepB}};
  expectOneBatchEach(players, want);
  expectReplayStartsWith("b", before, want[1]);
}

// A status the world addresses to one player, sent by the tick to the
// whole shard, reaches that player, the players whose interest holds its
// floor and its party on another floor; a stranger on another floor does
// not get it.
TEST_F(ShardBatchesTest, AnActorsOwnStatusFromTheTickStaysWithItsFloorAndParty) {
  auto [a, near, mate, away] = twoFloors();
  shard->deliverEvents({makeEvent(CombatStatusEvent{.actorId = "chr-a", .remainingSeconds = 5}),
                        makeEvent(FightStatusEvent{.actorId = "chr-away", .remainingSeconds = 3})});
  ex.runUntilIdle();
  EXPECT_EQ(a.inbox->eventTypes(), std::vector<std::string>{"combat_status"});
  EXPECT_EQ(near.inbox->eventTypes(), std::vector<std::string>{"combat_status"});
  EXPECT_EQ(mate.inbox->eventTypes(), (std::vector<std::string>{"combat_status", "fight_status"}));
  EXPECT_EQ(away.inbox->eventTypes(), std::vector<std::string>{"fight_status"});
}

// A monster's kill reaches the floor it fell on and its killer's party; its
// despawn, after the world let it go, still only that floor; ground loot
// the floors it lies on (both, when it moves). A despawn of an entity whose
// floor nobody knows reaches everyone.
TEST_F(ShardBatchesTest, AKillItsDespawnAndGroundLootStayWithTheirFloors) {
  auto [a, near, mate, away] = twoFloors();
  HeadlessDungeonState::MonsterSpawn spawn;
  spawn.floorId = 101;
  spawn.tileX = 52;
  spawn.tileY = 50;
  spawn.hp = 10;
  const int64_t rat = shard->world().spawnMonster(spawn);
  const auto clearAll = [&] {
    for (Client* c : {&a, &near, &mate, &away}) c->inbox->clear();
  };
  clearAll();
  shard->deliverEvents(
      {makeEvent(EntityKilledEvent{.entityId = rat, .actorId = "chr-a", .baseExperience = 5}),
       makeEvent(GroundLootSpawnedEvent{.lootKey = "pile-1", .floorId = 101, .tileX = 52, .tileY = 50}),
       makeEvent(LootRemovedFromGroundEvent{.lootKey = "pile-0", .floorId = 7, .tileX = 3, .tileY = 3})});
  ex.runUntilIdle();
  using Types = std::vector<std::string>;
  EXPECT_EQ(a.inbox->eventTypes(), (Types{"entity_killed", "ground_loot_spawned"}));
  EXPECT_EQ(near.inbox->eventTypes(), (Types{"entity_killed", "ground_loot_spawned"}));
  EXPECT_EQ(mate.inbox->eventTypes(), (Types{"entity_killed", "loot_removed"}));
  EXPECT_EQ(away.inbox->eventTypes(), Types{"loot_removed"});

  clearAll();
  shard->world().unregisterMonster(rat);
  shard->deliverEvents({makeEvent(EntityDespawnedEvent{.entityId = rat}),
                        makeEvent(GroundLootRelocatedEvent{.lootKey = "pile-1", .fromFloorId = 101, .floorId = 7})});
  ex.runUntilIdle();
  EXPECT_EQ(near.inbox->eventTypes(), (Types{"entity_despawned", "ground_loot_relocated"}));
  EXPECT_EQ(mate.inbox->eventTypes(), Types{"ground_loot_relocated"});
  EXPECT_EQ(away.inbox->eventTypes(), Types{"ground_loot_relocated"});

  clearAll();
  shard->deliverEvents({makeEvent(EntityDespawnedEvent{.entityId = rat + 1000})});
  ex.runUntilIdle();
  for (Client* c : {&a, &near, &mate, &away}) EXPECT_EQ(c->inbox->eventTypes(), Types{"entity_despawned"});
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
  const auto catchups = reconnectAfter("a", before);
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
