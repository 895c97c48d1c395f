// The presence layer: publishing the hero's pose on its rhythm, and the
// proxies' floors, corpses and lookups.
#include <gtest/gtest.h>

#include "client/replication/replication_fixture.h"
#include "sim/protocol/event_presence.h"

namespace vorthune::repltest {
namespace {

// Drives the presence layer through whole frames and direct calls, then checks the messages it
// sent and the state of its proxies. The publishing tests connect first, keep the transport in t
// and count its recorded messages after calls to update() or publishStepPose(). The proxy tests
// mostly need no connection: they feed poses through applySimActorPose() and inspect the proxies
// by peer id or world point. The world's gate, follow hooks, floor, hero pose and PvP flag are
// fixture state that a test changes between calls.
struct PresenceLayerTest : ReplicationFixture {
  // Null until a test stores the result of connect() here. It still holds the old transport after
  // disconnect(), so earlier messages can be counted until the next connect() replaces it.
  std::shared_ptr<simtest::FakeRelayTransport> t;
  void SetUp() override {
    ReplicationFixture::SetUp();
    wire();
  }
  size_t posesSent() const { return t ? t->sentOf("sim_pose").size() : 0; }
  // Unlike posesSent(), this needs t to be set. Each matching type adds one, since the comparison
  // converts to 0 or 1.
  size_t combatRequests() const {
    size_t n = 0;
    for (const auto& type : t->intentTypes()) n += type == "request_combat_state";
    return n;
  }
  // Needs at least one pose already sent, because back() on an empty list is undefined. A full
  // pose is told from a movement pose by its "appearance" key.
  bool lastPoseFull() const { return t->sentOf("sim_pose").back().at("pose").as_object().contains("appearance"); }
};

TEST_F(PresenceLayerTest, APoseGoesOutEveryFourthFrameWithCombatStateEachSecond) {
  t = connect();
  ASSERT_TRUE(t);
  // The first snapshot's immediate publication is not part of the rhythm here.
  t->sent.clear();
  std::vector<int> poseFrames, combatFrames;
  for (int frame = 1; frame <= 80; ++frame) {
    // Counts are taken before the update, so a rise afterwards pins the message to this frame.
    const size_t poses = posesSent(), combat = combatRequests();
    layer->update(0.016);
    if (posesSent() > poses) poseFrames.push_back(frame);
    if (combatRequests() > combat) combatFrames.push_back(frame);
  }
  ASSERT_GE(poseFrames.size(), 4u);
  EXPECT_EQ(poseFrames[0], 4);
  EXPECT_EQ(poseFrames[1], 8);
  // With the first publication, then at the first at or after each further second.
  ASSERT_EQ(combatFrames.size(), 2u);
  EXPECT_EQ(combatFrames[0], 4);
  // Combat requests ride on a pose beat. After frame 4, frame 64 is only 60 * 0.016 = 0.96 s
  // later, so the request waits for the next beat, frame 68, at 1.024 s.
  EXPECT_EQ(combatFrames[1], 68);
}

TEST_F(PresenceLayerTest, TheFullPoseGoesFirstThenMovementThenFullAfterALookChangeOrReconnect) {
  t = connect();
  t->sent.clear();
  auto publish = [&] {
    // Four frames make one beat, so each publish() yields one new pose for lastPoseFull() to read.
    for (int i = 0; i < 4; ++i) layer->update(0.016);
  };
  publish();
  EXPECT_TRUE(lastPoseFull());
  publish();
  EXPECT_FALSE(lastPoseFull());
  heroPose.appearance.hairStyle = 3;
  publish();
  EXPECT_TRUE(lastPoseFull());
  publish();
  EXPECT_FALSE(lastPoseFull());
  disconnect();
  // One frame runs offline, so the layer passes through an update without a connection before the
  // new welcome.
  layer->update(0.016);
  t = connect();
  publish();
  EXPECT_TRUE(lastPoseFull());
}

TEST_F(PresenceLayerTest, TogglingPvpSendsOnceAndANewWelcomeSendsAgain) {
  t = connect();
  auto pvpSends = [&] {
    size_t n = 0;
    for (const auto& type : t->intentTypes()) n += type == "set_pvp_enabled";
    return n;
  };
  for (int i = 0; i < 8; ++i) layer->update(0.016);
  const size_t first = pvpSends();
  EXPECT_EQ(first, 1u);
  pvp = true;
  for (int i = 0; i < 12; ++i) layer->update(0.016);
  EXPECT_EQ(pvpSends(), first + 1);
  disconnect();
  layer->update(0.016);
  t = connect();
  for (int i = 0; i < 4; ++i) layer->update(0.016);
  // The lambda reads t afresh, and the new transport starts with an empty record, so the count is
  // 1 rather than 3.
  EXPECT_EQ(pvpSends(), 1u);
}

TEST_F(PresenceLayerTest, AStepSendsThePoseAtOnceAndTheBeatCountsFromIt) {
  t = connect();
  t->sent.clear();
  layer->update(0.016);
  layer->update(0.016);
  heroPose.x += 16;
  layer->publishStepPose();
  ASSERT_EQ(posesSent(), 1u);
  EXPECT_EQ(t->sentOf("sim_pose").back().at("pose").at("x").as_double(), heroPose.x);
  // Two frames after the step would have been the beat; it is now four after.
  std::vector<int> poseFrames;
  for (int frame = 1; frame <= 8; ++frame) {
    const size_t before = posesSent();
    layer->update(0.016);
    if (posesSent() > before) poseFrames.push_back(frame);
  }
  EXPECT_EQ(poseFrames, (std::vector<int>{4, 8}));
  // Offline or behind the gate a step sends nothing.
  presenceWorld->blocked = [] { return true; };
  layer->publishStepPose();
  disconnect();
  // The gate is opened again once offline, so only the missing connection can hold back the second
  // step.
  presenceWorld->blocked = nullptr;
  layer->publishStepPose();
  // One pose from the step and two from the beats at frames 4 and 8.
  EXPECT_EQ(posesSent(), 3u);
}

TEST_F(PresenceLayerTest, NothingIsPublishedWhileTheGateIsShut) {
  t = connect();
  bool blocked = true;
  presenceWorld->blocked = [&] { return blocked; };
  t->sent.clear();
  // Three seconds pass behind the gate. The overdue beat then goes out on the first open frame, as
  // a single pose and not a burst of missed ones.
  for (int i = 0; i < 60; ++i) layer->update(0.05);
  EXPECT_EQ(posesSent(), 0u);
  blocked = false;
  layer->update(0.016);
  EXPECT_EQ(posesSent(), 1u);
  EXPECT_EQ(combatRequests(), 1u);
}

TEST_F(PresenceLayerTest, DeadPlayersLieOnTheCorpseLayerExceptOnTheArena) {
  // Zero health on floor 103, the arena: the proxy stays a child of the layer, while the same
  // death on floor 1 moves it to the corpse layer until its vitals rise.
  layer->applySimActorPose(remotePose("b-1", 0, 0, 103, 0, 100), true);
  NetPlayerProxy* arena = layer->proxyForPeer("b-1");
  ASSERT_TRUE(arena);
  EXPECT_FALSE(arena->onLocalFloor);
  EXPECT_TRUE(arena->corpseSuppressed);
  EXPECT_EQ(arena->parent(), layer.get());

  layer->applySimActorPose(remotePose("b-2", 0, 0, 1, 0, 100), true);
  NetPlayerProxy* fallen = layer->proxyForPeer("b-2");
  EXPECT_EQ(fallen->parent(), corpses.get());
  fallen->applyVitals(50, 100);
  EXPECT_EQ(fallen->parent(), layer.get());
}

TEST_F(PresenceLayerTest, APoseOfAnotherFloorIsStaleUntilAWarpMovesTheProxy) {
  layer->applySimActorPose(remotePose("b-1", 16, 16, 1), true);
  // Ignored because the proxy is still on floor 1, so x stays 16 and not 99.
  layer->applySimActorPose(remotePose("b-1", 99, 99, 2), true);
  EXPECT_EQ(layer->proxyForPeer("b-1")->position.x, 16);
  layer->warpSimActor("b-1", 2, std::nullopt, std::nullopt, "", 4, 4);
  layer->applySimActorPose(remotePose("b-1", 80, 80, 2), true);
  EXPECT_EQ(layer->proxyForPeer("b-1")->position.x, 80);
  EXPECT_FALSE(layer->proxyForPeer("b-1")->onLocalFloor);
}

TEST_F(PresenceLayerTest, LookupsSkipOtherFloors) {
  layer->applySimActorPose(remotePose("b-1", 0, 0), true);
  layer->applySimActorPose(remotePose("b-2", 32, 0), true);
  layer->applySimActorPose(remotePose("b-3", 16, 0, 2), true);
  EXPECT_EQ(layer->proxyAtWorld({36, 4})->peerId, "b-2");
  // This point lies 4 units into b-3, as {36, 4} does into b-2, but b-3 is on floor 2.
  EXPECT_EQ(layer->proxyAtWorld({20, 4}), nullptr);
  ASSERT_TRUE(layer->proxyAtWorld({4, 4}));
  EXPECT_EQ(layer->proxyAtWorld({4, 4})->peerId, "b-1");
  layer->hideRemotesOutsideFloors({2});
  EXPECT_FALSE(layer->proxyForPeer("b-1")->onLocalFloor);
  EXPECT_EQ(layer->proxyAtWorld({4, 4}), nullptr) << "a player hidden on another floor is not tapped";
}

// The hero lets go of a followed player left on another floor or who leaves,
// and of nobody else.
TEST_F(PresenceLayerTest, TheFollowedPlayerIsLetGoOffTheFloorOrWhenItLeaves) {
  int cleared = 0;
  std::string followed = "b-1";
  presenceWorld->isFollowed = [&](const NetPlayerProxy& p) { return p.peerId == followed; };
  // The hook only counts and leaves followed unchanged, so b-1 can be let go a second time when it
  // is removed.
  presenceWorld->clearFollow = [&] { ++cleared; };
  layer->applySimActorPose(remotePose("b-1", 0, 0), true);
  layer->applySimActorPose(remotePose("b-2", 32, 0), true);
  layer->removeSimActor("b-2");
  layer->applySimActorPose(remotePose("b-1", 16, 0), true);
  EXPECT_EQ(cleared, 0) << "another player leaving, or the followed one stepping, keeps the follow";
  floorId = 2;
  layer->refreshLocalFloorVisibility();
  EXPECT_EQ(cleared, 1);
  floorId = 1;
  layer->refreshLocalFloorVisibility();
  layer->removeSimActor("b-1");
  EXPECT_EQ(cleared, 2);
}

// A press on another player held past the hold opens the card; one the
// gesture gave up (it became a pan) opens nothing later on its own.
TEST_F(PresenceLayerTest, APressGivenUpOpensNoCardAfterwards) {
  layer->applySimActorPose(remotePose("b-1", 0, 0), true);
  NetPlayerProxy* p = layer->proxyForPeer("b-1");
  ASSERT_TRUE(p && p->onLocalFloor && p->hasPose());
  // The menu state is shared beyond this test, so it is closed both before and after use.
  playerActionMenuState().close();
  ASSERT_TRUE(p->onTapDown());
  p->onTapCancel();
  for (int i = 0; i < 60; ++i) p->update(1.0 / 60);
  EXPECT_FALSE(playerActionMenuState().target()) << "a given-up press opened the card";
  ASSERT_TRUE(p->onTapDown());
  for (int i = 0; i < 60; ++i) p->update(1.0 / 60);
  ASSERT_TRUE(playerActionMenuState().target()) << "a press held a second opens it";
  EXPECT_EQ(playerActionMenuState().target()->actorId, "b-1");
  playerActionMenuState().close();
}

TEST_F(PresenceLayerTest, RemovingAnActorWithoutAProxyStillTellsTheHub) {
  std::vector<std::string> told;
  auto site = std::make_unique<PresenceWorldRecorder>();
  // The hook is set before the move, since site is empty once the layer owns it.
  site->presence.peerRemoved = [&](const std::string& id) { told.push_back(id); };
  auto l = std::make_shared<NetPresenceLayer>(nullptr, nullptr, std::move(site));
  l->removeSimActor("ghost");
  EXPECT_EQ(told, std::vector<std::string>{"ghost"});
}

TEST_F(PresenceLayerTest, TheLocalActorNeverGetsAProxy) {
  t = connect();
  // Once connected, a-1 is the hero's own actor id, so a pose that would create a proxy for
  // another id creates none.
  layer->applySimActorPose(remotePose("a-1", 0, 0), true);
  EXPECT_TRUE(layer->proxies().empty());
}

}  // namespace
}  // namespace vorthune::repltest
