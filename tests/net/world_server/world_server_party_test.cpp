// A party over a restart of the real vorthune-world-server program, killed
// outright or stopped: as its members come back over TCP lines the party
// forms again (the first two back make it, under its old leader), a member
// who comes back later joins it, and a member who had left it before the
// restart stays out.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/json.hpp>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

#include "net/world_server/world_server_process.h"

namespace vorthune {
namespace world_server_party_test {

namespace bj = boost::json;
namespace fs = std::filesystem;
using test::slurp;

constexpr const char* kSecret = "party-test-secret-7d2e-long-enough-to-sign";

struct Member {
  std::string id;
  std::unique_ptr<test::LineClient> line;
  int request = 0;

  bool join(int port) {
    line = std::make_unique<test::LineClient>(port);
    return test::helloAndReady(*line, kSecret, id);
  }
  void send(bj::object intent) {
    intent["actorId"] = "chr-" + id;
    intent["requestId"] = id + "-" + std::to_string(++request);
    line->sendLine({{"t", "sim_intent"}, {"intent", std::move(intent)}});
  }
  // The next event of `type` this member gets; none when the line ended.
  std::optional<bj::object> awaitEvent(const std::string& type) {
    while (auto m = line->until("sim_events")) {
      for (const auto& e : m->at("events").as_array())
        if (e.as_object().at("type").as_string() == type) return e.as_object();
    }
    return std::nullopt;
  }
  // The members of the next party update with members (the leader first
  // when it leads), as "leader: a b c".
  std::string awaitParty() {
    while (auto u = awaitEvent("party_updated")) {
      const auto& members = u->at("members").as_array();
      if (members.empty()) continue;
      std::string out = std::string(u->at("leaderActorId").as_string()) + ":";
      for (const auto& m : members) out += " " + std::string(m.at("actorId").as_string());
      return out;
    }
    return "none";
  }
};

// How the first run ends.
enum class Ending { killed, stopped };

class WorldServerPartyTest : public ::testing::TestWithParam<Ending> {
 protected:
  fs::path dir;
  pid_t pid = -1;
  int port = 0;
  std::map<std::string, Member> members;

  void SetUp() override {
    dir = fs::path(::testing::TempDir()) /
          ("party-" + std::to_string(getpid()) + (GetParam() == Ending::killed ? "-killed" : "-stopped"));
    fs::remove_all(dir);
    fs::create_directories(dir / "home");
    std::ofstream(dir / "secret") << kSecret << "\n";
    fs::permissions(dir / "secret", fs::perms::owner_read | fs::perms::owner_write);
    std::vector<std::pair<std::string, bj::object>> sheets;
    int x = 100;
    for (const char* id : {"a", "b", "c", "d"}) {
      sheets.emplace_back(id, bj::object{{"sheetRevision", 1}, {"name", std::string("Hero ") + id}, {"floorId", 101},
                                         {"gridX", x++}, {"gridY", 107}});
      members[id].id = id;
    }
    ASSERT_TRUE(test::storeSqliteSheets(dir / "sheets.sqlite", sheets));
  }
  void TearDown() override {
    end(Ending::killed);
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  void start() {
    pid = test::spawnWorldServer({"--secret-file", (dir / "secret").string(), "--sheets",
                                  (dir / "sheets.sqlite").string(), "--bundle", VORTHUNE_BUILD_DIR, "--worlds",
                                  "world-1", "--tcp-port", "0", "--ws-port", "0", "--tls-port", "0"},
                                 dir / "home", dir);
    ASSERT_GT(pid, 0);
    auto out = test::waitUntilReady(pid, dir);
    ASSERT_TRUE(out) << slurp(dir / "stderr");
    port = test::portLine(*out, "tcp port");
  }
  void end(Ending how) {
    if (pid <= 0) return;
    kill(pid, how == Ending::killed ? SIGKILL : SIGTERM);
    if (how == Ending::stopped) {
      EXPECT_EQ(test::waitForExit(pid), 0) << slurp(dir / "stderr");
    } else {
      waitpid(pid, nullptr, 0);
      pid = -1;
    }
    for (auto& [id, m] : members) m.line.reset();
  }
  Member& m(const std::string& id) { return members.at(id); }
  // Whether the sheet file comes to keep `want` (the row's text) as
  // world-1's parties, read as the file stands, within a bound only a broken
  // server reaches.
  bool keptPartiesAre(const std::string& want) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < until) {
      if (test::sqliteRows(dir / "sheets.sqlite", "SELECT parties FROM world_parties WHERE world_id = 'world-1'") ==
          std::vector<std::string>{want})
        return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }
};

TEST_P(WorldServerPartyTest, APartyFindsItselfAgainAsItsMembersComeBack) {
  start();
  if (HasFatalFailure()) return;
  for (const char* id : {"a", "b", "c", "d"}) ASSERT_TRUE(m(id).join(port)) << id;
  // a invites b and d, d leaves again, then a invites c: the party the
  // file ends with, a, b and c, is one it never held before.
  auto invite = [&](const std::string& id) {
    m("a").send({{"type", "invite_party"}, {"targetActorId", "chr-" + id}});
    ASSERT_TRUE(m(id).awaitEvent("party_invite_received")) << id;
    m(id).send({{"type", "accept_party_invite"}});
    ASSERT_NE(m(id).awaitParty(), "none") << id;
  };
  invite("b");
  invite("d");
  m("d").send({{"type", "leave_party"}});
  EXPECT_EQ(m("d").awaitParty(), "chr-a: chr-a chr-b") << "d hears itself go";
  invite("c");
  if (HasFatalFailure()) return;
  // A kill takes what the sheet file holds: wait until it holds the party.
  ASSERT_TRUE(keptPartiesAre(R"([{"leader":"chr-a","members":["chr-a","chr-b","chr-c"]}])"))
      << slurp(dir / "stderr");
  end(GetParam());

  start();
  if (HasFatalFailure()) return;
  // b and d first: b alone is no party yet, d is in none.
  ASSERT_TRUE(m("b").join(port));
  ASSERT_TRUE(m("d").join(port));
  ASSERT_TRUE(m("a").join(port));
  EXPECT_EQ(m("a").awaitParty(), "chr-a: chr-a chr-b");
  EXPECT_EQ(m("b").awaitParty(), "chr-a: chr-a chr-b");
  ASSERT_TRUE(m("c").join(port));
  EXPECT_EQ(m("c").awaitParty(), "chr-a: chr-a chr-b chr-c");
  EXPECT_EQ(m("a").awaitParty(), "chr-a: chr-a chr-b chr-c");
  // d asks: in no party.
  m("d").send({{"type", "request_party_state"}});
  auto state = m("d").awaitEvent("party_updated");
  ASSERT_TRUE(state);
  EXPECT_TRUE(state->at("members").as_array().empty()) << bj::serialize(*state);
}

// A server from before the parties were kept beside the sheets kept them
// in its social file: the next one moves them over, and they form again.
TEST_P(WorldServerPartyTest, PartiesAnOlderServerKeptMoveBesideTheSheets) {
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((dir / "sheets.sqlite.social").c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db,
                           "CREATE TABLE kept_parties (world_id TEXT NOT NULL, position INTEGER NOT NULL,"
                           " leader TEXT NOT NULL, members TEXT NOT NULL, PRIMARY KEY (world_id, position));"
                           "INSERT INTO kept_parties VALUES ('world-1', 0, 'chr-b', '[\"chr-a\",\"chr-b\",\"chr-c\"]')",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
  }
  start();
  if (HasFatalFailure()) return;
  ASSERT_TRUE(keptPartiesAre(R"([{"leader":"chr-b","members":["chr-a","chr-b","chr-c"]}])"))
      << slurp(dir / "stderr");
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!test::sqliteRows(dir / "sheets.sqlite.social", "SELECT leader FROM kept_parties").empty() &&
         std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_TRUE(test::sqliteRows(dir / "sheets.sqlite.social", "SELECT leader FROM kept_parties").empty());
  end(GetParam());

  start();
  if (HasFatalFailure()) return;
  ASSERT_TRUE(m("a").join(port));
  ASSERT_TRUE(m("b").join(port));
  EXPECT_EQ(m("a").awaitParty(), "chr-b: chr-b chr-a");
}

INSTANTIATE_TEST_SUITE_P(Endings, WorldServerPartyTest, ::testing::Values(Ending::killed, Ending::stopped),
                         [](const auto& info) { return info.param == Ending::killed ? "Killed" : "Stopped"; });

}  // namespace world_server_party_test
}  // namespace vorthune
