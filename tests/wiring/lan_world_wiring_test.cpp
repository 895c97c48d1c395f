// The game as `make run` builds it, composed as the program composes it,
// against tools/lan-world itself: its built-in public origin does not
// answer (as the real one does not from a LAN without the internet), so the
// game finds the account service of this machine, signs up, picks the
// service's cluster, makes a character and enters a world of that world
// server, with no other build and no setting changed by hand.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "../tools/fakes/connect_answering_port.h"
#include "net/account/account_session.h"
#include "net/public_origin.h"
#include "net/world_server/world_server_process.h"
#include "save/server_character_mapper.h"
#include "save/server_character_summary.h"
#include "wiring/world_composition.h"

using namespace vorthune;
namespace fs = std::filesystem;

namespace {

// The fixed ports tools/lan-world serves on: the account service, the
// world server's three, the co-op relay's two.
constexpr int kLanPorts[] = {8780, 8790, 8791, 8792, 8765, 8767};

bool portFree(int port) {
  try {
    fakes::ConnectAnsweringPort taken(port);  // binds as the servers do
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

struct LanWorld {
  fs::path dir = fs::path(VORTHUNE_BUILD_DIR) / "test-scratch" / ("wiring-lan-" + std::to_string(::getpid()));
  pid_t pid = -1;
  bool ready = false;

  LanWorld() {
    fs::remove_all(dir);
    fs::create_directories(dir / "home");
    const std::string script = fs::path(VORTHUNE_WIRING_LISTS).parent_path().parent_path() / "tools" / "lan-world";
    pid = test::spawnBuildProgram(script, {VORTHUNE_BUILD_DIR}, dir / "home", dir / "stdout", dir / "stderr");
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (pid > 0 && std::chrono::steady_clock::now() < until) {
      if (test::slurp(dir / "stdout").find("account service on ") != std::string::npos) {
        ready = true;
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  ~LanWorld() {
    if (pid > 0) {
      kill(pid, SIGTERM);  // as Ctrl-C: it stops both programs
      if (test::waitForExit(pid) < 0 && pid > 0) kill(pid, SIGKILL);
    }
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

LanWorld* lan = nullptr;
wiring::WorldComposition* lanGame = nullptr;
std::string enteredCharacter;

class WiringLanWorld : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    for (int port : kLanPorts)
      if (!portFree(port)) return;
    lan = new LanWorld();
    if (!lan->ready) return;
    lanGame = new wiring::WorldComposition([](wiring::WorldComposition& c, WorldEntryServices& entry) {
      // The built-in origin, silent: nothing listens on the discard port.
      WebOrigins::setDefaultClusterOriginSetting("https://127.0.0.1:9");
      AccountSession& account = entry.accountSession();
      // What the sign-in page does: the host setting back to its default, then the sign-up.
      c.await(account.setApiHost());
      c.await(account.registerAccount("lan_wired", "pw-secret-4b7e", "lan@example.test"));
      const std::vector<ClusterSummary> clusters = c.await(account.listClusters());
      if (clusters.empty()) throw std::runtime_error("the local service listed no cluster");
      account.selectCluster(clusters.front());
      const std::vector<WorldSummary> worlds = c.await(account.listWorlds());
      if (worlds.empty()) throw std::runtime_error("the local service listed no world");
      const ServerCharacterSummary made = c.await(account.createCharacter(
          "Lanwyn", boost::json::object{
                        {"sheetRevision", 1}, {"name", "Lanwyn"}, {"floorId", 101}, {"gridX", 101}, {"gridY", 107}}));
      enteredCharacter = made.id;
      // As the character list enters a listed world.
      c.await(entry.net->setSimHost(worlds.front().host));
      WorldLoginRequest login;
      login.characterId = made.id;
      login.name = made.name;
      login.shardId = worlds.front().id;
      login.token = account.token.value_or("");
      login.endpoint = worlds.front().endpoint();
      c.await(entry.net->connect(login));
      return c.playServerCharacter(entry, made);
    });
  }
  static void TearDownTestSuite() {
    if (lanGame) (void)lanGame->await(simSession().disconnect());
    delete lanGame;
    lanGame = nullptr;
    delete lan;
    lan = nullptr;
  }
  void SetUp() override {
    for (int port : kLanPorts)
      if (!lan && !portFree(port)) GTEST_SKIP() << "port " << port << " is taken: a lan-world of this machine runs";
    ASSERT_TRUE(lan && lan->ready) << "tools/lan-world never got ready: " << test::slurp(lan->dir / "stderr");
    ASSERT_TRUE(lanGame && lanGame->ready()) << "the game never entered the world";
  }
};

TEST_F(WiringLanWorld, TheGameOfMakeRunEntersAWorldOfLanWorld) {
  ASSERT_TRUE(simSession().actorId) << "the world never welcomed the character";
  EXPECT_EQ(simSession().shardId, std::optional<std::string>("world-1"));
  AccountSession& account = lanGame->services->worldEntry->accountSession();
  // The run signs in at this machine's service from now on.
  EXPECT_EQ(account.base().toString(), "http://127.0.0.1:8780");
  EXPECT_FALSE(defaultClusterPublicOrigin()) << "the silent built-in origin is left for the run";
  // The service keeps the account and the character in its file, 0600.
  const fs::path accounts = lan->dir / "home" / "data" / "vorthune" / "world-server" / "accounts.sqlite";
  ASSERT_TRUE(fs::exists(accounts));
  EXPECT_EQ(fs::status(accounts).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  const auto listed = lanGame->await(account.listCharacters());
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].id, enteredCharacter);
}

// Stopped while a character plays, the world server saves it and hands the
// sheet to the account service on its way out; the service must still be up.
TEST_F(WiringLanWorld, StoppedWhileACharacterPlaysTheServiceTakesItsLastSheet) {
  ASSERT_EQ(kill(lan->pid, SIGTERM), 0);  // as Ctrl-C
  ASSERT_GE(test::waitForExit(lan->pid), 0) << "tools/lan-world did not stop";
  const std::string err = test::slurp(lan->dir / "stderr");
  EXPECT_NE(err.find("shutdown character sheets saved=1"), std::string::npos) << err;
  EXPECT_EQ(err.find("account service kept no sheet"), std::string::npos) << err;
}

}  // namespace
