// Monsters of a world server's floors: the real vorthune-world-server on
// free loopback ports over the game's bundle, a player over TCP lines on
// the heights' meadow.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <boost/json.hpp>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <thread>

#include "../tools/fakes/account_service_fake.h"
#include "net/world_server/world_server_process.h"
#include "save/sqlite_sheet_store.h"

namespace {

namespace fs = std::filesystem;
namespace bj = boost::json;
using vorthune::test::LineClient;
using vorthune::test::slurp;

class WorldServerMonstersTest : public ::testing::Test {
 protected:
  fs::path dir;
  pid_t pid = -1;
  int tcpPort = 0;
  std::string accountId, token;
  fakes::AccountServiceFake service;

  void SetUp() override {
    dir = fs::path(::testing::TempDir()) / ("world-server-monsters-" + std::to_string(std::random_device()()));
    fs::create_directories(dir / "home");
    std::ofstream(dir / "secret") << "monsters-secret-77a1\n";
    fs::permissions(dir / "secret", fs::perms(0600));
    service.signTokensWith("monsters-secret-77a1");
    accountId = service.addAccount("annabel", "pw-secret-3c4d");
    token = service.issueToken(accountId);
  }
  void TearDown() override {
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  std::string err() const { return slurp(dir / "stderr"); }
  void putSheet(bj::object sheet) {
    vorthune::SqliteSheetFile((dir / "sheets.sqlite").string()).put(accountId, "chr-1", std::move(sheet));
  }
  void startServing(const std::string& bundle = VORTHUNE_BUILD_DIR) {
    pid = vorthune::test::spawnWorldServer({"--secret-file", (dir / "secret").string(), "--sheets",
                                            (dir / "sheets.sqlite").string(), "--bundle", bundle, "--tcp-port", "0",
                                            "--ws-port", "0", "--tls-port", "0"},
                                           dir / "home", dir);
    ASSERT_GT(pid, 0);
    const std::optional<std::string> out = vorthune::test::waitUntilReady(pid, dir);
    ASSERT_TRUE(out) << "the program never got ready: " << err();
    tcpPort = vorthune::test::portLine(*out, "tcp port");
  }
  bj::object hello() const {
    return bj::object{{"t", "sim_hello"}, {"clientSimVersion", 1},   {"name", "Annabel"},
                      {"token", token},   {"characterId", "chr-1"}, {"clientPlatform", "linux"}};
  }
};

// Every event of a batch frame, in order.
std::vector<bj::object> eventsOf(const bj::object& frame) {
  std::vector<bj::object> out;
  if (const auto* evs = frame.if_contains("events"); evs && evs->is_array())
    for (const auto& e : evs->as_array())
      if (e.is_object()) out.push_back(e.as_object());
  return out;
}

// The heights' east meadow: the rats of its zone come in snapshot events
// once the player stands there.
TEST_F(WorldServerMonstersTest, APlayerOnTheMeadowReceivesItsRats) {
  putSheet(bj::object{{"sheetRevision", 1}, {"name", "Annabel"}, {"floorId", 101}, {"gridX", 124}, {"gridY", 96}});
  startServing();
  LineClient c(tcpPort);
  ASSERT_TRUE(c.connected());
  c.sendLine(hello());
  ASSERT_TRUE(c.until("sim_welcome")) << err();
  c.sendLine({{"t", "sim_ready"}});
  std::set<int64_t> rats;
  // Each batch is answered with a heartbeat: the server's answers pace the loop.
  for (int i = 0; i < 2000 && rats.size() < 6; ++i) {
    auto m = c.next();
    ASSERT_TRUE(m) << "the server went away: " << err();
    if (m->at("t").as_string() != "sim_events") continue;
    for (const auto& e : eventsOf(*m))
      if (e.at("type").as_string() == "entity_snapshot" && e.at("floorId").as_int64() == 101 &&
          e.at("spriteId").as_int64() == 1001)
        rats.insert(e.at("entityId").as_int64());
    c.sendLine({{"t", "sim_intent"}, {"intent", bj::object{{"type", "heartbeat"}}}});
  }
  EXPECT_GE(rats.size(), 6u) << "the zone's six and the nodes' rats";
  EXPECT_NE(err().find("wild spawns floor=101 monsters=6"), std::string::npos) << err();
}

}  // namespace
