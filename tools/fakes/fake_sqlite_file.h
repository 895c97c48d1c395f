#pragma once
// What the fakes' SQLite files share: opening one (WAL, synchronous FULL,
// the busy wait), running a statement that must succeed, and a transaction
// that begins at once and rolls back unless committed. `Error` is the
// file's own exception type, built from a text that `what` begins.
#include <sqlite3.h>

#include <string>

namespace fakes {

template <class Error>
void execOrThrow(sqlite3* db, const char* what, const char* sql) {
  char* error = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
    const std::string why = error ? error : sqlite3_errmsg(db);
    sqlite3_free(error);
    throw Error(std::string(what) + ": " + why);
  }
}

// The open file, its schema made; throws `Error` and leaves nothing open.
template <class Error>
sqlite3* openFakeStore(const std::string& path, const char* what, const char* schema) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr) !=
      SQLITE_OK) {
    const std::string why = db ? sqlite3_errmsg(db) : "out of memory";
    sqlite3_close(db);
    throw Error(std::string(what) + " cannot open " + path + ": " + why);
  }
  sqlite3_busy_timeout(db, 5000);
  try {
    execOrThrow<Error>(db, what, "PRAGMA journal_mode=WAL");
    execOrThrow<Error>(db, what, "PRAGMA synchronous=FULL");
    execOrThrow<Error>(db, what, schema);
  } catch (...) {
    sqlite3_close(db);
    throw;
  }
  return db;
}

template <class Error>
class FakeStoreTransaction {
 public:
  FakeStoreTransaction(sqlite3* db, const char* what) : _db(db), _what(what) {
    execOrThrow<Error>(_db, _what, "BEGIN IMMEDIATE");
  }
  ~FakeStoreTransaction() {
    if (!_done) sqlite3_exec(_db, "ROLLBACK", nullptr, nullptr, nullptr);
  }
  FakeStoreTransaction(const FakeStoreTransaction&) = delete;
  FakeStoreTransaction& operator=(const FakeStoreTransaction&) = delete;
  void commit() {
    execOrThrow<Error>(_db, _what, "COMMIT");
    _done = true;
  }

 private:
  sqlite3* _db;
  const char* _what;
  bool _done = false;
};

}  // namespace fakes
