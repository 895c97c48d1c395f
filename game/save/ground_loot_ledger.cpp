/*
 * Keeps one row per world and floor in the sheets' SQLite file. kept reads a world's rows at once,
 * while keep writes nothing itself and returns a function that writes the floors when it is run.
 * That function opens no transaction, so it relies on the one its caller has open.
 */
#include "save/ground_loot_ledger.h"

#include "save/sqlite_ledger_statement.h"
#include "save/sqlite_sheet_store.h"

namespace vorthune {

namespace {

class GroundStatement : public SqliteLedgerStatement {
 public:
  GroundStatement(sqlite3* db, const char* sql) : SqliteLedgerStatement(db, sql, "ground") {}
};

class SqliteGroundLootLedger final : public GroundLootLedger, SqliteSheetsLedger {
 public:
  explicit SqliteGroundLootLedger(SqliteCharacterSheetStore& file)
      : SqliteSheetsLedger(file,
                           "CREATE TABLE IF NOT EXISTS world_ground (world_id TEXT NOT NULL, floor_id INTEGER NOT NULL,"
                           " piles TEXT NOT NULL, PRIMARY KEY (world_id, floor_id))",
                           "ground") {}
  std::vector<Floor> kept(const std::string& worldId) override {
    std::vector<Floor> out;
    now([&] {
      GroundStatement q(_db, "SELECT floor_id, piles FROM world_ground WHERE world_id = ?1 ORDER BY floor_id");
      q.bind(1, worldId);
      while (q.row()) out.push_back({q.integer(0), q.text(1)});
    });
    return out;
  }
  std::function<bool()> keep(std::string worldId, std::vector<Floor> floors) override {
    // The function may run after keep has returned, so it owns its strings and floors and holds
    // the connection, not the ledger.
    return [db = _db, worldId = std::move(worldId), floors = std::move(floors)] {
      for (const Floor& f : floors) {
        // Only the exact text "[]" counts as bare. Deleting a floor that has no row does nothing.
        if (f.piles == "[]") {
          GroundStatement gone(db, "DELETE FROM world_ground WHERE world_id = ?1 AND floor_id = ?2");
          gone.bind(1, worldId);
          gone.bind(2, f.floorId);
          gone.row();
          continue;
        }
        // Replaces the floor's whole pile list; floors not named in the call keep their rows.
        GroundStatement put(db,
                            "INSERT INTO world_ground (world_id, floor_id, piles) VALUES (?1, ?2, ?3)"
                            " ON CONFLICT (world_id, floor_id) DO UPDATE SET piles = excluded.piles");
        put.bind(1, worldId);
        put.bind(2, f.floorId);
        put.bind(3, f.piles);
        put.row();
      }
      // A refusal leaves as an exception, so this point means every floor was written, or that
      // there were none.
      return true;
    };
  }
  using SqliteSheetsLedger::besideFileOf;
};

}  // namespace

std::unique_ptr<GroundLootLedger> GroundLootLedger::besideSheets(CharacterSheetStore& sheets) {
  return SqliteGroundLootLedger::besideFileOf<SqliteGroundLootLedger, GroundLootLedger>(sheets);
}

}  // namespace vorthune
