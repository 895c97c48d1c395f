// The real vorthune-world-server program killed with SIGKILL in the middle
// of a drop, pickup and trade loop between two players over TCP lines, once
// right after each kind of message the loop sends: whatever it had
// committed holds every item and every coin exactly once, on SQLite and on
// PostgreSQL, and the players find exactly that when they come back. And
// killed right after a party change and the save that follows it, the
// party as it was then.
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

#include "net/save/postgres_cluster.h"
#include "net/world_server/item_holdings.h"
#include "net/world_server/world_server_process.h"
#include "sim/server/account_auth.h"
#ifdef VORTHUNE_HAS_POSTGRES
#include "platform/runtime/executor.h"
#include "save/postgres_connection.h"
#include "save/postgres_stores.h"
#endif

namespace vorthune {
namespace world_server_kill_test {

namespace bj = boost::json;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using test::slurp;

constexpr const char* kSecret = "kill-test-secret-90ab-long-enough-to-sign";
constexpr int64_t kPotion = 288, kPotions = 5, kStartGold = 50;  // Small Health Potion
const std::string kPotionsId = "itm_" + std::string(32, '7');
using Holdings = test::ItemHoldings;

bj::object sheetOf(const std::string& id) {
  bj::object sheet{{"sheetRevision", 1}, {"name", "Hero " + id}, {"floorId", 101},
                   {"gridX", id == "c" ? 104 : 105}, {"gridY", 107}, {"gold", kStartGold}};
  if (id == "c")
    sheet["inventory"] = bj::array{bj::object{{"itemClassId", kPotion}, {"count", kPotions}, {"itemInstanceId", kPotionsId}}};
  return sheet;
}

// One player over a TCP line: its events, read as they come.
struct Player {
  std::string id;
  std::unique_ptr<test::LineClient> line;
  bj::object snapshot;
  int request = 0;

  bool join(int port) {
    line = std::make_unique<test::LineClient>(port);
    if (!test::helloAndReady(*line, kSecret, id)) return false;
    for (auto m = line->until("sim_snapshot"); m; m = line->until("sim_snapshot")) {
      if (m->at("snapshotReason") == "ready") {
        snapshot = *m;
        return true;
      }
    }
    return false;
  }
  int64_t potionsHeld() const {
    int64_t n = 0;
    if (const auto* a = snapshot.if_contains("actor"))
      if (const auto* bag = a->as_object().if_contains("inventory"))
        for (const auto& r : bag->as_array())
          if (r.at("itemClassId").to_number<int64_t>() == kPotion) n += r.at("count").to_number<int64_t>();
    return n;
  }
  void send(bj::object intent) {
    intent["requestId"] = id + "-" + std::to_string(++request);
    line->sendLine({{"t", "sim_intent"}, {"intent", std::move(intent)}});
  }
  // The next event of one of `types` (not another player's); none when the
  // line ended.
  std::optional<bj::object> awaitEvent(std::initializer_list<const char*> types) {
    while (auto m = line->until("sim_events")) {
      for (const auto& e : m->at("events").as_array()) {
        const bj::object& event = e.as_object();
        const bj::value* actor = event.if_contains("actorId");
        if (actor && actor->is_string() && actor->as_string() != "chr-" + id) continue;
        for (const char* t : types)
          if (event.at("type").as_string() == t) return event;
      }
    }
    return std::nullopt;
  }
};

class WorldServerKillTest : public ::testing::TestWithParam<bool> {
 protected:
  fs::path dir;
  pid_t pid = -1;
  int port = 0;
  pg_test::ThrowAwayCluster cluster;
  std::string conninfo;
  bool postgres() const { return GetParam(); }

  void SetUp() override {
    dir = fs::path(::testing::TempDir()) / ("kill-" + std::to_string(getpid()) + (postgres() ? "-pg" : "-sqlite"));
    fs::remove_all(dir);
    fs::create_directories(dir / "home");
    std::ofstream(dir / "secret") << kSecret << "\n";
    fs::permissions(dir / "secret", fs::perms::owner_read | fs::perms::owner_write);
    if (!postgres()) {
      ASSERT_TRUE(test::storeSqliteSheets(dir / "sheets.sqlite", {{"c", sheetOf("c")}, {"d", sheetOf("d")}}));
      return;
    }
#ifdef VORTHUNE_HAS_POSTGRES
    std::string why;
    if (!cluster.start(why)) GTEST_SKIP() << why;
    conninfo = cluster.freshDatabase("kill" + std::to_string(getpid()));
    std::ofstream(dir / "pg.conn") << conninfo << "\n";
    fs::permissions(dir / "pg.conn", fs::perms::owner_read | fs::perms::owner_write);
    {
      engine::VirtualExecutor ex;
      PostgresCharacterSheetStore tables(conninfo);  // makes the tables
    }
    pg_conn* db = pg::connect(conninfo);
    for (const char* id : {"c", "d"})
      pg::run(db, "INSERT INTO character_sheets VALUES ($1, $2, 1, $3)",
              {std::string(id), std::string("acc-") + id, bj::serialize(sheetOf(id))});
    pg::disconnect(db);
#else
    GTEST_SKIP() << "built without PostgreSQL";
#endif
  }
  void TearDown() override {
    kill9();
    std::error_code ec;
    fs::remove_all(dir, ec);
  }

  void start() {
    std::vector<std::string> args = {"--secret-file", (dir / "secret").string(), "--sheets",
                                     (dir / "sheets.sqlite").string(), "--bundle", VORTHUNE_BUILD_DIR, "--worlds", "world-1",
                                     "--tcp-port", "0", "--ws-port", "0", "--tls-port", "0"};
    if (postgres()) args.insert(args.end(), {"--postgres", (dir / "pg.conn").string()});
    pid = test::spawnWorldServer(args, dir / "home", dir);
    ASSERT_GT(pid, 0);
    const auto until = Clock::now() + std::chrono::seconds(120);
    while (Clock::now() < until) {
      const std::string out = slurp(dir / "stdout");
      if (out.find("ready\n") != std::string::npos) {
        port = std::stoi(out.substr(out.find("tcp port ") + 9));
        return;
      }
      int status = 0;
      ASSERT_NE(waitpid(pid, &status, WNOHANG), pid) << slurp(dir / "stderr");
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    FAIL() << "never ready: " << slurp(dir / "stderr");
  }
  void kill9() {
    if (pid <= 0) return;
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    pid = -1;
  }
  // What the store holds once the program is gone: its last commit.
  Holdings stored() {
    Holdings h;
    if (!postgres()) {
      sqlite3* db = nullptr;
      sqlite3_open_v2((dir / "sheets.sqlite").c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
      for (const char* sql : {"SELECT sheet, 0 FROM character_sheets", "SELECT piles, 1 FROM world_ground"}) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK) continue;  // no ground kept yet
        while (sqlite3_step(s) == SQLITE_ROW) {
          const std::string text = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
          if (sqlite3_column_int(s, 1)) h.addGround(text);
          else h.addSheetText(text);
        }
        sqlite3_finalize(s);
      }
      sqlite3_close(db);
      return h;
    }
#ifdef VORTHUNE_HAS_POSTGRES
    pg_conn* db = pg::connect(conninfo);
    pg::Result sheets = pg::run(db, "SELECT sheet FROM character_sheets");
    for (int i = 0; i < sheets.rows(); ++i) h.addSheetText(sheets.text(i, 0));
    pg::Result ground = pg::run(db, "SELECT piles FROM world_ground");
    for (int i = 0; i < ground.rows(); ++i) h.addGround(ground.text(i, 0));
    pg::disconnect(db);
#endif
    return h;
  }
  // The parties the store keeps for world-1, as the row's text ("none"
  // without a row).
  std::string keptParties() {
    std::string out = "none";
    if (!postgres()) {
      for (const std::string& row :
           test::sqliteRows(dir / "sheets.sqlite", "SELECT parties FROM world_parties WHERE world_id = 'world-1'"))
        out = row;
      return out;
    }
#ifdef VORTHUNE_HAS_POSTGRES
    pg_conn* db = pg::connect(conninfo);
    pg::Result r = pg::run(db, "SELECT parties FROM world_parties WHERE world_id = 'world-1'");
    if (r.rows()) out = r.text(0, 0);
    pg::disconnect(db);
#endif
    return out;
  }
};

// Each run plays from whatever the last kill left and is killed right after
// the k-th message it sends: k = 1 to 8 is a drop, a pickup, the picker's
// checkpoint, the trade's request, acceptance, offer and the two
// confirmations (and a pickup first when a kill left the potions lying).
TEST_P(WorldServerKillTest, KilledAfterAnyMessageNothingIsMadeOrLost) {
  const Holdings all{{{kPotion, kPotions}}, 2 * kStartGold};
  ASSERT_EQ(stored(), all);
  // Every message of three rounds on SQLite; of one on PostgreSQL, whose
  // server starts slower.
  const int kills = postgres() ? 8 : 24;
  for (int killAt = 1; killAt <= kills; ++killAt) {
    SCOPED_TRACE("killed after message " + std::to_string(killAt));
    start();
    if (HasFatalFailure()) return;
    std::map<std::string, Player> p;
    p["c"].id = "c";
    p["d"].id = "d";
    ASSERT_TRUE(p["c"].join(port) && p["d"].join(port)) << slurp(dir / "stderr");
    // The potions where the last kill left them: in a bag, or on the ground.
    std::string holder = p["c"].potionsHeld() ? "c" : p["d"].potionsHeld() ? "d" : "";
    const auto& piles = p["d"].snapshot.at("groundLoot").as_array();
    ASSERT_EQ(p["c"].potionsHeld() + p["d"].potionsHeld() + (holder.empty() ? kPotions : 0), kPotions);
    int sent = 0;
    // False once the program is killed: the rest of the run is not played.
    auto counted = [&] {
      if (++sent == killAt) kill9();
      return sent != killAt;
    };
    auto send = [&](const std::string& who, bj::object intent) {
      p[who].send(std::move(intent));
      return counted();
    };
    auto pickUp = [&](const std::string& who, const bj::object& pile) -> std::optional<bj::object> {
      if (!send(who, bj::object{{"type", "pickup_loot"}, {"tileX", pile.at("tileX")}, {"tileY", pile.at("tileY")},
                                {"lootKey", pile.at("lootKey")}}))
        return std::nullopt;
      auto granted = p[who].awaitEvent({"loot_granted"});
      EXPECT_TRUE(granted) << slurp(dir / "stderr");
      return granted;
    };
    [&] {
      if (holder.empty()) {
        ASSERT_EQ(piles.size(), 1u);
        holder = "d";
        if (!pickUp("d", piles[0].as_object())) return;
      }
      for (int round = 0; round < 3; ++round) {
        const std::string other = holder == "c" ? "d" : "c";
        if (!send(holder, bj::object{{"type", "drop_item"}, {"inventoryIndex", 0}, {"itemClassId", kPotion},
                                     {"count", kPotions}}))
          return;
        auto pile = p[other].awaitEvent({"ground_loot_spawned"});
        ASSERT_TRUE(pile);
        auto granted = pickUp(other, *pile);
        if (!granted) return;
        // The picker's own save, as a player leaving asks for it: a kill
        // after it must not find the potions in both bags.
        p[other].line->sendLine({{"t", "sim_checkpoint"}});
        if (!counted()) return;
        ASSERT_TRUE(p[other].line->until("sim_checkpoint_ack"));
        // The potions go back in a trade, with a coin.
        if (!send(other, bj::object{{"type", "request_trade"}, {"targetActorId", "chr-" + holder}})) return;
        ASSERT_TRUE(p[holder].awaitEvent({"trade_invite_received"}));
        if (!send(holder, bj::object{{"type", "accept_trade"}})) return;
        auto opened = p[other].awaitEvent({"trade_updated"});
        ASSERT_TRUE(opened);
        if (!send(other, bj::object{{"type", "update_trade_offer"},
                                    {"expectedRevision", opened->at("offerRevision")},
                                    {"gold", 1},
                                    {"items", bj::array{bj::object{{"itemInstanceId", granted->at("itemInstanceId")},
                                                                   {"quantity", kPotions}}}}}))
          return;
        ASSERT_TRUE(p[other].awaitEvent({"trade_updated"}));
        if (!send(other, bj::object{{"type", "confirm_trade"}})) return;
        ASSERT_TRUE(p[other].awaitEvent({"trade_updated"}));
        if (!send(holder, bj::object{{"type", "confirm_trade"}})) return;
        ASSERT_TRUE(p[holder].awaitEvent({"trade_completed"})) << slurp(dir / "stderr");
      }
    }();
    if (HasFatalFailure()) return;
    kill9();
    EXPECT_EQ(stored(), all);
  }
  // Back once more: the players find what was stored.
  start();
  Player c, d;
  c.id = "c";
  d.id = "d";
  ASSERT_TRUE(c.join(port) && d.join(port));
  int64_t onGround = 0;
  for (const auto& pile : d.snapshot.at("groundLoot").as_array())
    if (pile.at("itemClassId") == kPotion) onGround += pile.at("count").to_number<int64_t>();
  EXPECT_EQ(c.potionsHeld() + d.potionsHeld() + onGround, kPotions);
}

// A party formed, then a member's save, then a kill at once: the party is
// in the store and forms again as its members come back. Then one leaves
// (the game's own leave: a save, then the logout) and a kill at once: the
// party is gone from the store and nobody finds it again.
TEST_P(WorldServerKillTest, KilledRightAfterAPartyChangeThePartyIsKept) {
  auto join = [&](std::map<std::string, Player>& p) {
    p["c"].id = "c";
    p["d"].id = "d";
    return p["c"].join(port) && p["d"].join(port);
  };
  auto awaitParty = [](Player& player) -> std::string {
    while (auto u = player.awaitEvent({"party_updated"})) {
      std::string out = std::string(u->at("leaderActorId").as_string()) + ":";
      for (const auto& m : u->at("members").as_array()) out += " " + std::string(m.at("actorId").as_string());
      return out;
    }
    return "none";
  };
  start();
  if (HasFatalFailure()) return;
  {
    std::map<std::string, Player> p;
    ASSERT_TRUE(join(p)) << slurp(dir / "stderr");
    p["c"].send({{"type", "invite_party"}, {"targetActorId", "chr-d"}});
    ASSERT_TRUE(p["d"].awaitEvent({"party_invite_received"}));
    p["d"].send({{"type", "accept_party_invite"}});
    ASSERT_EQ(awaitParty(p["d"]), "chr-c: chr-c chr-d");
    p["d"].line->sendLine({{"t", "sim_checkpoint"}});
    ASSERT_TRUE(p["d"].line->until("sim_checkpoint_ack"));
    kill9();
  }
  EXPECT_EQ(keptParties(), R"([{"leader":"chr-c","members":["chr-c","chr-d"]}])");
  start();
  if (HasFatalFailure()) return;
  {
    std::map<std::string, Player> p;
    ASSERT_TRUE(join(p)) << slurp(dir / "stderr");
    // Formed again as d came back (c was in the world already).
    EXPECT_EQ(awaitParty(p["c"]), "chr-c: chr-c chr-d");
    p["d"].line->sendLine({{"t", "sim_checkpoint"}});
    ASSERT_TRUE(p["d"].line->until("sim_checkpoint_ack"));
    p["d"].line->sendLine({{"t", "sim_logout"}});
    ASSERT_TRUE(p["d"].line->until("sim_logout_ack"));
    kill9();
  }
  EXPECT_EQ(keptParties(), "[]");
  start();
  if (HasFatalFailure()) return;
  std::map<std::string, Player> p;
  ASSERT_TRUE(join(p)) << slurp(dir / "stderr");
  p["d"].send({{"type", "request_party_state"}});
  EXPECT_EQ(awaitParty(p["d"]), ":") << "d is in no party";
}

INSTANTIATE_TEST_SUITE_P(Stores, WorldServerKillTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "postgres" : "sqlite"; });

}  // namespace world_server_kill_test
}  // namespace vorthune
