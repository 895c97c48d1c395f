// A server of several worlds: which world a hello joins, and a restart that
// gives every world a new epoch after saving its characters.
#include "shard_fixture.h"

namespace {

using namespace shard_fixture;

class SimWorldsTest : public ShardFixture {
 protected:
  std::shared_ptr<SimShard> worldOne, worldTwo;

  // Both worlds start from the fixture's config and differ only in shardId. Their order in
  // forWorlds matters: world-1 is listed first, so it takes a hello that picks no world.
  void SetUp() override {
    auto one = config();
    one.shardId = "world-1";
    auto two = config();
    two.shardId = "world-2";
    worldOne = SimShard::create(std::move(one));
    worldTwo = SimShard::create(std::move(two));
    server = SimServer::forWorlds(auth, {worldOne, worldTwo});
  }

  // An empty world leaves the link tied to none, so the hello decides; a named one ties the link
  // to that world. The inbox is shared between the server's sender and the returned Client, which
  // reads it after the executor has run.
  Client openFor(const std::string& characterId, const std::string& world) {
    auto inbox = std::make_shared<Inbox>();
    return Client{server->connectLink(nullptr, Inbox::senderTo(inbox), world), inbox, characterId};
  }
  // An empty string means no welcome came, so a refused hello shows up as a failed comparison and
  // front() is not called on an empty list.
  static std::string welcomedOn(const Client& c) {
    auto w = c.inbox->ofType("sim_welcome");
    return w.empty() ? std::string() : std::string(w.front().at("shardId").as_string());
  }
};

TEST_F(SimWorldsTest, AHelloJoinsTheWorldItNamesOrTheFirstOrTheLinksOwn) {
  struct Case {
    const char* character;
    std::optional<std::string> asked;
    std::string linkWorld;
    std::string joined;
  };
  const std::vector<Case> cases = {
      {"c1", std::nullopt, "", "world-1"},
      {"c2", "world-2", "", "world-2"},
      {"c3", "world-1", "world-2", "world-2"},  // the route wins over the hello
  };
  for (const auto& k : cases) {
    seed(k.character);
    Client c = openFor(k.character, k.linkWorld);
    auto h = hello(k.character);
    if (k.asked) h["shardId"] = *k.asked;
    c.send(h);
    ex.runUntilIdle();
    EXPECT_EQ(welcomedOn(c), k.joined) << k.character;
  }
  // c1 joined world-1, and c2 and c3 joined world-2. The links stay open past the loop, which
  // gives 1 and 2.
  EXPECT_EQ(worldOne->connectedPlayerCount(), 1);
  EXPECT_EQ(worldTwo->connectedPlayerCount(), 2);
  EXPECT_EQ(server->connectionForAccount("acc-c2")->shardId, "world-2");
}

TEST_F(SimWorldsTest, AWorldNotServedIsRefusedAndNothingIsCreatedForIt) {
  seed("c1");
  // The empty name is refused like an unknown one; it does not fall back to the first world as in
  // the test above.
  for (const std::string world : {"world-9", "coop", ""}) {
    Client c = openFor("c1", "");
    auto h = hello("c1");
    h["shardId"] = world;
    c.send(h);
    ex.runUntilIdle();
    EXPECT_TRUE(c.inbox->fatal("shard not allowed")) << world;
    EXPECT_TRUE(c.inbox->ofType("sim_welcome").empty());
  }
  EXPECT_EQ(server->registry().allShards().size(), 2u);
  EXPECT_EQ(server->worldIds(), (std::vector<std::string>{"world-1", "world-2"}));
}

TEST_F(SimWorldsTest, TicksStepEveryWorldAndStopSavesPlayersOfEach) {
  Client a = openFor("a", "world-1");
  Client b = openFor("b", "world-2");
  for (Client* c : {&a, &b}) {
    seed(c->characterId);
    c->send(hello(c->characterId));
    ex.runUntilIdle();
  }
  tick(3);
  EXPECT_EQ(worldOne->tick(), 3);
  EXPECT_EQ(worldTwo->tick(), 3);
  // The stop needs the executor to finish its saves, so the queue is drained before get().
  auto stopped = server->stop();
  ex.runUntilIdle();
  stopped.get();
  // One player lives in each world, so a stop that saved only the first world would fail on b.
  for (const char* id : {"a", "b"}) {
    auto sheet = sheets.loadAsService(std::string("acc-") + id, id);
    ex.runUntilIdle();
    EXPECT_EQ(sheet.get()->at("sheetRevision").as_int64(), 2) << id;
  }
  EXPECT_TRUE(a.link.isClosed());
  EXPECT_TRUE(b.link.isClosed());
}

TEST_F(SimWorldsTest, ARestartSavesEveryoneGivesANewEpochAndTheClientsRejoinIt) {
  Client a = openFor("a", "");
  seed("a");
  a.send(hello("a"));
  ex.runUntilIdle();
  const std::string oldEpoch(a.inbox->ofType("sim_welcome").front().at("simEpoch").as_string());

  auto restarted = server->restartShards();
  ex.runUntilIdle();
  restarted.get();
  EXPECT_TRUE(a.link.isClosed());
  // worldOne still holds the shard from before the restart, so this shows that a new shard object
  // took its place.
  EXPECT_NE(server->shard(), worldOne);
  EXPECT_NE(server->shard()->simEpoch(), oldEpoch);
  // Read before the client rejoins, so revision 2 comes from the restart's save and not from the
  // second session.
  auto saved = sheets.loadAsService("acc-a", "a");
  ex.runUntilIdle();
  EXPECT_EQ(saved.get()->at("sheetRevision").as_int64(), 2);

  Client again = openFor("a", "");
  again.send(hello("a"));
  ex.runUntilIdle();
  auto welcome = again.inbox->ofType("sim_welcome");
  ASSERT_EQ(welcome.size(), 1u);
  EXPECT_EQ(welcome.front().at("simEpoch").as_string(), server->shard()->simEpoch());
}

TEST_F(SimWorldsTest, AWorldWithEveryPlaceHeldQueuesNewPlayersWhileAnotherAdmits) {
  auto full = config();
  full.shardId = "world-1";
  // Holding as many places as the capacity fills the world without a single player, so the first
  // hello is already queued, at position 1.
  full.heldPlaces = capacity;
  auto open = config();
  open.shardId = "world-2";
  server = SimServer::forWorlds(auth, {SimShard::create(std::move(full)), SimShard::create(std::move(open))});
  seed("a");
  Client queued = openFor("a", "world-1");
  queued.send(hello("a"));
  ex.runUntilIdle();
  auto errors = queued.inbox->ofType("sim_error");
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors.front().at("code").as_string(), "login_queued");
  EXPECT_EQ(errors.front().at("queuePosition").as_int64(), 1);
  // The waiting player takes no place: the count stays at the capacity and does not go one above
  // it.
  EXPECT_EQ(server->registry().shardFor("world-1")->occupiedPlaces(), capacity);

  // The same character is used again: waiting for world-1 does not keep it out of world-2.
  Client admitted = openFor("a", "world-2");
  admitted.send(hello("a"));
  ex.runUntilIdle();
  EXPECT_EQ(welcomedOn(admitted), "world-2");
}

}  // namespace
