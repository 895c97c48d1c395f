/*
 * Grants or refuses gamble rolls against a daily cap, with each granted request held as a row.
 * claim() prunes, looks up, counts and inserts inside one immediate transaction, so two
 * connections on the same file cannot both take the last roll. release() deletes the row, which
 * frees its place in the count.
 */
#include "gamble_ledger_file.h"

#include <sqlite3.h>

#include "fake_sqlite_file.h"
#include "save/sqlite_statement.h"

namespace fakes {

namespace {

struct LedgerRefusal {
  GambleLedgerError operator()(sqlite3* db) const {
    return GambleLedgerError(std::string("gamble ledger: ") + sqlite3_errmsg(db));
  }
};
using Statement = vorthune::SqliteStatement<LedgerRefusal>;

using Transaction = FakeStoreTransaction<GambleLedgerError>;
constexpr const char* kLedger = "gamble ledger";

int64_t countOn(sqlite3* db, const std::string& accountId, int64_t day) {
  Statement q(db, "SELECT COUNT(*) FROM gamble_rolls WHERE account_id = ?1 AND day = ?2");
  q.bind(1, accountId).bind(2, day);
  return q.row() ? q.integer(0) : 0;
}

}  // namespace

GambleLedgerFile::GambleLedgerFile(const std::string& path)
    : _db(openFakeStore<GambleLedgerError>(
          path, kLedger,
          "CREATE TABLE IF NOT EXISTS gamble_rolls (account_id TEXT NOT NULL,"
          " request_id TEXT NOT NULL, day INTEGER NOT NULL,"
          " PRIMARY KEY (account_id, request_id));"
          "CREATE INDEX IF NOT EXISTS gamble_rolls_day ON gamble_rolls (account_id, day)")) {}

GambleLedgerFile::~GambleLedgerFile() { sqlite3_close(_db); }

GambleLedgerClaim GambleLedgerFile::claim(const std::string& accountId, const std::string& requestId, int64_t day) {
  Transaction t(_db, kLedger);
  // For day 100 this deletes day 98 and older and keeps 99.
  Statement(_db, "DELETE FROM gamble_rolls WHERE account_id = ?1 AND day < ?2")
      .bind(1, accountId)
      .bind(2, day - 1)
      .row();
  Statement known(_db, "SELECT 1 FROM gamble_rolls WHERE account_id = ?1 AND request_id = ?2");
  known.bind(1, accountId).bind(2, requestId);
  const int64_t rolls = countOn(_db, accountId, day);
  GambleLedgerClaim out;
  // Looked at before the cap, so a repeated request is still granted when the account already has
  // 10 rolls.
  if (known.row()) {
    out = {true, rolls};
  } else if (rolls >= kDailyCap) {
    out = {false, rolls};
  } else {
    Statement(_db, "INSERT INTO gamble_rolls (account_id, request_id, day) VALUES (?1, ?2, ?3)")
        .bind(1, accountId)
        .bind(2, requestId)
        .bind(3, day)
        .row();
    // The count was taken before the insert: the tenth roll finds 9 and reports 10, and an
    // eleventh finds 10 and is refused.
    out = {true, rolls + 1};
  }
  t.commit();
  return out;
}

void GambleLedgerFile::release(const std::string& accountId, const std::string& requestId) {
  Transaction t(_db, kLedger);
  // The day is not needed, as account and request id are the whole key.
  Statement(_db, "DELETE FROM gamble_rolls WHERE account_id = ?1 AND request_id = ?2")
      .bind(1, accountId)
      .bind(2, requestId)
      .row();
  t.commit();
}

int64_t GambleLedgerFile::rollsOn(const std::string& accountId, int64_t day) { return countOn(_db, accountId, day); }

}  // namespace fakes
