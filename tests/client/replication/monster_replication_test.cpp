// The world server's monsters on the client: the proxy of one entity, the
// pose lists that make, feed and prune proxies, and what a snapshot does to
// the hero and the monsters.
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "client/glow/glow_fixture.h"
#include "client/replication/replication_fixture.h"
#include "components/game/creatures/net_monster_proxy.h"
#include "components/game/spells/spells.h"
#include "net/client/net_spell_fx.h"
#include "components/game/animation/blood_stain.h"
#include "components/game/animation/death_wave.h"
#include "components/game/sfx/enhanced/glow/kill_burst.h"
#include "components/game/animation/spell_burst.h"
#include "components/game/lighting/glow_spawners.h"
#include "components/game/sfx/enhanced/glow/rune_field_glow.h"
#include "core/codec/wire_error.h"
#include "sim/protocol/event_combat.h"
#include "platform/engine2d/game.h"

namespace vorthune::repltest {
namespace {

using creature_test::TestCharacter;

// Builds a pose of 30 of 40 hit points with no start, no speed and no facing, so a test sets just
// the field it is about. x and y are world pixels, 16 to a tile.
NetEntityPose entity(int64_t id, double x, double y, int64_t floor = 1) {
  NetEntityPose p;
  p.id = id;
  p.name = "Rat";
  p.spriteId = 7;
  p.floorId = floor;
  p.x = x;
  p.y = y;
  p.hp = 30;
  p.maxHp = 40;
  return p;
}

// Adds a hero, a headless game to tick and recorders for two requests the sync makes of its
// surroundings. The calls are recorded and not carried out, so a floor change or a revive leaves
// the hero and the local floor as they were.
struct MonsterFixture : ReplicationFixture {
  std::shared_ptr<engine::e2d::Game> game = std::make_shared<engine::e2d::Game>();
  std::vector<std::tuple<int64_t, int64_t, int64_t>> floorChanges;
  std::vector<std::tuple<int64_t, int64_t, int64_t>> revives;  // floor, hp, max

  void SetUp() override {
    ReplicationFixture::SetUp();
    addHero();
  }
  void addPorts(TestSyncPorts& n) override {
    n.requestFloorChange = [this](int64_t f, int64_t x, int64_t y) { floorChanges.emplace_back(f, x, y); };
    n.reviveLocal = [this](int64_t f, int64_t hp, int64_t max, int64_t, int64_t) { revives.emplace_back(f, hp, max); };
  }
  void TearDown() override {
    game->detach();
    ReplicationFixture::TearDown();
  }
  // Brings the creature manager into a ticking game. Calling it again is allowed, since the parent
  // and attach checks skip what is done, and tests use that to flush: work queued on the executor
  // runs first, the tick takes in added components, and a second drain runs what the tick queued.
  void mount() {
    if (!floor.creatures->parent()) game->world().add(floor.creatures);
    if (!game->isAttached()) game->attach({640, 480});
    floor.ex.runUntilIdle();
    game->tick(0.016);
    floor.ex.runUntilIdle();
  }
  // Counts by dynamic type among the manager's direct children, so an effect still waiting to be
  // added does not show; tick before counting.
  template <class T>
  int countFx() const {
    int n = 0;
    for (const auto& c : floor.creatures->children())
      if (dynamic_cast<T*>(c.get())) ++n;
    return n;
  }
  std::shared_ptr<NetMonsterProxy> standalone(const NetEntityPose& p) {
    return std::make_shared<NetMonsterProxy>(p.id, floor.creatures.get(), p, floor.world.get());
  }
  SimWorldSnapshot snapshot(std::optional<std::string> reason, boost::json::object actor = {}) {
    SimWorldSnapshot s;
    s.snapshotReason = std::move(reason);
    if (!actor.empty()) s.actor = std::move(actor);
    return s;
  }
};

// ---- the proxy ---------------------------------------------------------------------------

TEST_F(MonsterFixture, ProxyEasesSmallGapsAndJumpsLargeOnes) {
  auto p = standalone(entity(1, 0, 0));
  NetEntityPose far = entity(1, 40, 0);
  // A gap of 40 px lies under the jump limit that the 49 px pose below passes. The drawn position
  // closes it at a rate of 10 a second, so after 0.1 s it has covered 40 * (1 - 1/e), about 25.3
  // px, while the grid position is already tile 40 / 16 = 2.
  p->applyPose(far);
  EXPECT_EQ(p->lastVisualKind(), SnapshotPoseVisualKind::vitalsOnly);
  EXPECT_DOUBLE_EQ(p->position.x, 0);  // left in place, eased over the next frames
  p->update(0.1);
  EXPECT_NEAR(p->position.x, 40 * (1 - std::exp(-1.0)), 1e-9);
  EXPECT_EQ(p->gridPosition.x(), 2);  // the server's tile, not the drawn one

  auto q = standalone(entity(2, 0, 0));
  q->applyPose(entity(2, 49, 0));
  EXPECT_DOUBLE_EQ(q->position.x, 49);
}

TEST_F(MonsterFixture, ProxyFacingAndVitalsFollowThePose) {
  auto p = standalone(entity(1, 0, 0));
  EXPECT_FALSE(p->faceLeft());  // never told: the unmirrored strip
  NetEntityPose left = entity(1, 0, 0);
  left.facingX = -1;
  p->applyPose(left);
  EXPECT_TRUE(p->faceLeft());
  NetEntityPose none = entity(1, 0, 0);
  // A facing of 0 gives no direction and leaves the last one standing. A maximum of 0 is raised to
  // 1 and the hit points are then cut to it, so 5 of 0 becomes 1 of 1.
  none.facingX = 0;
  none.maxHp = 0;
  none.hp = 5;
  p->applyPose(none);
  EXPECT_TRUE(p->faceLeft());
  EXPECT_EQ(p->maxHitPoints, 1);
  EXPECT_EQ(p->hitPoints, 1);
}

TEST_F(MonsterFixture, ASnappedProxyStopsWalkingAtOnceAnEndedStepLingers) {
  auto p = standalone(entity(1, 0, 0));
  NetEntityPose step = entity(1, 16, 0);
  // The step covers 16 px at 160 px/s, so it lasts 0.1 s. The loop below is bounded to 100
  // updates, one second, so a step that never ends fails the test instead of hanging it.
  step.fromX = 0;
  step.fromY = 0;
  step.moving = true;
  step.speed = 160;
  p->applyPose(step);
  EXPECT_EQ(p->lastVisualKind(), SnapshotPoseVisualKind::gridStep);
  p->update(0.02);
  EXPECT_TRUE(p->walkAnimating());
  // Once the step has ended the walk plays 0.12 s longer.
  for (int i = 0; i < 100 && p->moving(); ++i) p->update(0.01);
  ASSERT_FALSE(p->moving());
  EXPECT_NEAR(p->position.x, 16, 1e-6);
  p->update(0.1);
  EXPECT_TRUE(p->walkAnimating());
  p->update(0.02);
  EXPECT_FALSE(p->walkAnimating());

  auto q = standalone(entity(2, 0, 0));
  q->applyPose(step);
  q->update(0.05);
  ASSERT_TRUE(q->walkAnimating());
  NetEntityPose away = entity(2, 200, 0, 2);  // another floor: snap
  q->applyPose(away);
  EXPECT_EQ(q->lastVisualKind(), SnapshotPoseVisualKind::snap);
  EXPECT_DOUBLE_EQ(q->position.x, 200);
  q->update(0.016);
  EXPECT_FALSE(q->walkAnimating());
}

TEST_F(MonsterFixture, ADeathPoseLeavesOneStainOneBurstAndRemovesTheProxy) {
  connect();
  mount();
  sync->applyMonsterPoses({entity(5, 32, 32)}, false);
  ASSERT_TRUE(sync->monsterProxy(5));
  floor.ex.runUntilIdle();
  game->tick(0.016);
  NetEntityPose dead = entity(5, 32, 32);
  dead.alive = false;
  sync->applyMonsterPoses({dead}, false);
  // The shared pointer is copied because the next pose drops the map's entry. The first death pose
  // takes the creature out of the manager but keeps the entry, so a repeated death pose finds a
  // finished death and does not play another.
  std::shared_ptr<NetMonsterProxy> p = sync->monsterProxies().at(5);
  EXPECT_TRUE(p->dead());
  EXPECT_FALSE(floor.creatures->contains(*p));
  // The next pose of a finished death drops the entry and makes nothing.
  sync->applyMonsterPoses({dead}, false);
  EXPECT_FALSE(sync->monsterProxy(5));
  // A dead proxy never comes back.
  p->applyPose(entity(5, 32, 32));
  EXPECT_TRUE(p->dead());
  floor.ex.runUntilIdle();
  game->tick(0.016);
  EXPECT_EQ(countFx<BloodStain>(), 1);
  EXPECT_EQ(countFx<KillBurst>(), 1);
}

TEST_F(MonsterFixture, AServerReportedFieldTickBurstsOnTheMonsterItHit) {
  connect();
  mount();
  sync->applyMonsterPoses({entity(42, 96, 64)}, false);
  ASSERT_TRUE(sync->monsterProxy(42));
  const int bursts = countFx<SpellBurstEffect>(), brands = countFx<DeathWaveImpactEffect>();
  EntityDamagedEvent tick;
  tick.entityId = 42;
  tick.damageDealt = 4;
  tick.spellId = 9056;  // draining ground, unlit: a burst and a brand
  tick.sourceActorId = "b-1";
  sync->onEntityDamaged(tick);
  tick.damageDealt = 0;  // nothing dealt, nothing shown
  sync->onEntityDamaged(tick);
  tick.damageDealt = 3;
  tick.spellId.reset();  // not a field's tick
  sync->onEntityDamaged(tick);
  mount();
  EXPECT_EQ(countFx<SpellBurstEffect>(), bursts + 1);
  EXPECT_EQ(countFx<DeathWaveImpactEffect>(), brands + 1);
}

// Another player's relayed challenge marks the monsters within its radius
// as taunted for the challenge's seconds; one farther off is left alone.
TEST_F(MonsterFixture, ARelayedChallengeMarksTheMonstersItTaunts) {
  connect();
  mount();
  // The challenge is centred on (72, 72), the middle of tile 4. The near monster's corner is 24 px
  // to the right and the far one's at 256, 184 px or 11.5 tiles away. The radius of 3 thus counts
  // tiles, 48 px; as pixels it would miss both.
  sync->applyMonsterPoses({entity(41, 96, 64), entity(42, 64 + 16 * 12, 64)}, false);
  mount();
  NetMonsterProxy *near = sync->monsterProxy(41), *far = sync->monsterProxy(42);
  ASSERT_TRUE(near && far);
  NetSpellFx challenge;
  challenge.kind = "challenge";
  challenge.floorId = 1;
  challenge.fromX = challenge.toX = 72;
  challenge.fromY = challenge.toY = 72;
  challenge.radius = 3;
  challenge.peerId = "b-1";
  sync->onSpellFx(challenge);
  EXPECT_GT(near->tauntSeconds(), 0);
  EXPECT_DOUBLE_EQ(near->tauntSeconds(), Spells::challenge().buffDurationSeconds);
  EXPECT_EQ(far->tauntSeconds(), 0);
}

TEST_F(MonsterFixture, HidingTheTargetClearsItAndTalkersAreNotTargets) {
  connect();
  sync->applyMonsterPoses({entity(5, 32, 32)}, false);
  NetMonsterProxy* p = sync->monsterProxy(5);
  ASSERT_TRUE(p);
  p->onTapDown();
  EXPECT_EQ(hero->target(), p);
  // Hiding clears the hero's target, so a monster that cannot be seen does not stay the one being
  // fought; showing it again does not bring the target back.
  p->setShowOnThisFloor(false);
  EXPECT_EQ(hero->target(), nullptr);
  p->onTapDown();  // hidden: taps pass through
  EXPECT_EQ(hero->target(), nullptr);
  p->setShowOnThisFloor(true);
  EXPECT_EQ(hero->target(), nullptr);

  std::string talked;
  floor.creatureWorld->on.talkToNpcVoice = [&](Creature&, const std::string& npc) { talked = npc; };
  NetEntityPose npc = entity(6, 48, 48);
  npc.talkNpcId = "ulf";
  sync->applyMonsterPoses({npc}, false);
  NetMonsterProxy* talker = sync->monsterProxy(6);
  ASSERT_TRUE(talker);
  EXPECT_TRUE(talker->isUntargetable());
  talker->onTapDown();
  EXPECT_EQ(talked, "ulf");
  EXPECT_EQ(hero->target(), nullptr);
}

// ---- pose lists --------------------------------------------------------------------------

TEST_F(MonsterFixture, ASinglePoseNeverPrunesAndAScopeKeepsOtherFloors) {
  connect();
  // The second argument says whether the list is complete. If it is, a monster it leaves out is
  // gone; if not, its silence about number 2 means nothing.
  sync->applyMonsterPoses({entity(1, 0, 0), entity(2, 16, 0)}, true);
  sync->applyMonsterPoses({entity(1, 16, 16)}, false);
  EXPECT_TRUE(sync->monsterProxy(2));
  EXPECT_EQ(sync->monsterPoses().size(), 2u);

  // A proxy last seen on floor 5 and one on floor 3; the batch covers 3.
  floorId = 5;
  sync->applyMonsterPoses({entity(7, 0, 0, 5)}, false);
  floorId = 3;
  sync->applyMonsterPoses({entity(8, 0, 0, 3)}, false);
  // An empty complete list with scope {3} speaks for floor 3 alone, so monster 8 goes and 7 on
  // floor 5 is kept.
  sync->applyMonsterPoses({}, true, std::set<int64_t>{3});
  EXPECT_TRUE(sync->monsterProxy(7));
  EXPECT_FALSE(sync->monsterProxy(8));
  EXPECT_FALSE(sync->monsterPoses().count(8));
  EXPECT_TRUE(sync->monsterPoses().count(7));

  // No scope: everything unseen goes.
  sync->applyMonsterPoses({}, true);
  EXPECT_TRUE(sync->monsterProxies().empty());
  EXPECT_TRUE(sync->monsterPoses().empty());
}

TEST_F(MonsterFixture, PosesOutOfViewAreKeptNotShownAndStillDie) {
  connect();
  // A pose on a floor that is not in view is stored without a proxy, so it can be shown once the
  // hero gets there.
  sync->applyMonsterPoses({entity(1, 0, 0, 9)}, false);
  EXPECT_FALSE(sync->monsterProxy(1));
  EXPECT_TRUE(sync->monsterPoses().count(1));
  sync->applyMonsterPoses({entity(2, 0, 0)}, false);
  NetMonsterProxy* p = sync->monsterProxy(2);
  sync->applyMonsterPoses({entity(2, 64, 0, 9)}, false);
  EXPECT_FALSE(p->showOnThisFloor());
  EXPECT_DOUBLE_EQ(p->targetPosition().x, 0);  // stored, not applied
  // Death is the exception to storing an out-of-view pose unapplied: the existing proxy still has
  // to die, or it could be shown alive later.
  NetEntityPose dead = entity(2, 64, 0, 9);
  dead.alive = false;
  sync->applyMonsterPoses({dead}, false);
  EXPECT_TRUE(p->dead());
}

TEST_F(MonsterFixture, ASummonArrivesWithABurstOnlyOnTheLocalFloor) {
  connect();
  mount();
  // Poses on a floor listed here get a proxy though the floor is not the local one; it stays
  // hidden, and so its arrival is not played.
  ghosts = {0};
  NetEntityPose below = entity(3, 0, 0, 0);
  below.summonId = "wolf";
  below.ownerActorId = "b-1";
  sync->applyMonsterPoses({below}, false);
  ASSERT_TRUE(sync->monsterProxy(3));
  EXPECT_FALSE(sync->monsterProxy(3)->showOnThisFloor());
  floor.ex.runUntilIdle();
  game->tick(0.016);
  EXPECT_EQ(countFx<SpellBurstEffect>(), 0);
  NetEntityPose here = below;
  here.id = 4;
  here.floorId = 1;
  sync->applyMonsterPoses({here}, false);
  floor.ex.runUntilIdle();
  game->tick(0.016);
  EXPECT_EQ(countFx<SpellBurstEffect>(), 1);
  EXPECT_TRUE(sync->monsterProxy(4)->isFriendly());
}

// Lit, the arrival is a closing rune gate at the newcomer's feet instead.
TEST_F(MonsterFixture, ALitSummonArrivesThroughARuneGate) {
  GlowHostFixture glow;
  floor.creatures->glows = &EnhancedGlowSpawners::shared();
  connect();
  mount();
  NetEntityPose here = entity(4, 32, 48, 1);
  here.summonId = "wolf";
  here.ownerActorId = "b-1";
  const size_t before = glow.layer->glowFx().size();
  sync->applyMonsterPoses({here}, false);
  floor.ex.runUntilIdle();
  game->tick(0.016);
  EXPECT_EQ(countFx<SpellBurstEffect>(), 0);
  ASSERT_EQ(glow.layer->glowFx().size(), before + 1);
  auto gate = std::dynamic_pointer_cast<RuneFieldGlowFx>(glow.layer->glowFx().back());
  ASSERT_NE(gate, nullptr);
  EXPECT_EQ(gate->plan().style(), RuneFieldStyle::summonGate);
  EXPECT_EQ(gate->plan().motes(), 8);
  EXPECT_DOUBLE_EQ(gate->plan().size(), 14.4);
  // Cleared while the glow host still lives, since that host is a local of this test and goes
  // before the fixture is torn down.
  floor.creatures->glows = nullptr;
}

TEST_F(MonsterFixture, ALeftoverLocalMonsterGoesOnlineAndStaysInSolo) {
  auto rat = creature_test::makeMonster(*floor.creatures, floor.world.get(), 4, 4);
  floor.creatures->addCreature(rat);
  // Offline, even a complete empty list leaves a local monster alone; connected, the same call
  // removes it, because the server's list then decides who stands on the floor.
  sync->applyMonsterPoses({}, true);
  EXPECT_TRUE(floor.creatures->contains(*rat));
  connect();
  sync->applyMonsterPoses({}, true);
  EXPECT_FALSE(floor.creatures->contains(*rat));
}

TEST_F(MonsterFixture, EntityMapsUseTheSnapshotKeysAndRefuseWrongKinds) {
  // Each odd value tests one rule: 12.9 is cut to 12, a null alive counts as alive, a null fromX
  // as no start, and moving has to be a real boolean, so 1 reads as false. Absent name, sprite and
  // maximum take their defaults.
  boost::json::object m{{"entityId", 12.9}, {"worldX", 33.0}, {"worldY", 48}, {"dirX", -1},
                        {"alive", nullptr},  {"fromX", nullptr}, {"moving", 1}};
  const NetEntityPose p = NetWorldSync::poseFromEntityMap(m);
  EXPECT_EQ(p.id, 12);
  EXPECT_EQ(p.spriteId, 280);
  EXPECT_EQ(p.name, "Monster");
  EXPECT_DOUBLE_EQ(p.x, 33);
  EXPECT_EQ(p.facingX, -1);
  EXPECT_TRUE(p.alive);
  EXPECT_FALSE(p.moving);
  EXPECT_FALSE(p.fromX);
  EXPECT_EQ(p.maxHp, 1);

  connect();
  // The first map is good and the second has text for hp. All maps are decoded before any pose is
  // applied, so one bad map leaves nothing of the batch behind.
  std::vector<boost::json::object> maps{{{"entityId", 1}, {"floorId", 1}}, {{"entityId", 2}, {"hp", "lots"}}};
  EXPECT_THROW(sync->applyMmoEntityMaps(maps, false), codec::WireError);
  EXPECT_TRUE(sync->monsterPoses().empty());
}

TEST_F(MonsterFixture, NonFinitePosesAreRefused) {
  connect();
  NetEntityPose bad = entity(1, std::nan(""), 0);
  NetEntityPose inf = entity(2, 0, 0);
  inf.fromX = std::numeric_limits<double>::infinity();
  inf.fromY = 0;
  inf.moving = true;
  sync->applyMonsterPoses({bad, inf}, false);
  EXPECT_TRUE(sync->monsterPoses().empty());
  EXPECT_TRUE(sync->monsterProxies().empty());
}

TEST_F(MonsterFixture, DamageFindsTheProxyThroughTheManagersIndex) {
  connect();
  sync->applyMonsterPoses({entity(9, 16, 16)}, false);
  // The manager's index and the sync hand out the same object, so vitals set through one are read
  // through the other; a despawn has to remove it from both.
  BridgeMonster* m = floor.creatures->findMonster(9);
  ASSERT_TRUE(m);
  EXPECT_EQ(floor.creatures->monsterCreature(9).get(), sync->monsterProxy(9));
  m->setVitals(3, 40);
  EXPECT_EQ(sync->monsterProxy(9)->hitPoints, 3);
  sync->onEntityDespawned(9);
  EXPECT_FALSE(floor.creatures->findMonster(9));
  EXPECT_FALSE(sync->monsterProxy(9));
}

TEST_F(MonsterFixture, AClosedInstancePrunesItsFloorsOrEverything) {
  connect();
  // Monster 2 is known just as a stored pose, as floor 9 was not in view when it came. Closing
  // floor 9 has to drop such a pose along with the proxy of 3; an empty floor list means every
  // floor.
  sync->applyMonsterPoses({entity(1, 0, 0), entity(2, 0, 0, 9)}, false);
  floorId = 9;
  sync->applyMonsterPoses({entity(3, 0, 0, 9)}, false);
  sync->onInstanceClosed({9});
  EXPECT_TRUE(sync->monsterProxy(1));
  EXPECT_FALSE(sync->monsterProxy(3));
  EXPECT_FALSE(sync->monsterPoses().count(2));
  sync->onInstanceClosed({});
  EXPECT_TRUE(sync->monsterProxies().empty());
  EXPECT_TRUE(sync->monsterPoses().empty());
}

TEST_F(MonsterFixture, LeavingAndComingBackShowsTheKeptPoses) {
  connect();
  wire();
  // The pose on floor 4 is stored with no proxy; the resync after the floor change builds one from
  // it, with no new pose from the server. The proxy of 1 is kept hidden meanwhile and shown again
  // on the return.
  sync->applyMonsterPoses({entity(1, 0, 0), entity(2, 0, 0, 4)}, true);
  layer->applySimActorPose(remotePose("b-1", 16, 16, 1), true);
  ASSERT_TRUE(layer->proxyForPeer("b-1"));
  ASSERT_TRUE(layer->proxyForPeer("b-1")->onLocalFloor);
  // Leaving hides the players of the floor left as well as its monsters.
  sync->hideAllRemoteProxiesBeforeFloorTravel();
  EXPECT_FALSE(layer->proxyForPeer("b-1")->onLocalFloor);
  EXPECT_FALSE(sync->monsterProxy(1)->showOnThisFloor());
  floorId = 4;
  sync->resyncMmoMonstersForFloor();
  ASSERT_TRUE(sync->monsterProxy(2));
  EXPECT_TRUE(sync->monsterProxy(2)->showOnThisFloor());
  EXPECT_FALSE(sync->monsterProxy(1)->showOnThisFloor());
  floorId = 1;
  sync->resyncMmoMonstersForFloor();
  EXPECT_TRUE(sync->monsterProxy(1)->showOnThisFloor());
}

TEST_F(MonsterFixture, ADisconnectClearsTheProxiesOnly) {
  auto rat = creature_test::makeMonster(*floor.creatures, floor.world.get(), 4, 4);
  floor.creatures->addCreature(rat);
  connect();
  sync->applyMonsterPoses({entity(1, 0, 0)}, false);
  disconnect();
  EXPECT_TRUE(sync->monsterProxies().empty());
  EXPECT_TRUE(floor.creatures->contains(*rat));
  EXPECT_FALSE(floor.creatures->findMonster(1));
}

// After a (re)connection or the presence wiring the last snapshot's
// monsters stand again from scratch (one the server no longer holds goes),
// and a fresh full snapshot is asked for, not a roster alone.
TEST_F(MonsterFixture, WiringThePresenceShowsTheLastSnapshotAgainAndAsksAFreshOne) {
  auto t = connect();
  ASSERT_TRUE(t);
  sync->applyMonsterPoses({entity(9, 0, 0)}, false);
  SimWorldSnapshot last = snapshot(std::nullopt);
  last.entities.push_back(
      {{"entityId", 1}, {"floorId", 1}, {"worldX", 32.0}, {"worldY", 48.0}, {"hp", 5}, {"maxHp", 9}});
  // The snapshot is stored before wire() because the wiring replays it: monster 1 appears from it
  // and 9, absent from it, goes. The sent list is cleared so the refresh counted below is the
  // wiring's own.
  session->lastSnapshot = last;
  t->sent.clear();
  wire();
  EXPECT_FALSE(sync->monsterProxy(9));
  ASSERT_TRUE(sync->monsterProxy(1));
  const auto asked = t->sentOf("sim_refresh");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_FALSE(asked[0].contains("snapshotReason"));
}

// ---- snapshots ---------------------------------------------------------------------------

boost::json::object heroAt(int64_t floor, double x, double y) {
  return {{"floorId", floor}, {"worldX", x}, {"worldY", y}, {"hp", 60}, {"maxHp", 100}};
}

TEST_F(MonsterFixture, SnapshotReasonsDecidePoseCorrectionAndMonsters) {
  connect();
  // The hero stands on tile 2 and the snapshot says pixel 160, tile 10. A roster changes neither
  // him nor the monsters; "ready" takes over the hit points, but neither the place nor the
  // monsters.
  SimWorldSnapshot roster = snapshot("online_roster", heroAt(1, 160, 160));
  roster.entities.push_back({{"entityId", 1}, {"floorId", 1}});
  sync->onSimSnapshot(roster);
  EXPECT_EQ(hero->gridPosition.x(), 2);
  EXPECT_EQ(hero->hitPoints, 100);
  EXPECT_TRUE(sync->monsterPoses().empty());

  SimWorldSnapshot ready = snapshot("ready", heroAt(1, 160, 160));
  ready.entities.push_back({{"entityId", 1}, {"floorId", 1}});
  sync->onSimSnapshot(ready);
  EXPECT_EQ(hero->gridPosition.x(), 2);
  EXPECT_EQ(hero->hitPoints, 60);  // the actor's state still applies
  EXPECT_TRUE(sync->monsterPoses().empty());

  // One tile of drift is tolerated on a teleport, two are corrected.
  sync->onSimSnapshot(snapshot("teleport", heroAt(1, 3 * 16, 3 * 16)));
  EXPECT_EQ(hero->gridPosition.x(), 2);
  // 69 px is cut to tile 4, two tiles from tile 2, and the hero is put on the tile's corner at 64,
  // not on the 69 sent.
  sync->onSimSnapshot(snapshot("teleport", heroAt(1, 4 * 16 + 5, 3 * 16)));
  EXPECT_EQ(hero->gridPosition.x(), 4);
  EXPECT_DOUBLE_EQ(hero->position.x, 64);
  // A teleport is no reason to follow to another floor; a login is.
  sync->onSimSnapshot(snapshot("teleport", heroAt(7, 0, 0)));
  EXPECT_TRUE(floorChanges.empty());
  SimWorldSnapshot login = snapshot("login", heroAt(7, 32, 48));
  login.entities.push_back({{"entityId", 1}, {"floorId", 1}, {"hp", 5}});
  sync->onSimSnapshot(login);
  ASSERT_EQ(floorChanges.size(), 1u);
  EXPECT_EQ(floorChanges[0], std::make_tuple(int64_t(7), int64_t(2), int64_t(3)));
  EXPECT_TRUE(sync->monsterProxy(1));
}

TEST_F(MonsterFixture, ADeadHeroStaysDeadAtZeroAndRevivesFromOne) {
  connect();
  hero->hitPoints = 0;
  hero->beginDeath(nullptr);
  ASSERT_TRUE(hero->dead());
  boost::json::object zero = heroAt(1, 32, 48);
  // At 0 hit points the new maximum is taken over but no revive is asked for; 1 is enough to end
  // the death. The revive goes out through the port with the snapshot's floor, hit points and
  // maximum.
  zero["hp"] = 0;
  zero["maxHp"] = 150;
  sync->onSimSnapshot(snapshot(std::nullopt, zero));
  EXPECT_TRUE(revives.empty());
  EXPECT_EQ(hero->maxHitPoints, 150);
  EXPECT_EQ(hero->hitPoints, 0);
  boost::json::object one = heroAt(3, 32, 48);
  one["hp"] = 1;
  sync->onSimSnapshot(snapshot(std::nullopt, one));
  ASSERT_EQ(revives.size(), 1u);
  EXPECT_EQ(revives[0], std::make_tuple(int64_t(3), int64_t(1), int64_t(100)));
}

TEST_F(MonsterFixture, AFloorInterestSnapshotForALeftFloorTouchesNoMonsters) {
  connect();
  // The actor is on floor 4 while the hero is on floor 1, so the snapshot answers for a place he
  // is not at and its monsters are ignored, though the one listed names floor 1. With the actor on
  // floor 1 the same entity is taken in.
  SimWorldSnapshot s = snapshot("floor_interest_changed", heroAt(4, 0, 0));
  s.entities.push_back({{"entityId", 1}, {"floorId", 1}});
  sync->onSimSnapshot(s);
  EXPECT_TRUE(sync->monsterPoses().empty());
  s.actor = heroAt(1, 32, 48);
  s.scopeFloorIds = {1};
  sync->onSimSnapshot(s);
  EXPECT_TRUE(sync->monsterProxy(1));
}

}  // namespace
}  // namespace vorthune::repltest
