// The hub's routing of intents and its reaction to the connection.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <tuple>
#include <utility>

#include "client/replication/replication_fixture.h"
#include "components/game/map/client_floor_runtime.h"
#include "sim/protocol/event_instance.h"
#include "core/cached_floor_map.h"
#include "imports/tile_collision.h"
#include "components/ui/game_ui_settings.h"
#include "sim/protocol/event_presence.h"
#include "sim/protocol/intent_combat.h"
#include "sim/protocol/intents.h"

namespace vorthune::repltest {
namespace {

using SyncTest = ReplicationFixture;

SimIntentPtr stopIntent() { return makeIntent(TravelIntent{.actorId = "local", .floorId = 1, .toX = 2, .toY = 3}); }

TEST_F(SyncTest, SoloIntentsRunHereAndNothingLeaves) {
  const auto& rt = *sync->clientRuntime();
  EXPECT_TRUE(rt.canSubmitIntent());
  EXPECT_TRUE(rt.runsAuthority());
  rt.submitIntent(stopIntent());
  EXPECT_EQ(localIntents.size(), 1u);
  EXPECT_TRUE(routes.opens.empty());
}

TEST_F(SyncTest, ConnectingShutsTheGateAndConnectedSendsToTheWorld) {
  const auto& rt = *sync->clientRuntime();
  // A world is wanted and not yet connected: the gate is shut.
  session->wanted = true;
  EXPECT_FALSE(rt.canSubmitIntent());
  rt.submitIntent(stopIntent());
  EXPECT_TRUE(localIntents.empty());
  session->wanted = false;

  auto t = connect();
  ASSERT_TRUE(t);
  ASSERT_TRUE(session->isConnected());
  EXPECT_TRUE(rt.canSubmitIntent());
  EXPECT_FALSE(rt.runsAuthority());
  rt.submitIntent(stopIntent());
  EXPECT_TRUE(localIntents.empty());
  ASSERT_FALSE(t->intentTypes().empty());
  EXPECT_EQ(t->intentTypes().back(), "travel");
}

TEST_F(SyncTest, AHeldServerCharacterOfflineDropsIntents) {
  serverCharacter = true;
  const auto& rt = *sync->clientRuntime();
  EXPECT_TRUE(rt.canSubmitIntent());
  EXPECT_FALSE(rt.runsAuthority());
  rt.submitIntent(stopIntent());
  EXPECT_TRUE(localIntents.empty());
}

// Another of the session's listeners, counting the disconnects it hears.
struct DisconnectEar final : SimSessionListener {
  int heard = 0;
  void worldDisconnected() override { ++heard; }
};

TEST_F(SyncTest, ADisconnectRemovesEveryKnownPlayerOnceAndOthersStillHearIt) {
  DisconnectEar earlier;
  sync.reset();
  session->listen(earlier);
  TestSyncPorts n;
  n.session = session.get();
  n.creatures = floor.creatures.get();
  n.currentFloorId = [] { return int64_t(1); };
  // Each leaver's tiles go once, as its figure and counterpart do.
  std::vector<std::string> removed;
  n.removeActorOccupancy = [&](const std::string& id) { removed.push_back(id); };
  int cleanups = 0;
  n.onDisconnectCleanup = [&] { ++cleanups; };
  sync = recordedSync(std::move(n));
  sync->load();
  wire();
  connect();
  sync->presence().applyPose(remotePose("b-1", 16, 16));
  sync->presence().applyPose(remotePose("b-2", 32, 16));
  ASSERT_EQ(sync->remoteSimCount(), 2u);
  disconnect();
  EXPECT_EQ(removed, (std::vector<std::string>{"b-1", "b-2"}));
  EXPECT_EQ(sync->remoteSimCount(), 0u);
  EXPECT_TRUE(layer->proxies().empty());
  EXPECT_TRUE(sync->presence().views.empty());
  EXPECT_EQ(earlier.heard, 1);
  EXPECT_EQ(cleanups, 1);
  EXPECT_FALSE(sync->localTravelPublished);

  // A removed hub hears no more; the other listener still does.
  sync->remove();
  connect();
  disconnect();
  EXPECT_EQ(earlier.heard, 2);
  EXPECT_EQ(cleanups, 1);
  session->unlisten(earlier);
}

TEST_F(SyncTest, AFailingDisconnectCleanUpKeepsNoLaterListenerFromHearing) {
  sync.reset();
  TestSyncPorts n;
  n.session = session.get();
  n.onDisconnectCleanup = [] { throw std::runtime_error("cleanup failed"); };
  sync = recordedSync(std::move(n));
  sync->load();
  DisconnectEar later;
  session->listen(later);
  connect();
  disconnect();
  EXPECT_EQ(later.heard, 1);
  session->unlisten(later);
}

TEST_F(SyncTest, ForcedArenaPvpIsLeftOfflineAndSwitchedOffOnConnecting) {
  arenaForced = true;
  auto t = connect();
  ASSERT_TRUE(t);
  // Connecting with arena PvP still forced asks the world for PvP off.
  const auto types = t->intentTypes();
  EXPECT_NE(std::find(types.begin(), types.end(), "set_pvp_enabled"), types.end());
  disconnect();
  EXPECT_EQ(arenaLeaves, 1);
  // Offline and no longer forced: nothing more to leave.
  sync->onDisconnected();
  EXPECT_EQ(arenaLeaves, 1);
}

TEST_F(SyncTest, CounterpartsAreOnePerActorAndSkipTheLocalOne) {
  // Offline only the virtual players get counterparts.
  sync->syncRemotePose(remotePose("b-1", 0, 0));
  sync->syncRemotePose(remotePose("vp-3", 0, 0));
  EXPECT_EQ(sync->remoteSimCount(), 1u);
  connect();
  sync->syncRemotePose(remotePose("b-1", 16, 0));
  sync->syncRemotePose(remotePose("b-1", 32, 0));
  sync->syncRemotePose(remotePose("a-1", 32, 0));
  EXPECT_EQ(sync->remoteSimCount(), 2u);
  ASSERT_TRUE(sync->remoteSim("b-1"));
  EXPECT_EQ(sync->remoteSim("b-1")->position.x, 32);
  EXPECT_TRUE(floor.creatures->contains(*sync->remoteSim("b-1")));
  RemotePlayerSim* b = sync->remoteSim("b-1");
  sync->removeRemotePeer("b-1");
  EXPECT_FALSE(sync->remoteSim("b-1"));
  (void)b;
  EXPECT_EQ(floor.creatures->members().size(), 1u);
}

TEST_F(SyncTest, EnsureRemoteSimBuildsFromTheViewWithHundredWhenNothingIsKnown) {
  wire();
  connect();
  MoveStartedEvent e;
  e.actorId = "b-9";
  e.floorId = 1;
  e.toX = 1;
  sync->presence().applyMoveStarted(e);
  ASSERT_TRUE(sync->remoteSim("b-9"));
  EXPECT_EQ(sync->remoteSim("b-9")->maxHitPoints, 100);
  EXPECT_EQ(sync->remoteSim("b-9")->hitPoints, 100);
  sync->ensureRemoteSim("nobody");
  EXPECT_FALSE(sync->remoteSim("nobody"));
}

// A snapshot naming another player, as the world server sends it.
boost::json::object playerSnapshot() {
  return boost::json::object{{"t", "sim_snapshot"},
                             {"players", boost::json::array{boost::json::object{{"actorId", "b-1"}, {"floorId", 1}}}}};
}

TEST_F(SyncTest, RemovingTheHubRemovesEveryCounterpartAndStopsListening) {
  connect();
  sync->syncRemotePose(remotePose("b-1", 0, 0));
  sync->remove();
  EXPECT_TRUE(floor.creatures->members().empty());
  session->handleMessage(playerSnapshot());
  EXPECT_TRUE(sync->presence().pendingPoses.empty());
}

TEST_F(SyncTest, RemovingOneHubLeavesTheOtherListening) {
  TestSyncPorts n;
  n.session = session.get();
  auto newer = recordedSync(std::move(n));
  newer->load();
  sync->remove();
  session->handleMessage(playerSnapshot());
  EXPECT_EQ(newer->presence().pendingPoses.size(), 1u);
  EXPECT_TRUE(sync->presence().pendingPoses.empty());
  // A hub that is gone is told nothing.
  newer.reset();
  session->handleMessage(playerSnapshot());
  EXPECT_TRUE(sync->presence().pendingPoses.empty());
}

// The world's bots stand in a snapshot's players beside the real ones: on
// another player's screen each is a figure under its own name and level,
// walked by the moves the server tells, with a combat counterpart that a
// tap picks once PvP is on.
TEST_F(SyncTest, AWorldsBotIsDrawnWalksAndIsTargetedOnAnotherPlayersScreen) {
  addHero();
  proxyWorld->target = [this](RemotePlayerSim& sim) { floor.creatures->setCharactersTarget(sim); };
  wire();
  ASSERT_TRUE(connect());
  SimWorldSnapshot s;
  s.players.push_back(boost::json::object{{"actorId", "vp-3"}, {"name", "[Bot] Brawler"}, {"level", 70},
                                          {"floorId", 1},        {"worldX", 80},               {"worldY", 48},
                                          {"hp", 900},           {"maxHp", 1000}});
  sync->onSimSnapshot(s);
  NetPlayerProxy* bot = sync->proxyForActor("vp-3");
  ASSERT_NE(bot, nullptr);
  EXPECT_EQ(bot->name, "[Bot] Brawler");
  EXPECT_EQ(bot->level, 70);
  EXPECT_EQ(bot->hp, 900);
  EXPECT_EQ(bot->position, (engine::e2d::Vector2{80, 48}));
  EXPECT_TRUE(bot->onLocalFloor);

  // It walks one tile east as the server says.
  auto step = std::make_shared<MoveStartedEvent>();
  step->actorId = "vp-3";
  step->floorId = 1;
  step->fromX = 5;
  step->fromY = 3;
  step->toX = 6;
  step->toY = 3;
  step->dirX = 1;
  step->speed = 64;
  sync->onEventBatch({step});
  EXPECT_EQ(bot->authPosition.x, 96);
  for (int i = 0; i < 10; ++i) bot->update(0.05);
  EXPECT_EQ(bot->position.x, 96);
  EXPECT_EQ(bot->facingX, 1);

  // A tap picks its counterpart as the hero's target only with PvP on.
  bot->onTapDown();
  bot->onTapUp();
  EXPECT_EQ(hero->target(), nullptr);
  pvp = true;
  const bool wasOn = std::exchange(gameUiSettings().pvpEnabled, true);  // what the targeting rule reads
  bot->onTapDown();
  bot->onTapUp();
  gameUiSettings().pvpEnabled = wasOn;
  ASSERT_NE(sync->remoteSim("vp-3"), nullptr);
  EXPECT_EQ(hero->target(), static_cast<Creature*>(sync->remoteSim("vp-3")));
  hero->setTarget(nullptr);
}

// A snapshot that speaks for some floors only hides the players it leaves
// out, on the screen and in the presence sync, until a row names them again.
TEST_F(SyncTest, ASnapshotsFloorsHideThePlayersOutsideThem) {
  addHero();
  wire();
  ASSERT_TRUE(connect());
  SimWorldSnapshot s;
  s.snapshotReason = "ready";
  auto row = [](const char* id, int64_t floor) {
    return boost::json::object{{"actorId", id}, {"name", id}, {"floorId", floor}, {"worldX", 80},
                               {"worldY", 48},  {"hp", 90},   {"maxHp", 100}};
  };
  s.players = {row("p-near", 1), row("p-kept", 1)};
  sync->onSimSnapshot(s);
  NetPlayerProxy* near = sync->proxyForActor("p-near");
  NetPlayerProxy* kept = sync->proxyForActor("p-kept");
  ASSERT_TRUE(near && kept);
  ASSERT_TRUE(near->onLocalFloor && kept->onLocalFloor);

  s.players = {row("p-kept", 2)};
  s.scopeFloorIds = {2, 3};
  sync->onSimSnapshot(s);
  EXPECT_FALSE(near->onLocalFloor) << "floor 1 is outside the snapshot's floors";
  ASSERT_NE(sync->presence().view("p-near"), nullptr);
  EXPECT_FALSE(sync->presence().view("p-near")->visible);
  ASSERT_NE(sync->presence().view("p-kept"), nullptr);
  EXPECT_EQ(sync->presence().view("p-kept")->floorId, 2) << "a row inside them is applied as before";

  s.players = {row("p-near", 1)};
  s.scopeFloorIds = {};
  sync->onSimSnapshot(s);
  EXPECT_TRUE(sync->proxyForActor("p-near")->onLocalFloor) << "named again, it shows again";
}

// The ground loot filter goes to a world with the ready message of each
// welcome: never with a snapshot, again after a new welcome, not at all when
// the player never set one, and no longer once the hub is gone.
struct LootFilterSyncTest : ReplicationFixture {
  std::optional<LootFilterConfig> filter;
  void addPorts(TestSyncPorts& n) override {
    n.lootFilter = [this] { return filter; };
  }
  static std::vector<boost::json::object> filtersSent(const simtest::FakeRelayTransport& t) {
    std::vector<boost::json::object> out;
    for (const auto& m : t.sentOf("sim_intent"))
      if (m.at("intent").at("type").as_string() == "set_loot_filter") out.push_back(m.at("intent").as_object());
    return out;
  }
};

TEST_F(LootFilterSyncTest, TheFilterGoesWithEachWelcomesReadyMessage) {
  auto t = connect();
  ASSERT_TRUE(t);
  sync->markGameplayReady();
  EXPECT_TRUE(filtersSent(*t).empty()) << "no filter set, none sent";

  filter = LootFilterConfig{};
  filter->minMaterialTier = 3;
  sync->onSimSnapshot(SimWorldSnapshot{});
  EXPECT_TRUE(filtersSent(*t).empty()) << "a snapshot sends nothing";
  t->deliver(simtest::simWelcome());
  floor.ex.runReady();
  const auto sent = filtersSent(*t);
  ASSERT_FALSE(sent.empty());
  const size_t afterWelcome = sent.size();
  sync->onSimSnapshot(SimWorldSnapshot{});
  EXPECT_EQ(filtersSent(*t).size(), afterWelcome);

  sync.reset();
  t->deliver(simtest::simWelcome());
  floor.ex.runReady();
  EXPECT_EQ(filtersSent(*t).size(), afterWelcome) << "a removed hub answers no welcome";
}


// The floor-interest window: what the world keeps of floors outside it, and
// the one request each floor change makes of the world server.
struct InterestSyncTest : ReplicationFixture {
  std::vector<std::pair<std::set<int64_t>, bool>> lootPrunes;
  void SetUp() override {
    ReplicationFixture::SetUp();
    addHero();
  }
  void addPorts(TestSyncPorts& n) override {
    n.pruneFloorLoot = [this](const std::set<int64_t>& w, bool active) { lootPrunes.emplace_back(w, active); };
    n.floorMapPath = [](int64_t id) -> std::optional<std::string> {
      if (id >= 100) return std::nullopt;  // not a client floor
      return "maps/f" + std::to_string(id) + ".json";
    };
  }
  static NetEntityPose monsterOn(int64_t id, int64_t floorId) {
    NetEntityPose p;
    p.id = id;
    p.floorId = floorId;
    p.x = 32;
    p.y = 32;
    p.hp = p.maxHp = 10;
    return p;
  }
  static std::vector<boost::json::object> interestRequests(const simtest::FakeRelayTransport& t) {
    return t.sentOf("sim_floor_interest");
  }
};

TEST_F(InterestSyncTest, TheWindowDropsProxiesOfOtherFloorsAndPrunesLootOnlyOnline) {
  ghosts = {2, 5};  // floors seen through holes: their monsters have proxies
  sync->applyMonsterPoses({monsterOn(1, 1), monsterOn(2, 2), monsterOn(3, 5)}, false);
  ASSERT_EQ(sync->monsterProxies().size(), 3u);

  sync->refreshFloorInterestWindow(1, {2});
  EXPECT_EQ(sync->interestFloorIds(), (std::set<int64_t>{1, 2}));
  EXPECT_TRUE(sync->monsterProxy(1) && sync->monsterProxy(2));
  EXPECT_FALSE(sync->monsterProxy(3)) << "floor 5 is outside the window";
  ASSERT_EQ(lootPrunes.size(), 1u);
  EXPECT_EQ(lootPrunes[0].first, (std::set<int64_t>{1, 2}));
  EXPECT_FALSE(lootPrunes[0].second) << "solo play keeps every floor's parked loot";

  // The hero's own floor stays even when the window leaves it out.
  session->wanted = true;
  sync->refreshFloorInterestWindow(4, {});
  EXPECT_EQ(sync->interestFloorIds(), (std::set<int64_t>{4}));
  EXPECT_TRUE(sync->monsterProxy(1));
  EXPECT_FALSE(sync->monsterProxy(2));
  ASSERT_EQ(lootPrunes.size(), 2u);
  EXPECT_TRUE(lootPrunes[1].second);
  session->wanted = false;
}

TEST_F(InterestSyncTest, EachFloorChangeAsksTheServerOnce) {
  // Offline nothing is asked and no floor awaits reconciliation.
  sync->beginFloorInterestReconciliation(1, "maps/f1.json", 3);
  sync->onLocalFloorChanged();
  EXPECT_FALSE(sync->reconcileFloorId());

  auto t = connect();
  ASSERT_TRUE(t);
  const size_t before = interestRequests(*t).size();
  floorId = 3;
  sync->beginFloorInterestReconciliation(3, "maps/f3.json", 4);
  sync->onLocalFloorChanged();
  auto sent = interestRequests(*t);
  ASSERT_EQ(sent.size(), before + 1) << "the reconciliation's request is the change's one";
  EXPECT_EQ(sent.back().at("floorId").as_int64(), 3);
  EXPECT_EQ(sent.back().at("runtimeRevision").as_int64(), 4);
  EXPECT_EQ(sync->reconcileFloorId(), 3);

  // A change whose runtime asked nothing asks for the shown map, no revision.
  sync->onLocalFloorChanged();
  sent = interestRequests(*t);
  ASSERT_EQ(sent.size(), before + 2);
  EXPECT_EQ(sent.back().at("mapPath").as_string(), "maps/f3.json");
  EXPECT_FALSE(sent.back().contains("runtimeRevision"));

  // A floor that is not a client floor asks nothing.
  floorId = 140;
  sync->onLocalFloorChanged();
  EXPECT_EQ(interestRequests(*t).size(), before + 2);
}

// A snapshot's doors and instance: door states go into the pooled copy of
// their floor (a gap in the revisions asks the floor again), an instance the
// world no longer names closes here, and a named one opens once.
struct SnapshotFloorsTest : ReplicationFixture {
  std::shared_ptr<ClientFloorRuntime> runtime = std::make_shared<ClientFloorRuntime>(FloorRuntimeKey{1, "maps/f1.json"});
  bool inside = false;
  std::vector<SimEventPtr> applied;
  std::vector<std::tuple<int64_t, int64_t, int64_t, int64_t>> obstacleChanges;
  void SetUp() override {
    ReplicationFixture::SetUp();
    LayerMap l;
    l.emplace("ground", LayerMatrix(4, 4));
    l.emplace("obstacles", LayerMatrix(4, 4));
    runtime->materializeFromCached(CachedFloorMap(4, 4, std::move(l)), nullptr, nullptr,
                                   std::make_shared<const TileCollision>());
  }
  void addPorts(TestSyncPorts& n) override {
    n.floorRuntime = [this](int64_t id) -> ClientFloorRuntime* { return id == 1 ? runtime.get() : nullptr; };
    n.obstacleTileChanged = [this](int64_t x, int64_t y, int64_t o, int64_t g) {
      obstacleChanges.emplace_back(x, y, o, g);
    };
    n.hasCurrentInstance = [this] { return inside; };
    n.applyEvents = [this](const std::vector<SimEventPtr>& e) { applied.insert(applied.end(), e.begin(), e.end()); };
    n.syncGroundLoot = [this](const std::vector<boost::json::object>& rows, bool removeMissing,
                              const std::optional<std::set<int64_t>>& floors) {
      lootSyncs.push_back({rows.size(), removeMissing, floors});
    };
  }
  struct LootSync {
    size_t rows;
    bool removeMissing;
    std::optional<std::set<int64_t>> floors;
    bool operator==(const LootSync&) const = default;
  };
  std::vector<LootSync> lootSyncs;
  static SimWorldSnapshot ready() {
    SimWorldSnapshot s;
    s.snapshotReason = "ready";
    return s;
  }
};

TEST_F(SnapshotFloorsTest, DoorStatesGoIntoTheirFloorAndAGapAsksTheFloorAgain) {
  auto t = connect();
  ASSERT_TRUE(t);
  SimWorldSnapshot s = ready();
  s.floorDynamics = {{1, 1, {{1, 1, 6101}}}, {9, 1, {{1, 1, 6101}}}};  // floor 9 is not held here
  sync->onSimSnapshot(s);
  EXPECT_EQ(runtime->revision, 1);
  ASSERT_EQ(obstacleChanges.size(), 1u);
  EXPECT_EQ(std::get<0>(obstacleChanges[0]), 1);
  EXPECT_EQ(std::get<1>(obstacleChanges[0]), 1);
  EXPECT_EQ(std::get<3>(obstacleChanges[0]), 6101) << "the door's gid on its cell";

  const size_t asked = t->sentOf("sim_floor_interest").size();
  s.floorDynamics = {{1, 3, {{2, 2, 6101}}}};  // revision 2 never came
  sync->onSimSnapshot(s);
  EXPECT_EQ(runtime->revision, 1);
  EXPECT_EQ(obstacleChanges.size(), 1u);
  const auto sent = t->sentOf("sim_floor_interest");
  ASSERT_EQ(sent.size(), asked + 1);
  EXPECT_EQ(sent.back().at("floorId").as_int64(), 1);
  EXPECT_EQ(sent.back().at("mapPath").as_string(), "maps/f1.json");
  EXPECT_EQ(sent.back().at("runtimeRevision").as_int64(), 1);

  // Offline the world's doors are not the server's to set.
  disconnect();
  s.floorDynamics = {{1, 2, {{2, 2, 6101}}}};
  sync->onSimSnapshot(s);
  EXPECT_EQ(runtime->revision, 1);
}

TEST_F(SnapshotFloorsTest, AnInstanceTheWorldNoLongerNamesClosesAndANamedOneOpensOnce) {
  ASSERT_TRUE(connect());
  SimWorldSnapshot s = ready();
  sync->onSimSnapshot(s);
  EXPECT_TRUE(applied.empty()) << "no instance there and none here";

  s.instance = boost::json::object{{"classId", "crypt"}, {"seed", 7}, {"levelCount", 4}};
  sync->onSimSnapshot(s);
  ASSERT_EQ(applied.size(), 1u);
  const auto* open = eventAs<InstanceOpenedEvent>(*applied[0]);
  ASSERT_TRUE(open);
  EXPECT_EQ(open->classId, "crypt");
  EXPECT_EQ(open->seed, 7);
  EXPECT_EQ(open->levelCount, 4);
  EXPECT_EQ(open->cityFloorId, 100);
  EXPECT_EQ(open->cityX, 12);
  EXPECT_EQ(open->cityY, 14);
  EXPECT_EQ(open->maxCapacity, 5);
  EXPECT_TRUE(open->instanceId.empty());
  inside = true;
  sync->onSimSnapshot(s);
  EXPECT_EQ(applied.size(), 1u) << "a repeated instance opens nothing again";

  s.instance.reset();
  sync->onSimSnapshot(s);
  ASSERT_EQ(applied.size(), 2u);
  const auto* closed = eventAs<InstanceClosedEvent>(*applied[1]);
  ASSERT_TRUE(closed);
  EXPECT_TRUE(closed->floorIds.empty());
}

TEST_F(SnapshotFloorsTest, GroundLootIsReplacedWhereTheSnapshotSpeaksForTheFloors) {
  ASSERT_TRUE(connect());
  SimWorldSnapshot s = ready();
  s.groundLoot.push_back({{"lootKey", "k-1"}, {"floorId", 1}});
  sync->onSimSnapshot(s);  // no scope: loot is only added
  s.scopeFloorIds = {1, 2};
  sync->onSimSnapshot(s);
  s.snapshotReason = "login";  // a full snapshot names all the loot
  sync->onSimSnapshot(s);
  s.snapshotReason = "online_roster";  // a roster touches no loot
  sync->onSimSnapshot(s);
  EXPECT_EQ(lootSyncs, (std::vector<LootSync>{{1, false, std::nullopt},
                                              {1, true, std::set<int64_t>{1, 2}},
                                              {1, true, std::nullopt}}));
}

}  // namespace
}  // namespace vorthune::repltest
