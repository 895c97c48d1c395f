/*
 * Keeps account stashes in SQLite: one JSON stash per account, the keys of committed requests, and
 * each character's last rows and gold. SqliteStashFile does the blocking work on one connection;
 * SqliteAccountStashStore queues that work and returns futures. The store either opens its own
 * file with its own worker, or shares the character sheets' connection and runs on their file
 * thread. A commit reads what is stored, lets AccountStashCommitRule decide, then writes, all in
 * one transaction. With a shared connection, commitWithSheet joins the character's sheet to that
 * transaction.
 */
#include "save/sqlite_account_stash_store.h"

#include <sqlite3.h>

#include <boost/json.hpp>
#include <chrono>

#include "core/json.h"
#include "save/sqlite_file_merge.h"
#include "save/sqlite_sheet_store.h"
#include "save/sqlite_statement.h"

namespace vorthune {

namespace sqlite_stash_detail {

StashStoreException stashDiskError(sqlite3* db, const std::string& what) {
  return StashStoreException(what + ": " + (db ? sqlite3_errmsg(db) : "out of memory"), 500);
}

struct StashRefusal {
  StashStoreException operator()(sqlite3* db) const { return stashDiskError(db, "stash store failed"); }
};
using StashStatement = SqliteStatement<StashRefusal>;

std::string stashRowsText(const std::vector<boost::json::object>& rows) {
  boost::json::array a;
  for (const auto& r : rows) a.push_back(r);
  return vorthune::json::serialize(a);
}

// None means the text is no JSON array, which is not the same as an empty list; entries that are
// not objects are dropped.
std::optional<std::vector<boost::json::object>> stashRowsFromText(const std::string& text) {
  auto v = vorthune::json::parseStored(text);
  if (!v || !v->is_array()) return std::nullopt;
  std::vector<boost::json::object> out;
  for (const auto& r : v->as_array())
    if (r.is_object()) out.push_back(r.as_object());
  return out;
}

}  // namespace sqlite_stash_detail

using namespace sqlite_stash_detail;

SqliteStashFile::SqliteStashFile(const std::string& path, Clock nowMicros) : _nowMicros(std::move(nowMicros)) {
  // NOMUTEX leaves the connection without SQLite's own locking, so two threads must not use it at
  // once; the store sends its calls through its worker.
  if (sqlite3_open_v2(path.c_str(), &_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                      nullptr) != SQLITE_OK) {
    // The message is copied before the close, as it belongs to the connection. SQLite usually
    // hands back a handle even when opening fails, and it has to be closed here because the
    // destructor does not run when this constructor throws.
    StashStoreException e = stashDiskError(_db, "stash store cannot open " + path);
    sqlite3_close(_db);
    _db = nullptr;
    throw e;
  }
  sqlite3_busy_timeout(_db, 5000);
  try {
    // Checked before the journal mode or the schema touch the file: a file
    // that is no database is refused as it is.
    {
      StashStatement check(_db, "PRAGMA quick_check");
      if (!check.row() || check.text(0) != "ok")
        throw StashStoreException("stash store " + path + " failed its integrity check", 500);
    }
    exec("PRAGMA journal_mode=WAL");
    // In WAL mode FULL syncs the log at each commit, so a finished commit survives a power cut.
    exec("PRAGMA synchronous=FULL");
    createTables();
    pruneKeys();
  } catch (const StashStoreException& e) {
    sqlite3_close(_db);
    _db = nullptr;
    throw StashStoreException(e.message().find(path) == std::string::npos ? e.message() + " (" + path + ")"
                                                                         : e.message(),
                              500);
  }
}

void SqliteStashFile::createTables() {
  exec("CREATE TABLE IF NOT EXISTS account_stashes (account_id TEXT PRIMARY KEY, stash TEXT NOT NULL)");
  exec(
      "CREATE TABLE IF NOT EXISTS stash_requests (request_key TEXT PRIMARY KEY, character_id TEXT NOT NULL,"
      " committed_at INTEGER NOT NULL DEFAULT 0)");
  exec(
      "CREATE TABLE IF NOT EXISTS stash_character_rows (character_id TEXT PRIMARY KEY, rows TEXT NOT NULL,"
      " gold INTEGER)");
  // Files of older versions keep their keys without a date.
  StashStatement dated(_db, "SELECT COUNT(*) FROM pragma_table_info('stash_requests') WHERE name = 'committed_at'");
  // Rows present when the column is added get 0, the mark pruneKeys takes for an unknown age.
  if (dated.row() && dated.integer(0) == 0)
    exec("ALTER TABLE stash_requests ADD COLUMN committed_at INTEGER NOT NULL DEFAULT 0");
}

int64_t SqliteStashFile::now() const {
  if (_nowMicros) return _nowMicros();
  using namespace std::chrono;
  return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

// Both constructors run this. Zero dates must be stamped before the delete, because 0 lies far
// below the cutoff and those keys would go at once. Once a key is deleted, commit can no longer
// find it as an earlier use of the same request id.
void SqliteStashFile::pruneKeys() {
  const int64_t at = now();
  // A key of unknown age is kept a week from now.
  StashStatement stamp(_db, "UPDATE stash_requests SET committed_at = ?1 WHERE committed_at = 0");
  stamp.bind(1, at);
  stamp.run();
  StashStatement prune(_db, "DELETE FROM stash_requests WHERE committed_at < ?1");
  prune.bind(1, at - kKeepKeysMicros);
  prune.run();
}

// Borrows the connection, so _owned is false and the destructor leaves it open. The tables are
// created before the legacy file's rows are moved in, and pruning comes last so that moved keys
// are dated as well.
SqliteStashFile::SqliteStashFile(sqlite3* shared, const std::string& legacyPath, Clock nowMicros)
    : _db(shared), _owned(false), _nowMicros(std::move(nowMicros)) {
  createTables();
  try {
    moveInLegacyFile(_db, legacyPath, {"account_stashes", "stash_requests", "stash_character_rows"});
  } catch (const std::runtime_error& e) {
    throw StashStoreException(e.what(), 500);
  }
  pruneKeys();
}

SqliteStashFile::~SqliteStashFile() {
  if (_owned) sqlite3_close(_db);
}

void SqliteStashFile::exec(const char* sql) {
  char* error = nullptr;
  if (sqlite3_exec(_db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
    std::string why = error ? error : sqlite3_errmsg(_db);
    sqlite3_free(error);
    throw StashStoreException("stash store failed: " + why, 500);
  }
}

template <class F>
auto SqliteStashFile::inTransaction(F&& work) -> decltype(work()) {
  // Inside the sheets' transaction, when one is begun, the work joins it.
  return sqliteWriteTransaction(
      _db, [this](const char* sql) { exec(sql); }, work);
}

// No row gives none, but a stash that does not decode throws. Treating it as none would make load
// return an empty stash, and a later commit could then overwrite the stored one.
std::optional<AccountStashSnapshot> SqliteStashFile::stored(const std::string& accountId) {
  StashStatement s(_db, "SELECT stash FROM account_stashes WHERE account_id = ?1");
  s.bind(1, accountId);
  if (!s.row()) return std::nullopt;
  auto v = vorthune::json::parseStored(s.text(0));
  auto stash = v ? AccountStashSnapshot::fromWire(&*v) : std::nullopt;
  if (!stash) throw StashStoreException("stored stash of " + accountId + " is unreadable", 500);
  return stash;
}

void SqliteStashFile::putStash(const std::string& accountId, const AccountStashSnapshot& stash) {
  StashStatement s(_db, "INSERT INTO account_stashes (account_id, stash) VALUES (?1, ?2)"
                   " ON CONFLICT(account_id) DO UPDATE SET stash = excluded.stash");
  s.bind(1, accountId);
  s.bind(2, vorthune::json::serialize(stash.toWire()));
  s.run();
}

AccountStashSnapshot SqliteStashFile::load(const std::string& accountId) {
  return stored(accountId).value_or(emptyAccountStash());
}

// The reads and writes share one transaction, so no other connection can change the stash between
// the decision and the write. The rule is given the stored stash, the character that used this
// request key before, if any, and the last rows and gold of characterId.
StashCommitResult SqliteStashFile::commit(const std::string& accountId, const std::string& characterId,
                                          int64_t expectedVersion, std::vector<boost::json::object> rows,
                                          const std::string& requestId, const AccountStashSnapshot& next,
                                          std::optional<VyreCoinCommitMetadata> vyreCoinMutation,
                                          std::optional<int64_t> gold) {
  return inTransaction([&] {
    AccountStashCommitRule::Stored have;
    have.stash = stored(accountId);
    {
      StashStatement s(_db, "SELECT character_id FROM stash_requests WHERE request_key = ?1");
      s.bind(1, AccountStashCommitRule::requestKey(accountId, requestId));
      if (s.row()) have.committedBy = s.text(0);
    }
    {
      StashStatement s(_db, "SELECT rows, gold FROM stash_character_rows WHERE character_id = ?1");
      s.bind(1, characterId);
      if (s.row()) {
        // Unreadable rows become none here instead of failing the commit, unlike an unreadable
        // stash.
        have.lastRows = stashRowsFromText(s.text(0));
        have.lastGold = s.nullableInteger(1);
      }
    }
    AccountStashCommitRule::Decision d = AccountStashCommitRule::decide(
        have, accountId, characterId, expectedVersion, std::move(rows), requestId, next, vyreCoinMutation, gold);
    if (!d.write) return std::move(d.result);
    putStash(accountId, d.write->stash);
    {
      // A plain INSERT: a key that is already stored violates the primary key and fails the commit
      // instead of being given a new date.
      StashStatement s(_db,
                       "INSERT INTO stash_requests (request_key, character_id, committed_at) VALUES (?1, ?2, ?3)");
      s.bind(1, d.write->requestKey);
      s.bind(2, characterId);
      s.bind(3, now());
      s.run();
    }
    {
      // A commit without gold keeps the character's last gold.
      StashStatement s(_db, "INSERT INTO stash_character_rows (character_id, rows, gold) VALUES (?1, ?2, ?3)"
                       " ON CONFLICT(character_id) DO UPDATE SET rows = excluded.rows,"
                       " gold = COALESCE(excluded.gold, stash_character_rows.gold)");
      s.bind(1, characterId);
      s.bind(2, stashRowsText(d.write->rows));
      // With 250 stored, a commit without gold binds null and COALESCE leaves 250, while a gold of
      // 0 replaces it with 0. On a character's first commit the null itself is stored.
      if (d.write->gold) s.bind(3, *d.write->gold);
      else s.bindNull(3);
      s.run();
    }
    return std::move(d.result);
  });
}

void SqliteStashFile::replaceVyreCoins(const std::string& accountId, int64_t coins,
                                       std::optional<int64_t> expectedVersion) {
  inTransaction([&] {
    putStash(accountId, AccountStashCommitRule::replaceVyreCoins(stored(accountId), coins, expectedVersion));
  });
}

// Writes over whatever is stored, with no version check; request keys and character rows stay as
// they are.
void SqliteStashFile::replaceSnapshot(const std::string& accountId, const AccountStashSnapshot& stash) {
  inTransaction([&] { putStash(accountId, stash); });
}

// --- on the worker ------------------------------------------------------------------

SqliteAccountStashStore::SqliteAccountStashStore(const std::string& path, SqliteStashFile::Clock nowMicros)
    : _file(std::make_shared<SqliteStashFile>(path, std::move(nowMicros))), _worker(std::make_unique<engine::BackgroundWorker>()) {}

// Builds _file on the sheets' own handle and starts no worker; onFile tests _sheets to pick the
// thread. The sheet store is held by plain pointer, so it must outlive this store's use of it.
SqliteAccountStashStore::SqliteAccountStashStore(CharacterSheetStore& sheets, const std::string& legacyPath,
                                                 SqliteStashFile::Clock nowMicros)
    : _sheets(&sheets) {
  SqliteCharacterSheetStore* file = sheets.file();
  if (!file) throw StashStoreException("the stash store needs the sheets' file", 500);
  try {
    file->runNow([&](SqliteSheetFile& sheetFile) {
      _file = std::make_shared<SqliteStashFile>(sheetFile.handle(), legacyPath, std::move(nowMicros));
    });
  } catch (const SheetStoreException& e) {
    throw StashStoreException(e.message(), 500);
  }
}

SqliteAccountStashStore::~SqliteAccountStashStore() { _worker.reset(); }

// Queued work holds its own reference to the file object, which therefore stays alive until the
// work has run.
template <class T>
engine::Future<T> SqliteAccountStashStore::onFile(std::function<T(SqliteStashFile&)> work) {
  if (!_sheets) return _worker->run<T>([file = _file, work = std::move(work)] { return work(*file); });
  return _sheets->file()->runOnFileThread<T>(
      [file = _file, work = std::move(work)](SqliteSheetFile&) { return work(*file); });
}

engine::Future<AccountStashSnapshot> SqliteAccountStashStore::load(const std::string& accountId) {
  return onFile<AccountStashSnapshot>([accountId](SqliteStashFile& file) { return file.load(accountId); });
}

engine::Future<StashCommitResult> SqliteAccountStashStore::commitTransaction(
    const std::string& accountId, const std::string& characterId, int64_t expectedVersion,
    std::vector<boost::json::object> rows, const std::string& requestId, const AccountStashSnapshot& next,
    std::optional<VyreCoinCommitMetadata> vyreCoinMutation, std::optional<int64_t> gold) {
  // Arguments are captured by value since the work runs later on another thread; mutable lets the
  // rows be moved on instead of copied.
  return onFile<StashCommitResult>([accountId, characterId, expectedVersion, rows = std::move(rows), requestId, next,
                                    vyreCoinMutation, gold](SqliteStashFile& file) mutable {
    return file.commit(accountId, characterId, expectedVersion, std::move(rows), requestId, next, vyreCoinMutation,
                       gold);
  });
}

engine::Future<StashCommitResult> SqliteAccountStashStore::commitWithSheet(
    const std::string& accountId, const std::string& characterId, int64_t expectedVersion,
    std::vector<boost::json::object> rows, const std::string& requestId, const AccountStashSnapshot& next,
    std::optional<VyreCoinCommitMetadata> vyreCoinMutation, std::optional<int64_t> gold,
    CharacterSheetStore::Write sheet) {
  if (!_sheets)
    return AccountStashStore::commitWithSheet(accountId, characterId, expectedVersion, std::move(rows), requestId,
                                              next, vyreCoinMutation, gold, std::move(sheet));
  // Carries the commit's result out of the joined work, which itself returns just a bool: false
  // for a replay, true when the sheet is to be written.
  auto out = std::make_shared<StashCommitResult>();
  auto stash = [file = _file, out, accountId, characterId, expectedVersion, rows = std::move(rows), requestId, next,
                vyreCoinMutation, gold]() mutable {
    *out = file->commit(accountId, characterId, expectedVersion, std::move(rows), requestId, next, vyreCoinMutation,
                        gold);
    return !out->replayed;  // a replay writes no sheet
  };
  std::vector<CharacterSheetStore::Write> writes;
  writes.push_back(std::move(sheet));
  // The stash commit runs within the sheets' save and joins its transaction. A SheetStoreException
  // is rethrown as StashStoreException with its status code, so callers can handle sheet and stash
  // failures alike.
  return _sheets->saveJoined(std::move(writes), std::move(stash))
      .then([out](bool) { return std::move(*out); })
      .catchError<SheetStoreException>([](const SheetStoreException& e) -> StashCommitResult {
        throw StashStoreException(e.message(), e.statusCode());
      });
}

engine::Future<void> SqliteAccountStashStore::replaceVyreCoins(const std::string& accountId, int64_t coins,
                                                               std::optional<int64_t> expectedVersion) {
  return onFile<void>([accountId, coins, expectedVersion](SqliteStashFile& file) {
    file.replaceVyreCoins(accountId, coins, expectedVersion);
  });
}

engine::Future<void> SqliteAccountStashStore::replaceSnapshot(const std::string& accountId,
                                                              const AccountStashSnapshot& stash) {
  return onFile<void>([accountId, stash](SqliteStashFile& file) { file.replaceSnapshot(accountId, stash); });
}

}  // namespace vorthune
