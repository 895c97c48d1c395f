// The real vorthune-world-server program, started from the test with its own
// scratch folder as HOME and XDG folders, on free loopback ports: what an
// operator sees when the start fails, and a player over TCP lines with a
// token the account fake signed, through SIGTERM and a restart.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/wait.h>
#include <sys/socket.h>
#include <unistd.h>

#include <boost/json.hpp>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <thread>

#include "../tools/fakes/account_service_fake.h"
#include "../tools/fakes/world_server_front.h"
#include "net/world_server/world_server_process.h"
#include "../../platform/net/socket_pump.h"
#include "platform/net/stream_socket.h"
#include "platform/net/websocket_channel.h"
#include "save/server_character_mapper.h"
#include "save/server_character_summary.h"
#include "save/sqlite_sheet_store.h"


namespace {

namespace fs = std::filesystem;
using vorthune::test::LineClient;
using vorthune::test::slurp;


class WorldServerProgramTest : public ::testing::Test {
 protected:
  fs::path dir;
  pid_t pid = -1;

  void SetUp() override {
    dir = fs::path(::testing::TempDir()) / ("world-server-program-" + std::to_string(std::random_device()()));
    fs::create_directories(dir / "home");
    std::ofstream(dir / "secret") << "program-secret-5e1f-long-enough-to-sign\n";
    fs::permissions(dir / "secret", fs::perms::owner_read | fs::perms::owner_write);
  }
  void TearDown() override {
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    std::error_code ec;
    fs::remove_all(dir, ec);
  }

  void start(std::vector<std::string> args) {
    pid = vorthune::test::spawnWorldServer(std::move(args), dir / "home", dir);
    ASSERT_GT(pid, 0);
  }
  int waitForExit() { return vorthune::test::waitForExit(pid); }
  std::string err() const { return slurp(dir / "stderr"); }
  // The game's bundle with one file of its assets changed: the rest linked.
  std::string bundleWith(const std::string& name, const std::string& folder, const std::string& file,
                         const std::function<void(boost::json::object&)>& change) const {
    const fs::path assets = fs::path(VORTHUNE_BUILD_DIR) / "assets";
    const fs::path bundle = dir / name;
    fs::create_directories(bundle / "assets" / folder);
    for (const auto& e : fs::directory_iterator(assets))
      if (e.path().filename() != folder)
        fs::create_directory_symlink(e.path(), bundle / "assets" / e.path().filename());
    for (const auto& e : fs::directory_iterator(assets / folder)) {
      const fs::path to = bundle / "assets" / folder / e.path().filename();
      if (e.path().filename() != file) {
        fs::create_symlink(e.path(), to);
        continue;
      }
      auto doc = boost::json::parse(slurp(e.path())).as_object();
      change(doc);
      std::ofstream(to) << boost::json::serialize(doc);
    }
    return bundle.string();
  }
  // A map change that takes out the layer of that class.
  static std::function<void(boost::json::object&)> without(const std::string& layer) {
    return [layer](boost::json::object& map) {
      boost::json::array kept;
      for (const auto& l : map.at("layers").as_array()) {
        const auto* c = l.as_object().if_contains("class");
        if (!(c && c->is_string() && c->as_string() == layer)) kept.push_back(l);
      }
      map["layers"] = std::move(kept);
    };
  }
};

// A sheet file left empty by a damaged disk, and a database of another kind.
std::pair<std::string, std::string> badSheetFiles(const fs::path& dir) {
  const std::string empty = (dir / "empty.sqlite").string(), foreign = (dir / "foreign.sqlite").string();
  std::ofstream(empty).flush();
  sqlite3* db = nullptr;
  sqlite3_open(foreign.c_str(), &db);
  sqlite3_exec(db, "CREATE TABLE recipes (name TEXT)", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  return {empty, foreign};
}

TEST_F(WorldServerProgramTest, BadStartsEndWithAClearErrorAndNeverShowTheSecret) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    int code;
    std::string says;
  };
  const std::string secret = (dir / "secret").string();
  const std::string open = (dir / "open-secret").string();
  std::ofstream(open) << "program-secret-5e1f-long-enough-to-sign\n";
  fs::permissions(open, fs::perms(0644));
  const std::string damaged = (dir / "damaged.sqlite").string();
  // Its start area without walls, without its ground, and a floor's zone
  // file cut short.
  const std::string wallless = bundleWith("bundle", "maps", "start_area.json", without("obstacles"));
  const std::string groundless = bundleWith("bundle-ground", "maps", "start_area.json", without("ground"));
  const std::string cutZone = bundleWith("bundle-cut-zone", "zones", "city_square.json", [](auto&) {});
  {
    const fs::path zone = fs::path(cutZone) / "assets" / "zones" / "city_square.json";
    const std::string whole = slurp(zone);
    std::ofstream(zone, std::ios::trunc) << whole.substr(0, whole.size() / 2);
  }
  const auto [empty, foreign] = badSheetFiles(dir);
  // A spawn node of the heights that names a creature no catalogue has.
  const std::string unknownCreature =
      bundleWith("bundle-creature", "zones", "start_area.json", [](boost::json::object& zones) {
        zones["spawns"].as_array().push_back(boost::json::object{{"x", 110}, {"y", 104}, {"creatureId", 987654}});
      });
  // A quest that hunts a creature no catalogue has, and a stair to a floor
  // no row has: the start check names the row and the name.
  const std::string questCreature = bundleWith("bundle-quest", "import", "quests.json", [](boost::json::object& doc) {
    doc["quests"].as_array().push_back(boost::json::object{{"id", "hunt_the_nothing"},
                                                           {"title", "Nothing"},
                                                           {"objective", "kill"},
                                                           {"targetClassNames", {"no_such_beast"}},
                                                           {"count", 1},
                                                           {"giver", "zezavu"},
                                                           {"rewardGold", 1}});
  });
  const std::string stairFloor =
      bundleWith("bundle-stair", "import", "dungeon_floors.json", [](boost::json::object& doc) {
        for (auto& f : doc["floors"].as_array())
          if (f.as_object().at("id").to_number<int64_t>() == -2)
            f.as_object()["stairs"].as_array()[0].as_object()["toFloor"] = -9;
      });
  const std::string shared = (dir / "shared-admins").string(), twoWords = (dir / "two-words-admins").string();
  std::ofstream(shared) << "acc-1\n";
  fs::permissions(shared, fs::perms(0666));
  std::ofstream(twoWords) << "# admins\nacc-1 acc-2\n";
  fs::permissions(twoWords, fs::perms(0600));
  std::ofstream(damaged, std::ios::binary) << "SQLite format 3" << std::string(1, '\0') << std::string(4000, 'Z');
  // A start on a bundle, on free ports.
  auto bundled = [&](const std::string& bundle) {
    return std::vector<std::string>{"--secret-file", secret, "--bundle",   bundle, "--tcp-port", "0",
                                    "--ws-port",     "0",    "--tls-port", "0"};
  };
  const std::vector<Case> cases = {
      {"no secret file", {"--tcp-port", "0"}, 2, "--secret-file is required"},
      {"a missing secret file", {"--secret-file", (dir / "nothing").string()}, 2, "cannot read the secret file"},
      {"an unknown flag", {"--secret-file", secret, "--fast"}, 2, "unknown flag: --fast"},
      {"a damaged sheet file", {"--secret-file", secret, "--sheets", damaged, "--empty-worlds"}, 1, damaged},
      {"an empty sheet file",
       {"--secret-file", secret, "--sheets", empty, "--empty-worlds"},
       1,
       "sheet store " + empty + " is an empty file (0 bytes)"},
      {"a database that holds no sheets",
       {"--secret-file", secret, "--sheets", foreign, "--empty-worlds"},
       1,
       "sheet store " + foreign + " is a database without character sheets"},
      {"a bundle without the game",
       {"--secret-file", secret, "--bundle", dir.string()},
       1,
       "cannot load the world content from " + dir.string()},
      {"a secret file others may read",
       {"--secret-file", open},
       2,
       "the secret file " + open + " is open to other users (chmod 600"},
      {"a missing admin list",
       {"--secret-file", secret, "--admins", (dir / "nobody").string()},
       2,
       "cannot read the admin list " + (dir / "nobody").string()},
      {"an admin list others may write",
       {"--secret-file", secret, "--admins", shared},
       2,
       "the admin list " + shared + " may be written by other users"},
      {"an admin list with a line of two words",
       {"--secret-file", secret, "--admins", twoWords},
       2,
       "the admin list " + twoWords + " line 2 is no account id"},
      {"a map without its walls", bundled(wallless), 1, "start_area.json for floor 101 has no obstacles layer"},
      {"a map without its ground", bundled(groundless), 1, "start_area.json for floor 101 has no ground layer"},
      {"a zone file cut short", bundled(cutZone), 1, "assets/zones/city_square.json is not valid JSON"},
      {"a spawn zone naming a missing creature", bundled(unknownCreature), 1,
       "Spawn zones of floor 101 (assets/zones/start_area.json) name a missing creature: 987654"},
      {"a quest naming a missing creature", bundled(questCreature), 1,
       "quest hunt_the_nothing names creature no_such_beast, which the bundle lacks"},
      {"a stair to a missing floor", bundled(stairFloor), 1, "floor -2 stair names floor -9, which the bundle lacks"},
  };
  for (const auto& k : cases) {
    start(k.args);
    EXPECT_EQ(waitForExit(), k.code) << k.what;
    const std::string text = err();
    EXPECT_NE(text.find(k.says), std::string::npos) << k.what << ": " << text;
    EXPECT_EQ(text.find("program-secret-5e1f-long-enough-to-sign"), std::string::npos) << k.what;
  }
  // The damaged files are still what they were.
  EXPECT_EQ(fs::file_size(damaged), 15u + 1u + 4000u);
  EXPECT_EQ(fs::file_size(empty), 0u);
  EXPECT_EQ(vorthune::test::sqliteRows(foreign, "SELECT name FROM sqlite_master WHERE type = 'table'"),
            std::vector<std::string>{"recipes"});
}

// A map without its water layer is one the loader may complete from the
// water tiles of its ground: the world starts on it, and the log says once
// which file lacked which layer.
TEST_F(WorldServerProgramTest, AMapWithoutItsWaterLayerStartsAndTheLogNamesIt) {
  const std::string dry = bundleWith("bundle-water", "maps", "start_area.json", without("water"));
  start({"--secret-file", (dir / "secret").string(), "--bundle", dry, "--worlds", "world-1", "--sheets",
         (dir / "sheets.sqlite").string(), "--tcp-port", "0", "--ws-port", "0", "--tls-port", "0"});
  ASSERT_TRUE(vorthune::test::waitUntilReady(pid, dir, std::chrono::seconds(120))) << err();
  const std::string text = err();
  const std::string line = "Map assets/maps/start_area.json for floor 101 has no water layer; built it";
  const size_t at = text.find(line);
  EXPECT_NE(at, std::string::npos) << text;
  EXPECT_EQ(text.find("has no water layer", at + line.size()), std::string::npos) << "more than one line\n" << text;
  ASSERT_EQ(kill(pid, SIGTERM), 0);
  EXPECT_EQ(waitForExit(), 0) << err();
}

class WorldServerPlayTest : public WorldServerProgramTest {
 protected:
  int tcpPort = 0, wsPort = 0, tlsPort = 0;
  std::string pin;
  std::string accountId;
  std::string token;
  // Plain http on loopback, as the server's --account-service reaches it.
  fakes::AccountServiceFake service{[] {
    fakes::LoopbackServerOptions plain;
    plain.tls = false;
    return plain;
  }()};

  void SetUp() override {
    WorldServerProgramTest::SetUp();
    service.signTokensWith("program-secret-5e1f-long-enough-to-sign");
    accountId = service.addAccount("annabel", "pw-secret-8d2e");
    token = service.issueToken(accountId);
    vorthune::SqliteSheetFile(sheets()).put(
        accountId, "chr-1",
        boost::json::object{{"sheetRevision", 1}, {"name", "Annabel"}, {"floorId", 101}, {"gridX", 101},
                            {"gridY", 107}, {"gold", 10}});
  }
  std::string sheets() const { return (dir / "sheets.sqlite").string(); }
  // Starts the program on free ports and reads them from its first lines.
  std::vector<std::string> extraFlags;  // after the ones every start passes
  void startServing() {
    std::vector<std::string> args = {"--secret-file", (dir / "secret").string(), "--sheets", sheets(), "--empty-worlds",
                                     "--tcp-port", "0", "--ws-port", "0", "--tls-port", "0"};
    args.insert(args.end(), extraFlags.begin(), extraFlags.end());
    start(std::move(args));
    const std::optional<std::string> out = vorthune::test::waitUntilReady(pid, dir, std::chrono::seconds(60));
    ASSERT_TRUE(out) << "the program never got ready: " << err();
    auto fact = [&](const std::string& name) {
      const size_t at = out->find(name + " ");
      return at == std::string::npos ? std::string() : out->substr(at + name.size() + 1, out->find('\n', at) - at - name.size() - 1);
    };
    ASSERT_FALSE(fact("tcp port").empty()) << *out;
    tcpPort = std::stoi(fact("tcp port"));
    wsPort = std::stoi(fact("ws port"));
    tlsPort = std::stoi(fact("tls port"));
    pin = fact("tls sha256");
  }
  boost::json::object hello(const std::string& withToken, const std::string& characterId = "chr-1") const {
    return boost::json::object{{"t", "sim_hello"},   {"clientSimVersion", 1},      {"name", "Annabel"},
                               {"token", withToken}, {"characterId", characterId}, {"clientPlatform", "linux"}};
  }
};

TEST_F(WorldServerPlayTest, PlaysOverTcpLinesSavesOnSigtermAndReadsTheSheetBack) {
  startServing();
  {
    LineClient c(tcpPort);
    ASSERT_TRUE(c.connected());
    c.sendLine(hello(token));
    auto welcome = c.until("sim_welcome");
    ASSERT_TRUE(welcome) << err();
    EXPECT_EQ(welcome->at("shardId").as_string(), "world-1");
    EXPECT_EQ(welcome->at("name").as_string(), "Annabel");
    c.sendLine({{"t", "sim_ready"}});
    c.sendLine({{"t", "sim_intent"}, {"intent", boost::json::object{{"type", "heartbeat"}}}});
    auto batch = c.until("sim_events");
    ASSERT_TRUE(batch);
    // The world list of a local account service reads who plays where from
    // the status the server keeps beside its sheets.
    const fs::path status = dir / "world-status.json";
    auto players = [&] {
      auto worlds = fakes::worldServerWorlds({"127.0.0.1", tcpPort, wsPort, tlsPort}, {"world-1", "world-2"}, "",
                                             slurp(status));
      return std::pair{worlds.at(0).at("playerCount").as_int64(), worlds.at(1).at("playerCount").as_int64()};
    };
    const auto counted = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (players() != std::pair<int64_t, int64_t>{1, 0} && std::chrono::steady_clock::now() < counted)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(players(), (std::pair<int64_t, int64_t>{1, 0})) << slurp(status);
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    EXPECT_EQ(waitForExit(), 0) << err();
    // What was still on its way, then the end.
    for (int i = 0; i < 1000 && c.next(); ++i) {
    }
    EXPECT_EQ(players(), (std::pair<int64_t, int64_t>{0, 0})) << "a stopped server counts nobody";
  }
  auto saved = vorthune::SqliteSheetFile(sheets()).load(accountId, "chr-1");
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->at("sheetRevision").as_int64(), 2);

  startServing();
  LineClient again(tcpPort);
  again.sendLine(hello(token));
  auto welcome = again.until("sim_welcome");
  ASSERT_TRUE(welcome) << err();
  EXPECT_EQ(welcome->at("name").as_string(), "Annabel");
  ASSERT_EQ(kill(pid, SIGTERM), 0);
  EXPECT_EQ(waitForExit(), 0) << err();
  EXPECT_EQ(vorthune::SqliteSheetFile(sheets()).load(accountId, "chr-1")->at("sheetRevision").as_int64(), 3);
}

// The operator reads who came and went in the log: one line each, with the
// account and the world, and never the token that let the player in.
TEST_F(WorldServerPlayTest, TheLogSaysWhoJoinedAndLeftWhichWorld) {
  startServing();
  {
    LineClient c(tcpPort);
    c.sendLine(hello(token));
    ASSERT_TRUE(c.until("sim_welcome")) << err();
    c.sendLine({{"t", "sim_ready"}});
    c.sendLine({{"t", "sim_logout"}});
    ASSERT_TRUE(c.until("sim_logout_ack")) << err();
  }
  auto lines = [&](const std::string& what) {
    std::vector<std::string> found;
    std::istringstream in(err());
    for (std::string line; std::getline(in, line);)
      if (line.find(what) != std::string::npos) found.push_back(line);
    return found;
  };
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (lines("player left").empty() && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  for (const char* what : {"player joined", "player left"}) {
    const auto found = lines(what);
    ASSERT_EQ(found.size(), 1u) << what << ": " << err();
    EXPECT_NE(found[0].find("shardId=world-1"), std::string::npos) << found[0];
    EXPECT_NE(found[0].find("accountId=" + accountId), std::string::npos) << found[0];
    EXPECT_NE(found[0].find("name=\"Annabel\""), std::string::npos) << found[0];
  }
  EXPECT_EQ(err().find(token), std::string::npos);
  EXPECT_EQ(err().find(token.substr(token.rfind('.') + 1)), std::string::npos) << "a token's signature was logged";
  ASSERT_EQ(kill(pid, SIGTERM), 0);
  EXPECT_EQ(waitForExit(), 0) << err();
}

// The admin right is the operator's to give: the accounts named in the
// server's admin list run admin commands, and no other does, whatever its
// hello claims. The log names each admin who joins.
TEST_F(WorldServerPlayTest, OnlyTheAccountsOfTheOperatorsAdminListRunAdminCommands) {
  const std::string otherAccount = service.addAccount("bertrand", "pw-secret-3c9a");
  vorthune::SqliteSheetFile(sheets()).put(otherAccount, "chr-2",
                                          boost::json::object{{"sheetRevision", 1}, {"name", "Bertrand"}, {"floorId", 101},
                                                              {"gridX", 101}, {"gridY", 109}});
  const fs::path admins = dir / "admins";
  std::ofstream(admins) << "# the world's admins\n\n  " << accountId << "  \n";
  fs::permissions(admins, fs::perms(0600));
  extraFlags = {"--admins", admins.string()};
  startServing();
  LineClient admin(tcpPort), player(tcpPort);
  admin.sendLine(hello(token));
  boost::json::object claim = hello(service.issueToken(otherAccount), "chr-2");
  claim["name"] = "Bertrand";
  claim["admin"] = true;  // a client's word, which counts for nothing
  claim["role"] = "admin";
  player.sendLine(claim);
  for (LineClient* c : {&admin, &player}) {
    ASSERT_TRUE(c->until("sim_welcome")) << err();
    c->sendLine({{"t", "sim_ready"}});
    c->sendLine({{"t", "sim_intent"}, {"intent", boost::json::object{{"type", "chat"}, {"text", "/where"}}}});
  }
  // The first event of `type` among the batches this player is sent.
  auto firstEvent = [](LineClient& c, const std::string& type) -> std::optional<boost::json::object> {
    while (auto m = c.until("sim_events"))
      for (const auto& e : m->at("events").as_array())
        if (e.as_object().at("type").as_string() == type) return e.as_object();
    return std::nullopt;
  };
  auto applied = firstEvent(admin, "admin_command_applied");
  ASSERT_TRUE(applied) << err();
  EXPECT_EQ(applied->at("command").as_string(), "/where");
  EXPECT_EQ(applied->at("message").as_string().find("You are at "), 0u) << applied->at("message");
  auto refused = firstEvent(player, "chat_rejected");
  ASSERT_TRUE(refused) << err();
  EXPECT_EQ(refused->at("reason").as_string(), "admin_only");
  EXPECT_NE(err().find("admin joined shardId=world-1 accountId=" + accountId), std::string::npos) << err();
  EXPECT_EQ(err().find("admin joined shardId=world-1 accountId=" + otherAccount), std::string::npos) << err();
  ASSERT_EQ(kill(pid, SIGTERM), 0);
  EXPECT_EQ(waitForExit(), 0) << err();
}

// "/grantvyre" on a world server goes to the account service with the
// typing admin's own session: the service's admin grants and the player
// online sees the coins at once; the service refuses a world admin it does
// not know as one, and names no player it does not have.
TEST_F(WorldServerPlayTest, AVyreGrantGoesToTheAccountServiceWithTheAdminsOwnSession) {
  const std::string overseer = service.addAccount("overseer", "pw-secret-7a1b", "", "admin");
  service.addCharacter(overseer, "Overseer", {});
  service.addCharacter(accountId, "Annabel", {});
  vorthune::SqliteSheetFile(sheets()).put(
      overseer, "chr-9",
      boost::json::object{
          {"sheetRevision", 1}, {"name", "Overseer"}, {"floorId", 101}, {"gridX", 101}, {"gridY", 109}});
  const fs::path admins = dir / "admins";
  std::ofstream(admins) << overseer << "\n" << accountId << "\n";  // Annabel: a world admin only
  fs::permissions(admins, fs::perms(0600));
  extraFlags = {"--account-service", service.origin(), "--admins", admins.string()};
  startServing();
  LineClient admin(tcpPort), player(tcpPort);
  boost::json::object overseerHello = hello(service.issueToken(overseer), "chr-9");
  overseerHello["name"] = "Overseer";
  admin.sendLine(overseerHello);
  player.sendLine(hello(token));
  for (LineClient* c : {&admin, &player}) {
    ASSERT_TRUE(c->until("sim_welcome")) << err();
    c->sendLine({{"t", "sim_ready"}});
  }
  auto say = [](LineClient& c, const std::string& text) {
    c.sendLine({{"t", "sim_intent"}, {"intent", boost::json::object{{"type", "chat"}, {"text", text}}}});
  };
  auto firstEvent = [](LineClient& c, std::initializer_list<const char*> types) -> std::optional<boost::json::object> {
    while (auto m = c.until("sim_events"))
      for (const auto& e : m->at("events").as_array())
        for (const char* type : types)
          if (e.as_object().at("type").as_string() == type) return e.as_object();
    return std::nullopt;
  };
  say(admin, "/grantvyre Annabel 50");
  auto applied = firstEvent(admin, {"admin_command_applied", "chat_rejected"});
  ASSERT_TRUE(applied) << err();
  EXPECT_EQ(applied->at("message").as_string(), "Granted 50 Vyre Coins to Annabel. Their balance is now 50.")
      << boost::json::serialize(*applied);
  EXPECT_EQ(service.vyreCoins(accountId), 50);
  auto granted = firstEvent(player, {"vyre_coins_granted"});
  ASSERT_TRUE(granted) << err();
  EXPECT_EQ(granted->at("amount").as_int64(), 50);
  EXPECT_EQ(granted->at("vyreCoinsAfter").as_int64(), 50);

  say(admin, "/grantvyre Nobody 5");
  auto unknown = firstEvent(admin, {"admin_command_applied", "chat_rejected"});
  ASSERT_TRUE(unknown) << err();
  EXPECT_EQ(unknown->at("reason").as_string(), "admin_grantvyre_unknown_player");
  say(player, "/grantvyre Overseer 5");
  auto refused = firstEvent(player, {"admin_command_applied", "chat_rejected"});
  ASSERT_TRUE(refused) << err();
  EXPECT_EQ(refused->at("reason").as_string(), "admin_only");
  EXPECT_EQ(service.vyreCoins(overseer), 0);
  EXPECT_NE(err().find("admin grantvyre accountId=" + overseer), std::string::npos) << err();
  EXPECT_NE(err().find("outcome=granted to " + accountId), std::string::npos) << err();
  ASSERT_EQ(kill(pid, SIGTERM), 0);
  EXPECT_EQ(waitForExit(), 0) << err();
}

// A hero made on the account service plays on the world server, reaches
// level 30 there and logs out: the account service's character list then
// shows level 30, read as the game's character list reads it, and the hero
// comes back at 30 on its next entry.
TEST_F(WorldServerPlayTest, TheLevelReachedOnlineIsWhatTheCharacterListShowsAndWhatComesBack) {
  const std::string characterId =
      service.addCharacter(accountId, "Mira", boost::json::object{{"appearance", boost::json::object{}}});
  const fs::path admins = dir / "admins";
  std::ofstream(admins) << accountId << "\n";
  fs::permissions(admins, fs::perms(0600));
  extraFlags = {"--account-service", service.origin(), "--admins", admins.string()};
  startServing();
  // The level of the hero as the character list shows it.
  auto listedLevel = [&]() -> int64_t {
    for (const auto& c : service.characters(accountId)) {
      const auto summary = vorthune::ServerCharacterSummary::fromJson(c.as_object(), vorthune::codec::WireTime{});
      if (summary.id == characterId) return vorthune::characterSaveFromServer(summary, {}).world.level();
    }
    return 0;
  };
  ASSERT_EQ(listedLevel(), 1);
  auto firstEvent = [](LineClient& c, const std::string& type) -> std::optional<boost::json::object> {
    while (auto m = c.until("sim_events"))
      for (const auto& e : m->at("events").as_array())
        if (e.as_object().at("type").as_string() == type) return e.as_object();
    return std::nullopt;
  };
  {
    LineClient c(tcpPort);
    c.sendLine(hello(token, characterId));
    ASSERT_TRUE(c.until("sim_welcome")) << err();
    c.sendLine({{"t", "sim_ready"}});
    c.sendLine({{"t", "sim_intent"}, {"intent", boost::json::object{{"type", "chat"}, {"text", "/setlevel 30"}}}});
    auto applied = firstEvent(c, "admin_command_applied");
    ASSERT_TRUE(applied) << err();
    EXPECT_EQ(applied->at("message").as_string(), "You are now level 30 (was 1).");
    // The game's own leave.
    c.sendLine({{"t", "sim_checkpoint"}});
    ASSERT_TRUE(c.until("sim_checkpoint_ack")) << err();
    c.sendLine({{"t", "sim_logout"}});
    ASSERT_TRUE(c.until("sim_logout_ack")) << err();
  }
  const auto handedBack = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (listedLevel() != 30 && std::chrono::steady_clock::now() < handedBack)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(listedLevel(), 30) << boost::json::serialize(service.characters(accountId)) << err();
  // The level the hero enters with, saved again before it leaves.
  auto levelOnEntry = [&]() -> int64_t {
    LineClient c(tcpPort);
    c.sendLine(hello(token, characterId));
    if (!c.until("sim_welcome")) return -1;
    c.sendLine({{"t", "sim_ready"}});
    std::optional<boost::json::object> snapshot;
    while ((snapshot = c.until("sim_snapshot")) && !snapshot->contains("actor")) {
    }
    if (!snapshot) return -1;
    c.sendLine({{"t", "sim_checkpoint"}});
    return c.until("sim_checkpoint_ack") ? snapshot->at("actor").at("level").as_int64() : -1;
  };
  EXPECT_EQ(levelOnEntry(), 30) << err();
  ASSERT_EQ(kill(pid, SIGTERM), 0);
  EXPECT_EQ(waitForExit(), 0) << err();
  // A world server on an empty store takes the sheet a world server sealed,
  // with its revision, so the service takes its next hand-over too.
  for (const char* side : {"", "-wal", "-shm"}) fs::remove(sheets() + side);
  startServing();
  EXPECT_EQ(levelOnEntry(), 30) << err();
  ASSERT_EQ(kill(pid, SIGTERM), 0);
  EXPECT_EQ(waitForExit(), 0) << err();
  EXPECT_EQ(err().find("account service kept no sheet"), std::string::npos) << err();
}

// Only a world server, by the seal of the shared secret, hands the account
// service a sheet: the player's own token never writes one. A sheet older
// than the one kept never replaces it, and a character of another account
// is not found.
TEST_F(WorldServerPlayTest, TheAccountFakeKeepsOnlyTheNewestSealedSheetOfItsOwnCharacters) {
  const std::string characterId = service.addCharacter(accountId, "Mira", boost::json::object{});
  const std::string other = service.addAccount("bertrand", "pw-secret-3c9a");
  const std::string path = "/characters/" + characterId + "/sheet";
  vorthune::AccountAuth worldServer("program-secret-5e1f-long-enough-to-sign");
  auto sealed = [&](const std::string& account, const std::string& character) {
    return [&worldServer, account, character](const std::string& sheet) {
      return worldServer.sheetSeal(account, character, sheet);
    };
  };
  auto unsealed = [](const std::string&) { return std::string(); };
  struct Case {
    std::string token;
    int revision;
    std::function<std::string(const std::string&)> seal;
    int status;
  } cases[] = {
      {token, 4, sealed(accountId, characterId), 200}, {token, 3, sealed(accountId, characterId), 409},
      {token, 4, sealed(accountId, characterId), 200}, {token, 6, sealed(accountId, characterId), 200},
      {token, 5, sealed(accountId, characterId), 409}, {token, 9, unsealed, 403},
      {token, 9, sealed(accountId, "chr-other"), 403}, {service.issueToken(other), 9, sealed(other, characterId), 404}};
  for (const Case& k : cases) {
    const boost::json::object sheet{{"sheetRevision", k.revision}, {"gold", 999999}};
    const std::string text = boost::json::serialize(sheet);
    boost::json::object put{{"sheet", sheet}};  // what a player's own client might send
    if (const std::string seal = k.seal(text); !seal.empty()) put = {{"sealedSheet", text}, {"seal", seal}};
    const std::string body = boost::json::serialize(put);
    const std::string answer = vorthune::test::httpExchange(
        service.port(), "PUT " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " + k.token +
                            "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
                            "\r\nConnection: close\r\n\r\n" + body);
    EXPECT_EQ(answer.substr(0, 12), "HTTP/1.1 " + std::to_string(k.status)) << k.revision << ": " << answer;
  }
  EXPECT_EQ(service.characters(accountId).at(0).at("sheet").at("sheetRevision").as_int64(), 6);
}

TEST_F(WorldServerPlayTest, ABadTokenIsRefusedAndAnOversizeLineClosesOnlyItsConnection) {
  startServing();
  LineClient player(tcpPort);
  player.sendLine(hello(token));
  ASSERT_TRUE(player.until("sim_welcome")) << err();

  LineClient forger(tcpPort);
  const std::string forged = token.substr(0, token.find('.')) + ".bm90IGEgc2lnbmF0dXJl";
  forger.sendLine(hello(forged));
  auto refusal = forger.until("sim_error");
  ASSERT_TRUE(refusal);
  EXPECT_EQ(refusal->at("message").as_string(), "invalid token");
  EXPECT_TRUE(refusal->at("fatal").as_bool());

  LineClient flooder(tcpPort);
  const std::string chunk(1 << 20, 'x');
  for (int i = 0; i < 9 && flooder.send(chunk); ++i) {
  }
  EXPECT_FALSE(flooder.next()) << "an endless line left its connection open";

  player.sendLine({{"t", "sim_ready"}});
  player.sendLine({{"t", "sim_intent"}, {"intent", boost::json::object{{"type", "heartbeat"}}}});
  EXPECT_TRUE(player.until("sim_events"));
  EXPECT_EQ(err().find("program-secret-5e1f-long-enough-to-sign"), std::string::npos);
  EXPECT_EQ(err().find(token), std::string::npos);
}

// Over WebSocket a player that offers compression is told the server keeps
// no context and reads every deflated message alone; one that offers none
// reads plain frames. Both play on one floor and hear each other's step.
TEST_F(WorldServerPlayTest, ACompressingPeerReadsEachMessageAloneAndAPlainOneReadsText) {
  const std::string second = service.addAccount("bertrand", "pw-secret-77aa");
  const std::string secondToken = service.issueToken(second);
  vorthune::SqliteSheetFile(sheets()).put(
      second, "chr-2",
      boost::json::object{
          {"sheetRevision", 1}, {"name", "Bertrand"}, {"floorId", 101}, {"gridX", 103}, {"gridY", 107}});
  startServing();
  vorthune::test::RawWebSocket zipped(wsPort,
                                      "Sec-WebSocket-Extensions: permessage-deflate; client_max_window_bits\r\n");
  vorthune::test::RawWebSocket plain(wsPort);
  ASSERT_TRUE(zipped.connected() && plain.connected()) << err();
  EXPECT_NE(zipped.head().find("server_no_context_takeover"), std::string::npos) << zipped.head();
  EXPECT_EQ(plain.head().find("Sec-WebSocket-Extensions"), std::string::npos) << plain.head();
  zipped.sendLine(hello(token));
  plain.sendLine(hello(secondToken, "chr-2"));
  ASSERT_TRUE(zipped.until("sim_welcome")) << err();
  ASSERT_TRUE(plain.until("sim_welcome")) << err();
  for (auto* w : {&zipped, &plain}) w->sendLine({{"t", "sim_ready"}});
  zipped.sendLine(
      {{"t", "sim_intent"},
       {"intent",
        boost::json::object{
            {"type", "move_start"}, {"floorId", 101}, {"fromX", 101}, {"fromY", 107}, {"dirX", 0}, {"dirY", 1}}}});
  // Each hears the other's step (its own never comes back to it).
  auto hearsAStep = [](vorthune::test::RawWebSocket& w) {
    for (int i = 0; i < 400; ++i) {
      auto m = w.until("sim_events");
      if (!m) return false;
      for (const auto& e : m->at("events").as_array())
        if (e.at("type").as_string() == "move_started") return true;
    }
    return false;
  };
  ASSERT_TRUE(hearsAStep(plain)) << err();
  plain.sendLine(
      {{"t", "sim_intent"},
       {"intent",
        boost::json::object{
            {"type", "move_start"}, {"floorId", 101}, {"fromX", 103}, {"fromY", 107}, {"dirX", 0}, {"dirY", 1}}}});
  ASSERT_TRUE(hearsAStep(zipped)) << err();
  EXPECT_GE(zipped.deflatedMessages(), 2) << "the long messages came plain";
  EXPECT_EQ(plain.deflatedMessages(), 0);
}

TEST_F(WorldServerPlayTest, TheWebSocketRouteAndDirectTlsWithThePrintedPinJoinTheNamedWorld) {
  // A second player, so that no session takes over another's here.
  const std::string second = service.addAccount("bertrand", "pw-secret-77aa");
  const std::string secondToken = service.issueToken(second);
  vorthune::SqliteSheetFile(sheets()).put(
      second, "chr-2",
      boost::json::object{{"sheetRevision", 1}, {"name", "Bertrand"}, {"floorId", 101}, {"gridX", 101},
                          {"gridY", 107}});
  startServing();
  ASSERT_EQ(pin.size(), 64u);
  engine::VirtualExecutor ex;
  // Held until the players leave below, while the server still runs.
  std::vector<std::shared_ptr<engine::WebSocketChannel>> kept;
  // The welcome's world, or "" when the channel failed or nothing came.
  auto play = [&](engine::ConnectionTask socket, const std::string& route, const boost::json::object& hi) {
    auto channel = engine::openWebSocketChannel(std::move(socket), "127.0.0.1", route);
    kept.push_back(channel);
    if (!sockettest::pumpUntil(ex, [&] { return channel->ready().isReady(); }) || channel->ready().hasError())
      return std::string();
    auto welcome = std::make_shared<std::optional<boost::json::object>>();
    channel->listen(
        [welcome](std::string data, bool) {
          auto m = boost::json::parse(data).as_object();
          if (m.at("t").as_string() == "sim_welcome") *welcome = m;
        },
        [](auto) {});
    channel->sendText(boost::json::serialize(hi));
    sockettest::pumpUntil(ex, [&] { return welcome->has_value(); });
    return *welcome ? std::string((*welcome)->at("shardId").as_string()) : std::string();
  };
  EXPECT_EQ(play(engine::connectTcp("127.0.0.1", wsPort, engine::milliseconds(5000)), "/sim?world=world-2",
                 hello(token)),
            "world-2");
  engine::TlsOptions pinned;
  pinned.pinnedSha256 = pin;
  EXPECT_EQ(play(engine::connectTls("127.0.0.1", tlsPort, pinned, engine::milliseconds(5000)), "/sim?world=world-2",
                 hello(secondToken, "chr-2")),
            "world-2");
  // The players leave first: the channels close while the server is there.
  for (auto& channel : kept) {
    auto closing = channel->close();
    sockettest::pumpUntil(ex, [&] { return closing.isReady(); });
  }
  kept.clear();
  sockettest::pumpFor(ex);
  ASSERT_EQ(kill(pid, SIGTERM), 0);
  EXPECT_EQ(waitForExit(), 0) << err();
}

// An operator's second start: the data folder and every file in it are
// the server's user's alone, and the players' pin is the one of the first.
TEST_F(WorldServerPlayTest, TheDataFolderIsPrivateAndTheTlsPinStaysAcrossRestarts) {
  const fs::path data = dir / "home" / "data" / "vorthune" / "world-server";
  fs::create_directories(data);
  fs::permissions(data, fs::perms(0755));
  const std::vector<std::string> args = {"--secret-file", (dir / "secret").string(), "--empty-worlds", "--tcp-port",
                                         "0", "--ws-port", "0", "--tls-port", "0"};
  auto serve = [&] {
    start(args);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (slurp(dir / "stdout").find("ready\n") == std::string::npos && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const std::string out = slurp(dir / "stdout");
    // A second server on the same data is refused, in a world server's words.
    fs::create_directories(dir / "second");
    pid_t second = vorthune::test::spawnWorldServer(args, dir / "home", dir / "second");
    EXPECT_EQ(vorthune::test::waitForExit(second), 1);
    const std::string refusal = slurp(dir / "second" / "stderr");
    EXPECT_NE(refusal.find("another world server already keeps its sheets in"), std::string::npos) << refusal;
    EXPECT_EQ(refusal.find("co-op"), std::string::npos) << refusal;
    const size_t at = out.find("tls sha256 ");
    EXPECT_NE(at, std::string::npos) << err();
    std::string pinned = at == std::string::npos ? "" : out.substr(at + 11, 64);
    kill(pid, SIGTERM);
    EXPECT_EQ(waitForExit(), 0) << err();
    return pinned;
  };
  const std::string first = serve();
  ASSERT_EQ(first.size(), 64u);
  EXPECT_EQ(serve(), first) << "a restart changed the pin";
  EXPECT_EQ(fs::status(data).permissions() & fs::perms::all, fs::perms::owner_all);
  int files = 0;
  for (const auto& e : fs::directory_iterator(data)) {
    ++files;
    EXPECT_EQ(fs::status(e.path()).permissions() & (fs::perms::group_all | fs::perms::others_all), fs::perms::none)
        << e.path();
  }
  EXPECT_GE(files, 5) << "the sheets and the stores beside them, the certificate and its key";
  EXPECT_TRUE(fs::exists(data / "tls-key.pem"));
}

TEST_F(WorldServerProgramTest, HelpSaysWhatEachFlagDoes) {
  start({"--help"});
  EXPECT_EQ(waitForExit(), 0);
  const std::string out = slurp(dir / "stdout");
  for (const char* flag : {"--secret-file", "--worlds", "--max-connections", "--hello-deadline-ms",
                           "--unfinished-deadline-ms", "--postgres"})
    EXPECT_NE(out.find(flag), std::string::npos) << flag;
  // The limits a connection lives under, before its hello and after it.
  for (const char* limit : {"before its hello, 32 lines of at most 16 KiB", "lines of at most 256 KiB",
                            "each finished within 30 s", "3 messages over 64 KiB", "10 chat lines in 10 s"})
    EXPECT_NE(out.find(limit), std::string::npos) << limit << "\n" << out;
}

// Near the descriptor limit the server stops accepting before the process
// runs out, a --max-connections above that limit included: it says so, does
// not spin, and answers the waiting player once connections close.
TEST_F(WorldServerPlayTest, AtTheDescriptorLimitANewPlayerIsAnsweredOnceConnectionsClose) {
  pid = vorthune::test::spawnWorldServer(
      {"--secret-file", (dir / "secret").string(), "--sheets", sheets(), "--empty-worlds", "--tcp-port", "0",
       "--ws-port", "0", "--tls-port", "0", "--max-per-address", "1000", "--hello-deadline-ms", "600000",
       "--max-connections", "2000"},
      dir / "home", dir, {"/usr/bin/prlimit", "--nofile=128:128", "--"});
  ASSERT_GT(pid, 0);
  int port = 0;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (port == 0 && std::chrono::steady_clock::now() < until) {
    const std::string out = slurp(dir / "stdout");
    if (out.find("ready\n") != std::string::npos) port = std::stoi(out.substr(out.find("tcp port ") + 9));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_GT(port, 0) << err();
  // More connections than descriptors would leave the server none of its own.
  EXPECT_NE(err().find("--max-connections 2000 is more than the descriptor limit allows (128 descriptors, 64 kept "
                       "for the server's files); taking 64"),
            std::string::npos)
      << err();
  std::vector<std::unique_ptr<LineClient>> silent;
  for (int i = 0; i < 100; ++i) silent.push_back(std::make_unique<LineClient>(port));
  const auto paused = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (err().find("accept paused") == std::string::npos && std::chrono::steady_clock::now() < paused)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_NE(err().find("accept paused: 64 connections open, the most this server takes"), std::string::npos)
      << err();

  LineClient player(port);
  ASSERT_TRUE(player.connected()) << "the kernel holds it in the backlog";
  player.sendLine(hello(token));
  silent.clear();
  auto welcome = player.until("sim_welcome");
  ASSERT_TRUE(welcome) << err();
  EXPECT_NE(err().find("accepting again"), std::string::npos);
  ASSERT_EQ(kill(pid, SIGTERM), 0);
  EXPECT_EQ(waitForExit(), 0) << err();
}

}  // namespace
