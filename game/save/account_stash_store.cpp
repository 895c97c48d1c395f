/*
 * Decides and stores changes to account stashes. `AccountStashCommitRule` is pure: it takes what a
 * store holds and returns a result with the write to make, or throws. `MemoryAccountStashStore`
 * gathers that input from its maps, asks the rule, and touches the maps only once the rule has
 * agreed; refusals reach the caller as failed futures. `stash_fields` reads and sets the counters
 * inside the stash's JSON for both.
 */
#include "save/account_stash_store.h"

#include <boost/json.hpp>

#include "core/json.h"

namespace vorthune {

namespace stash_fields {

int64_t version(const AccountStashSnapshot& stash) { return json::getInt(stash.object.object(), "version", 1); }
int64_t vyreCoins(const AccountStashSnapshot& stash) { return json::getInt(stash.object.object(), "vyreCoins", 0); }
int64_t gold(const AccountStashSnapshot& stash) { return json::getInt(stash.object.object(), "gold", 0); }

namespace {
// Strict about the type: a number held as a double or unsigned does not count, so `with` rebuilds
// such a stash with proper int64 values.
bool holds(const boost::json::object& o, const char* key, int64_t value) {
  const boost::json::value* v = o.if_contains(key);
  return v && v->is_int64() && v->get_int64() == value;
}
}  // namespace

AccountStashSnapshot with(const AccountStashSnapshot& stash, int64_t version, int64_t gold, int64_t vyreCoins) {
  // A stash that holds these already is shared as it is: the stash rules
  // write their result at its next version, and a copy of six full tabs
  // would cost more than the rest of a deposit.
  const boost::json::object& in = stash.object.object();
  if (holds(in, "version", version) && holds(in, "gold", gold) && holds(in, "vyreCoins", vyreCoins))
    if (const boost::json::value* tabs = in.if_contains("tabs"); tabs && tabs->is_array()) return stash;
  // The rebuilt object has these four keys and no others; missing or malformed tabs become an
  // empty array.
  boost::json::object o(4);
  o.emplace("version", version);
  o.emplace("gold", gold);
  o.emplace("vyreCoins", vyreCoins);
  const boost::json::value* tabs = stash.object.object().if_contains("tabs");
  if (tabs && tabs->is_array())
    o.emplace("tabs", *tabs);
  else
    o.emplace("tabs", boost::json::array{});
  AccountStashSnapshot out;
  out.object = OpaqueJsonObject(std::move(o));
  return out;
}

}  // namespace stash_fields

AccountStashCommitRule::Decision AccountStashCommitRule::decide(
    const Stored& stored, const std::string& accountId, const std::string& characterId, int64_t expectedVersion,
    std::vector<boost::json::object> rows, const std::string& requestId, const AccountStashSnapshot& next,
    std::optional<VyreCoinCommitMetadata> vyreCoinMutation, std::optional<int64_t> gold) {
  // Read in place: a copy of the stored stash would cost every commit.
  std::optional<AccountStashSnapshot> none;
  // `none` gives the empty stash a place to live as long as the reference `current`, so neither
  // branch copies.
  const AccountStashSnapshot& current = stored.stash ? *stored.stash : none.emplace(emptyAccountStash());
  // This must come before the version test. A client that commits at version 3 and repeats the
  // request still sends 3, though the stash has moved on; it gets its replay, not a conflict, and
  // no delta is applied twice.
  if (stored.committedBy) {
    if (*stored.committedBy != characterId) throw StashStoreException("request replay across characters");
    Decision replay;
    replay.result.snapshot = current;
    replay.result.replayed = true;
    replay.result.inventory = stored.lastRows;
    replay.result.gold = stored.lastGold;
    return replay;
  }
  if (expectedVersion != stash_fields::version(current)) throw StashStoreException::versionConflict();
  const int64_t balance = stash_fields::vyreCoins(current);
  int64_t coins = balance;
  if (vyreCoinMutation) {
    // Checked without overflow: a delta near the int64 range must not wrap
    // into the allowed band.
    const int64_t delta = vyreCoinMutation->delta;
    // With a balance of 100, a delta of -100 passes and leaves 0, while -101 is refused. Both
    // bounds are computed from the balance alone, which is what keeps the sums in range.
    if (delta < -balance || delta > kMaxVyreCoins - balance) throw StashStoreException("invalid vyre coin delta");
    coins = balance + delta;
  } else if (stash_fields::vyreCoins(next) != balance) {
    throw StashStoreException("unsolicited vyre wallet write");
  }
  Decision d;
  Write w;
  // The coins come from the stored balance plus the delta, whatever `next` says. The version is
  // taken from `next` and not raised here, so the caller must have raised it for later stale
  // writers to be noticed.
  w.stash = stash_fields::with(next, stash_fields::version(next), stash_fields::gold(next), coins);
  w.requestKey = requestKey(accountId, requestId);
  w.characterId = characterId;
  w.rows = std::move(rows);
  w.gold = gold;
  d.result.snapshot = w.stash;
  d.result.replayed = false;
  // A commit that names no gold reports the character's last recorded amount, or none if there is
  // none.
  d.result.gold = gold ? gold : stored.lastGold;
  d.write = std::move(w);
  return d;
}

AccountStashSnapshot AccountStashCommitRule::replaceVyreCoins(const std::optional<AccountStashSnapshot>& stored,
                                                              int64_t coins, std::optional<int64_t> expectedVersion) {
  if (coins < 0) throw StashStoreException("vyreCoins cannot be negative");
  const AccountStashSnapshot current = stored.value_or(emptyAccountStash());
  const int64_t version = stash_fields::version(current);
  if (expectedVersion && *expectedVersion != version) throw StashStoreException::versionConflict();
  // For an account without a stash this starts from the empty one at version 1 and returns version
  // 2. Gold and tabs carry over.
  return stash_fields::with(current, version + 1, stash_fields::gold(current), coins);
}

// --- in memory -----------------------------------------------------------------

engine::Future<AccountStashSnapshot> MemoryAccountStashStore::load(const std::string& accountId) {
  // An unknown account gets an empty stash in the answer, but no entry is made for it.
  auto it = _stashes.find(accountId);
  return engine::Future<AccountStashSnapshot>::value(it == _stashes.end() ? emptyAccountStash() : it->second);
}

engine::Future<StashCommitResult> MemoryAccountStashStore::commitTransaction(
    const std::string& accountId, const std::string& characterId, int64_t expectedVersion,
    std::vector<boost::json::object> rows, const std::string& requestId, const AccountStashSnapshot& next,
    std::optional<VyreCoinCommitMetadata> vyreCoinMutation, std::optional<int64_t> gold) {
  AccountStashCommitRule::Stored stored;
  if (auto it = _stashes.find(accountId); it != _stashes.end()) stored.stash = it->second;
  if (auto it = _committed.find(AccountStashCommitRule::requestKey(accountId, requestId)); it != _committed.end())
    stored.committedBy = it->second;
  // Only a replay answers with the last rows: a fresh commit need not copy them.
  if (stored.committedBy)
    if (auto it = _lastRows.find(characterId); it != _lastRows.end()) stored.lastRows = it->second;
  // Needed for fresh commits too, since `decide` falls back on it when no gold is given.
  if (auto it = _lastGold.find(characterId); it != _lastGold.end()) stored.lastGold = it->second;
  AccountStashCommitRule::Decision d;
  try {
    d = AccountStashCommitRule::decide(stored, accountId, characterId, expectedVersion, std::move(rows), requestId,
                                       next, vyreCoinMutation, gold);
  } catch (...) {
    return engine::Future<StashCommitResult>::error(std::current_exception());
  }
  if (d.write) {
    _stashes[accountId] = std::move(d.write->stash);
    _lastRows[characterId] = std::move(d.write->rows);
    // Without a new amount the earlier one stays on record.
    if (d.write->gold) _lastGold[characterId] = *d.write->gold;
    // From here on the same account and request id count as a replay for this character and are
    // refused for another.
    _committed[d.write->requestKey] = characterId;
  }
  return engine::Future<StashCommitResult>::value(std::move(d.result));
}

engine::Future<void> MemoryAccountStashStore::replaceVyreCoins(const std::string& accountId, int64_t coins,
                                                               std::optional<int64_t> expectedVersion) {
  std::optional<AccountStashSnapshot> stored;
  if (auto it = _stashes.find(accountId); it != _stashes.end()) stored = it->second;
  try {
    // The right side of an assignment is evaluated first, so a throw leaves no empty entry behind
    // in the map.
    _stashes[accountId] = AccountStashCommitRule::replaceVyreCoins(stored, coins, expectedVersion);
  } catch (...) {
    return engine::Future<void>::error(std::current_exception());
  }
  return engine::Future<void>::value();
}

engine::Future<void> MemoryAccountStashStore::replaceSnapshot(const std::string& accountId,
                                                              const AccountStashSnapshot& stash) {
  // No version test and no increment: the stash goes in exactly as given. Request keys, last rows
  // and last gold are left alone, so requests committed earlier still answer as replays.
  _stashes[accountId] = stash;
  return engine::Future<void>::value();
}

}  // namespace vorthune
