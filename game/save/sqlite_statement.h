#pragma once
// One prepared statement on a store's SQLite connection. A refused prepare
// or step throws what the store's `Refusal` makes of the connection (its
// own error type and wording), so each store answers as it always has.
#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <utility>

namespace vorthune {

// `Refusal`: a callable that returns, for the connection, the exception to throw.
template <class Refusal>
class SqliteStatement {
 public:
  SqliteStatement(sqlite3* db, const char* sql, Refusal refuse) : _db(db), _refuse(std::move(refuse)) {
    if (sqlite3_prepare_v2(db, sql, -1, &_s, nullptr) != SQLITE_OK) fail();
  }
  ~SqliteStatement() { sqlite3_finalize(_s); }
  SqliteStatement(const SqliteStatement&) = delete;
  SqliteStatement& operator=(const SqliteStatement&) = delete;

  void bind(int index, const std::string& text) {
    sqlite3_bind_text(_s, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
  }
  void bind(int index, int64_t value) { sqlite3_bind_int64(_s, index, value); }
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
  int64_t integer(int column) const { return sqlite3_column_int64(_s, column); }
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

}  // namespace vorthune
