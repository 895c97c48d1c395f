// Two real vorthune-world-server programs on one throw-away PostgreSQL
// cluster, each with a world of its own and its own players over TCP lines:
// two buyers, one on each server, take the whole of one offer at once and
// exactly one gets it, the other a refusal with its gold and bag as before;
// gold one server puts in an account's stash is there when the account's
// other character opens the stash on the other server.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/json.hpp>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "net/save/postgres_cluster.h"
#include "net/world_server/world_server_process.h"
#include "../tools/world_server.h"
#include "sim/world/headless_dungeon_state.h"
#include "platform/runtime/executor.h"
#include "save/postgres_connection.h"
#include "save/postgres_marketplace_store.h"
#include "save/postgres_stores.h"
#include "sim/server/account_auth.h"

namespace vorthune {
namespace postgres_world_servers_test {

namespace bj = boost::json;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using test::slurp;

constexpr const char* kSecret = "pg-servers-secret-4c1d-long-enough-to-sign";
constexpr int64_t kPotion = 288;  // Small Health Potion
// The Auctioneer's stand on the Heights and the stash chest of Vyre Watch.
constexpr int64_t kHeights = 101, kAuctionX = 99, kAuctionY = 101;
constexpr int64_t kCity = 100, kStashX = 130, kStashY = 98;


// One world server program with its own home, on free ports, its stores on
// the database the connection string file names.
struct ServerProgram {
  pid_t pid = -1;
  fs::path dir;
  int tcpPort = 0;

  void start(const fs::path& at, const fs::path& conninfo, const fs::path& secret, const std::string& world) {
    dir = at;
    fs::create_directories(dir / "home");
    pid = test::spawnWorldServer({"--secret-file", secret.string(), "--postgres", conninfo.string(), "--sheets",
                                  (dir / "social.sqlite").string(), "--bundle", VORTHUNE_BUILD_DIR, "--worlds",
                                  world, "--tcp-port", "0", "--ws-port", "0", "--tls-port", "0"},
                                 dir / "home", dir);
    ASSERT_GT(pid, 0);
  }
  // Its TCP port once it says "ready" (a generous bound: a sanitized server
  // loading the worlds on a busy machine is slow).
  void awaitReady() {
    const auto until = Clock::now() + std::chrono::seconds(180);
    while (Clock::now() < until) {
      const std::string out = slurp(dir / "stdout");
      if (out.find("ready\n") != std::string::npos) {
        ASSERT_NE(out.find("store postgres\n"), std::string::npos) << out;
        const size_t at = out.find("tcp port ");
        ASSERT_NE(at, std::string::npos) << out;
        tcpPort = std::stoi(out.substr(at + 9));
        return;
      }
      int status = 0;
      if (waitpid(pid, &status, WNOHANG) == pid) {
        pid = -1;
        FAIL() << "the world server ended: " << log();
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    FAIL() << "the world server never got ready: " << log();
  }
  // SIGTERM: every character saved; the exit code (-1: it did not end).
  int stop() {
    if (pid <= 0) return 0;
    kill(pid, SIGTERM);
    return test::waitForExit(pid);
  }
  ~ServerProgram() {
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  }
  std::string log() const { return slurp(dir / "stderr"); }
};

// A player of one server, joined and ready.
struct Player {
  std::string who;
  std::unique_ptr<test::LineClient> line;
  std::string actorId;
  int request = 0;

  void join(int port, const std::string& name, const std::string& account) {
    who = name;
    line = std::make_unique<test::LineClient>(port);
    ASSERT_TRUE(line->connected());
    AccountAuth signer(kSecret);
    line->sendLine({{"t", "sim_hello"},
                    {"clientSimVersion", 1},
                    {"name", who},
                    {"token", signer.issueToken(account, "s-" + who)},
                    {"characterId", "chr-" + who},
                    {"clientPlatform", "linux"}});
    auto welcome = line->until("sim_welcome");
    ASSERT_TRUE(welcome) << "no welcome for " << who;
    actorId = std::string(welcome->at("actorId").as_string());
    line->sendLine({{"t", "sim_ready"}});
  }
  void send(bj::object intent) {
    intent["actorId"] = actorId;
    intent["requestId"] = actorId + "-" + std::to_string(++request);
    line->sendLine({{"t", "sim_intent"}, {"intent", std::move(intent)}});
  }
  // The next event of this player's of one of `types`; none when it did not
  // come within a bound that only a broken server reaches.
  std::optional<bj::object> awaitEvent(std::initializer_list<const char*> types) {
    const auto until = Clock::now() + std::chrono::seconds(120);
    while (Clock::now() < until) {
      auto m = line->until("sim_events");
      if (!m) break;
      for (const auto& e : m->at("events").as_array()) {
        const bj::object& event = e.as_object();
        const bj::value* actor = event.if_contains("actorId");
        if (actor && actor->is_string() && actor->as_string() != actorId) continue;
        for (const char* t : types)
          if (event.at("type").as_string() == t) return event;
      }
    }
    return std::nullopt;
  }
};

class PostgresWorldServersTest : public ::testing::Test {
 protected:
  pg_test::ThrowAwayCluster cluster;
  fs::path dir;
  std::string conninfo;
  engine::VirtualExecutor ex;

  void SetUp() override {
    std::string why;
    if (!cluster.start(why)) GTEST_SKIP() << why;
    conninfo = cluster.freshDatabase("servers" + std::to_string(getpid()));
    dir = fs::path(::testing::TempDir()) / ("pg-world-servers-" + std::to_string(getpid()));
    fs::create_directories(dir);
    std::ofstream(dir / "conninfo") << conninfo << "\n";
    std::filesystem::permissions(dir / "conninfo", std::filesystem::perms(0600));
    std::ofstream(dir / "secret") << kSecret << "\n";
    std::filesystem::permissions(dir / "secret", std::filesystem::perms(0600));
  }
  void TearDown() override {
    std::error_code ec;
    if (!dir.empty()) fs::remove_all(dir, ec);
  }
  template <class T>
  T await(engine::Future<T> f) {
    ex.runUntilIdle();
    EXPECT_TRUE(f.isReady());
    return f.get();
  }
  static bj::object sheetAt(const std::string& name, int64_t floor, int64_t x, int64_t y, int64_t gold) {
    return bj::object{{"sheetRevision", 1}, {"name", name}, {"floorId", floor}, {"gridX", x},
                      {"gridY", y},         {"gold", gold}, {"inventory", bj::array{}}};
  }
};

TEST_F(PostgresWorldServersTest, TwoServersFillOneOfferOnceAndShareAStash) {
  // Before the servers: the buyers, the stash account's two characters and
  // a seller's offer of ten potions at 40 gold.
  {
    PostgresCharacterSheetStore sheets(conninfo);
    PostgresAccountStashStore stashes(sheets);
    PostgresMarketplaceStore market(conninfo, sheets, stashes);
    for (const char* who : {"x", "y"})
      await(sheets.save(std::string("acc-") + who, std::string("chr-") + who, 0,
                        sheetAt(who, kHeights, kAuctionX, kAuctionY, 1000)));
    for (const char* who : {"z1", "z2"})
      await(sheets.save("acc-z", std::string("chr-") + who, 0, sheetAt(who, kCity, kStashX, kStashY + 1, 100)));
    HeadlessInventoryEntry potions{.itemInstanceId = "itm_00000000000000000000000000000042",
                                   .itemClassId = kPotion, .count = 10};
    MarketplaceCommitRequest list{.accountId = "acc-s", .characterId = "chr-s", .requestId = "list-1"};
    list.offerMutations = {{MarketplaceOffer{.id = "mkt_pg", .ownerId = "chr-s", .ownerAccountId = "acc-s",
                                             .key = MarketplaceItemKey::item(kPotion), .unitPriceGold = 40,
                                             .remainingQuantity = 10, .originalQuantity = 10,
                                             .escrowItems = {potions}, .createdAt = codec::WireTime{1},
                                             .expiresAt = codec::WireTime::fromEpochMs(int64_t(4'000'000'000'000))},
                            std::nullopt}};
    (void)await(market.commit(list));
  }
  ServerProgram one, two;
  one.start(dir / "one", dir / "conninfo", dir / "secret", "world-1");
  two.start(dir / "two", dir / "conninfo", dir / "secret", "world-2");
  one.awaitReady();
  two.awaitReady();
  if (HasFatalFailure()) return;

  // Each buyer opens the Auctioneer, then both take all ten at once.
  Player x, y;
  x.join(one.tcpPort, "x", "acc-x");
  y.join(two.tcpPort, "y", "acc-y");
  if (HasFatalFailure()) return;
  for (Player* p : {&x, &y}) {
    p->send({{"type", "interact_npc"}, {"npcId", "auctioneer"}});
    auto greeted = p->awaitEvent({"npc_interact_accepted", "npc_interact_rejected"});
    ASSERT_TRUE(greeted);
    ASSERT_EQ(greeted->at("type").as_string(), "npc_interact_accepted") << bj::serialize(*greeted);
  }
  x.send({{"type", "fill_marketplace_offer"}, {"offerId", "mkt_pg"}, {"quantity", 10}});
  y.send({{"type", "fill_marketplace_offer"}, {"offerId", "mkt_pg"}, {"quantity", 10}});
  std::map<std::string, bj::object> answers;
  for (Player* p : {&x, &y}) {
    auto answer = p->awaitEvent({"marketplace_snapshot", "marketplace_rejected"});
    ASSERT_TRUE(answer) << "no answer for " << p->who << ": " << one.log() << two.log();
    answers[p->who] = *answer;
  }
  int fills = 0;
  std::string loser;
  for (const auto& [who, answer] : answers) {
    if (answer.at("type").as_string() == "marketplace_snapshot") {
      ++fills;
      EXPECT_EQ(answer.at("goldAfter").as_int64(), 600);
    } else {
      loser = who;
      const std::string reason(answer.at("reason").as_string());
      // At the same moment the database refuses one; a moment apart, the
      // later one finds the offer gone.
      EXPECT_TRUE(reason == "account_state_conflict" || reason == "offer_not_found") << reason;
    }
  }
  EXPECT_EQ(fills, 1) << "one fill and one refusal";

  // The stash: z1 puts 40 gold in on the first server; z2, on the second,
  // opens the stash and finds them.
  Player z1, z2;
  z1.join(one.tcpPort, "z1", "acc-z");
  if (HasFatalFailure()) return;
  z1.send({{"type", "stash_gold_deposit"}, {"floorId", kCity}, {"tileX", kStashX}, {"tileY", kStashY},
           {"amount", 40}});
  auto deposited = z1.awaitEvent({"stash_updated", "stash_error"});
  ASSERT_TRUE(deposited);
  ASSERT_EQ(deposited->at("type").as_string(), "stash_updated") << bj::serialize(*deposited);
  z2.join(two.tcpPort, "z2", "acc-z");
  if (HasFatalFailure()) return;
  z2.send({{"type", "open_stash"}, {"floorId", kCity}, {"tileX", kStashX}, {"tileY", kStashY}});
  auto opened = z2.awaitEvent({"stash_updated", "stash_error"});
  ASSERT_TRUE(opened);
  ASSERT_EQ(opened->at("type").as_string(), "stash_updated") << bj::serialize(*opened);
  EXPECT_EQ(opened->at("stash").as_object().at("gold").as_int64(), 40) << "the other server's deposit";

  EXPECT_EQ(one.stop(), 0) << one.log();
  EXPECT_EQ(two.stop(), 0) << two.log();

  // What the database keeps: one fill, one parcel, the loser as before.
  PostgresCharacterSheetStore sheets(conninfo);
  PostgresAccountStashStore stashes(sheets);
  PostgresMarketplaceStore market(conninfo, sheets, stashes);
  const MarketplaceOffer* offer = market.stored().offers.find("mkt_pg");
  ASSERT_TRUE(offer);
  EXPECT_EQ(offer->remainingQuantity, 0);
  EXPECT_EQ(market.stored().goldBurned, 12) << "the fee of 400 gold, once";
  int64_t potionsInParcels = 0;
  for (const auto& [id, parcel] : market.stored().inbox)
    for (const auto& row : parcel.items) potionsInParcels += row.itemClassId == kPotion ? row.count : 0;
  EXPECT_EQ(potionsInParcels, 10);
  ASSERT_FALSE(loser.empty());
  const std::string& loserWho = loser;
  auto loserSheet = await(sheets.loadAsService("acc-" + loserWho, "chr-" + loserWho));
  ASSERT_TRUE(loserSheet);
  EXPECT_EQ(loserSheet->at("gold").as_int64(), 1000);
  EXPECT_TRUE(loserSheet->at("inventory").as_array().empty());
  const std::string winnerWho = loserWho == "x" ? "y" : "x";
  EXPECT_EQ(await(sheets.loadAsService("acc-" + winnerWho, "chr-" + winnerWho))->at("gold").as_int64(), 600);
  EXPECT_EQ(stash_fields::gold(await(stashes.load("acc-z"))), 40);
  EXPECT_EQ(await(sheets.loadAsService("acc-z", "chr-z1"))->at("gold").as_int64(), 60);
}

// One database, each world once: a server that would serve a world another
// server on the database already serves is refused before it reads
// anything of it, with a message that names the world; a world of its own
// starts beside it, and once the first server is gone (as a kill leaves
// it: its connection closed) its world starts again at once.
TEST_F(PostgresWorldServersTest, AWorldIdAnotherServerHoldsIsRefused) {
  std::ofstream(dir / "secret-file") << kSecret << "\n";
  auto options = [&](std::vector<std::string> worlds, const std::string& home) {
    world_server::Options o;
    for (const auto& w : worlds) o.worlds.push_back(world_server::WorldSpec{w, "", 4});
    o.postgresFile = (dir / "conninfo").string();
    o.sheetFile = (dir / home / "social.sqlite").string();
    fs::create_directories(dir / home);
    return o;
  };
  auto bare = [](WorldNeighbours* n) {
    return std::make_unique<HeadlessDungeonState>(HeadlessDungeonState::Options{.neighbours = n});
  };
  auto first = std::make_unique<world_server::WorldServer>(options({"world-1", "world-2"}, "a"), kSecret, nullptr,
                                                           bare);
  const struct {
    std::vector<std::string> worlds;
    std::string held;
  } refused[] = {{{"world-1"}, "world-1"}, {{"world-3", "world-2"}, "world-2"}};
  for (const auto& k : refused) {
    try {
      world_server::WorldServer second(options(k.worlds, "b"), kSecret, nullptr, bare);
      ADD_FAILURE() << "a second server of " << k.held << " started";
    } catch (const SheetStoreException& e) {
      EXPECT_EQ(e.message(), "another world server on this database already serves " + k.held +
                                 " (give each server its own --worlds)");
      EXPECT_EQ(e.statusCode(), PostgresWorldClaims::kHeldStatus);
    }
  }
  // A refused start holds nothing: world-3 is free for the next one.
  { world_server::WorldServer third(options({"world-3"}, "c"), kSecret, nullptr, bare); }
  first.reset();
  world_server::WorldServer again(options({"world-1"}, "d"), kSecret, nullptr, bare);
}

// A claim is a session lock, so a killed backend or a restart of the
// database ends it: the server finds it so, connects again and claims its
// world again. If another server claimed the world the moment the session
// ended, the first gives it up: it says so, saves nothing of it and exits 3.
TEST_F(PostgresWorldServersTest, AServerThatLostItsClaimTakesItAgainOrGivesTheWorldUp) {
  ServerProgram one;
  one.start(dir / "one", dir / "conninfo", dir / "secret", "world-1");
  one.awaitReady();
  if (HasFatalFailure()) return;
  pg_conn* db = pg::connect(conninfo);
  const std::string key = pg::run(db, "SELECT claim_key FROM world_claims WHERE world_id = 'world-1'").text(0, 0);
  // The backend holding world-1's claim ("" for none); waiting requests too when `waiting`.
  auto holder = [&](bool granted = true) -> std::string {
    try {
      pg::Result r = pg::run(db,
                             "SELECT pid FROM pg_locks WHERE locktype = 'advisory' AND classid = 7643"
                             " AND objid = $1::integer AND granted = $2::boolean",
                             {key, granted ? "true" : "false"});
      return r.rows() ? r.text(0, 0) : "";
    } catch (const pg::Failure&) {
      pg::reconnectIfLost(db);  // the restart ended this session too
      return "";
    }
  };
  // Within a bound only a broken server reaches (a check every 2 s).
  auto heldAgainBy = [&](const std::string& was) {
    const auto until = Clock::now() + std::chrono::seconds(60);
    for (std::string now = holder(); Clock::now() < until; now = holder()) {
      if (!now.empty() && now != was) return now;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return std::string();
  };
  const std::string first = holder();
  ASSERT_FALSE(first.empty());
  pg::run(db, "SELECT pg_terminate_backend($1::integer)", {first});
  const std::string second = heldAgainBy(first);
  ASSERT_FALSE(second.empty()) << "claimed again after its backend was killed: " << one.log();
  // The server says so once the claim is back: the database may show it first.
  auto saidAgain = [&] {
    const auto until = Clock::now() + std::chrono::seconds(60);
    for (;;) {
      if (one.log().find("world claims taken again after the database link was lost worlds=world-1") !=
          std::string::npos)
        return true;
      if (Clock::now() >= until) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  };
  EXPECT_TRUE(saidAgain()) << one.log();

  ASSERT_TRUE(cluster.restart());
  const std::string third = heldAgainBy(second);
  ASSERT_FALSE(third.empty()) << "claimed again after the database restarted: " << one.log();

  // Another server's claim, waiting behind this one's: granted the moment
  // its session ends, before the server can claim again.
  pg_conn* other = pg::connect(conninfo);
  bool taken = false;
  std::thread taker([&] {
    try {
      taken = pg::run(other, "SELECT pg_advisory_lock(7643, $1::integer)", {key}).rows() == 1;
    } catch (const pg::Failure&) {
    }
  });
  const auto until = Clock::now() + std::chrono::seconds(60);
  while (holder(false).empty() && Clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  pg::run(db, "SELECT pg_terminate_backend($1::integer)", {third});
  taker.join();
  ASSERT_TRUE(taken);
  EXPECT_EQ(test::waitForExit(one.pid, std::chrono::seconds(120)), world_server::WorldServer::kLostWorldExit)
      << one.log();
  EXPECT_NE(one.log().find("world claim lost worldId=world-1: another world server on this database serves it now"),
            std::string::npos)
      << one.log();
  EXPECT_EQ(holder(), pg::run(other, "SELECT pg_backend_pid()").text(0, 0)) << "the other keeps it";
  pg::disconnect(other);
  pg::disconnect(db);
}

}  // namespace postgres_world_servers_test
}  // namespace vorthune
