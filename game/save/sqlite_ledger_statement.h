#pragma once
// One statement of a ledger kept in the sheets' SQLite file (the trade
// transactions, the ground), on the sheets' connection. A refusal is the
// sheets' 500 ("sheet save failed"), so that the commit it runs in rolls
// back and answers as a failed save.
#include <sqlite3.h>

#include <cstdint>
#include <string>

#include "save/character_sheet_store.h"

namespace vorthune {

class SqliteLedgerStatement {
 public:
  // `what` names the ledger in the refusal's message.
  SqliteLedgerStatement(sqlite3* db, const char* sql, const char* what) : _db(db), _what(what) {
    if (sqlite3_prepare_v2(db, sql, -1, &_s, nullptr) != SQLITE_OK) fail();
  }
  ~SqliteLedgerStatement() { sqlite3_finalize(_s); }
  SqliteLedgerStatement(const SqliteLedgerStatement&) = delete;
  SqliteLedgerStatement& operator=(const SqliteLedgerStatement&) = delete;
  void bind(int i, const std::string& text) {
    sqlite3_bind_text(_s, i, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
  }
  void bind(int i, int64_t v) { sqlite3_bind_int64(_s, i, v); }
  bool row() {
    const int rc = sqlite3_step(_s);
    if (rc == SQLITE_ROW) return true;
    if (rc != SQLITE_DONE) fail();
    return false;
  }
  int64_t integer(int c) const { return sqlite3_column_int64(_s, c); }
  std::string text(int c) const {
    const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(_s, c));
    return t ? std::string(t, static_cast<size_t>(sqlite3_column_bytes(_s, c))) : std::string();
  }

 private:
  [[noreturn]] void fail() const {
    throw SheetStoreException(std::string("sheet save failed: ") + _what + ": " + sqlite3_errmsg(_db), 500);
  }
  sqlite3* _db;
  const char* _what;
  sqlite3_stmt* _s = nullptr;
};

}  // namespace vorthune
