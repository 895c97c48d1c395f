#pragma once
// A world session on a fake route and a virtual clock, a small floor with
// its creature manager, and the replication hub and presence layer over
// them, as the world wires them.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "client/creatures/creature_fixture.h"
#include "components/game/creatures/mmo_client_presence.h"
#include "components/game/creatures/net_presence_layer.h"
#include "client/replication/net_sync_recorder.h"
#include "client/replication/proxy_world_recorder.h"
#include "components/game/creatures/net_world_sync.h"
#include "components/game/creatures/player_corpse.h"
#include "components/game/creatures/remote_player_sim.h"
#include "net/client/sim_session.h"
#include "support/fake_sim_world.h"
#include "support/memory_sim_host_store.h"

namespace vorthune::repltest {

inline NetPose remotePose(const std::string& id, double x, double y, int64_t floor = 1, int64_t hp = 100,
                          int64_t maxHp = 100) {
  NetPose p;
  p.peerId = id;
  p.name = "Bryn";
  p.floorId = floor;
  p.x = x;
  p.y = y;
  p.hp = hp;
  p.maxHp = maxHp;
  return p;
}

struct ReplicationFixture : ::testing::Test {
  creature_test::CreatureFloor floor;
  simtest::FakeSimRoutes routes;
  std::unique_ptr<SimSession> session;
  std::unique_ptr<NetWorldSync> sync;
  std::shared_ptr<PlayerCorpseLayer> corpses = std::make_shared<PlayerCorpseLayer>();
  std::shared_ptr<NetPresenceLayer> layer;
  // What the layer and its proxies ask of the world (owned by the layer).
  ProxyCalls* proxyWorld = nullptr;
  PresenceCalls* presenceWorld = nullptr;
  int64_t floorId = 1;
  std::vector<SimIntentPtr> localIntents;
  bool serverCharacter = false, arenaForced = false, pvp = false;
  int arenaLeaves = 0;
  NetPose heroPose = remotePose("local", 32, 48);

  void SetUp() override {
    SimSessionPorts p;
    p.openRoute = routes.opener();
    p.hostStore = std::make_shared<testsupport::MemorySimHostStore>();
    p.log = [](const std::string&) {};
    session = std::make_unique<SimSession>(std::move(p));
    floor.ex.runReady();

    TestSyncPorts n;
    n.session = session.get();
    n.serverCharacterHeld = [this] { return serverCharacter; };
    n.submitLocal = [this](const SimIntentPtr& i) { localIntents.push_back(i); };
    n.currentFloorId = [this] { return floorId; };
    n.creatures = floor.creatures.get();
    n.world = floor.world.get();
    n.arenaPvpForced = [this] { return arenaForced; };
    n.leaveArenaPvp = [this] {
      ++arenaLeaves;
      arenaForced = false;
    };
    addPorts(n);
    sync = recordedSync(std::move(n));
    sync->load();

    // The proxies find their counterparts in the hub, as the world's do.
    auto site = std::make_unique<PresenceWorldRecorder>();
    proxyWorld = &site->calls;
    proxyWorld->counterpart = [this](const std::string& id, bool ensure) {
      if (ensure) sync->ensureRemoteSim(id);
      return sync->remoteSim(id);
    };
    proxyWorld->pvpEnabled = [this] { return pvp; };
    presenceWorld = &site->presence;
    PresenceCalls& pub = *presenceWorld;
    pub.connected = [this] { return session->isConnected(); };
    pub.actorId = [this] { return session->actorId; };
    pub.welcomeCount = [this] { return session->welcomeCount; };
    pub.localPose = [this] { return heroPose; };
    pub.publishPose = [this](const boost::json::object& o) { session->publishPose(o); };
    pub.requestCombatState = [this] { session->requestCombatState(); };
    pub.setPvpEnabled = [this](bool on) { session->setPvpEnabled(on); };
    pub.currentFloorId = [this] { return floorId; };
    pub.peerRemoved = [this](const std::string& id) {
      if (sync) sync->removeRemotePeer(id);
    };
    pub.isInActiveMatch = [this](const std::string& id) {
      return sync && sync->presence().arenaMatchActorIds.count(id) != 0;
    };
    layer = std::make_shared<NetPresenceLayer>(corpses.get(), floor.world.get(), std::move(site));
  }

  void TearDown() override {
    sync.reset();
    if (session) {
      auto done = session->disconnect();
      floor.ex.runReady();
      floor.ex.advanceMs(10000);
    }
    session.reset();
    floor.ex.runReady();
  }

  // The hero on the floor, the floor on view its own, and the floors seen
  // through holes below it `ghosts`.
  std::shared_ptr<creature_test::TestCharacter> hero;
  std::vector<int64_t> ghosts;
  void addHero() {
    hero = std::make_shared<creature_test::TestCharacter>(floor.creatures.get(), floor.world.get(), 2, 3);
    floor.creatures->setCharacter(hero.get(), hero.get());
    floor.creatures->addCreature(hero);
    floor.creatureWorld->on.viewFloorId = [this]() -> std::optional<int64_t> { return floorId; };
    floor.creatureWorld->on.lowerGhostFloorIds = [this] { return ghosts; };
  }

  // What a derived fixture adds to the hub's ports before it is built.
  virtual void addPorts(TestSyncPorts&) {}

  void wire() { sync->wireNetPresence(layer.get()); }

  // Connects and welcomes as actor "a-1"; the open transport.
  std::shared_ptr<simtest::FakeRelayTransport> connect() {
    auto f = session->connect(simtest::simLogin());
    floor.ex.runReady();
    auto t = routes.last();
    if (!t) return nullptr;
    t->deliver(simtest::simWelcome());
    floor.ex.runReady();
    return t;
  }

  void disconnect() {
    auto f = session->disconnect();
    floor.ex.runReady();
    floor.ex.advanceMs(3000);
  }
};

}  // namespace vorthune::repltest
