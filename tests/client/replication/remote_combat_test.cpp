// Other players' hits, heals and shields as the world server tells them:
// their combat counterparts and drawn proxies show the server's numbers.
#include <gtest/gtest.h>

#include "client/replication/replication_fixture.h"
#include "components/game/creatures/net_player_proxy.h"
#include "sim/protocol/event_combat.h"

namespace vorthune::repltest {
namespace {

struct RemoteCombat : ReplicationFixture {
  RemotePlayerSim& bryn(int64_t hp = 300, int64_t maxHp = 300) {
    wire();
    connect();
    sync->presence().applyPose(remotePose("b-1", 64, 64, 1, hp, maxHp));
    RemotePlayerSim* sim = sync->remoteSim("b-1");
    if (!sim) ADD_FAILURE() << "no counterpart for b-1";
    return *sim;
  }
  static ActorDamagedEvent hit(int64_t damage, int64_t hp, int64_t maxHp = 300) {
    ActorDamagedEvent e;
    e.actorId = "b-1";
    e.damageDealt = damage;
    e.hp = hp;
    e.maxHp = maxHp;
    e.sourceActorId = "a-1";
    return e;
  }
};

TEST_F(RemoteCombat, ALethalHitThatDoesNotCoverTheHitPointsLeftIsStale) {
  RemotePlayerSim& sim = bryn();
  sync->onRemotePlayerEvent(hit(120, 0));
  EXPECT_FALSE(sim.dead());
  EXPECT_EQ(sim.hitPoints, 300);
  EXPECT_TRUE(sim.damageNumbers.empty());

  sync->onRemotePlayerEvent(hit(300, 0));
  EXPECT_TRUE(sim.dead());
  EXPECT_EQ(sim.hitPoints, 0);
  ASSERT_EQ(sim.damageNumbers.size(), 1u);
  ASSERT_TRUE(layer->proxyForPeer("b-1"));
  EXPECT_EQ(layer->proxyForPeer("b-1")->hp, 0);
}

TEST_F(RemoteCombat, AHitShowsTheServersNumbersOnlyOnTheFloorOnView) {
  RemotePlayerSim& sim = bryn();
  ActorDamagedEvent paid = hit(40, 260, 320);
  paid.manaPaid = 40;
  sync->onRemotePlayerEvent(paid);
  EXPECT_EQ(sim.hitPoints, 260);
  EXPECT_EQ(sim.maxHitPoints, 320);
  ASSERT_EQ(sim.damageNumbers.size(), 1u);
  NetPlayerProxy* proxy = layer->proxyForPeer("b-1");
  ASSERT_TRUE(proxy);
  EXPECT_EQ(proxy->hp, 260);

  // Another floor on view: the vitals follow, no number is drawn.
  floorId = 2;
  sync->onRemotePlayerEvent(hit(10, 250, 320));
  EXPECT_EQ(sim.hitPoints, 250);
  EXPECT_EQ(sim.damageNumbers.size(), 1u);

  // A maximum below 1 reads 1; the local player's own hit is not theirs.
  sync->onRemotePlayerEvent(hit(0, 5, 0));
  EXPECT_EQ(sim.maxHitPoints, 1);
  EXPECT_EQ(sim.hitPoints, 1);
  ActorDamagedEvent mine = hit(50, 50);
  mine.actorId = "a-1";
  sync->onRemotePlayerEvent(mine);
  EXPECT_EQ(sim.hitPoints, 1);
}

TEST_F(RemoteCombat, ADeniedDeathKeepsThePlayerStanding) {
  RemotePlayerSim& sim = bryn(100, 100);
  ActorDamagedEvent denied = hit(100, 0, 100);
  denied.denyDeathProc = true;
  sync->onRemotePlayerEvent(denied);
  EXPECT_FALSE(sim.dead());
}

TEST_F(RemoteCombat, HealsAndShieldsReachTheCounterpartAndTheProxy) {
  RemotePlayerSim& sim = bryn(100, 200);
  ActorHealedEvent heal;
  heal.actorId = "b-1";
  heal.hp = 180;
  heal.maxHp = 200;
  sync->onRemotePlayerEvent(heal);
  EXPECT_EQ(sim.hitPoints, 180);
  NetPlayerProxy* proxy = layer->proxyForPeer("b-1");
  ASSERT_TRUE(proxy);
  EXPECT_EQ(proxy->hp, 180);

  ActorShieldEvent shield;
  shield.actorId = "b-1";
  shield.shield = 35;
  sync->onRemotePlayerEvent(shield);
  EXPECT_EQ(sim.shield, 35);

  // Offline nothing of the server's applies.
  disconnect();
  heal.hp = 20;
  sync->onRemotePlayerEvent(heal);
  EXPECT_EQ(sync->remoteSim("b-1"), nullptr);
}

// A fallen player the server stands up again stands up here too (a dead
// counterpart takes no vitals); a later stun of the server's holds it.
TEST_F(RemoteCombat, ARevivedPlayerStandsUpAndTheServersStunHoldsIt) {
  RemotePlayerSim& sim = bryn();
  sync->onRemotePlayerEvent(hit(300, 0));
  ASSERT_TRUE(sim.dead());
  ActorRevivedEvent up;
  up.actorId = "b-1";
  up.hp = 150;
  up.maxHp = 300;
  up.floorId = 1;
  up.tileX = 4;
  up.tileY = 4;
  sync->onRemotePlayerEvent(up);
  EXPECT_FALSE(sim.dead());
  EXPECT_EQ(sim.hitPoints, 150);

  ActorDamagedEvent stun = hit(10, 140);
  stun.statusKind = "stun";
  stun.statusSeconds = 2;
  sync->onRemotePlayerEvent(stun);
  EXPECT_GT(sim.stunSeconds(), 0);
  EXPECT_EQ(sim.hitPoints, 140);

  // The local player's own revive is the bridge's.
  up.actorId = "a-1";
  up.hp = 1;
  sync->onRemotePlayerEvent(up);
  EXPECT_EQ(sim.hitPoints, 140);
}

// A monster hits another player's counterpart: where this program runs the
// world (a co-op host) the counterpart takes it under the player's own
// rules at once; where a server runs it the hit waits for the server's word.
TEST_F(RemoteCombat, AMonsterHitLandsOnTheCounterpartOnlyWhereThisProgramRunsTheWorld) {
  RemotePlayerSim& sim = bryn();
  auto rat = creature_test::makeMonster(*floor.creatures, floor.world.get(), 4, 4);
  floor.creatures->addCreature(rat);
  for (const bool authority : {false, true}) {
    SCOPED_TRACE(authority ? "this program's world" : "the server's world");
    floor.creatureWorld->on.isSimAuthority = [authority] { return authority; };
    const int64_t before = sim.hitPoints;
    floor.creatures->dealDamage(sim, 40, rat.get());
    EXPECT_EQ(sim.hitPoints < before, authority) << sim.hitPoints << " of " << before;
  }
}

}  // namespace
}  // namespace vorthune::repltest
