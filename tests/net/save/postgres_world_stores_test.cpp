// Sheets, stashes and the market of shards that share one PostgreSQL
// database: a commit touching several of them is one transaction, so a
// refused or conflicting one leaves every one as it was; two shard
// processes filling one offer get one fill and one conflict; a process
// killed at random points in a loop of stash, trade and market commits
// never loses or makes a coin or an item. One throw-away cluster for the
// suite, a fresh database for each test.
#include <gtest/gtest.h>

#include <libpq-fe.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/json.hpp>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <thread>

#include "../tools/world_server.h"
#include "core/json.h"
#include "platform/runtime/executor.h"
#include "postgres_cluster.h"
#include "save/postgres_marketplace_store.h"
#include "save/postgres_stores.h"
#include "save/trade_transaction_store.h"

namespace vorthune {
namespace postgres_world_stores_test {

namespace bj = boost::json;

// Checks that sheets, stashes and market rows in one database change together or not at all,
// through stale revisions, raised errors, restarts and killed processes. A test builds one or more
// Shards on its fresh database, seeds characters, commits through await() or refusal() and reads
// back, often through a newly built Shard so that the market comes from the rows and not from a
// store's memory. The helpers lean on each other: fill() names the revision and stash version that
// buyer() leaves and the offer that listOffer() puts up. The id below is the item the kill loop
// counts.
constexpr const char* kItem = "itm_00000000000000000000000000000001";

// The stores of one shard process, all on one database.
struct Shard {
  // The order of the members matters: the stash store is built on the sheet store and the market
  // on both. Members are destroyed in reverse, so the market goes first and the sheets last.
  std::unique_ptr<PostgresCharacterSheetStore> sheets;
  std::unique_ptr<PostgresAccountStashStore> stashes;
  std::unique_ptr<PostgresMarketplaceStore> market;
  Shard(const std::string& conninfo, std::function<int64_t()> now) {
    sheets = std::make_unique<PostgresCharacterSheetStore>(conninfo);
    stashes = std::make_unique<PostgresAccountStashStore>(*sheets, now);
    market = std::make_unique<PostgresMarketplaceStore>(conninfo, *sheets, *stashes, now);
  }
};

class PostgresWorldStoresTest : public ::testing::Test {
 protected:
  // Shared by the tests of the suite. Null means that the cluster did not start, and why then
  // holds the reason that SetUp gives for skipping.
  static inline std::unique_ptr<pg_test::ThrowAwayCluster> cluster;
  static inline std::string why;
  static void SetUpTestSuite() { cluster = pg_test::ThrowAwayCluster::startedOrNone(why); }
  static void TearDownTestSuite() { cluster.reset(); }

  engine::VirtualExecutor ex;
  std::string conninfo;
  int64_t nowUs = int64_t(1'800'000'000) * 1'000'000;

  void SetUp() override {
    if (!cluster) GTEST_SKIP() << why;
    // Static, because gtest builds a new fixture for each test. The first database of process 4711
    // is t4711_1, the next t4711_2; the pid keeps the names of two test processes apart.
    static int n = 0;
    conninfo = cluster->freshDatabase("t" + std::to_string(getpid()) + "_" + std::to_string(++n));
  }
  std::unique_ptr<Shard> shard() {
    return std::make_unique<Shard>(conninfo, [this] { return nowUs; });
  }
  template <class T>
  T await(engine::Future<T> f) {
    // The stores' futures are expected to be ready once the executor is idle. get() rethrows a
    // refusal, so a step that must succeed fails its test here.
    ex.runUntilIdle();
    EXPECT_TRUE(f.isReady());
    return f.get();
  }
  // The code a store refused with (-1: it went through).
  template <class T>
  int refusal(engine::Future<T> f) {
    ex.runUntilIdle();
    try {
      f.get();
      return -1;
    } catch (const CodedStoreError& e) {
      // A refusal without a code becomes 0, which stays distinct from -1 for success and from a
      // code such as 409. Exceptions of other types are not caught and fail the test.
      return e.code().value_or(0);
    } catch (const SheetStoreException& e) {
      return e.statusCode();
    }
  }
  static bj::object sheetOf(int64_t revision, int64_t gold, bj::array inventory = {}) {
    return bj::object{{"sheetRevision", revision}, {"gold", gold}, {"inventory", std::move(inventory)}};
  }
  static bj::object potion(const std::string& id, int64_t count) {
    return bj::object{{"itemInstanceId", id}, {"itemClassId", 1004}, {"count", count}};
  }
  bj::object sheet(Shard& s, const std::string& who) {
    // The load yields an optional that is dereferenced unchecked, so the character must have been
    // seeded before.
    return *await(s.sheets->loadAsService("acc-" + who, "chr-" + who));
  }
  // A character at revision 1 with `gold`.
  void seed(Shard& s, const std::string& who, int64_t gold, bj::array inventory = {}) {
    // Expected revision 0 stands for a character with no sheet yet; the sheet written carries
    // revision 1, which the later commits name.
    await(s.sheets->save("acc-" + who, "chr-" + who, 0, sheetOf(1, gold, std::move(inventory))));
  }
  static MarketplaceOffer offer(const std::string& id, int64_t quantity) {
    HeadlessInventoryEntry row{.itemInstanceId = kItem, .itemClassId = 1004, .count = quantity};
    return MarketplaceOffer{.id = id, .ownerId = "chr-s", .ownerAccountId = "acc-s",
                            .key = MarketplaceItemKey::item(1004), .unitPriceGold = 40,
                            .remainingQuantity = quantity, .originalQuantity = quantity, .escrowItems = {row},
                            .createdAt = codec::WireTime{1}, .expiresAt = codec::WireTime{2}};
  }
  // `who` (1000 gold, revision 1, 500 coins at stash version 2) buys `take`
  // of the offer at `from`, paying 40 gold and 10 coins each.
  static MarketplaceCommitRequest fill(const std::string& who, int64_t from, int64_t take) {
    // For fill("x", 10, 3) the gold goes to 880, the coins to 470 and the offer to 7. One commit
    // thus touches the sheet, the stash and the market, which is what the rollback tests need.
    MarketplaceCommitRequest r{.accountId = "acc-" + who, .characterId = "chr-" + who, .requestId = "fill-" + who};
    r.expectedSheetRevision = 1;
    // An untouched stash is at version 1, and the coins that buyer() writes raise it to 2.
    r.expectedStashVersion = 2;
    r.gold = 1000 - take * 40;
    r.vyreCoins = 500 - take * 10;
    // The bag is replaced as well, so a rollback can also be seen in the inventory: buyer() leaves
    // it empty, and it must be empty again after a refusal.
    r.inventory = std::vector<bj::object>{potion("itm_00000000000000000000000000000077", take)};
    r.offerMutations = {{offer("mkt_a", from - take), from}};
    HeadlessInventoryEntry bought = offer("mkt_a", take).escrowItems[0];
    r.inboxUpserts = {MarketplaceInboxEntry{.id = "ibx_" + who, .ownerId = "chr-" + who,
                                            .ownerAccountId = "acc-" + who, .items = {bought}, .reason = "purchase"}};
    r.goldBurnedDelta = 6;
    return r;
  }
  void buyer(Shard& s, const std::string& who) {
    seed(s, who, 1000);
    await(s.stashes->replaceVyreCoins("acc-" + who, 500, std::nullopt));
  }
  void listOffer(Shard& s) {
    MarketplaceCommitRequest list{.accountId = "acc-s", .characterId = "chr-s", .requestId = "list-1"};
    list.offerMutations = {{offer("mkt_a", 10), std::nullopt}};
    // In a helper an ASSERT returns from the helper alone; the test that called it is marked as
    // failed but carries on.
    ASSERT_EQ(refusal(s.market->commit(list)), -1);
  }
};

TEST_F(PostgresWorldStoresTest, AStashCommitAndItsSheetLandTogetherOrNotAtAll) {
  auto s = shard();
  seed(*s, "a", 100, bj::array{potion(kItem, 5)});
  // Version 2 with 40 gold and no coins. Together with the 60 gold left on the sheet this makes up
  // the 100 the character started with.
  const AccountStashSnapshot next = stash_fields::with(emptyAccountStash(), 2, 40, 0);
  // The sheet's new revision follows from the expected one. With 0 the write is stale, since
  // seed() left the sheet at 1; with 1 it is due and leaves the sheet at 2.
  auto deposit = [&](const std::string& requestId, int64_t expectedRevision) {
    return s->stashes->commitWithSheet("acc-a", "chr-a", 1, {}, requestId, next, std::nullopt, 60,
                                       {"acc-a", "chr-a", expectedRevision, sheetOf(expectedRevision + 1, 60)});
  };
  EXPECT_EQ(refusal(deposit("dep-1", 0)), 409) << "a stale sheet refuses the stash commit with it";
  EXPECT_EQ(stash_fields::version(await(s->stashes->load("acc-a"))), 1) << "the stash is as before";
  EXPECT_EQ(sheet(*s, "a").at("gold").as_int64(), 100);

  // The same request id goes through now, so the refused attempt did not use it up.
  StashCommitResult done = await(deposit("dep-1", 1));
  EXPECT_FALSE(done.replayed);
  EXPECT_EQ(stash_fields::gold(await(s->stashes->load("acc-a"))), 40);
  EXPECT_EQ(sheet(*s, "a").at("gold").as_int64(), 60);
  EXPECT_EQ(sheet(*s, "a").at("sheetRevision").as_int64(), 2);

  // A resend replays and writes no sheet: its revision 1 would be stale.
  StashCommitResult again = await(deposit("dep-1", 1));
  EXPECT_TRUE(again.replayed);
  EXPECT_EQ(again.gold, 60);
  EXPECT_EQ(sheet(*s, "a").at("sheetRevision").as_int64(), 2);

  // Another character of the account cannot take the request id over.
  EXPECT_EQ(refusal(s->stashes->commitTransaction("acc-a", "chr-a2", 2, {}, "dep-1", next, std::nullopt, 0)), 0);
}

TEST_F(PostgresWorldStoresTest, TwoSheetsOfATradeAreWrittenBothOrNeither) {
  auto s = shard();
  seed(*s, "a", 100, bj::array{potion(kItem, 5)});
  seed(*s, "b", 100);
  const CharacterSheetStore::Write toA{"acc-a", "chr-a", 1, sheetOf(2, 0)};
  // The stale write is the second of the pair and the first is valid by itself, so a store that
  // wrote them one by one would leave chr-a changed. chr-b is at revision 1, not 7.
  const CharacterSheetStore::Write staleB{"acc-b", "chr-b", 7, sheetOf(8, 200, bj::array{potion(kItem, 5)})};
  EXPECT_EQ(refusal(s->sheets->saveBoth(toA, staleB)), 409);
  EXPECT_EQ(sheet(*s, "a").at("gold").as_int64(), 100) << "the first sheet is not written alone";
  // The revision is right but the character belongs to another account, so the refusal is 403 and
  // not 409.
  const CharacterSheetStore::Write foreign{"acc-a", "chr-b", 1, sheetOf(2, 200)};
  EXPECT_EQ(refusal(s->sheets->saveBoth(toA, foreign)), 403);
  EXPECT_EQ(sheet(*s, "a").at("sheetRevision").as_int64(), 1);
  // toA still expects revision 1 and is accepted, which shows that neither refused pair moved
  // chr-a.
  EXPECT_EQ(refusal(s->sheets->saveBoth(toA, {"acc-b", "chr-b", 1, sheetOf(2, 200)})), -1);
  EXPECT_EQ(sheet(*s, "b").at("gold").as_int64(), 200);
}

TEST_F(PostgresWorldStoresTest, ATradeCommittedBeforeARestartIsAnsweredAsItsReplay) {
  auto s = shard();
  seed(*s, "a", 100);
  seed(*s, "b", 0);
  // Both sides expect revision 1. After the first commit the sheets have moved on, so the second
  // call can succeed only by being recognised through its transaction id.
  const TradeTransactionStore::Side a{"acc-a", "chr-a", 1, TradeSideOffer{.gold = 40}};
  const TradeTransactionStore::Side b{"acc-b", "chr-b", 1, TradeSideOffer{}};
  TradeCommitResult first;
  {
    // The trade store and its ledger refer to this shard's sheet store, so the block ends them
    // before s is replaced. What the second run knows of the trade must then come from the
    // database.
    SheetTradeTransactionStore trades(*s->sheets, std::make_unique<PostgresTradeLedger>(*s->sheets));
    first = await(trades.commitTransaction(a, b, "trd_1:n7:3"));
  }
  ASSERT_FALSE(first.replayed);
  s = shard();  // the shard restarted
  SheetTradeTransactionStore trades(*s->sheets, std::make_unique<PostgresTradeLedger>(*s->sheets));
  const TradeCommitResult again = await(trades.commitTransaction(a, b, "trd_1:n7:3"));
  EXPECT_TRUE(again.replayed);
  EXPECT_EQ(again.partnerSheet, first.partnerSheet);
  EXPECT_EQ(sheet(*s, "a").at("gold").as_int64(), 60) << "nothing moved twice";
  EXPECT_EQ(sheet(*s, "b").at("gold").as_int64(), 40);
}

TEST_F(PostgresWorldStoresTest, AStaleMarketRowRollsBackTheCoinsAndTheSheetOfItsCommit) {
  auto a = shard();
  listOffer(*a);
  auto b = shard();  // reads the offer at 10
  buyer(*a, "x");
  buyer(*a, "y");
  EXPECT_EQ(refusal(a->market->commit(fill("x", 10, 3))), -1);
  // B's copy still says 10: its checks pass, the rows in the database do not.
  EXPECT_EQ(refusal(b->market->commit(fill("y", 10, 3))), 409);
  EXPECT_EQ(stash_fields::vyreCoins(await(b->stashes->load("acc-y"))), 500) << "the coins written first went back";
  EXPECT_EQ(stash_fields::version(await(b->stashes->load("acc-y"))), 2);
  EXPECT_EQ(sheet(*b, "y").at("gold").as_int64(), 1000);
  EXPECT_EQ(sheet(*b, "y").at("inventory").as_array().size(), 0u) << "the bag is as before";
  EXPECT_EQ(b->market->stored().offers.find("mkt_a")->remainingQuantity, 7) << "the conflict read the market again";
  // Only x's purchase burned its 6; y's share was rolled back with the rest of its commit.
  EXPECT_EQ(b->market->stored().goldBurned, 6);

  EXPECT_EQ(stash_fields::vyreCoins(await(a->stashes->load("acc-x"))), 470);
  EXPECT_EQ(sheet(*a, "x").at("gold").as_int64(), 880);
  // Retried on what is there, B's buyer gets its fill.
  EXPECT_EQ(refusal(b->market->commit(fill("y", 7, 3))), -1);
  auto c = shard();
  // Two purchases of 3 take the offer from 10 to 4, and each burned 6, which makes the 12 below.
  EXPECT_EQ(c->market->stored().offers.find("mkt_a")->remainingQuantity, 4);
  EXPECT_EQ(c->market->stored().goldBurned, 12);
}

TEST_F(PostgresWorldStoresTest, AStaleStashVersionInAMarketCommitWritesNothing) {
  auto s = shard();
  listOffer(*s);
  buyer(*s, "x");
  MarketplaceCommitRequest r = fill("x", 10, 3);
  // buyer() left the stash at version 2. The sheet revision and the offer quantity in the request
  // are right, so the stash is the one stale part.
  r.expectedStashVersion = 1;
  EXPECT_EQ(refusal(s->market->commit(r)), 409);
  EXPECT_EQ(sheet(*s, "x").at("gold").as_int64(), 1000);
  // A new shard reads the market from the database, so the check does not rest on what s keeps in
  // memory.
  auto reread = shard();
  EXPECT_EQ(reread->market->stored().offers.find("mkt_a")->remainingQuantity, 10);
  EXPECT_EQ(reread->market->stored().inbox.find("ibx_x"), nullptr);
}

// A serialisation failure anywhere in a commit (here raised by a trigger on
// its last market row) answers 409 and rolls back its coins and its sheet.
TEST_F(PostgresWorldStoresTest, ASerialisationFailureAnswers409AndWritesNothing) {
  auto s = shard();
  listOffer(*s);
  buyer(*s, "x");
  PGconn* db = PQconnectdb(conninfo.c_str());
  ASSERT_EQ(PQstatus(db), CONNECTION_OK);
  // 40001 is PostgreSQL's code for a serialisation failure. The trigger raises it on the insert
  // into market_requests, when earlier writes of the same transaction are there to be rolled back.
  PQclear(PQexec(db,
                 "CREATE FUNCTION refuse() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'busy' USING ERRCODE = '40001';"
                 " END $$ LANGUAGE plpgsql;"
                 "CREATE TRIGGER refuse BEFORE INSERT ON market_requests FOR EACH ROW EXECUTE FUNCTION refuse()"));
  EXPECT_EQ(refusal(s->market->commit(fill("x", 10, 3))), 409);
  EXPECT_EQ(sheet(*s, "x").at("gold").as_int64(), 1000);
  EXPECT_EQ(stash_fields::vyreCoins(await(s->stashes->load("acc-x"))), 500);
  // The store's own memory must not run ahead either: it still shows 10 after the failed commit.
  EXPECT_EQ(s->market->stored().offers.find("mkt_a")->remainingQuantity, 10);

  PQclear(PQexec(db, "DROP TRIGGER refuse ON market_requests"));
  // The function stays and is now hung on the sheets' updates, so a plain save, without any market
  // row, meets the same failure.
  PQclear(PQexec(db, "CREATE TRIGGER refuse BEFORE UPDATE ON character_sheets FOR EACH ROW EXECUTE FUNCTION refuse()"));
  EXPECT_EQ(refusal(s->sheets->save("acc-x", "chr-x", 1, sheetOf(2, 5))), 409);
  EXPECT_EQ(sheet(*s, "x").at("gold").as_int64(), 1000);
  PQclear(PQexec(db, "DROP TRIGGER refuse ON character_sheets"));
  PQfinish(db);
  // The very same request is sent again. Revision 1, stash version 2 and quantity 10 still hold,
  // because the failed attempts wrote nothing.
  EXPECT_EQ(refusal(s->market->commit(fill("x", 10, 3))), -1) << "once the writers are out of the way it commits";
  EXPECT_EQ(sheet(*s, "x").at("gold").as_int64(), 880);
}

// A lost link (the database restarted, a proxy dropped it) fails the
// request that meets it; the next one connects again and goes through.
TEST_F(PostgresWorldStoresTest, AStoreConnectsAgainAfterItsLinkWasLost) {
  auto s = shard();
  seed(*s, "a", 100);
  PGconn* db = PQconnectdb(conninfo.c_str());
  ASSERT_EQ(PQstatus(db), CONNECTION_OK);
  // Ends every other session on this test's database, the stores' links among them. The session
  // that runs the query leaves itself out by its own pid.
  PQclear(PQexec(db, "SELECT pg_terminate_backend(pid) FROM pg_stat_activity"
                     " WHERE datname = current_database() AND pid <> pg_backend_pid()"));
  PQfinish(db);
  (void)refusal(s->sheets->loadAsService("acc-a", "chr-a"));  // may meet the loss
  // The load above takes the loss if there is one to meet, and its outcome is ignored. This save
  // must then find a working link, and revision 1 still holds since nothing has been written since
  // seed().
  EXPECT_EQ(refusal(s->sheets->save("acc-a", "chr-a", 1, sheetOf(2, 90))), -1);
  EXPECT_EQ(sheet(*s, "a").at("gold").as_int64(), 90);
}

TEST_F(PostgresWorldStoresTest, AnUnreadableStoredStashFailsItsLoadAndStaysAsStored) {
  auto s = shard();
  PGconn* db = PQconnectdb(conninfo.c_str());
  ASSERT_EQ(PQstatus(db), CONNECTION_OK);
  // Written past the store, as truncated JSON that the stash store cannot parse.
  PQclear(PQexec(db, "INSERT INTO account_stashes (account_id, stash) VALUES ('acc-a', '[1, 2')"));
  EXPECT_EQ(refusal(s->stashes->load("acc-a")), 500);
  // A commit must fail like the load. If it took the unreadable row for an empty stash, it would
  // write over what is stored.
  EXPECT_EQ(refusal(s->stashes->commitTransaction("acc-a", "chr-a", 1, {}, "r1", emptyAccountStash(), std::nullopt,
                                                  std::nullopt)),
            500);
  PGresult* r = PQexec(db, "SELECT stash FROM account_stashes WHERE account_id = 'acc-a'");
  // Compared before PQclear, because the text belongs to the result and is gone with it.
  EXPECT_EQ(std::string(PQgetvalue(r, 0, 0)), "[1, 2");
  PQclear(r);
  PQfinish(db);
}

TEST_F(PostgresWorldStoresTest, AnUnreachableDatabaseIsAClearErrorWithoutTheConnectionString) {
  const std::string secret = "password=hunter2-secret";
  try {
    PostgresCharacterSheetStore store("host=127.0.0.1 port=" + std::to_string(pg_test::freeLoopbackPort()) +
                                      " dbname=postgres connect_timeout=2 " + secret);
    FAIL() << "connected to nothing";
  } catch (const SheetStoreException& e) {
    EXPECT_EQ(e.statusCode(), 500);
    EXPECT_NE(e.message().find("cannot connect"), std::string::npos);
    EXPECT_EQ(e.message().find("hunter2"), std::string::npos) << e.message();
  }
  // A string that does not parse: libpq would quote the words around the
  // fault, here the password's.
  try {
    // The value has spaces but no quotes, so libpq ends it at the first one and takes the next
    // word for a keyword without its equals sign.
    PostgresCharacterSheetStore store("host=127.0.0.1 dbname=x password=correct horse battery");
    FAIL() << "a broken string was taken";
  } catch (const SheetStoreException& e) {
    EXPECT_NE(e.message().find("the connection string does not parse"), std::string::npos) << e.message();
    // Each word is looked for alone, since a message could quote just one of them.
    for (const char* word : {"correct", "horse", "battery"})
      EXPECT_EQ(e.message().find(word), std::string::npos) << e.message();
  }
}

// The operator's setting: --postgres names a file holding the connection
// string; two servers given it keep their sheets in the one database.
TEST_F(PostgresWorldStoresTest, WorldServersGivenTheSettingShareTheirSheetsInTheDatabase) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::path(::testing::TempDir()) / ("pg-world-server-" + std::to_string(getpid()));
  fs::create_directories(dir);
  // The blanks before the string and the newline after it are deliberate: a file edited by hand
  // may have them, and the server must still connect.
  std::ofstream(dir / "conninfo") << "  " << conninfo << "\n";
  fs::permissions(dir / "conninfo", fs::perms(0600));
  const world_server::Options parsed =
      world_server::parseFlags({"--secret-file", "s", "--postgres", (dir / "conninfo").string()});
  EXPECT_EQ(parsed.postgresFile, (dir / "conninfo").string());
  // Each server its own world: one database serves each world once.
  auto server = [&](const std::string& name, const std::string& world) {
    world_server::Options o;
    o.worlds = {world_server::WorldSpec{world, "", 4}};
    o.sheetFile = (dir / (name + ".sqlite")).string();  // the friendships only
    o.postgresFile = parsed.postgresFile;
    return std::make_unique<world_server::WorldServer>(o, "operator-secret-0123456789-long-enough-to-sign",
                                                       [] { return int64_t(1); });
  };
  {
    auto one = server("one", "world-1");
    EXPECT_EQ(one->storeLine(), "store postgres");
    // Saved through the store in the running server's own configuration, so the test covers what
    // the setting really wires up. The first server is still up when the second one reads.
    auto f = one->sim().shard()->config().sheets->save("acc-a", "chr-a", 0, sheetOf(1, 77));
    ex.runUntilIdle();
    f.get();
    auto two = server("two", "world-2");
    auto g = two->sim().shard()->config().sheets->loadAsService("acc-a", "chr-a");
    ex.runUntilIdle();
    ASSERT_TRUE(g.get());
    EXPECT_EQ(g.get()->at("gold").as_int64(), 77) << "the other server reads the sheet the first saved";
    EXPECT_FALSE(fs::exists(dir / "one.sqlite")) << "no sheet file beside a server on the database";
  }
  // A missing file names itself, never a connection string.
  world_server::Options bad;
  bad.worlds = {world_server::WorldSpec{"world-1", "", 4}};
  bad.sheetFile = (dir / "bad.sqlite").string();
  bad.postgresFile = (dir / "missing").string();
  try {
    world_server::WorldServer refused(bad, "operator-secret-0123456789-long-enough-to-sign");
    ADD_FAILURE() << "started without its database";
  } catch (const SheetStoreException& e) {
    EXPECT_NE(e.message().find("missing"), std::string::npos) << e.message();
  }
  // With an error_code, remove_all reports a failed clean-up there instead of throwing, so it
  // cannot fail the test.
  std::error_code ec;
  fs::remove_all(dir, ec);
}

// Two shard processes, each with its stores on the database, read the offer
// at 10 and then fill it at the same moment.
TEST_F(PostgresWorldStoresTest, TwoShardProcessesFillingOneOfferGetOneFillAndOneConflict) {
  {
    // The block closes this shard's connections before the fork. A child that inherited an open
    // link would share its socket with the parent, and the two would disturb each other's traffic.
    auto s = shard();
    listOffer(*s);
    buyer(*s, "x");
    buyer(*s, "y");
    ex.runUntilIdle();
  }
  // Two pipes form a starting gate: each child reports on answers once it has read the market,
  // then waits on go. Without it one child could commit before the other had read the offer at 10,
  // and there might be no conflict.
  int go[2], answers[2];
  ASSERT_EQ(pipe(go), 0);
  ASSERT_EQ(pipe(answers), 0);
  std::vector<pid_t> children;
  for (const char* who : {"x", "y"}) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      int code = 1;
      {
        // The inner block ends the child's stores before _exit, which runs no destructors.
        engine::VirtualExecutor childEx;
        Shard mine(conninfo, [this] { return nowUs; });
        const char ready = 'r';
        (void)!write(answers[1], &ready, 1);
        char start = 0;
        (void)!read(go[0], &start, 1);
        auto f = mine.market->commit(fill(who, 10, 3));
        childEx.runUntilIdle();
        try {
          f.get();
          code = 0;
        } catch (const CodedStoreError& e) {
          // The exit code carries the outcome: 0 for a fill, 9 for a conflict, 2 for another store
          // error, 3 for any other exception.
          code = e.code() == 409 ? 9 : 2;
        } catch (...) {
          code = 3;
        }
      }
      // _exit and not exit or return: the child must not go on with the parent's tests or run its
      // static destructors, the shared cluster's among them.
      _exit(code);
    }
    children.push_back(pid);
  }
  char c = 0;
  for (int i = 0; i < 2; ++i) ASSERT_EQ(read(answers[0], &c, 1), 1);
  // One byte for each child, as each reads a single one.
  const char start[2] = {'g', 'g'};
  ASSERT_EQ(write(go[1], start, 2), 2);
  std::vector<int> codes;
  for (pid_t pid : children) {
    int status = 0;
    waitpid(pid, &status, 0);
    // A child ended by a signal has no exit code and counts as -1, which matches neither expected
    // value.
    codes.push_back(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
  }
  for (int fd : {go[0], go[1], answers[0], answers[1]}) close(fd);
  // Either child may win, so the codes are sorted before they are compared.
  std::sort(codes.begin(), codes.end());
  EXPECT_EQ(codes, (std::vector<int>{0, 9})) << "one fill and one conflict";

  auto after = shard();
  EXPECT_EQ(after->market->stored().offers.find("mkt_a")->remainingQuantity, 7);
  EXPECT_EQ(after->market->stored().goldBurned, 6);
  const bool xWon = after->market->stored().inbox.find("ibx_x") != nullptr;
  // Two bools that differ: exactly one of the parcels exists.
  EXPECT_NE(xWon, after->market->stored().inbox.find("ibx_y") != nullptr) << "one parcel";
  const std::string loser = xWon ? "y" : "x";
  EXPECT_EQ(sheet(*after, loser).at("gold").as_int64(), 1000) << "the loser's gold and bag are as before";
  EXPECT_EQ(sheet(*after, loser).at("inventory").as_array().size(), 0u);
  EXPECT_EQ(stash_fields::vyreCoins(await(after->stashes->load("acc-" + loser))), 500);
  EXPECT_EQ(sheet(*after, xWon ? "x" : "y").at("gold").as_int64(), 880);
}

// --- the kill loop --------------------------------------------------------------

// What the database holds of the gold and of the one item: the sheets',
// the stash's, the parcels' and the burned gold, and how often the item's
// id appears anywhere.
struct Holdings {
  int64_t gold = 0;
  int items = 0;
};

// Reads the rows as raw text over a connection of its own, so no store can hide a fault in what it
// wrote. The tables are read by separate queries, so the sum holds only while nobody is writing.
Holdings holdings(const std::string& conninfo) {
  Holdings h;
  PGconn* db = PQconnectdb(conninfo.c_str());
  EXPECT_EQ(PQstatus(db), CONNECTION_OK);
  auto each = [&](const char* sql, const std::function<void(const std::string&)>& f) {
    PGresult* r = PQexec(db, sql);
    for (int i = 0; i < PQntuples(r); ++i) f(PQgetvalue(r, i, 0));
    PQclear(r);
  };
  auto count = [&](const std::string& text) {
    // Counts each occurrence, not each row, so an item doubled within one sheet shows as well.
    for (size_t at = text.find(kItem); at != std::string::npos; at = text.find(kItem, at + 1)) ++h.items;
  };
  auto goldOf = [](const std::string& text) {
    auto v = json::parseStored(text);
    // Text that does not parse counts as 0 gold and so shows up as a total that is too low.
    return v && v->is_object() ? json::getInt(v->as_object(), "gold", 0) : 0;
  };
  for (const char* sql : {"SELECT sheet FROM character_sheets", "SELECT stash FROM account_stashes",
                          "SELECT parcel FROM market_parcels"})
    each(sql, [&](const std::string& text) {
      h.gold += goldOf(text);
      count(text);
    });
  each("SELECT offer FROM market_offers", count);
  // Burned gold has left the players but is counted here, which keeps the total constant: a
  // payment of 3 may end as 2 in a parcel and 1 burned.
  each("SELECT value FROM market_meta WHERE key = 'goldBurned'", [&](const std::string& v) { h.gold += std::stoll(v); });
  PQfinish(db);
  return h;
}

// A shard process's loop, until it is killed: chr-a moves a coin of gold
// between its bag and the stash (with its sheet), trades the item with chr-b
// for 3 gold, chr-b pays 3 into a parcel for chr-a (now and then 1 of them
// burned), chr-a claims its parcels. A step short of gold is skipped.
[[noreturn]] void tradeAndBuyUntilKilled(const std::string& conninfo, int readyFd) {
  engine::VirtualExecutor ex;
  auto s = std::make_unique<Shard>(conninfo, [] {
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
  });
  // Sent after the stores are built, so the parent's random delay starts once the loop is about to
  // run and not during the connecting.
  const char ready = 'r';
  (void)!write(readyFd, &ready, 1);
  auto settle = [&](auto f) {
    ex.runUntilIdle();
    try {
      f.get();
    } catch (const std::exception&) {  // a conflict: the next round reads again
    }
  };
  auto load = [&](const std::string& who) {
    auto f = s->sheets->loadAsService("acc-" + who, "chr-" + who);
    ex.runUntilIdle();
    return *f.get();
  };
  // Each process starts again at round 0, so the pid in the tag keeps its request ids from meeting
  // those of the process killed before it. A repeated id would be taken for a resend and move
  // nothing.
  const std::string me = std::to_string(getpid());
  for (int i = 0;; ++i) {
    const std::string tag = me + "_" + std::to_string(i);
    {
      // Even rounds put a coin of gold in the stash, odd ones take it back.
      bj::object a = load("a");
      const int64_t revision = a.at("sheetRevision").as_int64();
      auto stashF = s->stashes->load("acc-a");
      ex.runUntilIdle();
      const AccountStashSnapshot stash = stashF.get();
      const int64_t version = stash_fields::version(stash), stashed = stash_fields::gold(stash);
      // From 500 gold and an empty stash, round 0 gives 499 and 1, round 1 gives 500 and 0. An odd
      // round with an empty stash moves nothing, so the stash cannot go below zero.
      const int64_t move = i % 2 == 0 ? 1 : (stashed > 0 ? -1 : 0);
      const int64_t gold = a.at("gold").as_int64() - move;
      a["gold"] = gold;
      a["sheetRevision"] = revision + 1;
      settle(s->stashes->commitWithSheet(
          "acc-a", "chr-a", version, {}, "dep_" + tag,
          stash_fields::with(stash, version + 1, stashed + move, stash_fields::vyreCoins(stash)), std::nullopt, gold,
          {"acc-a", "chr-a", revision, a}));
    }
    {
      bj::object a = load("a"), b = load("b");
      if (a.at("gold").as_int64() < 3) continue;
      const bool aHolds = a.at("inventory").as_array().size() == 1;
      // References, not copies: the gold changed through a and b below and the items changed
      // through from and to end up in the same two sheets.
      bj::object& from = aHolds ? a : b;
      bj::object& to = aHolds ? b : a;
      const int64_t fromRevision = from.at("sheetRevision").as_int64(), toRevision = to.at("sheetRevision").as_int64();
      // The bag is copied before it is emptied; the other way round the item would be gone from
      // both sheets.
      to["inventory"] = from.at("inventory");
      from["inventory"] = bj::array{};
      // chr-a pays chr-b 3 with every swap of the item, either way.
      a["gold"] = a.at("gold").as_int64() - 3;
      b["gold"] = b.at("gold").as_int64() + 3;
      from["sheetRevision"] = fromRevision + 1;
      to["sheetRevision"] = toRevision + 1;
      const std::string fromWho = aHolds ? "a" : "b", toWho = aHolds ? "b" : "a";
      // Both sheets go in one call. If a kill could fall between two separate saves, the item
      // would be in both bags or in neither.
      settle(s->sheets->saveBoth({"acc-" + fromWho, "chr-" + fromWho, fromRevision, from},
                                 {"acc-" + toWho, "chr-" + toWho, toRevision, to}));
    }
    {
      // Read again, because the trade has raised the revision that this payment must name.
      bj::object b = load("b");
      if (b.at("gold").as_int64() < 3) continue;
      MarketplaceCommitRequest pay{.accountId = "acc-b", .characterId = "chr-b", .requestId = "pay_" + tag};
      pay.expectedSheetRevision = b.at("sheetRevision").as_int64();
      pay.gold = b.at("gold").as_int64() - 3;
      // Every eighth round burns 1, and the parcel then holds 2, so the 3 that leave chr-b are
      // fully accounted for.
      pay.goldBurnedDelta = i % 8 == 0 ? 1 : 0;
      pay.inboxUpserts = {MarketplaceInboxEntry{.id = "ibx_" + tag, .ownerId = "chr-a", .ownerAccountId = "acc-a",
                                                .gold = 3 - pay.goldBurnedDelta, .reason = "sale_proceeds"}};
      settle(s->market->commit(pay));
    }
    {
      bj::object a = load("a");
      MarketplaceCommitRequest claim{.accountId = "acc-a", .characterId = "chr-a", .requestId = "claim_" + tag};
      claim.expectedSheetRevision = a.at("sheetRevision").as_int64();
      int64_t gold = a.at("gold").as_int64();
      // Lists what this store has in memory, which includes parcels that an earlier, killed
      // process left unclaimed, since the market is read at start. The gold is added and the
      // parcels removed in one commit, so a kill cannot pay a parcel twice or drop it.
      for (const auto& [id, p] : s->market->stored().inbox)
        if (p.ownerId == "chr-a") {
          claim.removedInboxIds.push_back(id);
          gold += p.gold;
        }
      claim.gold = gold;
      settle(s->market->commit(claim));
    }
  }
}

TEST_F(PostgresWorldStoresTest, AShardKilledAtRandomPointsNeverLosesOrMakesGoldOrAnItem) {
  {
    // As in the test above, the seeding shard is closed before any fork.
    auto s = shard();
    seed(*s, "a", 500, bj::array{potion(kItem, 1)});
    seed(*s, "b", 500);
    ex.runUntilIdle();
  }
  ASSERT_EQ(holdings(conninfo).gold, 1000);
  std::mt19937 random(4176);  // the kill points are drawn, the same on every run
  // Up to 60 ms after the child is ready, so a kill can fall at the very start or many commits
  // into the loop.
  std::uniform_int_distribution<int> afterUs(0, 60000);
  int rounds = 0;
  for (; rounds < 200; ++rounds) {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(ready[0]);
      tradeAndBuyUntilKilled(conninfo, ready[1]);
    }
    // With the parent's copy of the write end closed, a child that dies before reporting makes the
    // read return 0 instead of blocking for ever.
    close(ready[1]);
    char c = 0;
    const bool started = read(ready[0], &c, 1) == 1;
    close(ready[0]);
    std::this_thread::sleep_for(std::chrono::microseconds(afterUs(random)));
    // SIGKILL cannot be caught: the child gets no chance to finish a commit or close its links in
    // order.
    kill(pid, SIGKILL);
    int status = 0;
    // The child is reaped before the start is asserted and the holdings are counted, so a failed
    // assertion leaves no process behind and the killed loop sends nothing more.
    waitpid(pid, &status, 0);
    ASSERT_TRUE(started) << "the shard did not start (exit " << status << ")";
    const Holdings h = holdings(conninfo);
    ASSERT_EQ(h.gold, 1000) << "after kill " << rounds + 1;
    ASSERT_EQ(h.items, 1) << "after kill " << rounds + 1;
  }
  // The loop moved things: the stash and the burned total grew.
  auto s = shard();
  // Without these two checks the test would also pass if each step had been refused and nothing
  // had ever moved.
  EXPECT_GT(stash_fields::gold(await(s->stashes->load("acc-a"))), 0);
  EXPECT_GT(s->market->stored().goldBurned, 0);
}

}  // namespace postgres_world_stores_test
}  // namespace vorthune
