/*
 * Keeps an AccountStoreState in SQLite and writes back only the differences. The constructor
 * readies the file and its tables, load() reads everything and leaves a copy in _written, and
 * save() compares the state it is given with that copy. So load() comes before the first save(),
 * or the comparison runs against an empty state. The copy moves forward only after a commit, so
 * after a failed save() the next one works out the same differences again.
 */
#include "account_store_file.h"

#include <fcntl.h>
#include <openssl/rand.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <optional>
#include <set>

#include "fake_sqlite_file.h"
#include "save/sqlite_statement.h"

namespace fakes {

namespace {

constexpr const char* kStore = "account store";

struct StoreRefusal {
  AccountStoreError operator()(sqlite3* db) const {
    return AccountStoreError(std::string(kStore) + ": " + sqlite3_errmsg(db));
  }
};
using Statement = vorthune::SqliteStatement<StoreRefusal>;
using Transaction = FakeStoreTransaction<AccountStoreError>;

constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS accounts (id TEXT PRIMARY KEY, record TEXT NOT NULL);"
    "CREATE TABLE IF NOT EXISTS token_hashes (hash TEXT PRIMARY KEY, account_id TEXT NOT NULL);"
    "CREATE TABLE IF NOT EXISTS store_meta (key TEXT PRIMARY KEY, value TEXT NOT NULL)";

// The file made owner-only before SQLite writes a byte to it; its journal
// and WAL take the same mode.
void keepPrivate(const std::string& path) {
  // Without this, open() would create a real file named ":memory:" on disk.
  if (path == ":memory:") return;
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) throw AccountStoreError(std::string(kStore) + " cannot open " + path);
  // The mode given to open() counts only when the file is created; fchmod also narrows one that
  // already existed.
  const bool owned = ::fchmod(fd, 0600) == 0;
  ::close(fd);
  if (!owned) throw AccountStoreError(std::string(kStore) + " cannot make " + path + " private");
}

std::string newIdTag() {
  unsigned char b[3];
  if (RAND_bytes(b, sizeof b) != 1) throw AccountStoreError(std::string(kStore) + ": no random bytes");
  // Two hex digits for each of three bytes and the closing NUL: 0a, ff, 03 gives "0aff03".
  char out[7];
  std::snprintf(out, sizeof out, "%02x%02x%02x", b[0], b[1], b[2]);
  return out;
}

std::optional<std::string> meta(sqlite3* db, const char* key) {
  Statement q(db, "SELECT value FROM store_meta WHERE key = ?1");
  q.bind(1, std::string(key));
  if (!q.row()) return std::nullopt;
  return q.text(0);
}

void putMeta(sqlite3* db, const char* key, const std::string& value) {
  Statement(db, "INSERT INTO store_meta (key, value) VALUES (?1, ?2) ON CONFLICT (key) DO UPDATE SET value = ?2")
      .bind(1, std::string(key))
      .bind(2, value)
      .run();
}

}  // namespace

AccountStoreFile::AccountStoreFile(const std::string& path) {
  keepPrivate(path);
  // If this throws, the destructor does not run; openFakeStore has closed the handle by then.
  _db = openFakeStore<AccountStoreError>(path, kStore, kSchema);
}

AccountStoreFile::~AccountStoreFile() { sqlite3_close(_db); }

AccountStoreState AccountStoreFile::load() {
  AccountStoreState s;
  {
    // The transaction takes the write lock at once, though this mostly reads: two processes
    // starting on a new file cannot both find no tag and each make one.
    Transaction t(_db, kStore);
    // With no row yet, nextId keeps its default of 1.
    if (auto next = meta(_db, "next_id")) s.nextId = std::stoll(*next);
    if (auto tag = meta(_db, "id_tag")) {
      s.idTag = *tag;
    } else {
      s.idTag = newIdTag();
      putMeta(_db, "id_tag", s.idTag);
    }
    Statement accounts(_db, "SELECT id, record FROM accounts ORDER BY id");
    while (accounts.row()) s.accounts[accounts.text(0)] = accounts.text(1);
    Statement tokens(_db, "SELECT hash, account_id FROM token_hashes ORDER BY rowid");
    while (tokens.row()) s.tokenHashes.emplace_back(tokens.text(0), tokens.text(1));
    t.commit();
  }
  _written = s;
  return s;
}

void AccountStoreFile::save(const AccountStoreState& state) {
  const bool accountsChanged = state.accounts != _written.accounts;
  const bool tokensChanged = state.tokenHashes != _written.tokenHashes;
  if (!accountsChanged && !tokensChanged && state.nextId == _written.nextId) return;
  Transaction t(_db, kStore);
  if (state.nextId != _written.nextId) putMeta(_db, "next_id", std::to_string(state.nextId));
  if (accountsChanged) {
    Statement put(_db, "INSERT INTO accounts (id, record) VALUES (?1, ?2) ON CONFLICT (id) DO UPDATE SET record = ?2");
    for (const auto& [id, record] : state.accounts) {
      auto was = _written.accounts.find(id);
      // With a and b written before and a, a changed b and c now, only b and c are put; a is
      // skipped.
      if (was == _written.accounts.end() || was->second != record) put.bind(1, id).bind(2, record).run();
    }
    Statement drop(_db, "DELETE FROM accounts WHERE id = ?1");
    for (const auto& [id, record] : _written.accounts)
      if (!state.accounts.count(id)) drop.bind(1, id).run();
  }
  if (tokensChanged) {
    // Only the hashes that came or went: a service that has issued many
    // sessions does not write them all again for each new one.
    const std::set<std::pair<std::string, std::string>> now(state.tokenHashes.begin(), state.tokenHashes.end());
    const std::set<std::pair<std::string, std::string>> was(_written.tokenHashes.begin(), _written.tokenHashes.end());
    // Drops run before puts because a hash is the key: when one moves to another account, its old
    // pair is dropped and its new pair put, and the other order would delete the new row.
    Statement drop(_db, "DELETE FROM token_hashes WHERE hash = ?1");
    // Inside these loops t is a token pair and hides the transaction of the same name.
    for (const auto& t : was)
      if (!now.count(t)) drop.bind(1, t.first).run();
    Statement put(_db, "INSERT OR REPLACE INTO token_hashes (hash, account_id) VALUES (?1, ?2)");
    for (const auto& t : now)
      if (!was.count(t)) put.bind(1, t.first).bind(2, t.second).run();
  }
  t.commit();
  _written = state;
}

}  // namespace fakes
