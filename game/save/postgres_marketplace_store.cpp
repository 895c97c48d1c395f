/*
 * Keeps a copy of the market's rows in memory and writes each commit to PostgreSQL after testing
 * it against the rows of that moment. `open` makes the tables and fills the copy through
 * `readAll`; afterwards commits arrive in `persist` on this store's own connection, or in
 * `persistJoined` on the sheets' connection. Both run `checkAndWriteRows` inside one transaction,
 * and a row that differs from what the commit expects rolls everything back. The copy is then read
 * again before the conflict reaches the caller, so `_state` and `_committed` follow what other
 * shards wrote.
 */
#include "save/postgres_marketplace_store.h"

#include <libpq-fe.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <utility>

#include "core/codec/wire_error.h"
#include "core/json.h"
#include "save/postgres_connection.h"
#include "save/postgres_stores.h"

namespace vorthune {

namespace postgres_market_detail {

// Thrown inside a commit's transaction when a row is not what the commit
// expects: rolled back and answered 409.
struct StaleRow {};

using pg::Conflict;

// A statement of the market's; the server's refusals are the market's 500.
pg::Result run(PGconn* db, const char* sql, std::initializer_list<pg::Param> params = {}) {
  // Only `Failure` is translated here. A `Conflict` passes through untouched, because the callers
  // answer it differently: 503 while opening, 409 during a commit.
  try {
    return pg::run(db, sql, params);
  } catch (const pg::Failure& e) {
    throw MarketplaceStoreException(std::string("marketplace store failed: ") + e.what(), 500);
  }
}

boost::json::object storedObject(const std::string& text, const std::string& what) {
  auto v = json::parseStored(text);
  if (!v || !v->is_object()) throw MarketplaceStoreException("unreadable " + what, 500);
  return v->as_object();
}

}  // namespace postgres_market_detail

using namespace postgres_market_detail;

PostgresMarketplaceStore::PostgresMarketplaceStore(const std::string& conninfo, CharacterSheetStore& sheets,
                                                   AccountStashStore& stashes, std::function<int64_t()> nowMicros)
    : MarketplaceStoreBase(sheets, stashes), _nowMicros(std::move(nowMicros)) {
  open(conninfo);
}

PostgresMarketplaceStore::PostgresMarketplaceStore(const std::string& conninfo, PostgresCharacterSheetStore& sheets,
                                                   PostgresAccountStashStore& stashes,
                                                   std::function<int64_t()> nowMicros)
    : MarketplaceStoreBase(sheets, stashes), _nowMicros(std::move(nowMicros)), _joinedSheets(&sheets) {
  open(conninfo);
}

void PostgresMarketplaceStore::open(const std::string& conninfo) {
  try {
    _db = pg::connect(conninfo);
  } catch (const pg::Failure& e) {
    throw MarketplaceStoreException(std::string("marketplace store cannot connect: ") + e.what(), 500);
  }
  try {
    // Several shards may start at once: the tables are made under a lock.
    run(_db, "BEGIN");
    run(_db, "SELECT pg_advisory_xact_lock(7641)");
    run(_db,
        "CREATE TABLE IF NOT EXISTS market_offers (id TEXT PRIMARY KEY, seq BIGSERIAL, status TEXT NOT NULL,"
        " remaining BIGINT NOT NULL, finished_at BIGINT NOT NULL, offer TEXT NOT NULL)");
    run(_db, "CREATE TABLE IF NOT EXISTS market_parcels (id TEXT PRIMARY KEY, seq BIGSERIAL, parcel TEXT NOT NULL)");
    run(_db, "CREATE TABLE IF NOT EXISTS market_meta (key TEXT PRIMARY KEY, value BIGINT NOT NULL)");
    run(_db, "CREATE TABLE IF NOT EXISTS market_requests (request_key TEXT PRIMARY KEY, committed_at BIGINT NOT NULL)");
    const std::string cutoff = std::to_string(now() - kKeepFinishedMicros);
    // Finished offers only ever answer a commit's checks with "gone"; a
    // week after they finished nothing refers to them any more.
    run(_db, "DELETE FROM market_offers WHERE status <> 'active' AND finished_at < $1::bigint", {cutoff});
    // Request keys are dropped by the same cutoff, so a request repeated later than that is no
    // longer recognised by its row.
    run(_db, "DELETE FROM market_requests WHERE committed_at < $1::bigint", {cutoff});
    run(_db, "COMMIT");
    // `readAll` begins a transaction of its own, so the one that made the tables has to be
    // committed first.
    readAll();
  } catch (const Conflict&) {
    pg::disconnect(_db);
    _db = nullptr;
    throw MarketplaceStoreException("marketplace store busy at start", 503);
  } catch (...) {
    // The destructor does not run when a constructor throws, so the connection is closed here;
    // closing it also ends a transaction left open.
    pg::disconnect(_db);
    _db = nullptr;
    throw;
  }
}

PostgresMarketplaceStore::~PostgresMarketplaceStore() { pg::disconnect(_db); }

int64_t PostgresMarketplaceStore::now() const {
  if (_nowMicros) return _nowMicros();
  using namespace std::chrono;
  return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

void PostgresMarketplaceStore::readAll() {
  // Everything is read into locals and moved into the members only after COMMIT, so a read that
  // fails halfway leaves the previous copy whole.
  MarketplaceState state;
  std::set<std::string> committed;
  // One snapshot, so the offers, parcels and keys agree with each other.
  pg::reconnectIfLost(_db);
  run(_db, "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
  try {
    // `seq` is given when a row is first inserted and the upsert of a commit leaves it alone, so
    // an offer keeps its place in the listing after a partial sale.
    pg::Result offers = run(_db, "SELECT offer FROM market_offers ORDER BY seq");
    for (int i = 0; i < offers.rows(); ++i) {
      MarketplaceOffer o = MarketplaceOffer::fromJson(storedObject(offers.text(i, 0), "offer"));
      // The id is copied first, since moving the offer may empty the id it holds.
      const std::string id = o.id;
      state.offers.set(id, std::move(o));
    }
    pg::Result parcels = run(_db, "SELECT parcel FROM market_parcels ORDER BY seq");
    for (int i = 0; i < parcels.rows(); ++i) {
      MarketplaceInboxEntry p = MarketplaceInboxEntry::fromJson(storedObject(parcels.text(i, 0), "parcel"));
      const std::string id = p.id;
      state.inbox.set(id, std::move(p));
    }
    pg::Result burned = run(_db, "SELECT value FROM market_meta WHERE key = 'goldBurned'");
    // The row appears with the first commit; until then the total keeps its default.
    if (burned.rows()) state.goldBurned = burned.integer(0, 0);
    pg::Result keys = run(_db, "SELECT request_key FROM market_requests");
    for (int i = 0; i < keys.rows(); ++i) committed.insert(keys.text(i, 0));
    run(_db, "COMMIT");
  } catch (const codec::WireError& e) {
    pg::rollback(_db);
    throw MarketplaceStoreException(std::string("unreadable marketplace row: ") + e.what(), 500);
  } catch (const pg::Failure& e) {
    pg::rollback(_db);
    throw MarketplaceStoreException(std::string("unreadable marketplace row: ") + e.what(), 500);
  } catch (...) {
    pg::rollback(_db);
    throw;
  }
  _state = std::move(state);
  _committed = std::move(committed);
  reindexListed();
}

namespace postgres_market_detail {

// A commit's tests on the rows as they are now (another shard may have
// committed since this store read them) and its writes, inside the open
// transaction. `known` holds the parcels this store's copy has.
void checkAndWriteRows(PGconn* db, const MarketplaceCommitRequest& r, const std::string& key,
                       const std::set<std::string>& known, const std::string& at) {
  // A key already stored means that another shard committed this same request. It is answered as a
  // conflict, and the reread that follows brings the key into `_committed`.
  if (run(db, "SELECT 1 FROM market_requests WHERE request_key = $1", {key}).rows()) throw StaleRow{};
  // An offer without an expected quantity must not exist yet; one with it must still be active
  // with exactly that many left. If the commit expects 5 and another shard sold 2 meanwhile, the
  // row says 3 and the commit is stale.
  for (const MarketplaceOfferMutation& m : r.offerMutations) {
    pg::Result now = run(db, "SELECT status, remaining FROM market_offers WHERE id = $1", {m.offer.id});
    if (!m.expectedRemainingQuantity) {
      if (now.rows()) throw StaleRow{};
    } else if (!now.rows() || now.text(0, 0) != "active" || now.integer(0, 1) != *m.expectedRemainingQuantity) {
      throw StaleRow{};
    }
  }
  for (const std::string& id : r.removedInboxIds) {
    // A parcel another shard already handed out is not handed out twice.
    pg::Result gone = run(db, "DELETE FROM market_parcels WHERE id = $1", {id});
    // The DELETE is test and write in one: for a parcel in this store's copy it must remove one
    // row, and 0 means that another shard took it. A parcel the copy does not hold may be absent
    // without a conflict. The deletes done before a stale one are undone by the rollback.
    if (known.count(id) && gone.changed() != 1) throw StaleRow{};
  }
  for (const MarketplaceOfferMutation& m : r.offerMutations) {
    const bool active = m.offer.status == MarketplaceOfferStatus::active;
    run(db,
        "INSERT INTO market_offers (id, status, remaining, finished_at, offer) VALUES ($1, $2, $3::bigint,"
        " $4::bigint, $5) ON CONFLICT (id) DO UPDATE SET status = $2, remaining = $3::bigint,"
        " finished_at = $4::bigint, offer = $5",
        {m.offer.id, std::string(marketplaceOfferStatusName(m.offer.status)),
         std::to_string(m.offer.remainingQuantity), active ? std::string("0") : at, json::serialize(m.offer.toJson())});
  }
  for (const MarketplaceInboxEntry& p : r.inboxUpserts)
    run(db, "INSERT INTO market_parcels (id, parcel) VALUES ($1, $2) ON CONFLICT (id) DO UPDATE SET parcel = $2",
        {p.id, json::serialize(p.toJson())});
  // The delta is added to the value in the row rather than writing this store's own total, so
  // burns from several shards add up: 100 stored and a delta of 7 give 107, whatever this copy
  // last read.
  run(db,
      "INSERT INTO market_meta (key, value) VALUES ('goldBurned', $1::bigint)"
      " ON CONFLICT (key) DO UPDATE SET value = market_meta.value + $1::bigint",
      {std::to_string(r.goldBurnedDelta)});
  // A plain INSERT on purpose of the primary key: if two shards commit the same key at once, the
  // second gets a unique violation, which surfaces as a `Conflict`.
  run(db, "INSERT INTO market_requests (request_key, committed_at) VALUES ($1, $2::bigint)", {key, at});
}

}  // namespace postgres_market_detail

std::set<std::string> PostgresMarketplaceStore::knownParcels(const MarketplaceCommitRequest& r) const {
  std::set<std::string> known;
  for (const std::string& id : r.removedInboxIds)
    if (_state.inbox.find(id)) known.insert(id);
  return known;
}

void PostgresMarketplaceStore::persist(const MarketplaceCommitRequest& r, const std::string& key) {
  try {
    // A throw from the work has already been rolled back when the handlers below run, so `readAll`
    // can begin its own transaction on the same connection.
    pg::serializable(_db, [&] { checkAndWriteRows(_db, r, key, knownParcels(r), std::to_string(now())); });
  } catch (const StaleRow&) {
    readAll();
    throw MarketplaceStoreException::conflict();
  } catch (const Conflict&) {
    readAll();
    throw MarketplaceStoreException::conflict();
  }
}

engine::Future<void> PostgresMarketplaceStore::persistJoined(const MarketplaceCommitRequest& r,
                                                             const std::string& key,
                                                             std::optional<CharacterSheetStore::Write> sheet) {
  // The job runs later on another thread, so the request, the key, the known parcels and the time
  // are copied into it now; `_state` is not touched from there.
  std::vector<CharacterSheetStore::Write> writes;
  if (sheet) writes.push_back(std::move(*sheet));
  // On the sheets' thread, inside their transaction: the coins, the market
  // rows, then the sheet, all or nothing.
  auto market = [db = _joinedSheets->connectionOnItsThread(), r, key, known = knownParcels(r),
                 at = std::to_string(now())] {
    // This opens no transaction of its own: it finds the sheets' transaction open and joins it, so
    // coins and market rows stand or fall together.
    if (r.vyreCoins) PostgresAccountStashStore::replaceVyreCoinsOn(db, r.accountId, *r.vyreCoins, r.expectedStashVersion);
    checkAndWriteRows(db, r, key, known, at);
    return true;
  };
  bool stale = false;
  std::exception_ptr failed;
  try {
    co_await _joinedSheets->saveJoined(std::move(writes), std::move(market));
  } catch (const StaleRow&) {
    stale = true;
  } catch (const CodedStoreError& e) {
    // Refusals arrive here in the stores' own exception types. A unique violation on the request
    // key, for example, leaves the sheets' transaction as a `SheetStoreException` with 409, and
    // counts as stale like a `StaleRow`.
    stale = e.code() == 409;
    failed = std::current_exception();
  } catch (const SheetStoreException& e) {
    stale = e.statusCode() == 409;
    failed = std::current_exception();
  }
  // After a conflict the market is read again, so the next request works on
  // what another shard left.
  if (stale) readAll();
  // A store's refusal keeps its own type and message; `StaleRow` carries neither and becomes the
  // market's conflict.
  if (failed) std::rethrow_exception(failed);
  if (stale) throw MarketplaceStoreException::conflict();
}

}  // namespace vorthune
