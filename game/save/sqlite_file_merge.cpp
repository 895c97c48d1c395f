/*
 * Copies tables from an older SQLite file into an open database by attaching that file to the same
 * connection, so that a single transaction covers the whole copy. The order is attach, list the
 * old tables, copy, commit, detach, rename. A failure before the commit rolls back, then detaches,
 * and the old file keeps its name.
 */
#include "save/sqlite_file_merge.h"

#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>

#include "save/sqlite_statement.h"

namespace vorthune {

namespace {

// A refused statement names the file being moved in, once it is attached.
struct MergeRefusal {
  std::string what;
  std::runtime_error operator()(sqlite3* db) const { return std::runtime_error(what + sqlite3_errmsg(db)); }
};
using MergeStatement = SqliteStatement<MergeRefusal>;

void run(sqlite3* db, const std::string& sql) {
  char* error = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
    std::string why = error ? error : sqlite3_errmsg(db);
    sqlite3_free(error);
    throw std::runtime_error("moving in an older file failed: " + why);
  }
}

}  // namespace

// Table names are spliced into the SQL because SQLite cannot bind an identifier, so `tables` must
// hold plain names that already exist in `db`. The connection must not be inside a transaction,
// since BEGIN does not nest.
void moveInLegacyFile(sqlite3* db, const std::string& legacyPath, const std::vector<std::string>& tables) {
  std::error_code ec;
  if (legacyPath.empty() || !std::filesystem::exists(legacyPath, ec)) return;
  {
    MergeStatement attach(db, "ATTACH DATABASE ?1 AS legacy_file", {"moving in an older file failed: "});
    if (attach.bind(1, legacyPath).step() != SQLITE_DONE)
      throw std::runtime_error("moving in " + legacyPath + " failed: " + sqlite3_errmsg(db));
  }
  const std::string failed = "moving in " + legacyPath + " failed: ";
  try {
    std::vector<std::string> present;
    {
      MergeStatement s(db, "SELECT name FROM legacy_file.sqlite_master WHERE type = 'table'", {failed});
      while (s.step() == SQLITE_ROW) present.push_back(s.text(0));
    }
    run(db, "BEGIN IMMEDIATE");
    try {
      for (const std::string& table : tables) {
        if (std::find(present.begin(), present.end(), table) == present.end()) continue;
        // The old file's own columns, by name: a column added since takes
        // its default.
        std::string columns;
        {
          const std::string info = "SELECT name FROM pragma_table_info('" + table + "', 'legacy_file')";
          MergeStatement s(db, info.c_str(), {failed});
          while (s.step() == SQLITE_ROW) {
            std::string name = s.text(0);
            // Doubles each quote inside a column name: `a"b` becomes `a""b`, and the search
            // resumes at index 3, past the pair just made.
            for (size_t at = name.find('"'); at != std::string::npos; at = name.find('"', at + 2))
              name.insert(at, "\"");
            columns += (columns.empty() ? "\"" : ", \"") + name + "\"";
          }
        }
        if (columns.empty()) continue;
        run(db, "INSERT OR IGNORE INTO main." + table + " (" + columns + ") SELECT " + columns + " FROM legacy_file." +
                    table);
      }
      run(db, "COMMIT");
    } catch (...) {
      // Has to come before the DETACH in the outer handler: SQLite does not detach a database
      // while a transaction is open.
      sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
      throw;
    }
  } catch (...) {
    sqlite3_exec(db, "DETACH DATABASE legacy_file", nullptr, nullptr, nullptr);
    throw;
  }
  run(db, "DETACH DATABASE legacy_file");
  // SQLite derives the journal names from the database name, so `x.db-wal` has to become
  // `x.db.moved-wal` to stay with its file.
  for (const char* suffix : {"", "-wal", "-shm"}) {
    const std::string from = legacyPath + suffix;
    if (std::filesystem::exists(from, ec)) std::filesystem::rename(from, legacyPath + ".moved" + suffix, ec);
  }
}

}  // namespace vorthune
