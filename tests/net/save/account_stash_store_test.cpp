// The account stash store, in memory and on SQLite alike: versioned commits,
// replays by request key, coin deltas on the stored balance only, and a
// refused commit that changes nothing; on disk, what survives a reopen.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <boost/json.hpp>
#include <filesystem>
#include <fstream>
#include <memory>

#include "platform/runtime/executor.h"
#include "save/account_stash_store.h"
#include "save/sqlite_account_stash_store.h"

namespace vorthune {
namespace account_stash_store_test {

namespace fs = std::filesystem;

// An otherwise empty stash. Callers pass the version that follows the expected one, so a commit
// expecting 1 carries stash(2, ...).
AccountStashSnapshot stash(int64_t version, int64_t gold, int64_t coins) {
  return stash_fields::with(emptyAccountStash(), version, gold, coins);
}
// A bag of one row, whose class id serves as a mark to tell whose rows a replay returns.
std::vector<boost::json::object> rows(int64_t classId) {
  return {boost::json::object{{"classId", classId}, {"count", 1}}};
}

// Runs each test against both stores: true means SQLite in a directory of its own, false means
// memory, where dir stays empty.
struct StashStoreTest : ::testing::TestWithParam<bool> {
  engine::VirtualExecutor ex;
  fs::path dir;
  std::unique_ptr<AccountStashStore> store;

  void SetUp() override {
    if (GetParam()) {
      // mkdtemp writes the final name into this buffer, so it has to be a writable array and not a
      // string literal.
      char pattern[] = "/tmp/vorthune-stash-XXXXXX";
      dir = fs::path(mkdtemp(pattern));
    }
    open();
  }
  void TearDown() override {
    // The store goes first so that the database is closed before its directory is deleted.
    store.reset();
    if (!dir.empty()) fs::remove_all(dir);
  }
  void open() {
    // The old store is closed before the new one opens the same file. In memory this would start
    // from nothing, so tests that reopen run on disk only.
    store.reset();
    if (GetParam()) store = std::make_unique<SqliteAccountStashStore>((dir / "stash.db").string());
    else store = std::make_unique<MemoryAccountStashStore>();
  }
  template <class T>
  T await(engine::Future<T> f) {
    // Store calls answer through the executor, so it has to run before the future is read. A
    // failed call throws from get() and fails the test.
    ex.runUntilIdle();
    EXPECT_TRUE(f.isReady());
    return f.get();
  }
  AccountStashSnapshot load(const std::string& account = "acc") { return await(store->load(account)); }
  // The gold argument is the character's own gold and is apart from the gold inside the stash. The
  // coins argument is a change, not a balance.
  StashCommitResult commit(const std::string& character, int64_t expected, const std::string& requestId,
                           const AccountStashSnapshot& next, std::optional<VyreCoinCommitMetadata> coins = {},
                           std::optional<int64_t> gold = {}, int64_t rowClass = 1) {
    return await(store->commitTransaction("acc", character, expected, rows(rowClass), requestId, next, coins, gold));
  }
  // The refusal text of a commit, or "" when it went through.
  std::string refusal(const std::string& character, int64_t expected, const std::string& requestId,
                      const AccountStashSnapshot& next, std::optional<VyreCoinCommitMetadata> coins = {}) {
    // Any exception other than the store's own escapes and fails the test.
    auto f = store->commitTransaction("acc", character, expected, rows(1), requestId, next, coins, std::nullopt);
    ex.runUntilIdle();
    try {
      f.get();
      return "";
    } catch (const StashStoreException& e) {
      return e.what();
    }
  }
};

TEST_P(StashStoreTest, AnUnknownAccountReadsEmptyAndTheFirstCommitNeedsVersionOne) {
  // Reading twice shows that a load neither raises the version nor leaves anything behind that
  // changes the next one.
  for (int i = 0; i < 2; ++i) {
    const AccountStashSnapshot s = load();
    EXPECT_EQ(stash_fields::version(s), 1);
    EXPECT_EQ(stash_fields::gold(s), 0);
    EXPECT_EQ(stash_fields::vyreCoins(s), 0);
    EXPECT_EQ(s.object.object().at("tabs").as_array().size(), 1u);
  }
  const StashCommitResult first = commit("c1", 1, "r1", stash(2, 40, 0));
  EXPECT_FALSE(first.replayed);
  EXPECT_EQ(stash_fields::version(first.snapshot), 2);
  EXPECT_EQ(stash_fields::gold(load()), 40);
  // The id is new, so this is no replay: the commit fails because it expects version 1 where 2 is
  // stored.
  EXPECT_EQ(refusal("c1", 1, "r2", stash(2, 0, 0)), "StashStoreException(409): stash version conflict");
}

TEST_P(StashStoreTest, CoinDeltasApplyToTheStoredBalanceWithinItsRange) {
  await(store->replaceVyreCoins("acc", 5000, std::nullopt));  // version 2
  // The stash carries 123 coins: only the delta counts.
  const StashCommitResult spent = commit("c1", 2, "r1", stash(3, 0, 123), VyreCoinCommitMetadata{-1000});
  EXPECT_EQ(stash_fields::vyreCoins(spent.snapshot), 4000);
  EXPECT_EQ(stash_fields::vyreCoins(load()), 4000);

  // In turn: 999 - 1000 falls below zero, INT64_MIN has no positive counterpart to compare with,
  // the maximum plus one is over the cap, and 10 + INT64_MAX does not fit in 64 bits. All must be
  // refused before the sum is used.
  struct Case {
    int64_t balance, delta;
    const char* refused;
  } cases[] = {
      {999, -1000, "StashStoreException(null): invalid vyre coin delta"},
      {1, INT64_MIN, "StashStoreException(null): invalid vyre coin delta"},
      {AccountStashCommitRule::kMaxVyreCoins, 1, "StashStoreException(null): invalid vyre coin delta"},
      {10, INT64_MAX, "StashStoreException(null): invalid vyre coin delta"},
  };
  for (const Case& c : cases) {
    await(store->replaceVyreCoins("acc", c.balance, std::nullopt));
    // Setting the balance raises the version each time, so it is read anew. Otherwise the refusal
    // could be a version conflict instead of the one under test.
    const int64_t version = stash_fields::version(load());
    // The same id serves all four cases, which works only because a refused commit does not record
    // its key; a recorded one would replay and give "".
    EXPECT_EQ(refusal("c1", version, "bad", stash(version + 1, 0, 0), VyreCoinCommitMetadata{c.delta}), c.refused)
        << c.balance << " " << c.delta;
    EXPECT_EQ(stash_fields::vyreCoins(load()), c.balance) << "unchanged";
    EXPECT_EQ(stash_fields::version(load()), version) << "unchanged";
  }
  // Without a delta the balance cannot move.
  const int64_t version = stash_fields::version(load());
  // The last case left a balance of 10. Carrying 11 without a delta is refused, while carrying the
  // same 10 is accepted, again under an id that was refused just before.
  EXPECT_EQ(refusal("c1", version, "w", stash(version + 1, 0, 11)),
            "StashStoreException(null): unsolicited vyre wallet write");
  EXPECT_EQ(refusal("c1", version, "w", stash(version + 1, 0, 10)), "");
}

TEST_P(StashStoreTest, ARepeatedRequestReplaysForItsCharacterOnly) {
  await(store->replaceVyreCoins("acc", 1000, std::nullopt));  // version 2
  // Leaves 1000 - 300 = 700 coins at version 3, with 77 gold and a row of class 5 for c1. The
  // checks below look for these values.
  commit("c1", 2, "buy", stash(3, 0, 0), VyreCoinCommitMetadata{-300}, 77, 5);
  // Whatever else it carries, the same request changes nothing.
  const StashCommitResult again = commit("c1", 9, "buy", stash(10, 5, 0), VyreCoinCommitMetadata{-300}, 1, 6);
  EXPECT_TRUE(again.replayed);
  EXPECT_EQ(stash_fields::vyreCoins(again.snapshot), 700);
  EXPECT_EQ(stash_fields::version(again.snapshot), 3);
  ASSERT_TRUE(again.inventory);
  EXPECT_EQ(again.inventory->at(0).at("classId").as_int64(), 5) << "the rows of the character's last commit";
  EXPECT_EQ(again.gold, 77);
  // The version is right here, so the key alone causes the refusal. Keys are looked up per
  // account, and one used by c1 cannot serve c2.
  EXPECT_EQ(refusal("c2", 3, "buy", stash(4, 0, 0)), "StashStoreException(null): request replay across characters");
  EXPECT_EQ(stash_fields::vyreCoins(load()), 700);
  EXPECT_EQ(stash_fields::version(load()), 3);
  // A commit without gold reports the character's last gold.
  EXPECT_EQ(commit("c1", 3, "next", stash(4, 0, 700)).gold, 77);
}

TEST_P(StashStoreTest, ReplacingTheBalanceRaisesTheVersion) {
  // A replaced snapshot keeps the version it carries, here 4, and the balance change then makes it
  // 5 while the stash gold stays at 9.
  await(store->replaceSnapshot("acc", stash(4, 9, 50)));
  await(store->replaceVyreCoins("acc", 0, std::nullopt));
  EXPECT_EQ(stash_fields::version(load()), 5);
  EXPECT_EQ(stash_fields::vyreCoins(load()), 0);
  EXPECT_EQ(stash_fields::gold(load()), 9);
  // Expects version 3 where 5 is stored. Without an expected version, as above, the change applies
  // to whatever is there.
  auto stale = store->replaceVyreCoins("acc", 1, 3);
  ex.runUntilIdle();
  EXPECT_THROW(stale.get(), StashStoreException);
  auto negative = store->replaceVyreCoins("acc", -1, std::nullopt);
  ex.runUntilIdle();
  try {
    negative.get();
    ADD_FAILURE();
  } catch (const StashStoreException& e) {
    // message() is the bare text, while what() adds the exception's name and code in front.
    EXPECT_EQ(e.message(), "vyreCoins cannot be negative");
  }
  EXPECT_EQ(stash_fields::version(load()), 5);
}

INSTANTIATE_TEST_SUITE_P(Stores, StashStoreTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Sqlite" : "Memory"; });

// --- on disk only ------------------------------------------------------------------

struct SqliteStashStoreTest : StashStoreTest {};

TEST_P(SqliteStashStoreTest, StashKeysAndRowsSurviveAReopen) {
  await(store->replaceVyreCoins("acc", 1000, std::nullopt));
  // Stash gold 8 and character gold 12 differ on purpose, so the checks after the reopen can tell
  // which of the two came back.
  commit("c1", 2, "buy", stash(3, 8, 0), VyreCoinCommitMetadata{-300}, 12, 4);
  open();
  EXPECT_EQ(stash_fields::vyreCoins(load()), 700);
  EXPECT_EQ(stash_fields::gold(load()), 8);
  const StashCommitResult again = commit("c1", 3, "buy", stash(4, 0, 0), VyreCoinCommitMetadata{-300});
  EXPECT_TRUE(again.replayed) << "the request key was kept on disk";
  EXPECT_EQ(again.gold, 12);
  EXPECT_EQ(stash_fields::vyreCoins(load()), 700);
  // WAL and a full sync, as for every store that must not lose data.
  sqlite3* db = nullptr;
  // A second connection beside the open store. WAL mode is recorded in the database file, so this
  // connection sees what the store has set.
  ASSERT_EQ(sqlite3_open((dir / "stash.db").c_str(), &db), SQLITE_OK);
  sqlite3_stmt* s = nullptr;
  sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &s, nullptr);
  ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)), "wal");
  // SQLite does not close a connection that still has open statements, so the statement is
  // finalized first.
  sqlite3_finalize(s);
  sqlite3_close(db);
}

TEST_P(SqliteStashStoreTest, AnUnreadableStashFailsItsLoadAndStaysAsStored) {
  await(store->replaceSnapshot("acc", stash(2, 1, 1)));
  // The store is closed while the row is changed by hand, and the new one has to read the broken
  // text from disk.
  store.reset();
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((dir / "stash.db").c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "UPDATE account_stashes SET stash = '[1,' WHERE account_id = 'acc'", nullptr, nullptr,
                         nullptr),
            SQLITE_OK);
  sqlite3_close(db);
  open();
  auto f = store->load("acc");
  ex.runUntilIdle();
  EXPECT_THROW(f.get(), StashStoreException);
  // The commit must fail as well, as it would otherwise replace the stored text with a nearly
  // empty stash.
  EXPECT_NE(refusal("c1", 2, "r", stash(3, 0, 1)), "");
  EXPECT_EQ(stash_fields::version(load("other")), 1) << "other accounts still read";
  store.reset();
  ASSERT_EQ(sqlite3_open((dir / "stash.db").c_str(), &db), SQLITE_OK);
  sqlite3_stmt* s = nullptr;
  sqlite3_prepare_v2(db, "SELECT stash FROM account_stashes WHERE account_id = 'acc'", -1, &s, nullptr);
  ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
  // Neither the failed load nor the refused commit has repaired or cleared the row.
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)), "[1,");
  sqlite3_finalize(s);
  sqlite3_close(db);
}

TEST(SqliteStashFileTest, AFileThatIsNoDatabaseIsRefusedUntouched) {
  char pattern[] = "/tmp/vorthune-stash-XXXXXX";
  const fs::path dir(mkdtemp(pattern));
  const fs::path path = dir / "stash.db";
  { std::ofstream(path) << "not a database, but a player's notes"; }
  // The file is refused on opening, before a store exists, and the text read back below must be
  // the same.
  EXPECT_THROW(SqliteStashFile{path.string()}, StashStoreException);
  std::ifstream in(path);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "not a database, but a player's notes");
  fs::remove_all(dir);
}

// A committed key is kept a week: a resend within it is a replay, one after
// it (the key pruned on open) commits anew; keys of a file written before
// keys were dated count their week from the first open that dates them.
TEST(SqliteStashKeysTest, KeysArePrunedAWeekAfterTheirCommit) {
  engine::VirtualExecutor ex;
  char pattern[] = "/tmp/vorthune-stash-XXXXXX";
  const fs::path dir(mkdtemp(pattern));
  const std::string path = (dir / "stash.db").string();
  // The cast comes before the multiplication because 1.8e15 does not fit in a 32-bit int.
  int64_t nowUs = int64_t(1'800'000'000) * 1'000'000;
  // Returns whether the commit was a replay. A refused one throws from get(), so a wrong expected
  // version cannot pass for a new commit.
  auto commit = [&](SqliteAccountStashStore& store, int64_t expected, const std::string& requestId) {
    auto f = store.commitTransaction("acc", "c1", expected, rows(1), requestId, stash(expected + 1, 0, 0),
                                     std::nullopt, std::nullopt);
    ex.runUntilIdle();
    return f.get().replayed;
  };
  {
    // Each block opens the file anew and closes it at its end. This matters because old keys are
    // pruned on opening, not while a store runs.
    SqliteAccountStashStore store(path, [&] { return nowUs; });
    EXPECT_FALSE(commit(store, 1, "dep-1"));
  }
  // One microsecond short of a week. The two added further down put the clock one microsecond past
  // it, so both sides of the limit are tried.
  nowUs += SqliteStashFile::kKeepKeysMicros - 1;
  {
    SqliteAccountStashStore store(path, [&] { return nowUs; });
    EXPECT_TRUE(commit(store, 2, "dep-1")) << "six days and more: still a replay";
  }
  nowUs += 2;
  {
    SqliteAccountStashStore store(path, [&] { return nowUs; });
    // The replay before did not renew the key's date. This commit expects 2, since the replay left
    // the version alone, and raises it to 3.
    EXPECT_FALSE(commit(store, 2, "dep-1")) << "a week on, the key is gone";
  }
  // An older file's undated key.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  // Zero stands for a key without a date. Read as a time it would be long past its week and be
  // pruned on the next open.
  ASSERT_EQ(sqlite3_exec(db, "UPDATE stash_requests SET committed_at = 0", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
  {
    SqliteAccountStashStore store(path, [&] { return nowUs; });
    // This open gives the key the current time as its date, so the week counted below starts here.
    EXPECT_TRUE(commit(store, 3, "dep-1")) << "an undated key is kept";
  }
  nowUs += SqliteStashFile::kKeepKeysMicros + 1;
  {
    SqliteAccountStashStore store(path, [&] { return nowUs; });
    EXPECT_FALSE(commit(store, 3, "dep-1")) << "a week after it was dated";
  }
  fs::remove_all(dir);
}

// These tests read or damage the file itself, so they run with the SQLite store only.
INSTANTIATE_TEST_SUITE_P(Disk, SqliteStashStoreTest, ::testing::Values(true));

}  // namespace account_stash_store_test
}  // namespace vorthune
