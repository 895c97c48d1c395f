// Items handed over through the ground and through trades, with the world
// server stopped dead at any moment: the sheets and the ground it kept hold
// every item and every coin exactly once, and a world restarted from them
// holds the same.
//
// A kill leaves the file as its last commit left it (WAL, synchronous FULL),
// so every commit is a point a kill may stop at: a hook on the server's own
// connection counts the file after each one, and copies some of them to
// start a new server from.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <boost/json.hpp>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <sstream>
#include <tuple>

#include "../tools/world_server.h"
#include "core/json.h"
#include "net/save/postgres_cluster.h"
#include "net/server/shard_fixture.h"
#include "net/world_server/item_holdings.h"
#include "sim/items/item_catalogue_fixture.h"
#include "save/sqlite_sheet_store.h"
#include "sim/items/item_row.h"
#include "sim/world/headless_actor.h"
#include "sim/world/headless_dungeon_state.h"
#ifdef VORTHUNE_HAS_POSTGRES
#include "save/postgres_connection.h"
#include "save/postgres_stores.h"
#endif

namespace vorthune {
namespace kept_ground_test {

namespace bj = boost::json;
namespace fs = std::filesystem;
using namespace vorthune::world_server;

constexpr const char* kSecret = "kept-ground-secret-5e1f-long-enough-to-sign";
constexpr int64_t kRuby = 8505, kFloor = 101, kStartGold = 50;  // rubies stack

using Holdings = test::ItemHoldings;

// What a live world holds: its actors' bags and purses and its piles.
Holdings liveHoldings(HeadlessDungeonState& world) {
  Holdings h;
  for (const auto& [id, a] : world.actors) {
    h.gold += a.gold;
    for (const auto& e : a.inventory) h.pieces[e.itemClassId] += e.count;
    for (const auto& [slot, e] : a.equipment) h.pieces[e.itemClassId] += e.count;
  }
  for (const auto& [key, p] : world.groundLoot.records()) {
    if (p.isCurrency) h.gold += p.gold;
    else h.pieces[p.itemClassId] += p.count;
  }
  return h;
}

// What a SQLite sheet file holds, read on a connection of its own in one
// read transaction: one committed state.
Holdings fileHoldings(sqlite3* db) {
  Holdings h;
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  auto each = [&](const char* sql, auto&& row) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) == SQLITE_OK)
      while (sqlite3_step(s) == SQLITE_ROW) row(std::string(reinterpret_cast<const char*>(sqlite3_column_text(s, 0))));
    sqlite3_finalize(s);
  };
  each("SELECT sheet FROM character_sheets", [&](const std::string& t) { h.addSheetText(t); });
  each("SELECT piles FROM world_ground", [&](const std::string& t) { h.addGround(t); });
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  return h;
}

struct Peer {
  shard_fixture::Inbox inbox;
  std::shared_ptr<Connection> conn;
  void line(const bj::object& m) { conn->receiveMessage(bj::serialize(m)); }
  void intent(bj::object i) { line(bj::object{{"t", "sim_intent"}, {"intent", std::move(i)}}); }
  // The newest event of a type in the batches received.
  std::optional<bj::object> lastEvent(const std::string& type) const {
    std::optional<bj::object> out;
    for (const auto& b : inbox.ofType("sim_events"))
      for (const auto& e : b.at("events").as_array())
        if (e.as_object().at("type").as_string() == type) out = e.as_object();
    return out;
  }
};

class KeptGroundTest : public items::test::ItemCatalogueTest {
 protected:
  engine::VirtualExecutor ex;
  int64_t nowMs = 1'800'000'000'000;
  fs::path dir;
  Options options;
  TileCollision table;
  std::unique_ptr<WorldServer> server;
  std::map<std::string, std::shared_ptr<Peer>> peers;
  std::string rubies = "itm_" + std::string(32, '7');
  // Run after each step of a round, once the server is idle.
  std::function<void()> afterStep;
  void settle() {
    ex.runUntilIdle();
    if (afterStep) afterStep();
  }

  void SetUp() override {
    ItemCatalogueTest::SetUp();
    std::random_device rd;
    dir = fs::path(::testing::TempDir()) / ("kept-ground-" + std::to_string(rd()));
    fs::create_directories(dir);
    options.worlds = {WorldSpec{"world-1", "", 4}};
    options.sheetFile = (dir / "sheets.sqlite").string();
    options.secretFile = (dir / "secret").string();
  }
  void TearDown() override {
    crash();
    std::error_code ec;
    fs::remove_all(dir, ec);
    ItemCatalogueTest::TearDown();
  }
  // c holds three rubies, both hold coins; they stand next to each other.
  void storeSheets(const std::string& file) {
    SqliteSheetFile f(file);
    for (const auto& [id, x] : {std::pair{"c", 104}, std::pair{"d", 105}}) {
      bj::object sheet{{"sheetRevision", 1}, {"name", std::string("Hero ") + id}, {"floorId", kFloor},
                       {"gridX", x}, {"gridY", 107}, {"gold", kStartGold}};
      if (std::string(id) == "c")
        sheet["inventory"] = bj::array{bj::object{{"itemClassId", kRuby}, {"count", 3}, {"itemInstanceId", rubies}}};
      f.put(std::string("acc-") + id, id, sheet);
    }
  }
  void startServer() {
    server = std::make_unique<WorldServer>(options, kSecret, [this] { return nowMs; },
                                           [this](WorldNeighbours* neighbours) {
                                             auto w = std::make_unique<HeadlessDungeonState>(
                                                 HeadlessDungeonState::Options{.neighbours = neighbours});
                                             w->ensureFloorMap(kFloor, *shard_fixture::openFloor(200), {}, &table);
                                             return w;
                                           });
    server->start();
  }
  // Ends the server as a kill would: once idle (so nothing is half done in
  // memory), without saving anyone.
  void crash() {
    ex.runUntilIdle();
    peers.clear();
    server.reset();
  }
  std::shared_ptr<Peer> join(const std::string& id) {
    auto p = std::make_shared<Peer>();
    std::weak_ptr<Peer> weak = p;
    p->conn = server->accept(Transport{[weak](const std::string& text) {
                                         if (auto q = weak.lock()) q->inbox.messages.push_back(bj::parse(text).as_object());
                                       },
                                       [] {}});
    AccountAuth signer(kSecret, [this] { return nowMs / 1000; });
    p->line(bj::object{{"t", "sim_hello"},
                       {"clientSimVersion", 1},
                       {"token", signer.issueToken("acc-" + id, "s-" + id)},
                       {"characterId", id}});
    ex.runUntilIdle();
    p->line(bj::object{{"t", "sim_ready"}});
    ex.runUntilIdle();
    peers[id] = p;
    return p;
  }
  HeadlessDungeonState& world() { return server->sim().registry().shardFor("world-1")->world(); }
  HeadlessActor& actor(const std::string& id) { return *world().actorState("chr-" + id); }

  // One round: `from` drops its rubies, `to` picks them up and trades them back
  // with `coins` from `payer`. Each step waits until the server is idle.
  void round(const std::string& from, const std::string& to, const std::string& payer, int64_t coins) {
    ASSERT_EQ(actor(from).inventory.size(), 1u);
    peers[from]->intent(bj::object{{"type", "drop_item"}, {"inventoryIndex", 0}, {"itemClassId", kRuby},
                                   {"count", 3}, {"itemInstanceId", *actor(from).inventory[0].itemInstanceId}});
    settle();
    ASSERT_EQ(world().groundLoot.length(), 1u);
    const auto& [key, pile] = *world().groundLoot.records().begin();
    peers[to]->intent(bj::object{{"type", "pickup_loot"}, {"tileX", pile.tileX}, {"tileY", pile.tileY},
                                 {"lootKey", key}});
    settle();
    ASSERT_EQ(world().groundLoot.length(), 0u);
    ASSERT_EQ(actor(to).inventory.size(), 1u);
    trade(to, from, payer, coins);
  }
  void trade(const std::string& giver, const std::string& taker, const std::string& payer, int64_t coins) {
    static int n = 0;
    auto req = [&](const char* type) { return bj::object{{"type", type}, {"requestId", "t" + std::to_string(++n)}}; };
    bj::object ask = req("request_trade");
    ask["targetActorId"] = "chr-" + taker;
    peers[giver]->intent(ask);
    settle();
    peers[taker]->intent(req("accept_trade"));
    settle();
    auto offer = [&](const std::string& who, bj::object o) {
      const auto updated = peers[who]->lastEvent("trade_updated");
      ASSERT_TRUE(updated) << who;
      o["expectedRevision"] = updated->at("offerRevision");
      peers[who]->intent(std::move(o));
      settle();
      ASSERT_FALSE(peers[who]->lastEvent("trade_error")) << bj::serialize(*peers[who]->lastEvent("trade_error"));
    };
    bj::object items = req("update_trade_offer");
    items["items"] = bj::array{bj::object{{"itemInstanceId", *actor(giver).inventory[0].itemInstanceId},
                                          {"quantity", actor(giver).inventory[0].count}}};
    if (payer == giver) items["gold"] = coins;
    offer(giver, items);
    if (payer == taker) {
      bj::object gold = req("update_trade_offer");
      gold["gold"] = coins;
      offer(taker, gold);
    }
    peers[giver]->intent(req("confirm_trade"));
    settle();
    peers[taker]->intent(req("confirm_trade"));
    settle();
    ASSERT_TRUE(peers[taker]->lastEvent("trade_completed")) << bj::serialize(bj::value_from(peers[taker]->inbox.eventTypes()));
    ASSERT_EQ(actor(taker).inventory.size(), 1u) << bj::serialize(*peers[taker]->lastEvent("trade_completed"))
                                                 << " giver " << actor(giver).inventory.size();
  }
};

// The file after each of at least 200 commits (each a point a kill could
// stop at) holds every item and coin once; a server started from a copy of
// every tenth of those states has exactly them in its world.
TEST_F(KeptGroundTest, EveryCommitOfADropPickupAndTradeLoopHoldsEveryItemAndCoin) {
  storeSheets(options.sheetFile);
  const Holdings all{{{kRuby, 3}}, 2 * kStartGold};
  startServer();
  sqlite3* reader = nullptr;
  ASSERT_EQ(sqlite3_open_v2(options.sheetFile.c_str(), &reader, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  struct Watch {
    sqlite3* reader;
    fs::path dir;
    Holdings all;
    int commits = 0;
    std::vector<std::string> faults;
    std::vector<fs::path> copies;
  } watch{reader, dir, all};
  // After each commit, on the file's own thread: the state a kill leaves.
  server->sim().shard()->config().sheets->file()->runNow([&](SqliteSheetFile& f) {
    sqlite3_wal_hook(
        f.handle(),
        [](void* arg, sqlite3*, const char*, int) {
          auto& w = *static_cast<Watch*>(arg);
          ++w.commits;
          if (const Holdings h = fileHoldings(w.reader); !(h == w.all)) {
            std::ostringstream why;
            why << "commit " << w.commits << ": " << h;
            w.faults.push_back(why.str());
          }
          if (w.commits % 10 == 0) {
            const fs::path copy = w.dir / ("killed-at-" + std::to_string(w.commits) + ".sqlite");
            sqlite3* to = nullptr;
            sqlite3_open(copy.c_str(), &to);
            sqlite3_backup* b = sqlite3_backup_init(to, "main", w.reader, "main");
            sqlite3_backup_step(b, -1);
            sqlite3_backup_finish(b);
            sqlite3_close(to);
            w.copies.push_back(copy);
          }
          return SQLITE_OK;
        },
        &watch);
  });
  join("c");
  join("d");
  ASSERT_EQ(liveHoldings(world()), all);
  for (int r = 0; watch.commits < 200; ++r) {
    ASSERT_LT(r, 200) << "too few commits: " << watch.commits;
    round("c", "d", r % 2 ? "c" : "d", 7);
    ASSERT_EQ(liveHoldings(world()), all) << "round " << r;
    if (::testing::Test::HasFatalFailure()) return;
  }
  ex.runUntilIdle();
  server->sim().shard()->config().sheets->file()->runNow(
      [](SqliteSheetFile& f) { sqlite3_wal_hook(f.handle(), nullptr, nullptr); });
  sqlite3_close(reader);
  EXPECT_TRUE(watch.faults.empty()) << watch.faults.size() << " commits, the first: "
                                    << (watch.faults.empty() ? "" : watch.faults.front());
  crash();

  ASSERT_GE(watch.copies.size(), 20u);
  for (const fs::path& copy : watch.copies) {
    SCOPED_TRACE(copy.filename().string());
    options.sheetFile = copy.string();
    startServer();
    join("c");
    join("d");
    EXPECT_EQ(liveHoldings(world()), all);
    crash();
  }
}

// A clean stop keeps the piles too: after it, the rubies c dropped lie
// where they lay, under their key and with their owner's window, and d
// picks them up in the new world; a key handed out later never repeats
// theirs. The kept ground of another world is not this one's.
TEST_F(KeptGroundTest, AStopKeepsThePilesAndTheNextWorldPutsThemBack) {
  storeSheets(options.sheetFile);
  options.worlds.push_back(WorldSpec{"world-2", "", 4});
  startServer();
  join("c");
  peers["c"]->intent(bj::object{{"type", "drop_item"}, {"inventoryIndex", 0}, {"itemClassId", kRuby}, {"count", 3},
                                {"itemInstanceId", rubies}});
  ex.runUntilIdle();
  ASSERT_EQ(world().groundLoot.length(), 1u);
  const items::GroundLootSnapshot dropped = (*world().groundLoot.records().begin()).second;
  auto stopped = server->stop();
  ex.runUntilIdle();
  stopped.get();
  server.reset();
  peers.clear();

  startServer();
  ASSERT_EQ(world().groundLoot.length(), 1u);
  const items::GroundLootSnapshot& kept = (*world().groundLoot.records().begin()).second;
  EXPECT_EQ(kept.lootKey, dropped.lootKey);
  EXPECT_EQ(kept.itemInstanceId, rubies);
  EXPECT_EQ(std::tie(kept.floorId, kept.tileX, kept.tileY, kept.count),
            std::tie(dropped.floorId, dropped.tileX, dropped.tileY, dropped.count));
  EXPECT_NE(world().nextLootKey(), dropped.lootKey);
  EXPECT_EQ(server->sim().registry().shardFor("world-2")->world().groundLoot.length(), 0u);
  join("d");
  peers["d"]->intent(bj::object{{"type", "pickup_loot"}, {"tileX", kept.tileX}, {"tileY", kept.tileY},
                                {"lootKey", kept.lootKey}});
  ex.runUntilIdle();
  EXPECT_EQ(world().groundLoot.length(), 0u);
  ASSERT_EQ(actor("d").inventory.size(), 1u);
  EXPECT_EQ(actor("d").inventory[0].count, 3);
}

// While a trade commits, the giver's drop of what it gives finds nothing:
// the rubies go to the taker once, and nothing lies on the ground.
TEST_F(KeptGroundTest, ADropWhileATradeCommitsIsRefused) {
  storeSheets(options.sheetFile);
  startServer();
  join("c");
  join("d");
  auto intent = [&](const std::string& who, const char* type, bj::object fields = {}) {
    fields["type"] = type;
    fields["requestId"] = std::string(type) + "-" + who;
    peers[who]->intent(std::move(fields));
  };
  intent("c", "request_trade", {{"targetActorId", "chr-d"}});
  ex.runUntilIdle();
  intent("d", "accept_trade");
  ex.runUntilIdle();
  intent("c", "update_trade_offer",
         {{"expectedRevision", peers["c"]->lastEvent("trade_updated")->at("offerRevision")},
          {"items", bj::array{bj::object{{"itemInstanceId", rubies}, {"quantity", 3}}}}});
  ex.runUntilIdle();
  intent("c", "confirm_trade");
  ex.runUntilIdle();
  intent("d", "confirm_trade");  // the commit starts and waits on the file
  intent("c", "drop_item", {{"inventoryIndex", 0}, {"itemClassId", kRuby}, {"count", 3}, {"itemInstanceId", rubies}});
  ex.runUntilIdle();
  ASSERT_TRUE(peers["d"]->lastEvent("trade_completed"));
  EXPECT_EQ(world().groundLoot.length(), 0u);
  EXPECT_TRUE(actor("c").inventory.empty());
  ASSERT_EQ(actor("d").inventory.size(), 1u);
  EXPECT_EQ(actor("d").inventory[0].count, 3);
  crash();
  EXPECT_EQ([&] {
    sqlite3* db = nullptr;
    sqlite3_open_v2(options.sheetFile.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    const Holdings h = fileHoldings(db);
    sqlite3_close(db);
    return h;
  }(), (Holdings{{{kRuby, 3}}, 2 * kStartGold}));
}

// A joining sheet whose rows repeat an instance id is stored again with an
// id of its own on every row, one revision on.
TEST_F(KeptGroundTest, AJoiningSheetWithARepeatedInstanceIdIsRepairedAndSaved) {
  {
    SqliteSheetFile f(options.sheetFile);
    const bj::object row{{"itemClassId", kRuby}, {"count", 1}, {"itemInstanceId", rubies}};
    f.put("acc-c", "c",
          bj::object{{"sheetRevision", 4}, {"name", "Hero c"}, {"floorId", kFloor}, {"gridX", 104}, {"gridY", 107},
                     {"inventory", bj::array{row, row}}});
  }
  startServer();
  join("c");
  ASSERT_EQ(actor("c").inventory.size(), 2u);
  EXPECT_EQ(actor("c").inventory[0].itemInstanceId, rubies);
  EXPECT_NE(actor("c").inventory[1].itemInstanceId, rubies);
  crash();
  const auto stored = SqliteSheetFile(options.sheetFile).load("acc-c", "c");
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->at("sheetRevision"), 5);
  const auto& bag = stored->at("inventory").as_array();
  ASSERT_EQ(bag.size(), 2u);
  EXPECT_EQ(bag[0].at("itemInstanceId").as_string(), rubies);
  EXPECT_NE(bag[1].at("itemInstanceId").as_string(), rubies);
  EXPECT_TRUE(items::ItemInstanceIds::isValid(std::string(bag[1].at("itemInstanceId").as_string())));
}

#ifdef VORTHUNE_HAS_POSTGRES
// The same loop on PostgreSQL: after every step the database holds every
// item and coin once, and every fifth round the server is dropped dead and
// started again from it, its world then holding exactly that.
TEST_F(KeptGroundTest, OnPostgresEveryStepHoldsEveryItemAndCoinAcrossRestarts) {
  pg_test::ThrowAwayCluster cluster;
  std::string why;
  if (!cluster.start(why)) GTEST_SKIP() << why;
  const std::string conninfo = cluster.freshDatabase("kept" + std::to_string(getpid()));
  options.postgresFile = (dir / "pg.conn").string();
  std::ofstream(options.postgresFile) << conninfo << "\n";
  fs::permissions(options.postgresFile, fs::perms::owner_read | fs::perms::owner_write);
  { PostgresCharacterSheetStore tables(conninfo); }
  pg_conn* db = pg::connect(conninfo);
  storeSheets((dir / "seed.sqlite").string());
  for (const auto& stored : SqliteSheetFile((dir / "seed.sqlite").string()).loadAll())
    pg::run(db, "INSERT INTO character_sheets VALUES ($1, $2, 1, $3)",
            {stored.characterId, stored.accountId, vorthune::json::serialize(stored.sheet)});
  auto holdings = [db] {
    Holdings h;
    pg::Result sheets = pg::run(db, "SELECT sheet FROM character_sheets");
    for (int i = 0; i < sheets.rows(); ++i) h.addSheetText(sheets.text(i, 0));
    pg::Result ground = pg::run(db, "SELECT piles FROM world_ground");
    for (int i = 0; i < ground.rows(); ++i) h.addGround(ground.text(i, 0));
    return h;
  };
  const Holdings all{{{kRuby, 3}}, 2 * kStartGold};
  int checks = 0;
  afterStep = [&] {
    ++checks;
    EXPECT_EQ(holdings(), all) << "after step " << checks;
  };
  startServer();
  join("c");
  join("d");
  for (int r = 0; checks < 200; ++r) {
    round("c", "d", r % 2 ? "c" : "d", 7);
    if (HasFailure()) break;
    if (r % 5 == 4) {
      crash();
      startServer();
      join("c");
      join("d");
      ASSERT_EQ(liveHoldings(world()), all) << "restarted after round " << r;
    }
  }
  crash();
  pg::disconnect(db);
}
#endif

}  // namespace kept_ground_test
}  // namespace vorthune
