/*
 * Stores sheets, stashes, trades, ground loot, gamble rolls and parties through one PostgreSQL
 * connection that the sheet store owns, and holds the claims on worlds through a second one. After
 * construction, work on the shared connection is queued to the sheet store's worker thread, either
 * waited for with `runNow` or answered by a future. The helpers taking a `pg_conn*` each ask for a
 * transaction, but join one that is already open, which is how a stash commit, a ledger row and
 * the sheets can be committed together. The sheet store makes the tables for the others on its
 * connection, so it is built first and must outlive them.
 */
#include "save/postgres_stores.h"

#include <future>

#include <boost/json.hpp>
#include <chrono>

#include "core/json.h"
#include "save/postgres_connection.h"
#include "sim/items/item_row.h"

namespace vorthune {

namespace postgres_store_detail {

// One transaction begun by `begin` (or the work of one already open), its
// failures as the store's `Error`: a serialisation failure `conflict` (409),
// the rest 500.
template <class Error, class F>
auto transaction(pg_conn* db, const char* conflict, const char* failed, F&& work, const char* begin = pg::kSerializable)
    -> decltype(work()) {
  // When a transaction is already open, `begin` is ignored and `work` simply runs in it; the error
  // thrown here then travels out to the outer call, which does the rollback. Exceptions other than
  // the two caught pass unchanged, also rolled back.
  try {
    return pg::transaction(db, begin, work);
  } catch (const pg::Conflict&) {
    throw Error(conflict, 409);
  } catch (const pg::Failure& e) {
    throw Error(std::string(failed) + e.what(), 500);
  }
}

template <class F>
auto sheetTransaction(pg_conn* db, F&& work) -> decltype(work()) {
  return transaction<SheetStoreException>(db, "sheet store serialisation conflict", "sheet store failed: ", work);
}

// A claim or release of gamble rolls: under the account's row lock, in
// READ COMMITTED, so a claim that waited on another server's sees its roll.
template <class F>
auto rollTransaction(pg_conn* db, F&& work) -> decltype(work()) {
  return transaction<SheetStoreException>(db, "gamble roll conflict", "gamble rolls failed: ", work,
                                          pg::kReadCommitted);
}

template <class F>
auto stashTransaction(pg_conn* db, F&& work) -> decltype(work()) {
  return transaction<StashStoreException>(db, "stash version conflict", "stash store failed: ", work);
}

std::optional<boost::json::object> loadSheet(pg_conn* db, const std::string& accountId,
                                             const std::string& characterId) {
  pg::Result r = pg::run(db, "SELECT owner_account_id, sheet FROM character_sheets WHERE character_id = $1",
                         {characterId});
  // A sheet owned by another account gives the same answer as no sheet at all. An unreadable one
  // throws instead, since an empty answer would look like a character that has none.
  if (!r.rows() || r.text(0, 0) != accountId) return std::nullopt;
  auto v = json::parseStored(r.text(0, 1));
  if (!v || !v->is_object())
    throw SheetStoreException::unreadableSheet("stored sheet of " + characterId +
                                               " in the database is not readable JSON");
  return std::move(v->as_object());
}

void writeSheet(pg_conn* db, const CharacterSheetStore::Write& w) {
  pg::Result now =
      pg::run(db, "SELECT owner_account_id, revision FROM character_sheets WHERE character_id = $1", {w.characterId});
  // A character without a row counts as revision 0, so its first save has to expect 0.
  int64_t current = 0;
  if (now.rows()) {
    if (now.text(0, 0) != w.accountId) throw SheetStoreException::foreignSheet();
    current = now.integer(0, 1);
  }
  // The test and the write below are separate statements; the SERIALIZABLE transaction around them
  // turns a write slipped in between by another server into a conflict.
  if (current != w.expectedRevision) throw SheetStoreException::revisionConflict();
  // The revision stored is the one read from the new sheet, not the expected one plus one. If the
  // row has 7, the write expects 7 and the sheet says 8, then 8 is stored and the next write must
  // expect 8.
  pg::run(db,
          "INSERT INTO character_sheets (character_id, owner_account_id, revision, sheet) VALUES ($1, $2,"
          " $3::bigint, $4) ON CONFLICT (character_id) DO UPDATE SET owner_account_id = $2,"
          " revision = $3::bigint, sheet = $4",
          {w.characterId, w.accountId, std::to_string(items::sheetRevisionFrom(w.sheet)), json::serialize(w.sheet)});
}

bool saveJoinedOn(pg_conn* db, const std::vector<CharacterSheetStore::Write>& writes,
                  const std::function<bool()>& first) {
  return sheetTransaction(db, [&] {
    // `first` runs before any sheet is written and may throw to undo everything. If it returns
    // false the sheets are skipped, but the transaction still commits whatever `first` itself
    // wrote.
    const bool write = first ? first() : true;
    if (write)
      for (const auto& w : writes) writeSheet(db, w);
    return write;
  });
}

std::optional<AccountStashSnapshot> storedStash(pg_conn* db, const std::string& accountId) {
  pg::Result r = pg::run(db, "SELECT stash FROM account_stashes WHERE account_id = $1", {accountId});
  if (!r.rows()) return std::nullopt;
  auto v = json::parseStored(r.text(0, 0));
  auto stash = v ? AccountStashSnapshot::fromWire(&*v) : std::nullopt;
  // No row and an unreadable row are kept apart: taking the second for an empty stash would let
  // the next write replace what is stored.
  if (!stash) throw StashStoreException("stored stash of " + accountId + " is unreadable", 500);
  return stash;
}

void putStash(pg_conn* db, const std::string& accountId, const AccountStashSnapshot& stash) {
  pg::run(db,
          "INSERT INTO account_stashes (account_id, stash) VALUES ($1, $2)"
          " ON CONFLICT (account_id) DO UPDATE SET stash = $2",
          {accountId, json::serialize(stash.toWire())});
}

std::string rowsText(const std::vector<boost::json::object>& rows) {
  boost::json::array a;
  for (const auto& r : rows) a.push_back(r);
  return json::serialize(a);
}

std::optional<std::vector<boost::json::object>> rowsFromText(const std::string& text) {
  auto v = json::parseStored(text);
  // Text that is no array gives no rows at all, while entries that are no objects are skipped:
  // [{"a":1},3] gives one row.
  if (!v || !v->is_array()) return std::nullopt;
  std::vector<boost::json::object> out;
  for (const auto& r : v->as_array())
    if (r.is_object()) out.push_back(r.as_object());
  return out;
}

// Holds a commit's arguments by value, because the job that uses them runs on the worker after the
// call that queued it has returned. The two callers fill it by position, so the order of the
// fields matters.
struct StashCommit {
  std::string accountId, characterId;
  int64_t expectedVersion = 0;
  std::vector<boost::json::object> rows;
  std::string requestId;
  AccountStashSnapshot next;
  std::optional<VyreCoinCommitMetadata> vyreCoinMutation;
  std::optional<int64_t> gold;
  int64_t at = 0;
};

StashCommitResult commitStashOn(pg_conn* db, StashCommit c) {
  return stashTransaction(db, [&] {
    // Gathers what the database knows of this request and character, lets `decide` judge it, and
    // writes only what the decision holds. Reads and writes share one transaction, so the decision
    // cannot rest on rows that another server has since changed.
    AccountStashCommitRule::Stored have;
    have.stash = storedStash(db, c.accountId);
    pg::Result key = pg::run(db, "SELECT character_id FROM stash_requests WHERE request_key = $1",
                             {AccountStashCommitRule::requestKey(c.accountId, c.requestId)});
    if (key.rows()) have.committedBy = key.text(0, 0);
    pg::Result last = pg::run(db, "SELECT rows, gold FROM stash_character_rows WHERE character_id = $1",
                              {c.characterId});
    if (last.rows()) {
      have.lastRows = rowsFromText(last.text(0, 0));
      // A NULL means that no commit has given this character's gold yet, so `lastGold` stays empty
      // rather than becoming 0.
      if (!last.isNull(0, 1)) have.lastGold = last.integer(0, 1);
    }
    // The rows are moved into the decision, so from here on they are taken from `d.write` and no
    // longer from `c`.
    AccountStashCommitRule::Decision d =
        AccountStashCommitRule::decide(have, c.accountId, c.characterId, c.expectedVersion, std::move(c.rows),
                                       c.requestId, c.next, c.vyreCoinMutation, c.gold);
    // A decision without a write, such as a repeated request, returns its result and leaves the
    // tables as they are.
    if (!d.write) return std::move(d.result);
    putStash(db, c.accountId, d.write->stash);
    // There is no ON CONFLICT here: the same key inserted by another server at the same moment is
    // a unique violation and ends as a 409, with the stash written above rolled back. In the
    // upsert after it, a stored gold of 500 stays 500 when the commit has none, and becomes 320
    // when the commit says 320.
    pg::run(db, "INSERT INTO stash_requests (request_key, character_id, committed_at) VALUES ($1, $2, $3::bigint)",
            {d.write->requestKey, c.characterId, std::to_string(c.at)});
    // A commit without gold keeps the character's last gold.
    pg::run(db,
            "INSERT INTO stash_character_rows (character_id, rows, gold) VALUES ($1, $2, $3::bigint)"
            " ON CONFLICT (character_id) DO UPDATE SET rows = $2,"
            " gold = COALESCE($3::bigint, stash_character_rows.gold)",
            {c.characterId, rowsText(d.write->rows),
             d.write->gold ? pg::Param(std::to_string(*d.write->gold)) : pg::Param()});
    return std::move(d.result);
  });
}

}  // namespace postgres_store_detail

using namespace postgres_store_detail;

// --- sheets -----------------------------------------------------------------------

PostgresCharacterSheetStore::PostgresCharacterSheetStore(const std::string& conninfo) {
  try {
    _db = pg::connect(conninfo);
  } catch (const pg::Failure& e) {
    throw SheetStoreException(std::string("sheet store cannot connect: ") + e.what(), 500);
  }
  try {
    // Several shards may start at once: the tables are made under a lock.
    sheetTransaction(_db, [&] {
      // The lock is released when the transaction ends, so a second server waits here until the
      // tables are committed and then finds them made. The world claims take the same number
      // before making their table.
      pg::run(_db, "SELECT pg_advisory_xact_lock(7642)");
      pg::run(_db,
              "CREATE TABLE IF NOT EXISTS character_sheets (character_id TEXT PRIMARY KEY,"
              " owner_account_id TEXT NOT NULL, revision BIGINT NOT NULL, sheet TEXT NOT NULL)");
      // The tables from here on belong to the stash store and the ledgers, which work on this
      // connection and make none themselves.
      pg::run(_db, "CREATE TABLE IF NOT EXISTS account_stashes (account_id TEXT PRIMARY KEY, stash TEXT NOT NULL)");
      pg::run(_db,
              "CREATE TABLE IF NOT EXISTS stash_requests (request_key TEXT PRIMARY KEY, character_id TEXT NOT NULL,"
              " committed_at BIGINT NOT NULL)");
      pg::run(_db,
              "CREATE TABLE IF NOT EXISTS trade_transactions (transaction_id TEXT PRIMARY KEY,"
              " initiator_character_id TEXT NOT NULL, partner_character_id TEXT NOT NULL, result TEXT NOT NULL,"
              " committed_at BIGINT NOT NULL)");
      pg::run(_db,
              "CREATE TABLE IF NOT EXISTS stash_character_rows (character_id TEXT PRIMARY KEY, rows TEXT NOT NULL,"
              " gold BIGINT)");
      pg::run(_db,
              "CREATE TABLE IF NOT EXISTS world_ground (world_id TEXT NOT NULL, floor_id BIGINT NOT NULL,"
              " piles TEXT NOT NULL, PRIMARY KEY (world_id, floor_id))");
      pg::run(_db, "CREATE TABLE IF NOT EXISTS world_parties (world_id TEXT PRIMARY KEY, parties TEXT NOT NULL)");
      pg::run(_db,
              "CREATE TABLE IF NOT EXISTS gamble_rolls (account_id TEXT NOT NULL, request_id TEXT NOT NULL,"
              " day BIGINT NOT NULL, PRIMARY KEY (account_id, request_id))");
      pg::run(_db, "CREATE TABLE IF NOT EXISTS gamble_roll_accounts (account_id TEXT PRIMARY KEY)");
    });
  } catch (...) {
    // No destructor runs for an object whose constructor throws, so the connection is closed here.
    pg::disconnect(_db);
    throw;
  }
  // Started last: until now the constructing thread had the connection to itself, and from here on
  // the worker is the one to use it.
  _worker = std::make_unique<engine::BackgroundWorker>();
}

PostgresCharacterSheetStore::~PostgresCharacterSheetStore() {
  _worker.reset();  // every job done before the connection closes
  pg::disconnect(_db);
}

void PostgresCharacterSheetStore::runNow(const std::function<void(pg_conn*)>& work) {
  // On the connection's thread, after whatever is in line there (a world
  // restarted mid-run reads its ground while commits may still be queued).
  std::promise<void> done;
  // The job borrows `done` and `work` from this stack frame, which is sound because the call does
  // not return before the job has answered. Calling this from the worker's own thread would wait
  // for a job queued behind the caller.
  auto answer = done.get_future();
  (void)_worker->run<void>([&done, &work, db = _db] {
    try {
      work(db);
      done.set_value();
    } catch (...) {
      // An exception must not stay on the worker: it is carried over and thrown again by `get` in
      // the waiting thread.
      done.set_exception(std::current_exception());
    }
  });
  answer.get();
}

engine::Future<std::optional<CharacterSheetStore::Sheet>> PostgresCharacterSheetStore::loadAsService(
    const std::string& accountId, const std::string& characterId) {
  return onConnection<std::optional<Sheet>>([accountId, characterId](pg_conn* db) {
    return sheetTransaction(db, [&] { return loadSheet(db, accountId, characterId); });
  });
}

engine::Future<void> PostgresCharacterSheetStore::save(const std::string& accountId, const std::string& characterId,
                                                       int64_t expectedRevision, const Sheet& sheet) {
  return saveJoined({Write{accountId, characterId, expectedRevision, sheet}}, {}).then([](bool) {});
}

engine::Future<void> PostgresCharacterSheetStore::saveBoth(Write first, Write second) {
  // Both writes share one transaction, so a revision conflict on the second also undoes the first.
  return saveJoined({std::move(first), std::move(second)}, {}).then([](bool) {});
}

engine::Future<bool> PostgresCharacterSheetStore::saveJoined(std::vector<Write> writes, std::function<bool()> first) {
  // Writes and `first` are moved into the job, as it outlives this call. `first` runs on the
  // worker inside the transaction, so it may use the connection directly but must not wait for
  // another job on it.
  return onConnection<bool>([writes = std::move(writes), first = std::move(first)](pg_conn* db) {
    return saveJoinedOn(db, writes, first);
  });
}

// --- stashes ----------------------------------------------------------------------

PostgresAccountStashStore::PostgresAccountStashStore(PostgresCharacterSheetStore& sheets, Clock nowMicros)
    : _sheets(sheets), _nowMicros(std::move(nowMicros)) {
  // Once a key older than this is gone, a repeat of its request is judged like a new one. The
  // constructor waits for the clean-up, and a failure there is thrown from it.
  const std::string cutoff = std::to_string(now() - kKeepKeysMicros);
  _sheets.runNow([&](pg_conn* db) {
    stashTransaction(db, [&] {
      pg::run(db, "DELETE FROM stash_requests WHERE committed_at < $1::bigint", {cutoff});
    });
  });
}

int64_t PostgresAccountStashStore::now() const {
  if (_nowMicros) return _nowMicros();
  using namespace std::chrono;
  return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

engine::Future<AccountStashSnapshot> PostgresAccountStashStore::load(const std::string& accountId) {
  return _sheets.onConnection<AccountStashSnapshot>([accountId](pg_conn* db) {
    // An account without a row gets an empty stash; reading does not create the row.
    return stashTransaction(db, [&] { return storedStash(db, accountId).value_or(emptyAccountStash()); });
  });
}

engine::Future<StashCommitResult> PostgresAccountStashStore::commitTransaction(
    const std::string& accountId, const std::string& characterId, int64_t expectedVersion,
    std::vector<boost::json::object> rows, const std::string& requestId, const AccountStashSnapshot& next,
    std::optional<VyreCoinCommitMetadata> vyreCoinMutation, std::optional<int64_t> gold) {
  // The time is taken now, on the caller's thread, not when the job gets its turn, so the clock is
  // not called from the worker.
  StashCommit c{accountId, characterId, expectedVersion, std::move(rows), requestId, next, vyreCoinMutation, gold,
                now()};
  return _sheets.onConnection<StashCommitResult>(
      [c = std::move(c)](pg_conn* db) mutable { return commitStashOn(db, std::move(c)); });
}

engine::Future<StashCommitResult> PostgresAccountStashStore::commitWithSheet(
    const std::string& accountId, const std::string& characterId, int64_t expectedVersion,
    std::vector<boost::json::object> rows, const std::string& requestId, const AccountStashSnapshot& next,
    std::optional<VyreCoinCommitMetadata> vyreCoinMutation, std::optional<int64_t> gold,
    CharacterSheetStore::Write sheet) {
  // `saveJoined` answers with no more than a bool, so the stash's result travels beside it in
  // shared memory, filled by the job and read once the transaction has committed.
  auto out = std::make_shared<StashCommitResult>();
  StashCommit c{accountId, characterId, expectedVersion, std::move(rows), requestId, next, vyreCoinMutation, gold,
                now()};
  // `commitStashOn` joins the transaction that `saveJoined` has opened. If the sheet is then
  // refused, the stash, the request key and the character's rows are rolled back with it, and the
  // same request can be sent again.
  auto stash = [db = _sheets.connectionOnItsThread(), out, c = std::move(c)]() mutable {
    *out = commitStashOn(db, std::move(c));
    return !out->replayed;  // a replay writes no sheet
  };
  std::vector<CharacterSheetStore::Write> writes;
  writes.push_back(std::move(sheet));
  return _sheets.saveJoined(std::move(writes), std::move(stash))
      .then([out](bool) { return std::move(*out); })
      .catchError<SheetStoreException>([](const SheetStoreException& e) -> StashCommitResult {
        // Callers of the stash store handle one exception type: a sheet's revision conflict
        // reaches them as a stash error with its message and status kept.
        throw StashStoreException(e.message(), e.statusCode());
      });
}

void PostgresAccountStashStore::replaceVyreCoinsOn(pg_conn* db, const std::string& accountId, int64_t coins,
                                                   std::optional<int64_t> expectedVersion) {
  stashTransaction(db, [&] {
    // Reads the stash, changes the coins and writes the whole row back in one transaction; a write
    // from another server in between fails as a conflict instead of being lost. Taking the
    // connection as an argument lets a market commit run this as part of its own transaction.
    putStash(db, accountId, AccountStashCommitRule::replaceVyreCoins(storedStash(db, accountId), coins,
                                                                     expectedVersion));
  });
}

engine::Future<void> PostgresAccountStashStore::replaceVyreCoins(const std::string& accountId, int64_t coins,
                                                                 std::optional<int64_t> expectedVersion) {
  return _sheets.onConnection<void>(
      [accountId, coins, expectedVersion](pg_conn* db) { replaceVyreCoinsOn(db, accountId, coins, expectedVersion); });
}

engine::Future<void> PostgresAccountStashStore::replaceSnapshot(const std::string& accountId,
                                                                const AccountStashSnapshot& stash) {
  // Unlike a commit, this compares no version and records no request key: the given stash replaces
  // the stored one.
  return _sheets.onConnection<void>(
      [accountId, stash](pg_conn* db) { stashTransaction(db, [&] { putStash(db, accountId, stash); }); });
}

// --- trade transactions ----------------------------------------------------------

std::vector<TradeTransactionLedger::Kept> PostgresTradeLedger::recent() {
  std::vector<Kept> out;
  const std::string cutoff = std::to_string(nowMicros() - kKeepMicros);
  _sheets.runNow([&](pg_conn* db) {
    sheetTransaction(db, [&] {
      // Expired trades are deleted before the read, in the same transaction, so the list holds
      // none older than the cutoff.
      pg::run(db, "DELETE FROM trade_transactions WHERE committed_at < $1::bigint", {cutoff});
      pg::Result r = pg::run(db,
                             "SELECT transaction_id, initiator_character_id, partner_character_id, result"
                             " FROM trade_transactions");
      for (int i = 0; i < r.rows(); ++i)
        if (auto result = resultFromText(r.text(i, 3)))
          out.push_back({r.text(i, 0), r.text(i, 1), r.text(i, 2), *result});
    });
  });
  return out;
}

std::function<bool()> PostgresTradeLedger::keep(Kept k) {
  std::string text = resultText(k.result);
  // Nothing is written yet: this returns a job for the connection's thread. Run as the `first` of
  // `saveJoined`, it joins that transaction, and its `true` lets the sheets be written. The text
  // and the time are fixed now.
  return [db = _sheets.connectionOnItsThread(), k = std::move(k), text = std::move(text),
          at = std::to_string(nowMicros())] {
    sheetTransaction(db, [&] {
      // The id is the primary key, so a trade recorded a second time is refused as a 409, and
      // sheets written in the same transaction are not changed again.
      pg::run(db,
              "INSERT INTO trade_transactions (transaction_id, initiator_character_id, partner_character_id, result,"
              " committed_at) VALUES ($1, $2, $3, $4, $5::bigint)",
              {k.transactionId, k.initiatorCharacterId, k.partnerCharacterId, text, at});
    });
    return true;
  };
}

std::vector<GroundLootLedger::Floor> PostgresGroundLootLedger::kept(const std::string& worldId) {
  std::vector<Floor> out;
  _sheets.runNow([&](pg_conn* db) {
    sheetTransaction(db, [&] {
      pg::Result r = pg::run(db, "SELECT floor_id, piles FROM world_ground WHERE world_id = $1 ORDER BY floor_id",
                             {worldId});
      for (int i = 0; i < r.rows(); ++i) out.push_back({r.integer(i, 0), r.text(i, 1)});
    });
  });
  return out;
}

std::function<bool()> PostgresGroundLootLedger::keep(std::string worldId, std::vector<Floor> floors) {
  return [db = _sheets.connectionOnItsThread(), worldId = std::move(worldId), floors = std::move(floors)] {
    sheetTransaction(db, [&] {
      // Floors that are not in the list keep their rows.
      for (const Floor& f : floors) {
        const std::string floor = std::to_string(f.floorId);
        // An empty floor is stored as no row, so `kept` returns just the floors with something on
        // them. Floor 3 with "[]" is deleted, and deleting a floor that has no row changes
        // nothing.
        if (f.piles == "[]") {
          pg::run(db, "DELETE FROM world_ground WHERE world_id = $1 AND floor_id = $2::bigint", {worldId, floor});
        } else {
          pg::run(db,
                  "INSERT INTO world_ground (world_id, floor_id, piles) VALUES ($1, $2::bigint, $3)"
                  " ON CONFLICT (world_id, floor_id) DO UPDATE SET piles = $3",
                  {worldId, floor, f.piles});
        }
      }
    });
    return true;
  };
}

engine::Future<GambleRollClaim> PostgresGambleRollTable::claim(std::string accountId, int64_t dailyCap, int64_t day,
                                                               std::string requestId) {
  return _sheets.onConnection<GambleRollClaim>([accountId, dailyCap, day, requestId](pg_conn* db) {
    const std::string today = std::to_string(day);
    // The upsert sets the account id to itself because an update locks the row even when it
    // already exists, which DO NOTHING would not. The lock lasts until the transaction ends.
    // Suppose an account has 4 rolls and two servers claim at once: the second waits, and in READ
    // COMMITTED its count then sees the first one's row and finds 5. Under SERIALIZABLE the wait
    // would end in a conflict instead.
    return rollTransaction(db, [&] {
      // Claims of one account, from any server on the database, take turns.
      pg::run(db,
              "INSERT INTO gamble_roll_accounts (account_id) VALUES ($1)"
              " ON CONFLICT (account_id) DO UPDATE SET account_id = excluded.account_id",
              {accountId});
      // The rule for granting a roll lives in `claimGambleRoll`; the four steps passed to it are
      // the clean-up, the count for the day, the look-up of the request and the insert. They all
      // run under the account's lock.
      return claimGambleRoll(
          dailyCap,
          [&] {
            // Yesterday's rolls stay: on day 100 the rows of day 98 and earlier go, and those of
            // 99 remain.
            pg::run(db, "DELETE FROM gamble_rolls WHERE account_id = $1 AND day < $2::bigint - 1", {accountId, today});
          },
          [&] {
            return pg::run(db, "SELECT COUNT(*) FROM gamble_rolls WHERE account_id = $1 AND day = $2::bigint",
                           {accountId, today})
                .integer(0, 0);
          },
          [&] {
            // The day is left out of this look-up, so a request that rolled on day 99 and is
            // repeated on day 100 is still found.
            return pg::run(db, "SELECT 1 FROM gamble_rolls WHERE account_id = $1 AND request_id = $2",
                           {accountId, requestId})
                       .rows() > 0;
          },
          [&] {
            pg::run(db, "INSERT INTO gamble_rolls (account_id, request_id, day) VALUES ($1, $2, $3::bigint)",
                    {accountId, requestId, today});
          });
    });
  });
}

engine::Future<void> PostgresGambleRollTable::release(std::string accountId, std::string requestId) {
  return _sheets.onConnection<void>([accountId, requestId](pg_conn* db) {
    rollTransaction(db, [&] {
      // A roll that is not there is no error, so releasing twice changes nothing more.
      pg::run(db, "DELETE FROM gamble_rolls WHERE account_id = $1 AND request_id = $2", {accountId, requestId});
    });
  });
}

std::optional<std::vector<Party>> PostgresKeptPartyLedger::kept(const std::string& worldId) {
  std::optional<std::vector<Party>> out;
  _sheets.runNow([&](pg_conn* db) {
    sheetTransaction(db, [&] {
      pg::Result r = pg::run(db, "SELECT parties FROM world_parties WHERE world_id = $1", {worldId});
      // Without a row the answer stays empty, which lets the caller tell a world that never kept
      // its parties from one that kept an empty list.
      if (r.rows()) out = fromText(r.text(0, 0));
    });
  });
  return out;
}

std::function<bool()> PostgresKeptPartyLedger::keep(std::string worldId, const std::vector<Party>& parties) {
  // The parties are turned into text now, so the job does not refer to the caller's list when it
  // runs.
  return [db = _sheets.connectionOnItsThread(), worldId = std::move(worldId), row = text(parties)] {
    sheetTransaction(db, [&] {
      pg::run(db,
              "INSERT INTO world_parties (world_id, parties) VALUES ($1, $2)"
              " ON CONFLICT (world_id) DO UPDATE SET parties = $2",
              {worldId, row});
    });
    return true;
  };
}

// --- world claims -------------------------------------------------------------

PostgresWorldClaims::PostgresWorldClaims(const std::string& conninfo, const std::vector<std::string>& worldIds)
    : _worlds(worldIds) {
  try {
    // The claims need a connection of their own: they are locks of a session, and `checkNow` may
    // have to replace that session without disturbing the stores.
    _db = pg::connect(conninfo);
  } catch (const pg::Failure& e) {
    throw SheetStoreException(std::string("world claims cannot connect: ") + e.what(), 500);
  }
  try {
    // Each world id gets a number once (the lock's key), under the same
    // lock the tables are made under.
    sheetTransaction(_db, [&] {
      _keys.clear();
      pg::run(_db, "SELECT pg_advisory_xact_lock(7642)");
      pg::run(_db,
              "CREATE TABLE IF NOT EXISTS world_claims (world_id TEXT PRIMARY KEY,"
              " claim_key INTEGER GENERATED ALWAYS AS IDENTITY UNIQUE)");
      for (const std::string& id : worldIds) {
        // An id that already has a number keeps it, so servers naming the same world compete for
        // the same lock. DO NOTHING returns no row, hence the SELECT that follows.
        pg::run(_db, "INSERT INTO world_claims (world_id) VALUES ($1) ON CONFLICT (world_id) DO NOTHING", {id});
        pg::Result r = pg::run(_db, "SELECT claim_key FROM world_claims WHERE world_id = $1", {id});
        // Keys are added in the order of `worldIds`; `claimAll` relies on `_keys[i]` belonging to
        // `_worlds[i]`.
        _keys.push_back(std::to_string(r.integer(0, 0)));
      }
    });
    // If one world is taken, the constructor fails, and closing the connection gives back the
    // claims it did get on the others.
    if (auto held = claimAll()) {
      throw SheetStoreException(
          "another world server on this database already serves " + *held + " (give each server its own --worlds)",
          kHeldStatus);
    }
  } catch (const SheetStoreException&) {
    pg::disconnect(_db);
    throw;
  } catch (const std::exception& e) {
    pg::disconnect(_db);
    throw SheetStoreException(std::string("world claims failed: ") + e.what(), 500);
  } catch (...) {
    pg::disconnect(_db);
    throw SheetStoreException("world claims failed", 500);
  }
  // Started after the claims are taken, so a check never shares the connection with the
  // constructor.
  _worker = std::make_unique<engine::BackgroundWorker>();
}

// Closing the connection ends its session and every lock it held.
PostgresWorldClaims::~PostgresWorldClaims() {
  _worker.reset();  // a check under way ends first
  pg::disconnect(_db);
}

std::optional<std::string> PostgresWorldClaims::claimAll() {
  // Every world it can: those it still holds it saves as it stops.
  std::optional<std::string> held;
  // The loop goes on past a refused world and reports the first one refused: with worlds a, b and
  // c and b taken elsewhere, it claims a and c and returns b. It can be repeated on the same
  // session, since a lock the session already holds is granted again.
  for (size_t i = 0; i < _worlds.size(); ++i) {
    // The form with two numbers has a key space separate from the single-number locks the tables
    // are made under, so the two cannot collide. The call does not wait: it answers "t" or "f" at
    // once.
    pg::Result r = pg::run(_db, "SELECT pg_try_advisory_lock(7643, $1::integer)", {_keys[i]});
    if (r.text(0, 0) != "t" && !held) held = _worlds[i];
  }
  return held;
}

engine::Future<PostgresWorldClaims::Check> PostgresWorldClaims::check() {
  // The job uses `this`, which is why the destructor ends the worker before anything else.
  return _worker->run<Check>([this] { return checkNow(); });
}

PostgresWorldClaims::Check PostgresWorldClaims::checkNow() {
  using State = Check::State;
  // While the claims are held, a check is one cheap statement. Once the link is found down,
  // `_claimed` turns false, and later checks go on to claim again until one gets every world.
  if (_claimed) {
    // A session that still answers still holds its locks.
    try {
      pg::run(_db, "SELECT 1");
      return {};
    } catch (const pg::Failure&) {
      if (pg::linked(_db)) return {};  // refused, and the session lives on
    } catch (const pg::Conflict&) {
      // A conflict is an answer from the server, so the session and its locks are still there.
      return {};
    }
    _claimed = false;
  }
  // A new session holds nothing: every claim is taken again, or found
  // taken by another server.
  std::string why;
  // The link can be up here, when an earlier check reconnected but did not get every world; the
  // claims are then tried again on that session without a new connection.
  if (!pg::linked(_db) && !pg::reconnect(_db, why)) return {State::unreachable, {}, why};
  try {
    // `_claimed` stays false on this path and on the failures below, so the next check tries again
    // rather than only asking whether the session answers.
    if (auto taken = claimAll()) return {State::lost, *taken, {}};
  } catch (const pg::Failure& e) {
    return {State::unreachable, {}, e.what()};
  } catch (const pg::Conflict&) {
    return {State::unreachable, {}, "the claims were refused"};
  }
  _claimed = true;
  return {State::reclaimed, {}, {}};
}

}  // namespace vorthune
