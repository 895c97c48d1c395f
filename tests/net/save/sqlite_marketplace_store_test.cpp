// The auction house on disk: what a commit stored is there after a restart
// (offers with escrow, parcels, the burned total, the committed keys), old
// finished offers and keys are pruned on open, and a file that does not
// read is refused as it is.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/runtime/executor.h"
#include "save/account_stash_store.h"
#include "save/character_sheet_store.h"
#include "save/sqlite_marketplace_store.h"

namespace vorthune {
namespace {

namespace fs = std::filesystem;

// Holds the stores and the clock that each opened market refers to, so a market must not outlive
// the fixture. Tests reopen the same path to play a restart, and move time by changing nowUs.
struct SqliteMarketTest : ::testing::Test {
  engine::VirtualExecutor ex;
  MemoryCharacterSheetStore sheets;
  MemoryAccountStashStore stashes;
  fs::path dir;
  int64_t nowUs = int64_t(1'800'000'000) * 1'000'000;

  void SetUp() override {
    // A writable array, because mkdtemp replaces the X characters in place.
    char pattern[] = "/tmp/vorthune-market-XXXXXX";
    dir = fs::path(mkdtemp(pattern));
  }
  void TearDown() override { fs::remove_all(dir); }
  std::string path() const { return (dir / "world.market").string(); }
  std::unique_ptr<SqliteMarketplaceStore> open() {
    // The clock is a callback that reads nowUs at each call, so a change to it also reaches a
    // store that is already open.
    return std::make_unique<SqliteMarketplaceStore>(path(), sheets, stashes, [this] { return nowUs; });
  }
  // Drains the executor before looking at the future, then rethrows a failed commit so that it
  // fails the test. It returns void because ASSERT_TRUE requires that.
  void commit(MarketplaceStore& store, MarketplaceCommitRequest r) {
    auto f = store.commit(std::move(r));
    ex.runUntilIdle();
    ASSERT_TRUE(f.isReady());
    if (f.hasError()) std::rethrow_exception(f.exception());
  }
  bool committed(MarketplaceStore& store, const std::string& account, const std::string& id) {
    auto f = store.isRequestCommitted(account, id);
    ex.runUntilIdle();
    return f.get();
  }
  static MarketplaceOffer offer(const std::string& id, int64_t quantity) {
    // Wear and binding have non-default values, so a field lost on the way to disk and back breaks
    // the escrow comparison.
    HeadlessInventoryEntry row{.itemInstanceId = "itm_00000000000000000000000000000001", .itemClassId = 1004,
                               .count = quantity, .wearRemainingSeconds = 30.5, .boundPlayerName = "acc-s"};
    // The escrow row's count equals the remaining quantity; a test that fills part of an offer has
    // to lower both.
    return MarketplaceOffer{.id = id, .ownerId = "chr-s", .ownerAccountId = "acc-s",
                            .key = MarketplaceItemKey::item(1004), .unitPriceGold = 40,
                            .remainingQuantity = quantity, .originalQuantity = quantity, .escrowItems = {row},
                            .createdAt = codec::WireTime{1}, .expiresAt = codec::WireTime{2}};
  }
};

TEST_F(SqliteMarketTest, ARestartKeepsTheMarketAndItsKeys) {
  {
    // The block ends this store's life, so what the next open finds can only come from disk.
    auto store = open();
    MarketplaceCommitRequest list{.accountId = "acc-s", .characterId = "chr-s", .requestId = "r1"};
    // The second value of a mutation is nullopt for a new offer; for a change it is the quantity
    // that remained before, such as 5 for the fill and 2 for the cancel below.
    list.offerMutations = {{offer("mkt_a", 5), std::nullopt}, {offer("mkt_b", 2), std::nullopt}};
    commit(*store, list);
    MarketplaceOffer filled = offer("mkt_a", 5);
    filled.remainingQuantity = 2;
    filled.escrowItems[0].count = 2;
    // Reuses request id r1 under another account: committed keys are held per account, so this is
    // no replay of the listing.
    MarketplaceCommitRequest fill{.accountId = "acc-x", .characterId = "chr-x", .requestId = "r1"};
    fill.offerMutations = {{filled, 5}};
    // Three of five items sell at 40 gold, 120 in all: the seller's parcel holds 117 and 3 are
    // burned. The buyer's parcel holds the 3 items, and 2 stay in escrow.
    fill.inboxUpserts = {
        MarketplaceInboxEntry{.id = "ibx_s", .ownerId = "chr-s", .ownerAccountId = "acc-s", .gold = 117,
                              .reason = "sale_proceeds"},
        MarketplaceInboxEntry{.id = "ibx_x", .ownerId = "chr-x", .ownerAccountId = "acc-x",
                              .items = {offer("mkt_a", 3).escrowItems[0]}, .reason = "purchase"}};
    fill.goldBurnedDelta = 3;
    commit(*store, fill);
  }
  auto store = open();
  const MarketplaceState& s = store->stored();
  EXPECT_EQ(s.offers.keys(), (std::vector<std::string>{"mkt_a", "mkt_b"})) << "in the order of creation";
  EXPECT_EQ(s.offers.find("mkt_a")->remainingQuantity, 2);
  EXPECT_EQ(s.offers.find("mkt_b")->escrowItems, offer("mkt_b", 2).escrowItems) << "rows whole: wear and binding";
  EXPECT_EQ(s.inbox.size(), 2u);
  EXPECT_EQ(s.inbox.find("ibx_s")->gold, 117);
  EXPECT_EQ(s.goldBurned, 3);
  EXPECT_EQ(store->listed().keys(), (std::vector<std::string>{"mkt_a", "mkt_b"})) << "the active offers, listed";
  EXPECT_EQ(store->listed().find("mkt_a")->remainingQuantity, 2);
  EXPECT_TRUE(committed(*store, "acc-s", "r1"));
  EXPECT_TRUE(committed(*store, "acc-x", "r1"));
  EXPECT_FALSE(committed(*store, "acc-x", "r2"));

  // A parcel collected and an offer cancelled stay so after the next restart.
  MarketplaceOffer cancelled = offer("mkt_b", 2);
  cancelled.status = MarketplaceOfferStatus::cancelled;
  cancelled.remainingQuantity = 0;
  cancelled.escrowItems.clear();
  MarketplaceCommitRequest cancel{.accountId = "acc-s", .characterId = "chr-s", .requestId = "r2"};
  cancel.offerMutations = {{cancelled, 2}};
  cancel.removedInboxIds = {"ibx_s"};
  commit(*store, cancel);
  // Closed before reopening, since a plain assignment would build the new store while the old one
  // still had the file open.
  store.reset();
  store = open();
  // stored() still holds the cancelled offer, while listed() leaves it out.
  EXPECT_EQ(store->stored().offers.find("mkt_b")->status, MarketplaceOfferStatus::cancelled);
  EXPECT_FALSE(store->stored().inbox.contains("ibx_s"));
  EXPECT_EQ(store->listed().keys(), std::vector<std::string>{"mkt_a"}) << "a finished offer is not listed";

  // A week and a day later the finished offer and the old keys are gone.
  store.reset();
  // The added 86'400'000'000 microseconds are one day, which puts the cancelled offer and the keys
  // clearly past the keeping time when the store next opens.
  nowUs += SqliteMarketplaceStore::kKeepFinishedMicros + 86'400'000'000;
  store = open();
  EXPECT_FALSE(store->stored().offers.contains("mkt_b"));
  EXPECT_TRUE(store->stored().offers.contains("mkt_a")) << "an active offer stays";
  EXPECT_FALSE(committed(*store, "acc-s", "r1"));
}

TEST_F(SqliteMarketTest, AFileThatDoesNotReadIsRefusedAsItIs) {
  { std::ofstream(path()) << "not a database, but a player's notes"; }
  EXPECT_THROW(open(), MarketplaceStoreException);
  std::ifstream in(path());
  std::stringstream text;
  // Reads the whole file back, to show that the refused open neither truncated nor replaced it.
  text << in.rdbuf();
  EXPECT_EQ(text.str(), "not a database, but a player's notes");

  fs::remove(path());
  // Opening on a missing file creates the database with its tables, which the raw insert below
  // needs; the store is closed again at once.
  open().reset();
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path().c_str(), &db), SQLITE_OK);
  // The row bypasses the store. Its body is valid JSON, but the price is a string, so SQLite reads
  // it well and the failure comes from decoding the offer.
  sqlite3_exec(db, "INSERT INTO market_offers VALUES ('mkt_z', 1, 'active', 0, '{\"unitPriceGold\":\"many\"}')",
               nullptr, nullptr, nullptr);
  sqlite3_close(db);
  // A try block instead of EXPECT_THROW, because the exception's code is checked too.
  try {
    open();
    ADD_FAILURE() << "an unreadable offer opened";
  } catch (const MarketplaceStoreException& e) {
    EXPECT_EQ(e.code(), 500);
  }
}

}  // namespace
}  // namespace vorthune
