#pragma once
// One statement of a ledger kept in the sheets' SQLite file (the trade
// transactions, the ground), on the sheets' connection. A refusal is the
// sheets' 500 ("sheet save failed"), so that the commit it runs in rolls
// back and answers as a failed save.
#include <sqlite3.h>

#include <string>

#include "save/character_sheet_store.h"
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

}  // namespace vorthune
