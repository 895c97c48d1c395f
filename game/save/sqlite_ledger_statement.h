#pragma once
// One statement of a ledger kept in the sheets' SQLite file (the trade
// transactions, the ground, the parties), on the sheets' connection. A
// refusal is the sheets' 500 ("sheet save failed"), so that the commit it
// runs in rolls back and answers as a failed save.
#include <sqlite3.h>

#include <functional>
#include <memory>
#include <string>

#include "save/sqlite_sheet_store.h"
#include "save/sqlite_statement.h"

namespace vorthune {

// The refusal names the ledger (`what`).
struct SqliteLedgerRefusal {
  const char* what;
  SheetStoreException operator()(sqlite3* db) const {
    return SheetStoreException(std::string("sheet save failed: ") + what + ": " + sqlite3_errmsg(db), 500);
  }
};

class SqliteLedgerStatement : public SqliteStatement<SqliteLedgerRefusal> {
 public:
  SqliteLedgerStatement(sqlite3* db, const char* sql, const char* what)
      : SqliteStatement(db, sql, SqliteLedgerRefusal{what}) {}
};

// A ledger kept in the sheets' SQLite file (the ground, the parties): its
// table made once on the file's thread, its statements on that connection.
class SqliteSheetsLedger {
 protected:
  SqliteSheetsLedger(SqliteCharacterSheetStore& sheets, const char* createSql, const char* what)
      : _sheets(sheets), _what(what) {
    _sheets.runNow([&](SqliteSheetFile& f) {
      _db = f.handle();
      SqliteLedgerStatement(_db, createSql, _what).row();
    });
  }
  // `work` on the file's thread, waited for: for start-up only.
  void now(const std::function<void()>& work) {
    _sheets.runNow([&](SqliteSheetFile&) { work(); });
  }
  // The ledger beside the file of `sheets`; none for a store that keeps no file.
  template <class Ledger, class Interface>
  static std::unique_ptr<Interface> besideFileOf(CharacterSheetStore& sheets) {
    SqliteCharacterSheetStore* file = sheets.file();
    if (!file) return nullptr;
    return std::make_unique<Ledger>(*file);
  }
  SqliteCharacterSheetStore& _sheets;
  const char* _what;
  sqlite3* _db = nullptr;
};

}  // namespace vorthune
