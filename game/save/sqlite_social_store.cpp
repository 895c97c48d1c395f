/*
 * Keeps friend requests, friendships, handled client message keys and parties carried over from an
 * older layout in SQLite tables. Sending, answering and unfriending each open a `Transaction`
 * first, so their checks and writes see one state and an exception on the way undoes all of it.
 * Sending and answering share a path: refuse a replay, validate, write, remember the client's key,
 * commit. Statements go through `Query`, which turns a SQLite failure into a
 * `SocialStoreException`; the connection is opened without SQLite's own mutex, so calls on one
 * object must not overlap.
 */
#include "save/sqlite_social_store.h"

#include <sqlite3.h>

#include <boost/json.hpp>
#include <chrono>

#include "core/json.h"
#include "save/kept_party_ledger.h"
#include "save/sqlite_statement.h"

namespace vorthune {

namespace sqlite_social_detail {

struct SocialRefusal {
  SocialStoreException operator()(sqlite3* db) const {
    return SocialStoreException(std::string("social store failed: ") + sqlite3_errmsg(db));
  }
};
using Query = SqliteStatement<SocialRefusal>;

int64_t systemUtcMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// A stored request row, or none when it does not read (kept as it is).
std::optional<FriendRequest> requestAt(const Query& q) {
  // Columns are read by position, so a SELECT that feeds this must list id, from_account,
  // to_account, from_name, to_name, status, created_ms, responded_ms in that order.
  FriendRequest r;
  r.id = q.text(0);
  r.fromAccountId = q.text(1);
  r.toAccountId = q.text(2);
  // `text` gives an empty string for NULL, so a missing id or account and an empty one are both
  // turned away here.
  if (r.id.empty() || r.fromAccountId.empty() || r.toAccountId.empty()) return std::nullopt;
  r.fromDisplayName = q.text(3);
  r.toDisplayName = q.text(4);
  r.status = friendRequestStatusFromWire(q.text(5));
  r.createdAtMs = q.integer(6);
  // `sendRequest` leaves responded_ms out of its INSERT, so an unanswered request has NULL here
  // and `respondedAtMs` stays unset rather than reading as 0.
  if (!q.null(7)) r.respondedAtMs = q.integer(7);
  return r;
}

}  // namespace sqlite_social_detail

using namespace sqlite_social_detail;

// Begins at once; rolls back unless committed.
class SqliteSocialFile::Transaction {
 public:
  // IMMEDIATE takes the write lock before the first check, so no other connection can commit
  // between a check and the write that relies on it. If BEGIN throws, the destructor does not run,
  // and there is nothing to roll back.
  explicit Transaction(SqliteSocialFile& file) : _file(file) { _file.exec("BEGIN IMMEDIATE"); }
  ~Transaction() {
    // Calls SQLite directly and ignores the result: `exec` can throw, and this may run while
    // another exception is already unwinding.
    if (!_done) sqlite3_exec(_file._db, "ROLLBACK", nullptr, nullptr, nullptr);
  }
  void commit() {
    _file.exec("COMMIT");
    // Set only after COMMIT succeeded; when it throws, the destructor still rolls back.
    _done = true;
  }

 private:
  SqliteSocialFile& _file;
  bool _done = false;
};

SqliteSocialFile::SqliteSocialFile(const std::string& path, Clock clock)
    : _clock(clock ? std::move(clock) : Clock(systemUtcMs)) {
  if (sqlite3_open_v2(path.c_str(), &_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                      nullptr) != SQLITE_OK) {
    // A failed open can still hand back a connection that holds the error text, so the message is
    // copied before the close. A null handle means SQLite could not allocate one.
    std::string why = _db ? sqlite3_errmsg(_db) : "out of memory";
    sqlite3_close(_db);
    _db = nullptr;
    throw SocialStoreException("social store cannot open " + path + ": " + why);
  }
  // Waits up to 5 seconds for another connection's lock instead of failing at once; set before the
  // first statement so that the set-up below has it too.
  sqlite3_busy_timeout(_db, 5000);
  try {
    exec("PRAGMA journal_mode=WAL");
    exec("PRAGMA synchronous=FULL");
    exec(
        "CREATE TABLE IF NOT EXISTS friend_requests (id TEXT PRIMARY KEY, from_account TEXT NOT NULL,"
        " to_account TEXT NOT NULL, from_name TEXT NOT NULL, to_name TEXT NOT NULL, status TEXT NOT NULL,"
        " created_ms INTEGER NOT NULL, responded_ms INTEGER)");
    exec("CREATE INDEX IF NOT EXISTS friend_requests_from ON friend_requests (from_account)");
    exec("CREATE INDEX IF NOT EXISTS friend_requests_to ON friend_requests (to_account)");
    exec(
        "CREATE TABLE IF NOT EXISTS friends (account_id TEXT NOT NULL, friend_id TEXT NOT NULL,"
        " display_name TEXT NOT NULL, added_ms INTEGER NOT NULL, PRIMARY KEY (account_id, friend_id))");
    exec(
        "CREATE TABLE IF NOT EXISTS handled_requests (account_id TEXT NOT NULL, client_request_id TEXT NOT NULL,"
        " request_id TEXT NOT NULL, PRIMARY KEY (account_id, client_request_id))");
    exec(
        "CREATE TABLE IF NOT EXISTS kept_parties (world_id TEXT NOT NULL, position INTEGER NOT NULL,"
        " leader TEXT NOT NULL, members TEXT NOT NULL, PRIMARY KEY (world_id, position))");
  } catch (...) {
    // The destructor does not run for a constructor that throws, so the connection is closed here.
    sqlite3_close(_db);
    _db = nullptr;
    throw;
  }
}

SqliteSocialFile::~SqliteSocialFile() { sqlite3_close(_db); }

void SqliteSocialFile::exec(const char* sql) {
  char* error = nullptr;
  if (sqlite3_exec(_db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
    std::string why = error ? error : sqlite3_errmsg(_db);
    // SQLite allocated the message, so it is freed by SQLite's own function, after the copy into
    // `why`.
    sqlite3_free(error);
    throw SocialStoreException("social store failed: " + why);
  }
}

SocialSnapshot SqliteSocialFile::load(const std::string& accountId) {
  SocialSnapshot s;
  {
    Query q(_db, "SELECT id, from_account, to_account, from_name, to_name, status, created_ms, responded_ms"
                 " FROM friend_requests WHERE to_account = ?1 ORDER BY rowid");
    q.bind(1, accountId);
    while (q.row())
      if (auto r = requestAt(q)) s.incoming.push_back(std::move(*r));
  }
  {
    Query q(_db, "SELECT id, from_account, to_account, from_name, to_name, status, created_ms, responded_ms"
                 " FROM friend_requests WHERE from_account = ?1 ORDER BY rowid");
    q.bind(1, accountId);
    while (q.row())
      if (auto r = requestAt(q)) s.outgoing.push_back(std::move(*r));
  }
  // BINARY compares bytes, so "Zed" sorts before "adam"; the friend id settles equal names and
  // keeps the order stable.
  Query q(_db, "SELECT friend_id, display_name, added_ms FROM friends WHERE account_id = ?1"
               " ORDER BY display_name COLLATE BINARY, friend_id");
  q.bind(1, accountId);
  while (q.row()) {
    SocialFriend f;
    f.accountId = q.text(0);
    if (f.accountId.empty()) continue;  // unreadable: skipped, and left stored
    f.displayName = q.text(1);
    f.addedAtMs = q.integer(2);
    s.friends.push_back(std::move(f));
  }
  return s;
}

// Keys are looked up per account, so two accounts may use the same one. An empty key opts out of
// the check, and `remember` stores none for it.
void SqliteSocialFile::assertNotReplay(const std::string& accountId, const std::string& clientRequestId) {
  if (clientRequestId.empty()) return;
  Query q(_db, "SELECT 1 FROM handled_requests WHERE account_id = ?1 AND client_request_id = ?2");
  q.bind(1, accountId).bind(2, clientRequestId);
  if (q.row()) throw SocialStoreException("duplicate client request");
}

void SqliteSocialFile::remember(const std::string& accountId, const std::string& clientRequestId,
                                const std::string& requestId) {
  if (clientRequestId.empty()) return;
  // A plain INSERT: a key already stored for the account breaks the primary key and throws, which
  // rolls back the caller's transaction.
  Query(_db, "INSERT INTO handled_requests (account_id, client_request_id, request_id) VALUES (?1, ?2, ?3)")
      .bind(1, accountId)
      .bind(2, clientRequestId)
      .bind(3, requestId)
      .run();
  // The oldest keys go first: a replay arrives within moments, not after
  // dozens of newer messages.
  Query(_db,
        "DELETE FROM handled_requests WHERE account_id = ?1 AND rowid NOT IN (SELECT rowid FROM"
        " handled_requests WHERE account_id = ?1 ORDER BY rowid DESC LIMIT ?2)")
      .bind(1, accountId)
      .bind(2, kReplayKeysPerAccount)
      .run();
}

// Pending requests are never deleted here. Age goes by rowid, the order of sending and not of
// answering: with 51 settled requests, the one sent first goes. The row is shared by both
// accounts, so pruning for one removes it from the other's lists as well.
void SqliteSocialFile::pruneSettled(const std::string& accountId) {
  Query(_db,
        "DELETE FROM friend_requests WHERE status != 'pending' AND (from_account = ?1 OR to_account = ?1)"
        " AND rowid NOT IN (SELECT rowid FROM friend_requests WHERE status != 'pending' AND"
        " (from_account = ?1 OR to_account = ?1) ORDER BY rowid DESC LIMIT ?2)")
      .bind(1, accountId)
      .bind(2, kSettledKept)
      .run();
}

FriendRequest SqliteSocialFile::sendRequest(const std::string& clientRequestId, const std::string& fromAccountId,
                                            const std::string& fromDisplayName, const std::string& requestId,
                                            const std::string& toAccountId, const std::string& toDisplayName) {
  Transaction t(*this);
  assertNotReplay(fromAccountId, clientRequestId);
  // The snapshot is loaded inside the transaction, so the validation judges the same state the
  // INSERT will change.
  if (auto refused = FriendTransitions::validateSend(load(fromAccountId), fromAccountId, toAccountId)) {
    throw SocialStoreException(*refused);
  }
  const int64_t now = _clock();
  {
    Query q(_db, "SELECT COUNT(*) FROM friend_requests WHERE from_account = ?1 AND created_ms > ?2");
    q.bind(1, fromAccountId).bind(2, now - kSendWindowMs);
    // Requests of any status count. With the clock at 1,000,000 the window covers rows created
    // after 400,000; 19 of them let this one through as the twentieth, 20 refuse it.
    if (q.row() && q.integer(0) >= kSendsPerWindow) {
      throw SocialStoreException("Too many friend requests. Try again later.");
    }
  }
  FriendRequest r;
  r.id = requestId;
  r.fromAccountId = fromAccountId;
  r.toAccountId = toAccountId;
  r.fromDisplayName = fromDisplayName;
  r.toDisplayName = toDisplayName;
  r.createdAtMs = now;
  Query(_db,
        "INSERT INTO friend_requests (id, from_account, to_account, from_name, to_name, status, created_ms)"
        " VALUES (?1, ?2, ?3, ?4, ?5, 'pending', ?6)")
      .bind(1, r.id)
      .bind(2, r.fromAccountId)
      .bind(3, r.toAccountId)
      .bind(4, r.fromDisplayName)
      .bind(5, r.toDisplayName)
      .bind(6, now)
      .run();
  // Remembered in the same transaction as the request: a refused send leaves its key unused, so
  // the client may try again with it.
  remember(fromAccountId, clientRequestId, requestId);
  t.commit();
  return r;
}

FriendRequest SqliteSocialFile::respondRequest(bool accept, const std::string& accountId,
                                               const std::string& clientRequestId, const std::string& requestId) {
  Transaction t(*this);
  assertNotReplay(accountId, clientRequestId);
  std::optional<FriendRequest> request;
  {
    Query q(_db, "SELECT id, from_account, to_account, from_name, to_name, status, created_ms, responded_ms"
                 " FROM friend_requests WHERE id = ?1");
    q.bind(1, requestId);
    // A row that does not read leaves `request` empty and is answered like an unknown id.
    if (q.row()) request = requestAt(q);
  }
  if (!request) throw SocialStoreException("request not found");
  if (auto refused = FriendTransitions::validateRespond(*request, accountId)) throw SocialStoreException(*refused);
  const int64_t now = _clock();
  request->status = accept ? FriendRequestStatus::accepted : FriendRequestStatus::declined;
  request->respondedAtMs = now;
  Query(_db, "UPDATE friend_requests SET status = ?2, responded_ms = ?3 WHERE id = ?1")
      .bind(1, request->id)
      .bind(2, std::string(friendRequestStatusName(request->status)))
      .bind(3, now)
      .run();
  if (accept) {
    // REPLACE lets accounts that are already friends be joined again: the name and time are
    // overwritten instead of the primary key failing.
    auto befriend = [&](const std::string& account, const std::string& other, const std::string& name) {
      Query(_db,
            "INSERT OR REPLACE INTO friends (account_id, friend_id, display_name, added_ms) VALUES (?1, ?2, ?3, ?4)")
          .bind(1, account)
          .bind(2, other)
          .bind(3, name)
          .bind(4, now)
          .run();
    };
    // A friendship is two mirrored rows, since `load` looks only at account_id. Each side stores
    // the other's name as it stood in the request.
    befriend(request->fromAccountId, request->toAccountId, request->toDisplayName);
    befriend(request->toAccountId, request->fromAccountId, request->fromDisplayName);
  }
  remember(accountId, clientRequestId, requestId);
  // Runs after the UPDATE, so the request just answered counts among the settled ones. The
  // returned copy is unaffected if its row is pruned.
  pruneSettled(request->fromAccountId);
  pruneSettled(request->toAccountId);
  t.commit();
  return *request;
}

void SqliteSocialFile::removeFriend(const std::string& accountId, const std::string& otherAccountId) {
  Transaction t(*this);
  // Deletes both mirrored rows, so neither side keeps a one-way friendship. Removing someone who
  // is not a friend matches nothing and still succeeds.
  Query(_db, "DELETE FROM friends WHERE (account_id = ?1 AND friend_id = ?2) OR (account_id = ?2 AND friend_id = ?1)")
      .bind(1, accountId)
      .bind(2, otherAccountId)
      .run();
  t.commit();
}

std::vector<Party> SqliteSocialFile::keptParties(const std::string& worldId) {
  std::vector<Party> out;
  Query q(_db, "SELECT leader, members FROM kept_parties WHERE world_id = ?1 ORDER BY position");
  q.bind(1, worldId);
  while (q.row()) {
    auto members = vorthune::json::parseStored(q.text(1));
    // A member list that does not parse costs only its own party; the rest keep their order by
    // position.
    if (!members) continue;
    if (auto p = KeptPartyLedger::partyFrom(q.text(0), *members)) out.push_back(std::move(*p));
  }
  return out;
}

void SqliteSocialFile::forgetKeptParties(const std::string& worldId) {
  Query(_db, "DELETE FROM kept_parties WHERE world_id = ?1").bind(1, worldId).run();
}

}  // namespace vorthune
