/*
 * Counts claimed rolls as rows of a gamble_rolls table in the sheets' SQLite file. claim and
 * release each send a job to the file's thread, open a write transaction there and run their SQL
 * through RollStatement. The order of a claim's steps lives in claimGambleRoll; claimOn only gives
 * it the SQL as callbacks.
 */
#include "save/gamble_roll_table.h"

#include <memory>

#include "save/sqlite_ledger_statement.h"

namespace vorthune {

namespace {

class RollStatement : public SqliteLedgerStatement {
 public:
  RollStatement(sqlite3* db, const char* sql) : SqliteLedgerStatement(db, sql, "gamble rolls") {}
};

// Each claim and release is one write transaction of its own.
template <class F>
auto inTransaction(sqlite3* db, F&& work) -> decltype(work()) {
  return sqliteWriteTransaction(
      db, [db](const char* sql) { RollStatement(db, sql).row(); }, work);
}

class SqliteGambleRollTable final : public GambleRollTable, SqliteSheetsLedger {
 public:
  explicit SqliteGambleRollTable(SqliteCharacterSheetStore& file)
      : SqliteSheetsLedger(file,
                           "CREATE TABLE IF NOT EXISTS gamble_rolls (account_id TEXT NOT NULL,"
                           " request_id TEXT NOT NULL, day INTEGER NOT NULL, PRIMARY KEY (account_id, request_id))",
                           "gamble rolls") {}
  engine::Future<GambleRollClaim> claim(std::string accountId, int64_t dailyCap, int64_t day,
                                        std::string requestId) override {
    // The job runs later on another thread, so it owns copies of the strings. The inner lambda may
    // capture by reference because its result is returned from the transaction directly.
    return _sheets.runOnFileThread<GambleRollClaim>([db = _db, accountId, dailyCap, day, requestId](SqliteSheetFile&) {
      return inTransaction(db, [&] { return claimOn(db, accountId, dailyCap, day, requestId); });
    });
  }
  engine::Future<void> release(std::string accountId, std::string requestId) override {
    return _sheets.runOnFileThread<void>([db = _db, accountId, requestId](SqliteSheetFile&) {
      inTransaction(db, [&] {
        // No day is bound, and a request id without a row deletes nothing, so a repeated release
        // changes nothing.
        RollStatement gone(db, "DELETE FROM gamble_rolls WHERE account_id = ?1 AND request_id = ?2");
        gone.bind(1, accountId);
        gone.bind(2, requestId);
        gone.row();
      });
    });
  }
  using SqliteSheetsLedger::besideFileOf;

 private:
  static GambleRollClaim claimOn(sqlite3* db, const std::string& accountId, int64_t dailyCap, int64_t day,
                                 const std::string& requestId) {
    // The account's rows with one more bound value.
    auto query = [&](const char* sql, auto value) {
      auto q = std::make_unique<RollStatement>(db, sql);
      q->bind(1, accountId);
      q->bind(2, value);
      return q;
    };
    // With a cap of 3 on day 20, rows of day 18 and older go and day 19 stays. If day 20 holds 2
    // rows, a new id gets {true, 3}, the next new id {false, 3}, and a repeated one {true, 3}.
    return claimGambleRoll(
        dailyCap, [&] { query("DELETE FROM gamble_rolls WHERE account_id = ?1 AND day < ?2", day - 1)->row(); },
        [&] {
          auto q = query("SELECT COUNT(*) FROM gamble_rolls WHERE account_id = ?1 AND day = ?2", day);
          return q->row() ? q->integer(0) : int64_t(0);
        },
        [&] { return query("SELECT 1 FROM gamble_rolls WHERE account_id = ?1 AND request_id = ?2", requestId)->row(); },
        [&] {
          // Reached only after the known-id query found no row, so the primary key on account and
          // request id is not hit twice.
          auto q = query("INSERT INTO gamble_rolls (account_id, request_id, day) VALUES (?1, ?2, ?3)", requestId);
          q->bind(3, day);
          q->row();
        });
  }
};

}  // namespace

std::unique_ptr<GambleRollTable> GambleRollTable::besideSheets(CharacterSheetStore& sheets) {
  return SqliteGambleRollTable::besideFileOf<SqliteGambleRollTable, GambleRollTable>(sheets);
}

}  // namespace vorthune
