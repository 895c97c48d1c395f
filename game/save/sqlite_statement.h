#pragma once
// The one prepared statement of every SQLite store. A refused prepare, or a
// step that `row` or `run` finds failed, throws what the store's `Refusal`
// makes of the connection (its own error type and wording), so each store
// answers as it always has; `step` gives the raw result to a store that
// judges it itself.
#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

namespace vorthune {

// `Refusal`: a callable that returns, for the connection, the exception to throw.
template <class Refusal>
class SqliteStatement {
 public:
  SqliteStatement(sqlite3* db, const char* sql, Refusal refuse = Refusal{}) : _db(db), _refuse(std::move(refuse)) {
    if (sqlite3_prepare_v2(db, sql, -1, &_s, nullptr) != SQLITE_OK) fail();
  }
  ~SqliteStatement() { sqlite3_finalize(_s); }
  SqliteStatement(const SqliteStatement&) = delete;
  SqliteStatement& operator=(const SqliteStatement&) = delete;

  SqliteStatement& bind(int index, const std::string& text) {
    sqlite3_bind_text(_s, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    return *this;
  }
  SqliteStatement& bind(int index, int64_t value) {
    sqlite3_bind_int64(_s, index, value);
    return *this;
  }
  SqliteStatement& bindNull(int index) {
    sqlite3_bind_null(_s, index);
    return *this;
  }
  // True while a row stands; false once done.
  bool row() {
    const int rc = sqlite3_step(_s);
    if (rc == SQLITE_ROW) return true;
    if (rc != SQLITE_DONE) fail();
    return false;
  }
  // Steps once and makes the statement ready for its next bindings.
  void run() {
    (void)row();
    sqlite3_reset(_s);
    sqlite3_clear_bindings(_s);
  }
  // One step, its result code as SQLite gives it (nothing thrown).
  int step() { return sqlite3_step(_s); }
  int64_t integer(int column) const { return sqlite3_column_int64(_s, column); }
  // None for SQL NULL.
  std::optional<int64_t> nullableInteger(int column) const {
    if (null(column)) return std::nullopt;
    return integer(column);
  }
  bool null(int column) const { return sqlite3_column_type(_s, column) == SQLITE_NULL; }
  std::string text(int column) const {
    const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(_s, column));
    return t ? std::string(t, static_cast<size_t>(sqlite3_column_bytes(_s, column))) : std::string();
  }

 private:
  [[noreturn]] void fail() const { throw _refuse(_db); }
  sqlite3* _db;
  Refusal _refuse;
  sqlite3_stmt* _s = nullptr;
};

// `work` in one write transaction. IMMEDIATE takes the write lock before the
// reads: another process's commit cannot slip in between a test and its
// write. Inside a transaction already begun, the work joins it and that one
// commits or rolls back. `exec(sql)` runs a statement the store's own way.
template <class Exec, class Work>
auto sqliteWriteTransaction(sqlite3* db, Exec&& exec, Work&& work) -> decltype(work()) {
  const bool outer = sqlite3_get_autocommit(db) != 0;
  if (outer) exec("BEGIN IMMEDIATE");
  try {
    if constexpr (std::is_void_v<decltype(work())>) {
      work();
      if (outer) exec("COMMIT");
    } else {
      auto out = work();
      if (outer) exec("COMMIT");
      return out;
    }
  } catch (...) {
    if (outer) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
}

}  // namespace vorthune
