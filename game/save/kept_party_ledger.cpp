/*
 * Turns a world's parties into one JSON text and back, and stores that text as one row per world
 * in the sheets' SQLite file. keep builds the text at once and returns the function that writes
 * it; kept reads the row and hands it to fromText, which passes each entry through partyFrom.
 */
#include "save/kept_party_ledger.h"

#include <boost/json.hpp>

#include "core/json.h"
#include "save/sqlite_ledger_statement.h"

namespace vorthune {

namespace bj = boost::json;

std::string KeptPartyLedger::text(const std::vector<Party>& parties) {
  bj::array out;
  for (const Party& p : parties) {
    bj::array members;
    for (const std::string& id : p.memberActorIds) members.emplace_back(id);
    out.push_back(bj::object{{"leader", p.leaderActorId}, {"members", std::move(members)}});
  }
  return json::serialize(bj::value(std::move(out)));
}

std::optional<Party> KeptPartyLedger::partyFrom(const std::string& leader, const bj::value& members) {
  // Anything but an array is no party; bad entries inside the array are only skipped, so ["a",
  // "a", "", 7, "b"] reads as a and b.
  if (!members.is_array()) return std::nullopt;
  Party p;
  p.leaderActorId = leader;
  for (const auto& m : members.as_array())
    if (m.is_string() && !m.as_string().empty() && !p.contains(std::string(m.as_string())))
      p.memberActorIds.emplace_back(m.as_string());
  // Counted after the skipping, so ["a", "a"] is one member and refused. A list that is too long
  // is refused whole, not cut.
  if (p.memberActorIds.size() < 2 || p.memberActorIds.size() > PartyAuthority::kMaxMembers) return std::nullopt;
  // A leader missing from the members is replaced by the first member: leader "x" with ["a", "b"]
  // gives a party led by "a".
  if (!p.contains(p.leaderActorId)) p.leaderActorId = p.memberActorIds.front();
  return p;
}

std::vector<Party> KeptPartyLedger::fromText(const std::string& text) {
  std::vector<Party> out;
  auto parsed = json::parseStored(text);
  if (!parsed || !parsed->is_array()) return out;
  for (const bj::value& kept : parsed->as_array()) {
    // An entry that is not an object leaves both pointers null, so it is skipped alone and the
    // rest of the list still loads.
    const bj::object* o = kept.if_object();
    const bj::value* leader = o ? o->if_contains("leader") : nullptr;
    const bj::value* members = o ? o->if_contains("members") : nullptr;
    if (!leader || !leader->is_string() || !members) continue;
    if (auto p = partyFrom(std::string(leader->as_string()), *members)) out.push_back(std::move(*p));
  }
  return out;
}

namespace {

class PartyStatement : public SqliteLedgerStatement {
 public:
  PartyStatement(sqlite3* db, const char* sql) : SqliteLedgerStatement(db, sql, "parties") {}
};

class SqliteKeptPartyLedger final : public KeptPartyLedger, SqliteSheetsLedger {
 public:
  explicit SqliteKeptPartyLedger(SqliteCharacterSheetStore& file)
      : SqliteSheetsLedger(file,
                           "CREATE TABLE IF NOT EXISTS world_parties (world_id TEXT PRIMARY KEY, parties TEXT NOT NULL)",
                           "parties") {}
  std::optional<std::vector<Party>> kept(const std::string& worldId) override {
    std::optional<std::vector<Party>> out;
    now([&] {
      PartyStatement q(_db, "SELECT parties FROM world_parties WHERE world_id = ?1");
      q.bind(1, worldId);
      // A row whose text does not parse gives an empty list, not none; none is left for a world
      // without a row.
      if (q.row()) out = fromText(q.text(0));
    });
    return out;
  }
  std::function<bool()> keep(std::string worldId, const std::vector<Party>& parties) override {
    // The text is made now because the parties come by reference and may have changed or gone when
    // the function runs.
    return [db = _db, worldId = std::move(worldId), row = text(parties)] {
      // An empty list is stored as a row too, which lets kept tell it from a world never written.
      PartyStatement put(db,
                         "INSERT INTO world_parties (world_id, parties) VALUES (?1, ?2)"
                         " ON CONFLICT (world_id) DO UPDATE SET parties = excluded.parties");
      put.bind(1, worldId);
      put.bind(2, row);
      put.row();
      return true;
    };
  }
  using SqliteSheetsLedger::besideFileOf;
};

}  // namespace

std::unique_ptr<KeptPartyLedger> KeptPartyLedger::besideSheets(CharacterSheetStore& sheets) {
  return SqliteKeptPartyLedger::besideFileOf<SqliteKeptPartyLedger, KeptPartyLedger>(sheets);
}

}  // namespace vorthune
