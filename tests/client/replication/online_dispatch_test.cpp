// A world server's batch through the hub: who hears it, who presents which
// kind, and what of it reaches the bridge.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/replication/replication_fixture.h"
#include "components/game/actor_movement_reconcile.h"
#include "sim/protocol/events.h"
#include "sim/protocol/sim_event_wire.h"

namespace vorthune::repltest {
namespace {

std::string wireName(SimEventKind kind) { return std::string(simEventWireType(kind)); }

std::vector<std::string> kindsOf(const std::vector<SimEventPtr>& events) {
  std::vector<std::string> out;
  out.reserve(events.size());
  for (const auto& e : events) out.emplace_back(simEventWireType(e->kind()));
  return out;
}

// The kinds the online dispatch presents never reach the bridge's batch; the
// rest keep their order, and an empty batch stays empty.
TEST(OnlineDispatchRule, TheBridgeReconcilesTheBatchLessTheDispatchsKinds) {
  const std::vector<SimEventPtr> owned = {
      makeEvent(EntitySnapshotEvent{}),  makeEvent(MoveRejectedEvent{}),      makeEvent(CapturedSummonUpdatedEvent{}),
      makeEvent(EntityDespawnedEvent{}), makeEvent(EntityKilledEvent{}),      makeEvent(ActorHealedEvent{}),
      makeEvent(SpellCastEvent{}),       makeEvent(ActorRevivedEvent{}),      makeEvent(MonsterRangedCastEvent{}),
      makeEvent(MonsterHealedEvent{}),   makeEvent(ActorDamagedEvent{}),      makeEvent(EntityDamagedEvent{}),
      makeEvent(InstanceClosedEvent{}),  makeEvent(InstanceBossKilledEvent{})};
  for (const auto& e : owned)
    EXPECT_TRUE(replication_delta::onlineDispatchOwns(e->kind())) << simEventWireType(e->kind());
  std::vector<SimEventPtr> batch;
  batch.push_back(makeEvent(DayNightClockEvent{.originMs = 1}));
  batch.insert(batch.end(), owned.begin(), owned.end());
  batch.push_back(makeEvent(ActorShieldEvent{.actorId = "a-1"}));
  batch.push_back(makeEvent(TravelEvent{.actorId = "a-1"}));
  const auto rest = replication_delta::mmoEventsForBridgeReconcile(batch);
  EXPECT_EQ(kindsOf(rest), (std::vector<std::string>{wireName(DayNightClockEvent::kKind),
                                                     wireName(ActorShieldEvent::kKind), wireName(TravelEvent::kKind)}));
  EXPECT_TRUE(replication_delta::mmoEventsForBridgeReconcile({}).empty());
}

struct DispatchTest : ReplicationFixture {
  std::vector<std::vector<SimEventPtr>> sounds, bridgeBatches;
  std::vector<std::string> bridgeRows;
  void SetUp() override {
    ReplicationFixture::SetUp();
    addHero();
  }
  void addPorts(TestSyncPorts& n) override {
    n.playSounds = [this](const std::vector<SimEventPtr>& e) { sounds.push_back(e); };
    n.applyEvents = [this](const std::vector<SimEventPtr>& e) { bridgeBatches.push_back(e); };
    n.applyBridgeRow = [this](const SimEvent& e) { bridgeRows.emplace_back(simEventWireType(e.kind())); };
  }
  void deliver(simtest::FakeRelayTransport& t, int64_t seq, const std::vector<SimEventPtr>& events) {
    boost::json::array wire;
    for (const auto& e : events) wire.push_back(simEventToJson(*e));
    t.deliver(simtest::simBatch(seq, std::move(wire), 20 + seq));
    floor.ex.runReady();
  }
};

// Connected: the sounds take the whole batch in wire order; the hub presents
// the server's monsters and the other player, handing the bridge each of its
// kinds alone (the hits first) for the hero's and the tiles' part; the bridge's
// batch is the rest; the presence sync still sees the other player.
TEST_F(DispatchTest, AConnectedBatchIsHeardWholeAndSplitBetweenHubAndBridge) {
  wire();
  auto t = connect();
  ASSERT_TRUE(t);
  const std::vector<SimEventPtr> batch = {
      makeEvent(DayNightClockEvent{.originMs = 5}),
      makeEvent(EntityKilledEvent{.entityId = 7}),
      makeEvent(EntitySnapshotEvent{
          .entityId = 9, .floorId = 1, .worldX = 48, .worldY = 48, .hp = 5, .maxHp = 9, .alive = true}),
      makeEvent(EntityDamagedEvent{.entityId = 9, .damageDealt = 2}),
      makeEvent(ActorDamagedEvent{.actorId = "a-1", .damageDealt = 20, .hp = 80, .maxHp = 100}),
      makeEvent(ActorShieldEvent{.actorId = "b-2", .shield = 12}),
      makeEvent(MoveStartedEvent{.actorId = "b-2", .floorId = 1, .fromX = 4, .fromY = 4, .toX = 5, .toY = 4}),
  };
  deliver(*t, 1, batch);
  ASSERT_EQ(sounds.size(), 1u);
  EXPECT_EQ(kindsOf(sounds[0]), kindsOf(batch));
  EXPECT_EQ(bridgeRows,
            (std::vector<std::string>{wireName(EntityDamagedEvent::kKind), wireName(EntityKilledEvent::kKind),
                                      wireName(EntitySnapshotEvent::kKind), wireName(ActorDamagedEvent::kKind)}));
  ASSERT_EQ(bridgeBatches.size(), 1u);
  EXPECT_EQ(kindsOf(bridgeBatches[0]),
            (std::vector<std::string>{wireName(DayNightClockEvent::kKind), wireName(ActorShieldEvent::kKind),
                                      wireName(MoveStartedEvent::kKind)}));
  EXPECT_NE(sync->monsterProxy(9), nullptr) << "the server's monster is the hub's proxy";
  EXPECT_NE(sync->presence().view("b-2"), nullptr) << "the presence sync took the batch";

  // A batch of the dispatch's kinds alone leaves the bridge's batch out; the
  // hero's revival is the bridge's to stand up.
  bridgeRows.clear();
  deliver(
      *t, 2,
      {makeEvent(EntityDespawnedEvent{.entityId = 9}),
       makeEvent(ActorRevivedEvent{.actorId = "a-1", .hp = 50, .maxHp = 100, .floorId = 1, .tileX = 2, .tileY = 3})});
  EXPECT_EQ(sync->monsterProxy(9), nullptr);
  EXPECT_EQ(bridgeRows,
            (std::vector<std::string>{wireName(EntityDespawnedEvent::kKind), wireName(ActorRevivedEvent::kKind)}));
  EXPECT_EQ(bridgeBatches.size(), 1u);
  EXPECT_EQ(sounds.size(), 2u);
}

}  // namespace
}  // namespace vorthune::repltest
