#include "save/sqlite_file_merge.h"

#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>

namespace vorthune {

namespace {

void run(sqlite3* db, const std::string& sql) {
  char* error = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
    std::string why = error ? error : sqlite3_errmsg(db);
    sqlite3_free(error);
    throw std::runtime_error("moving in an older file failed: " + why);
  }
}

}  // namespace

void moveInLegacyFile(sqlite3* db, const std::string& legacyPath, const std::vector<std::string>& tables) {
  std::error_code ec;
  if (legacyPath.empty() || !std::filesystem::exists(legacyPath, ec)) return;
  {
    sqlite3_stmt* attach = nullptr;
    if (sqlite3_prepare_v2(db, "ATTACH DATABASE ?1 AS legacy_file", -1, &attach, nullptr) != SQLITE_OK)
      throw std::runtime_error(std::string("moving in an older file failed: ") + sqlite3_errmsg(db));
    sqlite3_bind_text(attach, 1, legacyPath.data(), static_cast<int>(legacyPath.size()), SQLITE_TRANSIENT);
    const int rc = sqlite3_step(attach);
    sqlite3_finalize(attach);
    if (rc != SQLITE_DONE)
      throw std::runtime_error("moving in " + legacyPath + " failed: " + sqlite3_errmsg(db));
  }
  try {
    std::vector<std::string> present;
    {
      sqlite3_stmt* s = nullptr;
      if (sqlite3_prepare_v2(db, "SELECT name FROM legacy_file.sqlite_master WHERE type = 'table'", -1, &s,
                             nullptr) != SQLITE_OK)
        throw std::runtime_error("moving in " + legacyPath + " failed: " + sqlite3_errmsg(db));
      while (sqlite3_step(s) == SQLITE_ROW)
        present.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
      sqlite3_finalize(s);
    }
    run(db, "BEGIN IMMEDIATE");
    try {
      for (const std::string& table : tables) {
        if (std::find(present.begin(), present.end(), table) == present.end()) continue;
        // The old file's own columns, by name: a column added since takes
        // its default.
        std::string columns;
        sqlite3_stmt* s = nullptr;
        const std::string info = "SELECT name FROM pragma_table_info('" + table + "', 'legacy_file')";
        if (sqlite3_prepare_v2(db, info.c_str(), -1, &s, nullptr) != SQLITE_OK)
          throw std::runtime_error("moving in " + legacyPath + " failed: " + sqlite3_errmsg(db));
        while (sqlite3_step(s) == SQLITE_ROW) {
          std::string name = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
          for (size_t at = name.find('"'); at != std::string::npos; at = name.find('"', at + 2)) name.insert(at, "\"");
          columns += (columns.empty() ? "\"" : ", \"") + name + "\"";
        }
        sqlite3_finalize(s);
        if (columns.empty()) continue;
        run(db, "INSERT OR IGNORE INTO main." + table + " (" + columns + ") SELECT " + columns + " FROM legacy_file." +
                    table);
      }
      run(db, "COMMIT");
    } catch (...) {
      sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
      throw;
    }
  } catch (...) {
    sqlite3_exec(db, "DETACH DATABASE legacy_file", nullptr, nullptr, nullptr);
    throw;
  }
  run(db, "DETACH DATABASE legacy_file");
  for (const char* suffix : {"", "-wal", "-shm"}) {
    const std::string from = legacyPath + suffix;
    if (std::filesystem::exists(from, ec)) std::filesystem::rename(from, legacyPath + ".moved" + suffix, ec);
  }
}

}  // namespace vorthune
