#include "save/postgres_marketplace_store.h"

#include <libpq-fe.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <utility>

#include "core/codec/wire_error.h"
#include "core/json.h"

namespace vorthune {

namespace postgres_market_detail {

MarketplaceStoreException pgError(PGconn* db, const std::string& what) {
  return MarketplaceStoreException(what + ": " + (db ? PQerrorMessage(db) : "out of memory"), 500);
}

// Thrown inside a commit's transaction when a row is not what the commit
// expects: rolled back and answered 409.
struct StaleRow {};

// One result, cleared on every path.
class PgResult {
 public:
  explicit PgResult(PGresult* r) : _r(r) {}
  ~PgResult() { PQclear(_r); }
  PgResult(PgResult&& o) noexcept : _r(std::exchange(o._r, nullptr)) {}
  PgResult(const PgResult&) = delete;
  PgResult& operator=(const PgResult&) = delete;
  PgResult& operator=(PgResult&&) = delete;
  PGresult* get() const { return _r; }
  int rows() const { return PQntuples(_r); }
  std::string text(int row, int column) const { return PQgetvalue(_r, row, column); }
  int64_t integer(int row, int column) const { return std::stoll(PQgetvalue(_r, row, column)); }

 private:
  PGresult* _r;
};

bool serialisationFailure(const PGresult* r) {
  const char* state = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
  // 40001: could not serialise; 40P01: deadlock detected.
  return state && (std::strcmp(state, "40001") == 0 || std::strcmp(state, "40P01") == 0);
}

struct Conflict {};

// Every value goes as a parameter, never into the statement's text.
PgResult run(PGconn* db, const char* sql, std::initializer_list<std::string> params = {}) {
  std::vector<const char*> values;
  for (const std::string& p : params) values.push_back(p.c_str());
  PgResult r(PQexecParams(db, sql, static_cast<int>(values.size()), nullptr, values.data(), nullptr, nullptr, 0));
  const ExecStatusType s = PQresultStatus(r.get());
  if (s == PGRES_COMMAND_OK || s == PGRES_TUPLES_OK) return r;
  if (serialisationFailure(r.get())) throw Conflict{};
  throw MarketplaceStoreException(std::string("marketplace store failed: ") + PQerrorMessage(db), 500);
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
  _db = PQconnectdb(conninfo.c_str());
  if (!_db || PQstatus(_db) != CONNECTION_OK) {
    MarketplaceStoreException e = pgError(_db, "marketplace store cannot connect");
    PQfinish(_db);
    _db = nullptr;
    throw e;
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
    run(_db, "DELETE FROM market_requests WHERE committed_at < $1::bigint", {cutoff});
    run(_db, "COMMIT");
    readAll();
  } catch (const Conflict&) {
    PQfinish(_db);
    _db = nullptr;
    throw MarketplaceStoreException("marketplace store busy at start", 503);
  } catch (...) {
    PQfinish(_db);
    _db = nullptr;
    throw;
  }
}

PostgresMarketplaceStore::~PostgresMarketplaceStore() { PQfinish(_db); }

int64_t PostgresMarketplaceStore::now() const {
  if (_nowMicros) return _nowMicros();
  using namespace std::chrono;
  return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

void PostgresMarketplaceStore::readAll() {
  MarketplaceState state;
  std::set<std::string> committed;
  // One snapshot, so the offers, parcels and keys agree with each other.
  run(_db, "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
  try {
    PgResult offers = run(_db, "SELECT offer FROM market_offers ORDER BY seq");
    for (int i = 0; i < offers.rows(); ++i) {
      MarketplaceOffer o = MarketplaceOffer::fromJson(storedObject(offers.text(i, 0), "offer"));
      const std::string id = o.id;
      state.offers.set(id, std::move(o));
    }
    PgResult parcels = run(_db, "SELECT parcel FROM market_parcels ORDER BY seq");
    for (int i = 0; i < parcels.rows(); ++i) {
      MarketplaceInboxEntry p = MarketplaceInboxEntry::fromJson(storedObject(parcels.text(i, 0), "parcel"));
      const std::string id = p.id;
      state.inbox.set(id, std::move(p));
    }
    PgResult burned = run(_db, "SELECT value FROM market_meta WHERE key = 'goldBurned'");
    if (burned.rows()) state.goldBurned = burned.integer(0, 0);
    PgResult keys = run(_db, "SELECT request_key FROM market_requests");
    for (int i = 0; i < keys.rows(); ++i) committed.insert(keys.text(i, 0));
    run(_db, "COMMIT");
  } catch (const codec::WireError& e) {
    PQclear(PQexec(_db, "ROLLBACK"));
    throw MarketplaceStoreException(std::string("unreadable marketplace row: ") + e.what(), 500);
  } catch (...) {
    PQclear(PQexec(_db, "ROLLBACK"));
    throw;
  }
  _state = std::move(state);
  _committed = std::move(committed);
  reindexListed();
}

void PostgresMarketplaceStore::persist(const MarketplaceCommitRequest& r, const std::string& key) {
  const std::string at = std::to_string(now());
  try {
    run(_db, "BEGIN ISOLATION LEVEL SERIALIZABLE");
    try {
      // The tests this store made on its own copy, again on the rows:
      // another shard may have committed since.
      if (run(_db, "SELECT 1 FROM market_requests WHERE request_key = $1", {key}).rows()) throw StaleRow{};
      for (const MarketplaceOfferMutation& m : r.offerMutations) {
        PgResult now = run(_db, "SELECT status, remaining FROM market_offers WHERE id = $1", {m.offer.id});
        if (!m.expectedRemainingQuantity) {
          if (now.rows()) throw StaleRow{};
        } else if (!now.rows() || now.text(0, 0) != "active" || now.integer(0, 1) != *m.expectedRemainingQuantity) {
          throw StaleRow{};
        }
      }
      for (const std::string& id : r.removedInboxIds) {
        // A parcel another shard already handed out is not handed out twice.
        PgResult gone = run(_db, "DELETE FROM market_parcels WHERE id = $1", {id});
        if (_state.inbox.find(id) && std::strcmp(PQcmdTuples(gone.get()), "1") != 0) throw StaleRow{};
      }
      for (const MarketplaceOfferMutation& m : r.offerMutations) {
        const bool active = m.offer.status == MarketplaceOfferStatus::active;
        run(_db,
            "INSERT INTO market_offers (id, status, remaining, finished_at, offer) VALUES ($1, $2, $3::bigint,"
            " $4::bigint, $5) ON CONFLICT (id) DO UPDATE SET status = $2, remaining = $3::bigint,"
            " finished_at = $4::bigint, offer = $5",
            {m.offer.id, std::string(marketplaceOfferStatusName(m.offer.status)),
             std::to_string(m.offer.remainingQuantity), active ? std::string("0") : at,
             json::serialize(m.offer.toJson())});
      }
      for (const MarketplaceInboxEntry& p : r.inboxUpserts)
        run(_db,
            "INSERT INTO market_parcels (id, parcel) VALUES ($1, $2) ON CONFLICT (id) DO UPDATE SET parcel = $2",
            {p.id, json::serialize(p.toJson())});
      run(_db,
          "INSERT INTO market_meta (key, value) VALUES ('goldBurned', $1::bigint)"
          " ON CONFLICT (key) DO UPDATE SET value = market_meta.value + $1::bigint",
          {std::to_string(r.goldBurnedDelta)});
      run(_db, "INSERT INTO market_requests (request_key, committed_at) VALUES ($1, $2::bigint)", {key, at});
      run(_db, "COMMIT");
    } catch (...) {
      PQclear(PQexec(_db, "ROLLBACK"));
      throw;
    }
  } catch (const StaleRow&) {
    readAll();
    throw MarketplaceStoreException::conflict();
  } catch (const Conflict&) {
    readAll();
    throw MarketplaceStoreException::conflict();
  }
}

}  // namespace vorthune
