// A player's session rides out a world server restart on a local setup: the
// world server behind its real loopback listeners, the account fake in
// front of it listing its worlds behind the fake's own origin, and the
// client's own routes. The server goes away and comes back on the same
// ports; the failed direct route rests, so the recovery rejoins through the
// fake's "/sim?world=" and the character plays on where it was saved.
#include <gtest/gtest.h>

#include <atomic>
#include <boost/json.hpp>
#include <chrono>
#include <filesystem>
#include <random>

#include "../tools/fakes/account_service_fake.h"
#include "../../platform/net/socket_pump.h"
#include "../tools/fakes/world_server_front.h"
#include "../tools/world_server.h"
#include "../tools/world_server_listeners.h"
#include "net/account/account_records.h"
#include "net/client/relay_transports.h"
#include "net/client/sim_routes.h"
#include "net/client/sim_session.h"
#include "net/public_origin.h"
#include "platform/net/tls_identity.h"
#include "save/sqlite_sheet_store.h"
#include "sim/protocol/event_economy.h"
#include "sim/protocol/event_quest.h"
#include "sim/protocol/intent_quest.h"
#include "sim/protocol/intent_trade.h"
#include "sim/world/headless_dungeon_state.h"
#include "support/memory_sim_host_store.h"

namespace world_server_rejoin_test {

namespace bj = boost::json;
namespace fs = std::filesystem;
using namespace vorthune;
using namespace vorthune::world_server;

constexpr const char* kSecret = "rejoin-secret-0123456789-long-enough-to-sign";

class WorldServerRejoinTest : public ::testing::Test {
 protected:
  engine::VirtualExecutor ex;
  fs::path dir;
  Options options;
  engine::TlsIdentity identity = engine::TlsIdentity::selfSigned();
  // The server's clock: the wall clock when the test began, moved by the
  // executor, so the account fake's tokens are current for it.
  const int64_t startedAtMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                                  std::chrono::system_clock::now().time_since_epoch())
                                  .count();
  std::unique_ptr<WorldServer> server;
  std::unique_ptr<Listeners> listeners;
  std::unique_ptr<fakes::AccountServiceFake> accounts;
  // The world server's WebSocket port, as the fake (on its own thread) forwards to it.
  std::shared_ptr<std::atomic<int>> forwardPort = std::make_shared<std::atomic<int>>(0);
  std::shared_ptr<std::atomic<int>> simForwards = std::make_shared<std::atomic<int>>(0);
  std::vector<std::string> sessionLog, routeLog;
  std::string accountId;
  std::optional<WorldSummary> world;

  void SetUp() override {
    engine::Executor::setCurrent(&ex);
    setTransportLog([this](const std::string& line) { routeLog.push_back(line); });
    dir = fs::path(::testing::TempDir()) / ("world-server-rejoin-" + std::to_string(std::random_device()()));
    fs::create_directories(dir);
    options.worlds = {WorldSpec{"world-1", "", 4}};
    options.sheetFile = (dir / "sheets.sqlite").string();
    options.tcpPort = options.wsPort = options.tlsPort = 0;
  }
  void TearDown() override {
    stopServer();
    accounts.reset();
    WebOrigins::setSelectedClusterOrigin(std::nullopt);
    ex.runUntilIdle();
    setTransportLog(nullptr);
    engine::Executor::setCurrent(nullptr);
    std::error_code ec;
    fs::remove_all(dir, ec);
  }

  void startServer() {
    server = std::make_unique<WorldServer>(options, kSecret, [this] {
      return startedAtMs + std::chrono::duration_cast<std::chrono::milliseconds>(ex.now()).count();
    });
    server->start();
    listeners = openListeners(*server, TlsPem{identity.certificatePem, identity.privateKeyPem});
    // A restart binds the same ports again.
    options.tcpPort = listeners->tcpPort();
    options.wsPort = listeners->wsPort();
    options.tlsPort = listeners->tlsPort();
    *forwardPort = options.wsPort;
  }
  void stopServer() {
    if (!server) return;
    auto stopped = server->stop();
    pumpUntil([&] { return stopped.isReady(); });
    listeners.reset();
    server.reset();
  }

  // Real sockets on the virtual clock; the recovery's waits make a long road.
  bool pumpUntil(const std::function<bool()>& done) {
    return sockettest::pumpUntil(ex, done, std::chrono::seconds(60));
  }

  std::unique_ptr<SimSession> session() {
    SimSessionPorts p;
    p.openRoute = [](const SimRouteRequest& r) {
      return connectSimTransport(r.host, r.direct, r.worldId, r.tcpPort, r.wsPort);
    };
    p.hostStore = std::make_shared<testsupport::MemorySimHostStore>();
    p.log = [this](const std::string& line) { sessionLog.push_back(line); };
    return std::make_unique<SimSession>(std::move(p));
  }

  // The account fake in front of the server, Ayla's sheet, the server, and
  // the cluster's origin selected as the world page selects it.
  void startTheWorld() {
    fakes::LoopbackServerOptions front;
    front.tls = false;
    front.forward = [port = forwardPort, count = simForwards](const fakes::ServedRequest& r) {
      auto target = fakes::worldServerForward(fakes::WorldServerAddress{"127.0.0.1", 0, *port, 0}, r);
      if (target) ++*count;
      return target;
    };
    accounts = std::make_unique<fakes::AccountServiceFake>(front);
    accounts->signTokensWith(kSecret);
    accountId = accounts->addAccount("ayla", "pw-ayla-1234");
    {
      SqliteSheetFile file(options.sheetFile);  // a sheet the account's registration left
      file.put(accountId, "c1",
               bj::object{{"sheetRevision", 1}, {"name", "Ayla"}, {"floorId", 101}, {"gridX", 101}, {"gridY", 107}});
    }
    startServer();
    const fakes::WorldServerAddress address{"127.0.0.1", options.tcpPort, options.wsPort, options.tlsPort};
    const bj::array clusters = fakes::worldServerClusters(accounts->origin(), 1);
    const std::optional<std::string> origin = ClusterSummary::fromJson(clusters.at(0).as_object()).origin();
    ASSERT_EQ(origin, accounts->origin());
    WebOrigins::setSelectedClusterOrigin(WebAddress::origin(*origin));
    world = WorldSummary::fromJson(
        fakes::worldServerWorlds(address, {"world-1"}, listeners->tlsSha256()).at(0).as_object());
    ASSERT_TRUE(world->direct);
  }

  // Ayla in the world through the client's session.
  std::unique_ptr<SimSession> enterAyla() {
    auto player = session();
    SimLogin login;
    login.characterId = "c1";
    login.name = "Ayla";
    login.shardId = "world-1";
    login.token = accounts->issueToken(accountId);
    login.endpoint = world->endpoint();
    auto connected = player->connect(login);
    EXPECT_TRUE(pumpUntil([&] { return connected.isReady(); }));
    EXPECT_TRUE(connected.isReady() && !connected.hasError()) << (sessionLog.empty() ? "" : sessionLog.back());
    EXPECT_TRUE(player->actorId);
    return player;
  }
};

TEST_F(WorldServerRejoinTest, RecoveryRejoinsARestartedServerThroughTheOriginWhileTheDirectRouteRests) {
  startTheWorld();
  if (HasFatalFailure()) return;
  auto player = enterAyla();
  if (HasFailure()) return;
  const std::string actor = *player->actorId;
  auto shard = server->sim().registry().shardFor("world-1");
  ASSERT_NE(shard, nullptr);
  shard->world().upsertActorPose(actor, 101, 16 * 130 + 8, 16 * 107 + 8);

  // SIGTERM's path: every character saved, every connection closed.
  stopServer();
  ASSERT_TRUE(pumpUntil([&] { return player->recovering && player->reconnectAttempt >= 3; }));
  EXPECT_TRUE(player->wanted);
  EXPECT_FALSE(player->fatal);

  const int forwardsWhileDown = *simForwards;
  EXPECT_GE(forwardsWhileDown, 2);  // each attempt tried the origin
  startServer();
  ASSERT_TRUE(pumpUntil([&] { return !player->recovering || player->fatal; }));
  ASSERT_FALSE(player->fatal) << player->message.value_or("");
  EXPECT_TRUE(player->isConnected());
  EXPECT_EQ(player->welcomeCount, 2);
  EXPECT_EQ(player->actorId, actor);
  // The rejoin went through the fake's "/sim?world=".
  EXPECT_EQ(*simForwards, forwardsWhileDown + 1);
  EXPECT_EQ(player->routeLabel, "local");  // the plain "ws" origin, not the direct route

  // The direct route failed once, then rested through every later attempt.
  int directFailures = 0;
  for (const auto& line : routeLog) directFailures += line.find("direct world route") != std::string::npos;
  EXPECT_EQ(directFailures, 1);
  EXPECT_FALSE(DirectRouteMemory::shared().shouldTry(*world->direct));

  // The character stands where the stop saved it.
  const auto* there = server->sim().registry().shardFor("world-1")->world().actorState(actor);
  ASSERT_NE(there, nullptr);
  EXPECT_NEAR(there->worldX, 16 * 130 + 8, 16);
  auto bye = player->disconnect();
  pumpUntil([&] { return bye.isReady(); });
}

// An operator's restart by hand takes a while: the session keeps trying
// for its whole window (at once, then 1, 2, 4, 8 and 8 s after each
// failure) and a server back 20 s after it went away still finds the
// player there, never sent to the character list.
TEST_F(WorldServerRejoinTest, ARestartTwentySecondsLaterIsWithinTheReconnectWindow) {
  startTheWorld();
  if (HasFatalFailure()) return;
  auto player = enterAyla();
  if (HasFailure()) return;
  const std::string actor = *player->actorId;
  bool everEnded = false;
  player->changes().addListener([&] { everEnded = everEnded || player->fatal; });

  stopServer();
  const auto stoppedAt = ex.now();
  ASSERT_TRUE(pumpUntil([&] { return player->fatal || ex.now() - stoppedAt >= std::chrono::seconds(20); }));
  ASSERT_FALSE(player->fatal) << player->message.value_or("");
  EXPECT_TRUE(player->recovering);
  EXPECT_EQ(player->reconnectAttempt, 5) << "the sixth attempt is still to come";

  startServer();
  ASSERT_TRUE(pumpUntil([&] { return !player->recovering || player->fatal; }));
  ASSERT_FALSE(player->fatal) << player->message.value_or("");
  EXPECT_FALSE(everEnded);
  EXPECT_TRUE(player->isConnected());
  EXPECT_EQ(player->actorId, actor);
  EXPECT_EQ(player->welcomeCount, 2);
  auto bye = player->disconnect();
  pumpUntil([&] { return bye.isReady(); });
}

// Events the world sends one player, kept in arrival order.
struct HeardEvents final : SimSessionListener {
  std::vector<SimEventPtr> events;
  void worldEvents(const std::vector<SimEventPtr>& batch) override {
    events.insert(events.end(), batch.begin(), batch.end());
  }
  template <typename T>
  std::shared_ptr<const T> last() const {
    for (auto it = events.rbegin(); it != events.rend(); ++it)
      if (auto e = eventAs<T>(*it)) return e;
    return nullptr;
  }
};

// The market stays open across a restart: the player who talked to the
// Auctioneer and stands beside him is served again once the session is
// back, not told to stand closer by a world that forgot the talk.
TEST_F(WorldServerRejoinTest, AMarketOpenBeforeARestartIsServedAfterIt) {
  startTheWorld();
  if (HasFatalFailure()) return;
  HeardEvents heard;  // outlives the session that tells it
  auto player = enterAyla();
  if (HasFailure()) return;
  player->listen(heard);
  player->markGameplayReady();
  const std::string actor = *player->actorId;
  auto& world = server->sim().registry().shardFor("world-1")->world();
  const HeadlessNpcSnapshot* auctioneer = world.npcs.find("auctioneer");
  ASSERT_NE(auctioneer, nullptr);
  world.upsertActorPose(actor, auctioneer->floorId, 16 * auctioneer->tileX + 8, 16 * (auctioneer->tileY + 2) + 8);

  auto talk = std::make_shared<InteractNpcIntent>();
  talk->actorId = actor;
  talk->npcId = "auctioneer";
  talk->requestId = "talk-1";
  player->sendIntent(talk);
  ASSERT_TRUE(pumpUntil([&] { return heard.last<NpcInteractAcceptedEvent>() != nullptr; }));
  int browsed = 0;
  auto browse = [&] {
    auto ask = std::make_shared<BrowseMarketplaceIntent>();
    ask->actorId = actor;
    ask->requestId = "browse-" + std::to_string(++browsed);
    player->sendIntent(ask);
    const size_t from = heard.events.size();
    EXPECT_TRUE(pumpUntil([&] {
      for (size_t i = from; i < heard.events.size(); ++i)
        if (eventAs<MarketplaceSnapshotEvent>(heard.events[i]) || eventAs<MarketplaceRejectedEvent>(heard.events[i]))
          return true;
      return false;
    }));
  };
  browse();
  ASSERT_NE(heard.last<MarketplaceSnapshotEvent>(), nullptr);

  stopServer();
  ASSERT_TRUE(pumpUntil([&] { return player->recovering; }));
  startServer();
  ASSERT_TRUE(pumpUntil([&] { return !player->recovering || player->fatal; }));
  ASSERT_FALSE(player->fatal) << player->message.value_or("");
  heard.events.clear();
  browse();
  const auto refused = heard.last<MarketplaceRejectedEvent>();
  EXPECT_EQ(refused ? refused->reason : std::string(), "");
  EXPECT_NE(heard.last<MarketplaceSnapshotEvent>(), nullptr);
  auto bye = player->disconnect();
  pumpUntil([&] { return bye.isReady(); });
}

}  // namespace world_server_rejoin_test
