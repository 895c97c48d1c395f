/*
 * Commits a trade by loading both sheets, working out the new ones and writing the two under their
 * expected revisions. The result is remembered by transaction id, in a map in memory and, where
 * there is a ledger, in a row written with the sheets. The constructor refills the map from the
 * ledger, and a commit looks there before it loads anything.
 */
#include "save/trade_transaction_store.h"

#include <sqlite3.h>

#include <chrono>

#include "core/json.h"
#include "save/character_sheet_store.h"
#include "save/sqlite_ledger_statement.h"
#include "save/sqlite_sheet_store.h"
#include "sim/protocol/event_payloads.h"

namespace vorthune {

std::optional<TradeCommitResult> TradeTransactionStore::replayOf(const std::string& transactionId,
                                                                 const Side& initiator, const Side& partner) const {
  auto it = _committed.find(transactionId);
  // The characters are matched by role, so the same two with initiator and partner swapped get no
  // replay.
  if (it == _committed.end() || it->second.initiatorCharacterId != initiator.characterId ||
      it->second.partnerCharacterId != partner.characterId)
    return std::nullopt;
  TradeCommitResult replay = it->second.result;
  // Only the copy is marked; the remembered result keeps the flag it was stored with.
  replay.replayed = true;
  return replay;
}

void TradeTransactionStore::remember(const std::string& transactionId, const std::string& initiatorCharacterId,
                                     const std::string& partnerCharacterId, const TradeCommitResult& result) {
  // An id already in the map is overwritten, not refused.
  _committed[transactionId] = Remembered{initiatorCharacterId, partnerCharacterId, result};
}

namespace trade_store_detail {


// A statement of the kept transactions.
class LedgerStatement : public SqliteLedgerStatement {
 public:
  LedgerStatement(sqlite3* db, const char* sql) : SqliteLedgerStatement(db, sql, "trade transactions") {}
};

// The ledger in the sheets' SQLite file, on its connection.
class SqliteTradeLedger final : public TradeTransactionLedger {
 public:
  explicit SqliteTradeLedger(SqliteCharacterSheetStore& file) : _sheets(file) {
    // The connection is taken and the table made here, so that recent and keep find both ready.
    _sheets.runNow([&](SqliteSheetFile& f) {
      _db = f.handle();
      LedgerStatement(_db,
           "CREATE TABLE IF NOT EXISTS trade_transactions (transaction_id TEXT PRIMARY KEY,"
           " initiator_character_id TEXT NOT NULL, partner_character_id TEXT NOT NULL, result TEXT NOT NULL,"
           " committed_at INTEGER NOT NULL)")
          .row();
    });
  }
  std::vector<TradeTransactionLedger::Kept> recent() override {
    std::vector<TradeTransactionLedger::Kept> out;
    // The list is filled by reference and returned right after, so runNow has to finish the work
    // before it returns.
    _sheets.runNow([&](SqliteSheetFile&) {
      // Old rows go before the read, so an expired transaction does not come back into memory. The
      // comparison is strict: a row exactly 604800 seconds old stays.
      LedgerStatement prune(_db, "DELETE FROM trade_transactions WHERE committed_at < ?1");
      prune.bind(1, nowMicros() - kKeepMicros);
      prune.row();
      LedgerStatement kept(_db,
                "SELECT transaction_id, initiator_character_id, partner_character_id, result FROM trade_transactions");
      while (kept.row())
        if (auto r = resultFromText(kept.text(3))) out.push_back({kept.text(0), kept.text(1), kept.text(2), *r});
    });
    return out;
  }
  std::function<bool()> keep(TradeTransactionLedger::Kept k) override {
    std::string text = resultText(k.result);
    // The work runs after this call has returned, so it owns the row and its text and holds the
    // bare connection instead of the ledger. The time kept is the one of this call, not of the
    // write.
    return [db = _db, k = std::move(k), text = std::move(text), at = nowMicros()] {
      // A plain INSERT: an id already kept breaks the primary key instead of replacing the older
      // row.
      LedgerStatement insert(db,
                  "INSERT INTO trade_transactions (transaction_id, initiator_character_id, partner_character_id,"
                  " result, committed_at) VALUES (?1, ?2, ?3, ?4, ?5)");
      insert.bind(1, k.transactionId);
      insert.bind(2, k.initiatorCharacterId);
      insert.bind(3, k.partnerCharacterId);
      insert.bind(4, text);
      insert.bind(5, at);
      insert.row();
      return true;
    };
  }

 private:
  SqliteCharacterSheetStore& _sheets;
  sqlite3* _db = nullptr;  // used only on the file's thread
};

}  // namespace trade_store_detail

using namespace trade_store_detail;

int64_t TradeTransactionLedger::nowMicros() {
  using namespace std::chrono;
  // The system clock and not a steady one, because these times are compared with rows stored by
  // earlier runs.
  return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

std::string TradeTransactionLedger::resultText(const TradeCommitResult& r) {
  // The replayed flag is left out of the text; replayOf sets it when the result is answered again.
  return json::serialize(boost::json::object{{"initiatorSheet", r.initiatorSheet},
                                             {"partnerSheet", r.partnerSheet},
                                             {"initiatorRevision", r.initiatorRevision},
                                             {"partnerRevision", r.partnerRevision}});
}

std::optional<TradeCommitResult> TradeTransactionLedger::resultFromText(const std::string& text) {
  auto v = json::parseStored(text);
  // Text that does not parse and JSON that is not an object both end as none.
  const boost::json::object* o = v ? v->if_object() : nullptr;
  if (!o) return std::nullopt;
  const boost::json::value* a = o->if_contains("initiatorSheet");
  const boost::json::value* b = o->if_contains("partnerSheet");
  if (!a || !a->is_object() || !b || !b->is_object()) return std::nullopt;
  TradeCommitResult r;
  r.initiatorSheet = a->as_object();
  r.partnerSheet = b->as_object();
  // The sheets are required, while the revisions are read with 0 as the fallback.
  r.initiatorRevision = json::getInt(*o, "initiatorRevision", 0);
  r.partnerRevision = json::getInt(*o, "partnerRevision", 0);
  return r;
}

SheetTradeTransactionStore::SheetTradeTransactionStore(CharacterSheetStore& sheets,
                                                       std::unique_ptr<TradeTransactionLedger> ledger)
    : _sheets(sheets), _ledger(std::move(ledger)) {
  try {
    // A ledger handed in comes first. Without one, a store whose sheets have a file gets the
    // SQLite ledger, and with neither the transactions are remembered only as long as this object
    // lives.
    if (!_ledger)
      if (SqliteCharacterSheetStore* file = sheets.file()) _ledger = std::make_unique<SqliteTradeLedger>(*file);
    if (_ledger)
      for (auto& k : _ledger->recent()) remember(k.transactionId, k.initiatorCharacterId, k.partnerCharacterId, k.result);
  } catch (const SheetStoreException& e) {
    throw TradeStoreException(e.message(), 500);
  }
}

engine::Future<TradeCommitResult> SheetTradeTransactionStore::commitTransaction(const Side& initiator,
                                                                               const Side& partner,
                                                                               const std::string& transactionId) {
  // The coroutine takes its arguments by value: the caller's references may be gone by the time it
  // resumes from a co_await.
  return _commit(initiator, partner, transactionId);
}

engine::Future<TradeCommitResult> SheetTradeTransactionStore::_commit(Side initiator, Side partner,
                                                                      std::string transactionId) {
  if (std::optional<TradeCommitResult> replay = replayOf(transactionId, initiator, partner)) co_return *replay;
  // A sheet of another account reads as none.
  std::optional<CharacterSheetStore::Sheet> a = co_await _sheets.loadAsService(initiator.accountId, initiator.characterId);
  std::optional<CharacterSheetStore::Sheet> b = co_await _sheets.loadAsService(partner.accountId, partner.characterId);
  // One answer covers both a character without a sheet and a character of another account. Nothing
  // has been written yet.
  if (!a || !b) throw TradeStoreException("character account mismatch");
  TradeCommitResult result;
  try {
    // Both stashes go in empty, as only the sheets are loaded here.
    result = TradeCommitLogic::apply(
        TradeCommitLogic::Side{initiator.expectedRevision, initiator.offer, *a, emptyAccountStash()},
        TradeCommitLogic::Side{partner.expectedRevision, partner.offer, *b, emptyAccountStash()});
  } catch (const TradeCommitValidationException& e) {
    const std::string message = e.what();
    // The conflict is known only by the words in the message, so rewording "revision conflict" in
    // the commit rules would lose the 409.
    if (message.find("revision conflict") != std::string::npos) throw TradeStoreException(message, 409);
    throw TradeStoreException(message);
  }
  std::optional<TradeStoreException> refused;
  // Named first: a braced temporary inside a co_await is destroyed twice by g++ 12.
  CharacterSheetStore::Write first{initiator.accountId, initiator.characterId, initiator.expectedRevision,
                                   result.initiatorSheet};
  CharacterSheetStore::Write second{partner.accountId, partner.characterId, partner.expectedRevision,
                                    result.partnerSheet};
  engine::Future<void> written;
  if (_ledger) {
    // The transaction is kept with the two sheets, in their transaction.
    std::vector<CharacterSheetStore::Write> writes;
    writes.push_back(std::move(first));
    writes.push_back(std::move(second));
    auto keep = _ledger->keep({transactionId, initiator.characterId, partner.characterId, result});
    // The bool is dropped so that both branches give a Future<void>; failure arrives below as an
    // exception.
    written = _sheets.saveJoined(std::move(writes), std::move(keep)).then([](bool) {});
  } else {
    written = _sheets.saveBoth(std::move(first), std::move(second));
  }
  try {
    co_await written;
  } catch (const SheetStoreException& e) {
    // Only a 409 keeps its code; a store failure with code 500, for example, leaves here with
    // none.
    refused = TradeStoreException(e.message(), e.statusCode() == 409 ? std::optional<int>(409) : std::nullopt);
  }
  if (refused) throw *refused;
  // A refused write has already left by the throw above, so a failed trade is not remembered and
  // its id can be tried again.
  remember(transactionId, initiator.characterId, partner.characterId, result);
  co_return result;
}

}  // namespace vorthune
