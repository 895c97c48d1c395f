// The local account service as tools/lan-world runs it, the real program
// on an accounts file beside a real world server: killed and started again,
// it signs the same player in to the same character, which enters the
// world; new accounts and characters never get an id given before; a
// character whose sheet the world keeps for another account is told so.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <boost/json.hpp>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include "net/account/account_http_transport.h"
#include "net/account/account_session.h"
#include "support/account_host_recorder.h"
#include "net/world_server/world_server_process.h"
#include "platform/runtime/executor.h"
#include "save/sqlite_sheet_store.h"

namespace lan_world_accounts_test {

namespace fs = std::filesystem;
using vorthune::test::LineClient;
using vorthune::test::slurp;

constexpr const char* kSecret = "lan-accounts-secret-7a41-0c5e9b2d8f3a6e17";
constexpr const char* kPassword = "pw-secret-8d2e";

class LanWorldAccounts : public ::testing::Test {
 protected:
  fs::path dir;
  pid_t world = -1, accounts = -1;
  int tcpPort = 0, accountsPort = 0;
  engine::VirtualExecutor ex;
  std::shared_ptr<engine::HttpClient> client = vorthune::HttpsAccountTransport::makeClient();
  vorthune::HttpsAccountTransport transport{client};

  void SetUp() override {
    dir = fs::path(::testing::TempDir()) / ("lan-world-accounts-" + std::to_string(std::random_device()()));
    fs::create_directories(dir / "home");
    std::ofstream(dir / "secret") << kSecret << "\n";
    fs::permissions(dir / "secret", fs::perms::owner_read | fs::perms::owner_write);
  }
  void TearDown() override {
    for (pid_t* p : {&world, &accounts})
      if (*p > 0) {
        kill(*p, SIGKILL);
        waitpid(*p, nullptr, 0);
      }
    client->close();
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  std::string accountsFile() const { return (dir / "accounts.sqlite").string(); }
  std::string origin() const { return "http://127.0.0.1:" + std::to_string(accountsPort); }

  // The service on its file (on the port it had before, once it had one),
  // as lan-world starts it; waits until it listens.
  void startAccounts() {
    accounts =
        vorthune::test::spawnBuildProgram("vorthune-account-fake",
                                          {"--secret-file", (dir / "secret").string(), "--accounts", accountsFile(),
                                           "--port", std::to_string(accountsPort), "--ping-port", "0", "--no-relay"},
                                          dir / "home", dir / "accounts.out", dir / "accounts.err");
    ASSERT_GT(accounts, 0);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    std::string out;
    while ((out = slurp(dir / "accounts.out")).find("account service on") == std::string::npos) {
      ASSERT_LT(std::chrono::steady_clock::now(), until) << slurp(dir / "accounts.err");
      ASSERT_NE(waitpid(accounts, nullptr, WNOHANG), accounts) << slurp(dir / "accounts.err");
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    accountsPort = std::atoi(out.c_str() + out.find("127.0.0.1:") + 10);
  }
  void killAccounts() {
    ASSERT_EQ(kill(accounts, SIGKILL), 0);  // no chance to write anything more
    waitpid(accounts, nullptr, 0);
    accounts = -1;
  }
  void startWorld() {
    world = vorthune::test::spawnWorldServer(
        {"--secret-file", (dir / "secret").string(), "--sheets", (dir / "sheets.sqlite").string(), "--empty-worlds",
         "--tcp-port", "0", "--ws-port", "0", "--tls-port", "0", "--account-service", origin()},
        dir / "home", dir);
    ASSERT_GT(world, 0);
    const auto out = vorthune::test::waitUntilReady(world, dir);
    ASSERT_TRUE(out) << slurp(dir / "stderr");
    tcpPort = vorthune::test::portLine(*out, "tcp port");
  }

  // A game's account client on its own settings, signed in to the service.
  struct Game {
    std::unique_ptr<engine::Preferences> prefs;
    engine::MemorySecureStorage keyring;
    vorthune::SecureAuthCredentialStorage store{keyring};
    vorthune::testsupport::AccountHostRecorder host;
    std::unique_ptr<vorthune::AccountSession> session;
  };
  std::unique_ptr<Game> game(const std::string& name) {
    auto g = std::make_unique<Game>();
    g->prefs = std::make_unique<engine::Preferences>(dir / (name + "-prefs.json"));
    g->host.origin = origin();
    g->session = std::make_unique<vorthune::AccountSession>(*g->prefs, g->store, transport, g->host);
    return g;
  }
  // Pumps the client's virtual clock while the programs answer in real time.
  template <class T>
  T await(engine::Future<T> f) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!f.isReady() && std::chrono::steady_clock::now() < until) {
      ex.advanceMs(2);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ex.runUntilIdle();
    EXPECT_TRUE(f.isReady());
    return f.get();
  }

  // The world's first answer to a hello for the character with the token.
  boost::json::object enter(const std::string& token, const std::string& characterId) {
    LineClient c(tcpPort);
    c.sendLine({{"t", "sim_hello"},
                {"clientSimVersion", 1},
                {"name", "Aldra"},
                {"token", token},
                {"characterId", characterId},
                {"clientPlatform", "linux"}});
    for (int i = 0; i < 200; ++i) {
      auto m = c.next();
      if (!m) break;
      const std::string t(m->at("t").as_string());
      if (t == "sim_welcome" || t == "sim_error") {
        c.sendLine({{"t", "sim_logout"}});
        (void)c.until("sim_logout_ack");
        return *m;
      }
    }
    return {{"t", "nothing"}};
  }
};

boost::json::object firstSheet(const char* name) {
  return {{"sheetRevision", 1}, {"name", name}, {"floorId", 101}, {"gridX", 101}, {"gridY", 107}};
}

TEST_F(LanWorldAccounts, AKilledServiceSignsThePlayerInAgainToTheSameCharacter) {
  startAccounts();
  startWorld();
  auto first = game("first");
  await(first->session->registerAccount("aldra_a", kPassword, "aldra@example.test"));
  ASSERT_TRUE(first->session->isSignedIn());
  const std::string accountId = *first->session->accountId;
  const vorthune::ServerCharacterSummary made = await(first->session->createCharacter("Aldra", firstSheet("Aldra")));
  boost::json::object welcome = enter(*first->session->token, made.id);
  ASSERT_EQ(welcome.at("t").as_string(), "sim_welcome") << boost::json::serialize(welcome);
  EXPECT_EQ(welcome.at("name").as_string(), "Aldra");

  // The file is the owner's alone, and all there is to the service.
  struct stat st {};
  ASSERT_EQ(::stat(accountsFile().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  killAccounts();
  startAccounts();

  // The remembered login of the running game still holds...
  EXPECT_EQ(await(first->session->checkSession()), vorthune::AccountSessionCheck::valid);
  // ...and a game started afresh signs in to the same account and character.
  auto again = game("again");
  await(again->session->login("aldra_a", kPassword));
  ASSERT_TRUE(again->session->isSignedIn());
  EXPECT_EQ(*again->session->accountId, accountId);
  const auto listed = await(again->session->listCharacters());
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].id, made.id);
  EXPECT_EQ(listed[0].name, "Aldra");
  welcome = enter(*again->session->token, listed[0].id);
  ASSERT_EQ(welcome.at("t").as_string(), "sim_welcome") << boost::json::serialize(welcome);
  EXPECT_EQ(welcome.at("name").as_string(), "Aldra");

  // A new player after the restart gets ids no one had.
  auto other = game("other");
  await(other->session->registerAccount("borin_b", kPassword, "borin@example.test"));
  const auto borin = await(other->session->createCharacter("Borin", firstSheet("Borin")));
  EXPECT_NE(*other->session->accountId, accountId);
  EXPECT_NE(borin.id, made.id);
  EXPECT_EQ(await(other->session->listCharacters()).size(), 1u);
}

// The service's own players are its board: a character is ranked by the
// numbers in the sheet the world handed back as it saved the character.
TEST_F(LanWorldAccounts, TheBoardRanksTheCharactersTheWorldHandedBack) {
  startAccounts();
  auto g = game("player");
  await(g->session->registerAccount("aldra_a", kPassword, "aldra@example.test"));
  const vorthune::ServerCharacterSummary made = await(g->session->createCharacter("Aldra", firstSheet("Aldra")));
  {
    // The gold she has earned in the world since.
    boost::json::object sheet = firstSheet("Aldra");
    sheet["sheetRevision"] = 2;
    sheet["gold"] = 4321;
    vorthune::SqliteSheetFile((dir / "sheets.sqlite").string()).put(*g->session->accountId, made.id, sheet);
  }
  startWorld();
  const boost::json::object welcome = enter(*g->session->token, made.id);
  ASSERT_EQ(welcome.at("t").as_string(), "sim_welcome") << boost::json::serialize(welcome);

  vorthune::LeaderboardQuery wealth;
  wealth.category = vorthune::LeaderboardCategory::wealth;
  std::vector<vorthune::LeaderboardEntry> board;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while ((board = await(g->session->fetchLeaderboard(wealth))).empty() && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_EQ(board.size(), 1u) << slurp(dir / "stderr");
  EXPECT_EQ(board[0].name, "Aldra");
  EXPECT_EQ(board[0].value, 4321);
  EXPECT_TRUE(board[0].mine);
  // A character the world never saved stands on the level board too, with
  // nothing for the wealth board.
  auto other = game("other");
  await(other->session->registerAccount("borin_b", kPassword, "borin@example.test"));
  (void)await(other->session->createCharacter("Borin", firstSheet("Borin")));
  const std::vector<vorthune::LeaderboardEntry> levels = await(other->session->fetchLeaderboard({}));
  ASSERT_EQ(levels.size(), 2u);
  EXPECT_EQ(levels[0].name, "Aldra");
  EXPECT_FALSE(levels[0].mine);
  EXPECT_EQ(levels[1].name, "Borin");
  EXPECT_TRUE(levels[1].mine);
  EXPECT_EQ(await(other->session->fetchLeaderboard(wealth)).size(), 1u);
}

// A world store that keeps a character's sheet for another account (an
// older service's ids) refuses it by name, once, not as a service outage.
TEST_F(LanWorldAccounts, ACharacterWhoseSheetIsAnotherAccountsIsRefusedByName) {
  startAccounts();
  auto g = game("player");
  await(g->session->registerAccount("aldra_a", kPassword, "aldra@example.test"));
  const auto made = await(g->session->createCharacter("Aldra", firstSheet("Aldra")));
  vorthune::SqliteSheetFile((dir / "sheets.sqlite").string()).put("acc-1", made.id, firstSheet("Old Aldra"));
  startWorld();
  const boost::json::object refused = enter(*g->session->token, made.id);
  ASSERT_EQ(refused.at("t").as_string(), "sim_error") << boost::json::serialize(refused);
  const std::string message(refused.at("message").as_string());
  EXPECT_NE(message.find(made.id), std::string::npos) << message;
  EXPECT_NE(message.find("another account"), std::string::npos) << message;
  EXPECT_EQ(message.find("account service unavailable"), std::string::npos) << message;
  EXPECT_TRUE(refused.at("fatal").as_bool());
}

// A damaged accounts file stops the service with a clear error, and stays
// as it was for the operator to look at.
TEST_F(LanWorldAccounts, ADamagedAccountsFileStopsTheStartAndIsLeftAsItWas) {
  const std::string damaged = std::string("SQLite format 3") + std::string(1, '\0') + std::string(4000, 'Z');
  std::ofstream(accountsFile(), std::ios::binary) << damaged;
  accounts = vorthune::test::spawnBuildProgram(
      "vorthune-account-fake", {"--accounts", accountsFile(), "--port", "0", "--ping-port", "0", "--no-relay"},
      dir / "home", dir / "accounts.out", dir / "accounts.err");
  ASSERT_GT(accounts, 0);
  EXPECT_EQ(vorthune::test::waitForExit(accounts), 1);
  const std::string err = slurp(dir / "accounts.err");
  EXPECT_NE(err.find("account store"), std::string::npos) << err;
  EXPECT_EQ(slurp(accountsFile()), damaged);
}

}  // namespace lan_world_accounts_test
