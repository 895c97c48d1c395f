// The online client onlineWorld as the program composes it, against the real
// world server on loopback: the character list's way into a world (the
// entry's connect over the simulation session, the remote save, the local
// hotbar), then the same game screen. Every port of the running world is
// walked against the lists' "online" and "*" lines.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "net/public_origin.h"
#include "net/world_server/world_server_process.h"
#include "save/server_character_mapper.h"
#include "save/server_character_summary.h"
#include "save/sqlite_sheet_store.h"
#include "sim/server/account_auth.h"
#include "components/game/creatures/monster.h"
#include "wiring/world_composition.h"

using namespace vorthune;
namespace fs = std::filesystem;

namespace {

// Shared by both sides: it is written to the server's secret file and also signs the login token
// in this process. The two must match, since no account service takes part here.
constexpr const char* kOnlineSecret = "wiring-online-secret-7d21-long-enough-to-sign";

// Runs the real server for the suite: the constructor prepares its files, spawns it and waits, the
// destructor stops it and deletes its directory.
struct WorldServerProcess {
  fs::path dir = fs::path(VORTHUNE_BUILD_DIR) / "test-scratch" / ("wiring-online-" + std::to_string(::getpid()));
  pid_t pid = -1;
  // Stays 0 until the server has reported ready, so the fixture reads 0 as "never started".
  int wsPort = 0;
  // Used twice, as the server's stored sheet and as the summary the client plays from, so both
  // sides start with the same character on the same tile.
  boost::json::object sheet{{"sheetRevision", 1}, {"name", "Wira"}, {"floorId", 101}, {"gridX", 101}, {"gridY", 107}};

  WorldServerProcess() {
    fs::remove_all(dir);
    fs::create_directories(dir / "home");
    // The temporary stream closes at the end of this statement, so the secret is on disk before
    // the server is spawned.
    std::ofstream(dir / "secret") << kOnlineSecret << "\n";
    std::filesystem::permissions(dir / "secret", std::filesystem::perms(0600));
    // Account and character ids must equal those in the token and the login below.
    SqliteSheetFile((dir / "sheets.sqlite").string()).put("acc-w", "chr-w", sheet);
    // Port 0 lets the system pick free ports, so the one to dial has to be read from the server's
    // output.
    pid = test::spawnWorldServer({"--secret-file", (dir / "secret").string(), "--sheets",
                                  (dir / "sheets.sqlite").string(), "--bundle", VORTHUNE_BUILD_DIR, "--worlds",
                                  "world-1", "--tcp-port", "0", "--ws-port", "0", "--tls-port", "0"},
                                 dir / "home", dir);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (pid > 0 && std::chrono::steady_clock::now() < until) {
      const std::string out = test::slurp(dir / "stdout");
      if (out.find("ready\n") != std::string::npos) {
        // The marker is eight characters long: from "ws port 40123" the parse starts at the 4 and
        // stops at the first non-digit.
        wsPort = std::stoi(out.substr(out.find("ws port ") + 8));
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  ~WorldServerProcess() {
    // A failed spawn must not reach kill, where -1 would signal every process this user may
    // signal.
    if (pid > 0) {
      kill(pid, SIGTERM);
      if (test::waitForExit(pid) < 0 && pid > 0) kill(pid, SIGKILL);
    }
    std::error_code ec;
    // The error_code overload reports failure without throwing, which a destructor must not do.
    fs::remove_all(dir, ec);
  }
};

WorldServerProcess* onlineServer = nullptr;
wiring::WorldComposition* onlineWorld = nullptr;

class WiringOnline : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    onlineServer = new WorldServerProcess();
    // Leaves onlineWorld null; SetUp then fails on the port before it touches that pointer.
    if (!onlineServer->wsPort) return;
    onlineWorld = new wiring::WorldComposition([](wiring::WorldComposition& c, WorldEntryServices& entry) {
      const std::string origin = "http://127.0.0.1:" + std::to_string(onlineServer->wsPort);
      // Selected before connecting, because the login below carries no endpoint or connector of
      // its own.
      WebOrigins::setSelectedClusterOrigin(parsePublicGameOrigin(origin));
      WorldLoginRequest login;
      login.characterId = "chr-w";
      login.name = "Wira";
      login.shardId = "world-1";
      login.token = AccountAuth(kOnlineSecret).issueToken("acc-w", "s-w");
      c.await(entry.net->connect(login));
      ServerCharacterSummary summary;
      summary.id = "chr-w";
      summary.name = "Wira";
      summary.sheet = onlineServer->sheet;
      return c.playServerCharacter(entry, summary);
    });
  }
  static void TearDownTestSuite() {
    // Disconnect while the composition still exists to run the await, and while the server is
    // still up to hear it.
    if (onlineWorld) (void)onlineWorld->await(simSession().disconnect());
    delete onlineWorld;
    onlineWorld = nullptr;
    delete onlineServer;
    onlineServer = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(onlineServer->wsPort) << "the world server never got ready: "
                                      << test::slurp(onlineServer->dir / "stderr");
    ASSERT_TRUE(onlineWorld->ready()) << "the onlineWorld online world never bound its hero";
  }
};

TEST_F(WiringOnline, EveryPortIsSetOrListed) {
  ASSERT_TRUE(simSession().actorId) << "the world never welcomed the character";
  EXPECT_TRUE(wiring::everyPortWired(onlineWorld->walk(), "online"));
}

// Online the hero's actor is the world's name for it: a summon the world
// says is that actor's is the hero's own, another player's is not.
TEST_F(WiringOnline, TheHerosSummonsAreItsOwnUnderItsWorldName) {
  const std::optional<std::string> actor = simSession().actorId;
  ASSERT_TRUE(actor) << "the world never welcomed the character";
  CreatureManager& creatures = *onlineWorld->session->solo->creatureManager();
  EXPECT_EQ(creatures.localActorId(), *actor);
  // The summons differ only in owner id, so the two answers below can only come from that.
  auto summon = [&](const std::string& owner) {
    Monster::Stats stats;
    stats.displayName = "Bone Hound";
    stats.maxHitPoints = 40;
    stats.disposition.ownerActorId = owner;
    stats.disposition.summonId = "s-1";
    return std::make_shared<Monster>(stats, &creatures, 1001, onlineWorld->session->solo->worldManager(), 101, 107);
  };
  EXPECT_TRUE(creatures.isLocalOwnedSummon(*summon(*actor)));
  EXPECT_FALSE(creatures.isLocalOwnedSummon(*summon("someone-else")));
}

}  // namespace
