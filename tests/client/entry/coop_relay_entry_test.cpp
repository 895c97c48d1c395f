// Co-op entered as the game enters it, over loopback: the account fake in
// front of the relay fake ("/relay" on its own origin), each player's room
// opened as the social card opens it, then `SimSessionWorldEntryNet::startCoop` of the
// entry pages hosts or joins with the player's save, and a simulation
// session per player connects with the login it gave. The guest's hello
// crosses the relay and is welcomed by the world running in the host's
// co-op session; the host's sheet lands in its save repository.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <random>

#include "../tools/fakes/account_service_fake.h"
#include "../../platform/net/socket_pump.h"
#include "../tools/fakes/relay_fake_server.h"
#include "components/ui/character_select/world_entry_net.h"
#include "net/client/coop_session.h"
#include "net/client/relay_client.h"
#include "net/server/coop_world_fixture.h"
#include "platform/embed/plugins/secure_storage.h"
#include "platform/store/preferences.h"
#include "save/local_stores.h"
#include "save/save_repository.h"
#include "support/memory_sim_host_store.h"
#include "support/relay_services_fakes.h"

namespace coop_relay_entry_test {

namespace fs = std::filesystem;
using namespace vorthune;

// One program's co-op side: its relay services (the program's transports,
// its own token), its save repository, its co-op session with the program's
// client over it (but for the world it starts from, a small town), its
// simulation session and the entry ports over both.
struct Program final : CoopSessionClient {
  testsupport::FixedRelayServices relay;
  RelayFriendRequestHandlers friendRequests;
  std::unique_ptr<engine::Preferences> prefs;
  engine::MemorySecureStorage keyring;
  std::unique_ptr<HotbarLocalStore> hotbars;
  std::unique_ptr<SaveRepository> saves;
  std::unique_ptr<RepositoryCoopClient> wired;
  std::unique_ptr<CoopSession> coop;
  std::unique_ptr<SimSession> sim;
  SimSessionWorldEntryNet net;
  int writes = 0;
  engine::Future<void> lastWrite = engine::Future<void>::value();

  // The bundle's floors are the program's; the test's world is a small town.
  engine::Future<CoopWorldContent> loadContent() override {
    return engine::Future<CoopWorldContent>::value(coop_world_fixture::smallWorld());
  }
  // Counted on their way to the wired repository.
  engine::Future<void> writeSave(const CharacterSave& save) override {
    ++writes;
    lastWrite = wired->writeSave(save);
    return lastWrite;
  }
  std::string worldFile(const CharacterSave& host) override { return wired->worldFile(host); }
};

class CoopRelayEntryTest : public ::testing::Test {
 protected:
  engine::VirtualExecutor ex;
  fs::path dir;
  std::unique_ptr<fakes::RelayFakeServer> relayServer;
  std::unique_ptr<fakes::AccountServiceFake> accounts;
  std::vector<std::unique_ptr<Program>> programs;

  void SetUp() override {
    engine::Executor::setCurrent(&ex);
    dir = fs::path(::testing::TempDir()) / ("coop-relay-entry-" + std::to_string(std::random_device()()));
    fs::create_directories(dir);
    fakes::RelayFakeOptions relayOptions;
    relayOptions.tcpPort = relayOptions.wsPort = 0;
    // The relay admits what the account service issued (read when asked).
    relayServer = std::make_unique<fakes::RelayFakeServer>(relayOptions, [this](const std::string& token) {
      return accounts && accounts->accountForToken(token).has_value();
    });
    fakes::LoopbackServerOptions front;
    front.tls = false;
    const int relayWs = relayServer->wsPort();
    front.forward = [relayWs](const fakes::ServedRequest& r) -> std::optional<fakes::ForwardTarget> {
      if (r.path() == "/relay") return fakes::ForwardTarget{"127.0.0.1", relayWs};
      return std::nullopt;
    };
    accounts = std::make_unique<fakes::AccountServiceFake>(front);
  }
  void TearDown() override {
    for (auto& p : programs) {
      auto off = p->sim->disconnect();
      auto left = p->coop->leave();
      pumpUntil([&] { return off.isReady() && left.isReady(); });
    }
    programs.clear();
    relayServer.reset();
    accounts.reset();
    ex.runUntilIdle();
    engine::Executor::setCurrent(nullptr);
    std::error_code ec;
    fs::remove_all(dir, ec);
  }

  // Real sockets on the virtual clock; a room and two worlds make a long road.
  bool pumpUntil(const std::function<bool()>& done) {
    return sockettest::pumpUntil(ex, done, std::chrono::seconds(30));
  }

  Program& program(const std::string& name) {
    programs.push_back(std::make_unique<Program>());
    Program& p = *programs.back();
    const std::string token = accounts->issueToken(accounts->addAccount(name, "pw-" + name + "-12345"));
    p.relay.origin = accounts->origin();
    p.relay.token = token;
    p.prefs = std::make_unique<engine::Preferences>(dir / (name + "-prefs.json"));
    p.hotbars = std::make_unique<HotbarLocalStore>(*p.prefs);
    p.saves = std::make_unique<SaveRepository>(*p.prefs, p.keyring, *p.hotbars);
    p.wired = std::make_unique<RepositoryCoopClient>(*p.saves);
    p.coop = std::make_unique<CoopSession>(p.relay, p.friendRequests, &p);
    SimSessionPorts ports;
    ports.hostStore = std::make_shared<testsupport::MemorySimHostStore>();
    ports.log = [](const std::string&) {};
    p.sim = std::make_unique<SimSession>(std::move(ports));
    p.net = SimSessionWorldEntryNet(p.sim.get(), p.coop.get());
    return p;
  }

  // The social card's Host or Join: the room named by the host's code.
  void openRoom(Program& p, CoopRole role, const std::string& name) {
    auto opened = p.coop->openRoom(name, "127.0.0.1", role, "HANA42");
    ASSERT_TRUE(pumpUntil([&] { return opened.isReady(); }));
    ASSERT_EQ(opened.get(), std::nullopt);
  }

  // The entry page's co-op start and the session's connect with its login.
  // The save played; its id is a local one.
  std::string enter(Program& p, const std::string& name, CoopRole role) {
    auto save = std::make_shared<CharacterSave>(CharacterSave::createNew(name, {}));
    auto started = p.net.startCoop(save, role);
    if (!pumpUntil([&] { return started.isReady(); }) || started.hasError()) {
      ADD_FAILURE() << "co-op start: " << p.coop->lastError.value_or("");
      return {};
    }
    const CoopLogin login = started.get();
    WorldLoginRequest request;
    request.characterId = login.characterId;
    request.name = login.name;
    request.shardId = login.shardId;
    request.token = login.token;
    if (!login.connector) {
      ADD_FAILURE() << "no connector";
      return {};
    }
    request.connector = *login.connector;
    auto connected = p.net.connect(request);
    EXPECT_TRUE(pumpUntil([&] { return connected.isReady(); }));
    EXPECT_FALSE(connected.hasError()) << p.sim->message.value_or("");
    return save->id;
  }
};

TEST_F(CoopRelayEntryTest, AGuestJoinsTheHostsRoomByCodeAndIsWelcomedIntoTheHostsWorld) {
  Program& host = program("hana");
  Program& guest = program("gil");
  openRoom(host, CoopRole::host, "Hana");
  openRoom(guest, CoopRole::guest, "Gil");
  ASSERT_TRUE(host.coop->roomOnline());
  ASSERT_TRUE(guest.coop->roomOnline());

  const std::string hostSave = enter(host, "Hana", CoopRole::host);
  ASSERT_TRUE(host.coop->hostedWorld);
  EXPECT_EQ(host.sim->shardId, "coop");
  EXPECT_EQ(host.sim->routeLabel, "local");

  enter(guest, "Gil", CoopRole::guest);
  EXPECT_TRUE(guest.sim->isConnected());
  ASSERT_TRUE(guest.sim->actorId);
  EXPECT_NE(guest.sim->actorId, host.sim->actorId);
  EXPECT_EQ(guest.sim->shardId, "coop");
  // Both play in the host's one world.
  ASSERT_TRUE(pumpUntil([&] { return host.coop->playerCount() == 2; }));
  EXPECT_EQ(guest.coop->playerCount(), 2);

  // The host's sheet goes to its own save repository as the world saves it.
  auto saved = host.sim->requestCheckpoint();
  ASSERT_TRUE(pumpUntil([&] { return saved.isReady(); }));
  EXPECT_FALSE(saved.hasError());
  ASSERT_TRUE(pumpUntil([&] { return host.writes > 0 && host.coop->persistence().isReady(); }))
      << (host.relay.lines.empty() ? "" : host.relay.lines.back());
  ASSERT_TRUE(host.lastWrite.isReady());
  if (host.lastWrite.hasError()) {
    try {
      host.lastWrite.get();
    } catch (const std::exception& e) {
      FAIL() << "write: " << e.what();
    }
  }
  auto listing = host.saves->listSaves();
  ASSERT_TRUE(pumpUntil([&] { return listing.isReady(); }));
  std::vector<CharacterSave> listed;
  try {
    listed = listing.get();
  } catch (const std::exception& e) {
    FAIL() << e.what();
  }
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed.front().id, hostSave);

  // Leaving ends the room for both; the guest hears its host left.
  auto left = host.net.leaveCoop();
  ASSERT_TRUE(pumpUntil([&] { return left.isReady() && guest.coop->hostLeft; }));
  EXPECT_FALSE(host.coop->hostedWorld);
}

TEST_F(CoopRelayEntryTest, AStartWithoutARoomIsRefusedWithTheTextThePageShows) {
  Program& p = program("solo");
  struct Case {
    CoopRole role;
    const char* text;
  };
  for (const Case& c : {Case{CoopRole::host, "Host a co-op room first"}, Case{CoopRole::guest, "Join a co-op room first"}}) {
    auto save = std::make_shared<CharacterSave>(CharacterSave::createNew("Solo", {}));
    auto started = p.net.startCoop(save, c.role);
    ASSERT_TRUE(pumpUntil([&] { return started.isReady(); }));
    ASSERT_TRUE(started.hasError());
    try {
      started.get();
    } catch (const std::exception& e) {
      EXPECT_STREQ(e.what(), c.text);
    }
  }
  auto none = p.net.startCoop(nullptr, CoopRole::host);
  EXPECT_TRUE(none.isReady() && none.hasError());
}

}  // namespace coop_relay_entry_test
