// The auction house shared by shards on several machines through one
// PostgreSQL database: each test starts a throw-away cluster of its own
// (initdb in a temporary folder, a loopback port, an unprivileged user),
// and two stores on two connections stand for two shard processes.
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "platform/runtime/executor.h"
#include "save/account_stash_store.h"
#include "save/character_sheet_store.h"
#include "save/postgres_marketplace_store.h"
#include "postgres_cluster.h"

namespace vorthune {
namespace postgres_market_test {

using pg_test::freeLoopbackPort;
using pg_test::ThrowAwayCluster;

// Plays two shards against one market database and checks that the one with a stale copy is
// refused with 409. Each shard has its own in-memory sheets and stashes, so in the conflict tests
// the refusal has to come from the shared market rows. A test opens a store, commits through the
// fixture's helper, which runs the executor until it is idle, and compares the resulting code with
// 0 or 409. The order of opening matters, because a store opened before another's commit still
// holds the older market.
class SheetsOfOneShard final : public MemoryCharacterSheetStore {
 public:
  // Overwrites whatever is there without a revision check, and sets the owner in the same call so
  // that a seeded sheet has its account beside it.
  void put(const std::string& accountId, const std::string& characterId, Sheet sheet) {
    _sheets[characterId] = std::move(sheet);
    _owners[characterId] = accountId;
  }
  Sheet stored(const std::string& characterId) const { return _sheets.at(characterId); }
};

struct PostgresMarketTest : ::testing::Test {
  engine::VirtualExecutor ex;
  ThrowAwayCluster cluster;
  SheetsOfOneShard sheetsA, sheetsB;
  MemoryAccountStashStore stashesA, stashesB;
  // In microseconds: 1,800,000,000 s times 1,000,000 is 1.8e15, which does not fit 32 bits, hence
  // the int64_t on the factors. No test here moves the clock.
  int64_t nowUs = int64_t(1'800'000'000) * 1'000'000;

  void SetUp() override {
    std::string why;
    // A skip raised in SetUp also keeps the test body from running, so a machine that cannot start
    // a cluster reports the reason instead of a failure.
    if (!cluster.start(why)) GTEST_SKIP() << why;
  }
  // The clock lambda reads nowUs through this, so a store must not outlive the fixture; the tests
  // hold their stores as locals.
  std::unique_ptr<PostgresMarketplaceStore> open(SheetsOfOneShard& sheets, MemoryAccountStashStore& stashes) {
    return std::make_unique<PostgresMarketplaceStore>(cluster.conninfo(), sheets, stashes, [this] { return nowUs; });
  }
  std::exception_ptr commit(MarketplaceStore& store, MarketplaceCommitRequest r) {
    auto f = store.commit(std::move(r));
    ex.runUntilIdle();
    EXPECT_TRUE(f.isReady());
    return f.hasError() ? f.exception() : nullptr;
  }
  // Maps null, a commit that went through, to 0 and a store's refusal to its code. An exception of
  // another type passes through and fails the test; an empty optional equals no number.
  static std::optional<int> codeOf(std::exception_ptr e) {
    if (!e) return 0;
    try {
      std::rethrow_exception(e);
    } catch (const MarketplaceStoreException& x) {
      return x.code();
    }
  }
  static MarketplaceOffer offer(const std::string& id, int64_t quantity) {
    HeadlessInventoryEntry row{.itemInstanceId = "itm_00000000000000000000000000000001", .itemClassId = 1004,
                               .count = quantity};
    return MarketplaceOffer{.id = id, .ownerId = "chr-s", .ownerAccountId = "acc-s",
                            .key = MarketplaceItemKey::item(1004), .unitPriceGold = 40,
                            .remainingQuantity = quantity, .originalQuantity = quantity, .escrowItems = {row},
                            .createdAt = codec::WireTime{1}, .expiresAt = codec::WireTime{2}};
  }
  // For fill("x", 10, 3) the offer goes to 7, the gold to 1000 - 120 = 880, and a parcel carries 3
  // units. The buyer must stand at revision 1 with 1000 gold, as buyers() leaves it.
  static MarketplaceCommitRequest fill(const std::string& who, int64_t from, int64_t take) {
    MarketplaceOffer after = offer("mkt_a", from - take);
    MarketplaceCommitRequest r{.accountId = "acc-" + who, .characterId = "chr-" + who, .requestId = "fill-1"};
    r.expectedSheetRevision = 1;
    r.gold = 1000 - take * 40;
    // The second member is the quantity the buyer believes is stored. If the row in the database
    // says otherwise, the commit is a conflict.
    r.offerMutations = {{after, from}};
    HeadlessInventoryEntry bought = offer("mkt_a", take).escrowItems[0];
    r.inboxUpserts = {MarketplaceInboxEntry{.id = "ibx_" + who, .ownerId = "chr-" + who,
                                            .ownerAccountId = "acc-" + who, .items = {bought}, .reason = "purchase"}};
    return r;
  }
  void buyers(SheetsOfOneShard& sheets) {
    for (const char* who : {"x", "y"})
      sheets.put(std::string("acc-") + who, std::string("chr-") + who,
                 boost::json::object{{"gold", 1000}, {"sheetRevision", 1}, {"inventory", boost::json::array{}}});
  }
};

TEST_F(PostgresMarketTest, TwoShardsFillingOneOfferGetOneFillAndOneConflict) {
  auto a = open(sheetsA, stashesA);
  MarketplaceCommitRequest list{.accountId = "acc-s", .characterId = "chr-s", .requestId = "list-1"};
  // A new offer has no earlier quantity to expect, hence nullopt.
  list.offerMutations = {{offer("mkt_a", 10), std::nullopt}};
  ASSERT_EQ(codeOf(commit(*a, list)), 0);
  auto b = open(sheetsB, stashesB);
  ASSERT_EQ(b->stored().offers.find("mkt_a")->remainingQuantity, 10) << "both shards read the offer at 10";
  buyers(sheetsA);
  buyers(sheetsB);

  EXPECT_EQ(codeOf(commit(*a, fill("x", 10, 3))), 0);
  EXPECT_EQ(codeOf(commit(*b, fill("y", 10, 3))), 409) << "the second shard's copy was stale";

  EXPECT_EQ(sheetsA.stored("chr-x").at("gold").as_int64(), 1000 - 120);
  EXPECT_EQ(sheetsB.stored("chr-y").at("gold").as_int64(), 1000) << "the loser's gold is as before";
  EXPECT_EQ(b->stored().offers.find("mkt_a")->remainingQuantity, 7) << "the conflict read the market again";
  EXPECT_EQ(b->stored().inbox.find("ibx_y"), nullptr) << "no parcel for the loser";

  // The store reopened (a restart) holds one fill only; the loser may try again from 7.
  auto c = open(sheetsB, stashesB);
  EXPECT_EQ(c->stored().offers.find("mkt_a")->remainingQuantity, 7);
  EXPECT_NE(c->stored().inbox.find("ibx_x"), nullptr);
  EXPECT_EQ(c->stored().inbox.find("ibx_y"), nullptr);
  MarketplaceCommitRequest again = fill("y", 7, 3);
  again.requestId = "fill-2";
  // Read back instead of assumed. The 880 gold that fill() computes still fits, because the
  // refused attempt took nothing from y's 1000.
  again.expectedSheetRevision = sheetsB.stored("chr-y").at("sheetRevision").as_int64();
  EXPECT_EQ(codeOf(commit(*b, again)), 0);
  auto d = open(sheetsB, stashesB);
  EXPECT_EQ(d->stored().offers.find("mkt_a")->remainingQuantity, 4);
}

TEST_F(PostgresMarketTest, AParcelIsHandedOutByOneShardOnly) {
  auto a = open(sheetsA, stashesA);
  MarketplaceCommitRequest sale{.accountId = "acc-s", .characterId = "chr-s", .requestId = "sale"};
  sale.inboxUpserts = {MarketplaceInboxEntry{.id = "ibx_s", .ownerId = "chr-s", .ownerAccountId = "acc-s",
                                             .gold = 194, .reason = "sale_proceeds"}};
  sale.goldBurnedDelta = 6;
  ASSERT_EQ(codeOf(commit(*a, sale)), 0);
  auto b = open(sheetsB, stashesB);
  // Both shards hold the sheet at revision 1, so the revision check passes on either side and the
  // second claim can fail on the shared parcel alone.
  for (auto* sheets : {&sheetsA, &sheetsB})
    sheets->put("acc-s", "chr-s", boost::json::object{{"gold", 0}, {"sheetRevision", 1}});
  // Each claim gets its own request id, so the second one is not refused as a repeated request.
  auto claim = [](const std::string& id) {
    MarketplaceCommitRequest r{.accountId = "acc-s", .characterId = "chr-s", .requestId = id};
    r.expectedSheetRevision = 1;
    r.gold = 194;
    r.removedInboxIds = {"ibx_s"};
    return r;
  };
  EXPECT_EQ(codeOf(commit(*a, claim("claim-a"))), 0);
  EXPECT_EQ(codeOf(commit(*b, claim("claim-b"))), 409);
  EXPECT_EQ(sheetsB.stored("chr-s").at("gold").as_int64(), 0) << "the gold is not paid twice";
  auto c = open(sheetsB, stashesB);
  EXPECT_EQ(c->stored().inbox.find("ibx_s"), nullptr);
  EXPECT_EQ(c->stored().goldBurned, 6);
}

TEST_F(PostgresMarketTest, ARequestOneShardCommittedIsAConflictOnTheOther) {
  auto a = open(sheetsA, stashesA);
  // Opened before the first commit, so b's memory knows nothing of the request id when it tries to
  // use it.
  auto b = open(sheetsB, stashesB);
  MarketplaceCommitRequest list{.accountId = "acc-s", .characterId = "chr-s", .requestId = "list-1"};
  list.offerMutations = {{offer("mkt_a", 10), std::nullopt}};
  ASSERT_EQ(codeOf(commit(*a, list)), 0);
  // Another offer id, so the two listings have the account and the request id in common but no
  // offer row.
  list.offerMutations = {{offer("mkt_b", 10), std::nullopt}};
  EXPECT_EQ(codeOf(commit(*b, list)), 409) << "the same request id of the account commits once";
  auto f = b->isRequestCommitted("acc-s", "list-1");
  ex.runUntilIdle();
  EXPECT_TRUE(f.get()) << "and the other shard learns it was committed";
  EXPECT_EQ(b->stored().offers.find("mkt_b"), nullptr);
}

TEST(PostgresMarketStore, AnUnreachableDatabaseIsAClearError) {
  engine::VirtualExecutor ex;
  MemoryCharacterSheetStore sheets;
  MemoryAccountStashStore stashes;
  // The port was just found free, so no server is expected to answer; connect_timeout bounds the
  // wait if the attempt hangs.
  const std::string conninfo =
      "host=127.0.0.1 port=" + std::to_string(freeLoopbackPort()) + " dbname=postgres connect_timeout=2";
  try {
    PostgresMarketplaceStore store(conninfo, sheets, stashes);
    FAIL() << "connected to nothing";
  } catch (const MarketplaceStoreException& e) {
    EXPECT_EQ(e.code(), 500);
    EXPECT_NE(e.message().find("cannot connect"), std::string::npos);
  }
}

}  // namespace postgres_market_test
}  // namespace vorthune
