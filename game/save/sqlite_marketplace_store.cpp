/*
 * Keeps the auction house's offers, parcels, burned gold and request keys in SQLite tables and
 * loads them into `_state` and `_committed` when the store opens. Commits then write their rows
 * through `writeMarketRows`, which expects a transaction already begun. On a file of its own,
 * `persist` begins and ends that transaction; beside the sheets, `persistJoined` hands the rows to
 * the sheets' thread, where they share one transaction with the coins and the sheet. There the
 * connection belongs to the sheet file, so it is used on that file's thread and is not closed
 * here.
 */
#include "save/sqlite_marketplace_store.h"

#include <sqlite3.h>

#include <boost/json.hpp>
#include <chrono>

#include "core/codec/wire_error.h"
#include "core/json.h"
#include "save/sqlite_account_stash_store.h"
#include "save/sqlite_file_merge.h"
#include "save/sqlite_sheet_store.h"
#include "save/sqlite_statement.h"

namespace vorthune {

// Named, not anonymous: unity builds put the other SQLite stores beside this one.
namespace sqlite_market_detail {

// SQLite leaves the handle null when it cannot allocate one, and then there is no connection to
// ask for a message.
MarketplaceStoreException marketDiskError(sqlite3* db, const std::string& what) {
  return MarketplaceStoreException(what + ": " + (db ? sqlite3_errmsg(db) : "out of memory"), 500);
}

struct MarketRefusal {
  MarketplaceStoreException operator()(sqlite3* db) const { return marketDiskError(db, "marketplace store failed"); }
};

using MarketStatement = SqliteStatement<MarketRefusal>;

boost::json::object storedMarketObject(const std::string& text, const std::string& what) {
  auto v = json::parseStored(text);
  if (!v || !v->is_object()) throw MarketplaceStoreException("unreadable " + what, 500);
  return v->as_object();
}

}  // namespace sqlite_market_detail

using namespace sqlite_market_detail;

// A throwing constructor does not run the destructor, so each failure path below closes the handle
// itself.
SqliteMarketplaceStore::SqliteMarketplaceStore(const std::string& path, CharacterSheetStore& sheets,
                                               AccountStashStore& stashes, std::function<int64_t()> nowMicros)
    : MarketplaceStoreBase(sheets, stashes), _nowMicros(std::move(nowMicros)) {
  // NOMUTEX leaves out the connection's own lock, so two threads must not use `_db` at the same
  // time.
  if (sqlite3_open_v2(path.c_str(), &_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                      nullptr) != SQLITE_OK) {
    // Built before the close, because the message is read from the connection.
    MarketplaceStoreException e = marketDiskError(_db, "marketplace store cannot open " + path);
    sqlite3_close(_db);
    _db = nullptr;
    throw e;
  }
  // A lock held by another connection is waited for up to five seconds before the statement fails
  // as busy.
  sqlite3_busy_timeout(_db, 5000);
  try {
    {
      // The check runs before the journal mode or the tables touch the file, and its block ends
      // the read before the mode changes.
      MarketStatement check(_db, "PRAGMA quick_check");
      if (!check.row() || check.text(0) != "ok")
        throw MarketplaceStoreException("marketplace store " + path + " failed its integrity check", 500);
    }
    exec("PRAGMA journal_mode=WAL");
    exec("PRAGMA synchronous=FULL");
    // The empty path makes `moveInLegacyFile` return at once, so nothing is moved in.
    open({});
  } catch (...) {
    sqlite3_close(_db);
    _db = nullptr;
    throw;
  }
}

// Borrows the sheet file's connection: `_owned` is false, so the destructor leaves it open.
// `joinedFile()` is null for a stash store that does not sit beside the sheets, and such a store
// is refused.
SqliteMarketplaceStore::SqliteMarketplaceStore(CharacterSheetStore& sheets, SqliteAccountStashStore& stashes,
                                               const std::string& legacyPath, std::function<int64_t()> nowMicros)
    : MarketplaceStoreBase(sheets, stashes),
      _owned(false),
      _nowMicros(std::move(nowMicros)),
      _joinedSheets(&sheets),
      _joinedStashes(stashes.joinedFile()) {
  SqliteCharacterSheetStore* file = sheets.file();
  if (!file || !_joinedStashes)
    throw MarketplaceStoreException("the marketplace store needs the sheets' file with the stashes in it", 500);
  try {
    // Blocks until the sheets' thread has made the tables and read the rows, so the store is
    // filled when the constructor returns. An exception thrown there comes back out of this call.
    file->runNow([&](SqliteSheetFile& sheetFile) {
      _db = sheetFile.handle();
      open(legacyPath);
    });
  } catch (const SheetStoreException& e) {
    // Callers of this constructor get the market's exception type even when the sheets' side
    // refused.
    throw MarketplaceStoreException(e.message(), 500);
  }
}

// The tables come first because the move copies into them, and the read comes last so that it sees
// the rows moved in.
void SqliteMarketplaceStore::open(const std::string& legacyPath) {
  exec("CREATE TABLE IF NOT EXISTS market_offers (id TEXT PRIMARY KEY, seq INTEGER NOT NULL, status TEXT NOT NULL,"
       " finished_at INTEGER, offer TEXT NOT NULL)");
  exec("CREATE TABLE IF NOT EXISTS market_parcels (id TEXT PRIMARY KEY, seq INTEGER NOT NULL, parcel TEXT NOT NULL)");
  exec("CREATE TABLE IF NOT EXISTS market_meta (key TEXT PRIMARY KEY, value INTEGER NOT NULL)");
  exec("CREATE TABLE IF NOT EXISTS market_requests (request_key TEXT PRIMARY KEY, committed_at INTEGER NOT NULL)");
  try {
    moveInLegacyFile(_db, legacyPath, {"market_offers", "market_parcels", "market_meta", "market_requests"});
  } catch (const std::runtime_error& e) {
    throw MarketplaceStoreException(e.what(), 500);
  }
  readAll();
}

SqliteMarketplaceStore::~SqliteMarketplaceStore() {
  if (_owned) sqlite3_close(_db);
}

int64_t SqliteMarketplaceStore::now() const {
  if (_nowMicros) return _nowMicros();
  using namespace std::chrono;
  return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

void SqliteMarketplaceStore::exec(const char* sql) {
  char* error = nullptr;
  if (sqlite3_exec(_db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
    std::string why = error ? error : sqlite3_errmsg(_db);
    sqlite3_free(error);
    throw MarketplaceStoreException("marketplace store failed: " + why, 500);
  }
}

// The cutoff is one week before now and the test is strict, so a row exactly a week old stays.
// Active offers carry a `finished_at` of 0, which is older than any cutoff, so the status test is
// what keeps them from being pruned.
void SqliteMarketplaceStore::readAll() {
  const int64_t cutoff = now() - kKeepFinishedMicros;
  {
    // Finished offers only ever answer a commit's checks with "gone"; a
    // week after they finished nothing refers to them any more.
    MarketStatement prune(_db, "DELETE FROM market_offers WHERE status <> 'active' AND finished_at < ?1");
    prune.bind(1, cutoff);
    prune.run();
    MarketStatement keys(_db, "DELETE FROM market_requests WHERE committed_at < ?1");
    keys.bind(1, cutoff);
    keys.run();
  }
  try {
    // Finished offers of the last week are loaded too, since the query does not filter on status.
    // Ordering by `seq` gives back the order in which the offers were first stored.
    MarketStatement offers(_db, "SELECT offer FROM market_offers ORDER BY seq");
    while (offers.row()) {
      MarketplaceOffer o = MarketplaceOffer::fromJson(storedMarketObject(offers.text(0), "offer"));
      // Copied first: the order in which arguments are evaluated is not fixed, so `o.id` could be
      // read after `o` was moved from.
      const std::string id = o.id;
      _state.offers.set(id, std::move(o));
    }
    MarketStatement parcels(_db, "SELECT parcel FROM market_parcels ORDER BY seq");
    while (parcels.row()) {
      MarketplaceInboxEntry p = MarketplaceInboxEntry::fromJson(storedMarketObject(parcels.text(0), "parcel"));
      const std::string id = p.id;
      _state.inbox.set(id, std::move(p));
    }
  } catch (const codec::WireError& e) {
    throw MarketplaceStoreException(std::string("unreadable marketplace row: ") + e.what(), 500);
  }
  MarketStatement burned(_db, "SELECT value FROM market_meta WHERE key = 'goldBurned'");
  // A market that has not committed yet has no such row, and `goldBurned` keeps its initial value.
  if (burned.row()) _state.goldBurned = burned.integer(0);
  MarketStatement keys(_db, "SELECT request_key FROM market_requests");
  while (keys.row()) _committed.insert(keys.text(0));
  reindexListed();
}

namespace sqlite_market_detail {
// The market rows of one commit, inside a transaction begun by the caller.
void writeMarketRows(sqlite3* _db, const MarketplaceCommitRequest& r, const std::string& key, int64_t at) {
  {
    // New offers are numbered on from the highest `seq` in the table, or from 0 when it is empty.
    // An update keeps its old number but still uses one up: with a maximum of 7, updating one
    // offer and then adding another gives the new one 9. Only the order matters, so gaps do no
    // harm.
    MarketStatement seq(_db, "SELECT COALESCE(MAX(seq), 0) FROM market_offers");
    int64_t next = seq.row() ? seq.integer(0) : 0;
    MarketStatement offer(_db,
                    "INSERT INTO market_offers (id, seq, status, finished_at, offer) VALUES (?1, ?2, ?3, ?4, ?5)"
                    " ON CONFLICT(id) DO UPDATE SET status = ?3, finished_at = ?4, offer = ?5");
    for (const MarketplaceOfferMutation& m : r.offerMutations) {
      offer.bind(1, m.offer.id);
      offer.bind(2, ++next);
      offer.bind(3, std::string(marketplaceOfferStatusName(m.offer.status)));
      // Any status but active is dated with this commit's time, which starts the week after which
      // `readAll` prunes the offer.
      offer.bind(4, m.offer.status == MarketplaceOfferStatus::active ? int64_t(0) : at);
      offer.bind(5, json::serialize(m.offer.toJson()));
      offer.run();
    }
    MarketStatement pseq(_db, "SELECT COALESCE(MAX(seq), 0) FROM market_parcels");
    int64_t nextParcel = pseq.row() ? pseq.integer(0) : 0;
    MarketStatement parcel(_db,
                     "INSERT INTO market_parcels (id, seq, parcel) VALUES (?1, ?2, ?3)"
                     " ON CONFLICT(id) DO UPDATE SET parcel = ?3");
    for (const MarketplaceInboxEntry& p : r.inboxUpserts) {
      parcel.bind(1, p.id);
      parcel.bind(2, ++nextParcel);
      parcel.bind(3, json::serialize(p.toJson()));
      parcel.run();
    }
    // Removals run after the upserts, so an id in both lists ends up removed.
    MarketStatement removed(_db, "DELETE FROM market_parcels WHERE id = ?1");
    for (const std::string& id : r.removedInboxIds) {
      removed.bind(1, id);
      removed.run();
    }
    // Adds to the total instead of replacing it: a stored 120 and a delta of 30 give 150. The
    // first commit inserts its delta as the total.
    MarketStatement burned(_db,
                     "INSERT INTO market_meta (key, value) VALUES ('goldBurned', ?1)"
                     " ON CONFLICT(key) DO UPDATE SET value = value + ?1");
    burned.bind(1, r.goldBurnedDelta);
    burned.run();
    // There is no conflict clause here, so a key already in the table breaks the primary key
    // instead of being written twice.
    MarketStatement committed(_db, "INSERT INTO market_requests (request_key, committed_at) VALUES (?1, ?2)");
    committed.bind(1, key);
    committed.bind(2, at);
    committed.run();
  }
}
}  // namespace sqlite_market_detail

void SqliteMarketplaceStore::persist(const MarketplaceCommitRequest& r, const std::string& key) {
  exec("BEGIN IMMEDIATE");
  try {
    writeMarketRows(_db, r, key, now());
    exec("COMMIT");
  } catch (...) {
    // Called directly and not through `exec`, so that a failed rollback cannot throw in place of
    // the error being passed on.
    sqlite3_exec(_db, "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
}

// `saveJoined` runs the callback first and the sheet write after it, in one transaction, so a
// throw from either undoes the coins, the sheet and the market rows together. Without a sheet the
// list of writes is empty and the callback still runs.
engine::Future<void> SqliteMarketplaceStore::persistJoined(const MarketplaceCommitRequest& r, const std::string& key,
                                                           std::optional<CharacterSheetStore::Write> sheet) {
  std::vector<CharacterSheetStore::Write> writes;
  if (sheet) writes.push_back(std::move(*sheet));
  // On the sheets' thread: what it uses is copied or outlives the jobs there.
  auto market = [db = _db, stashes = _joinedStashes, r, key, at = now()] {
    if (r.vyreCoins) stashes->replaceVyreCoins(r.accountId, *r.vyreCoins, r.expectedStashVersion);
    writeMarketRows(db, r, key, at);
    // True lets the sheet write go ahead.
    return true;
  };
  return _joinedSheets->saveJoined(std::move(writes), std::move(market)).then([](bool) {});
}

}  // namespace vorthune
