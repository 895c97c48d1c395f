// The account service fake's accounts as records of its store, and back.
#include <boost/json.hpp>

#include "account_service_fake.h"

namespace fakes {

namespace json = boost::json;

namespace {

// A missing key and a value that is not a string both read as "", so the caller can't tell them
// apart.
std::string textOf(const json::object& o, const char* key) {
  const json::value* v = o.if_contains(key);
  return v && v->is_string() ? std::string(v->as_string()) : std::string();
}

}  // namespace

// The id is not in the record, as it is the key the record is stored under. A pending reset is
// left out too: its expiry is a steady_clock time, which means nothing to another process.
json::object AccountServiceFake::accountRecord(const Account& a) {
  json::array blocked;
  for (const auto& n : a.blockedNames) blocked.emplace_back(n);
  json::object spends;
  for (const auto& [id, receipt] : a.spends) spends[id] = receipt;
  json::object r{{"username", a.username},
                 {"email", a.email},
                 {"role", a.role},
                 {"salt", a.salt},
                 {"passwordHash", a.passwordHash},
                 {"chatTermsAccepted", a.chatTermsAccepted},
                 {"blockedNames", blocked},
                 {"vyreCoins", a.vyreCoins},
                 {"characters", a.characters},
                 {"spends", spends}};
  // Written only when set; accountFromRecord takes a missing or empty value as no deletion
  // scheduled.
  if (a.deletionScheduledAt) r["deletionScheduledAt"] = *a.deletionScheduledAt;
  return r;
}

AccountServiceFake::Account AccountServiceFake::accountFromRecord(const std::string& id, const json::object& r) {
  Account a;
  a.id = id;
  a.username = textOf(r, "username");
  a.email = textOf(r, "email");
  a.role = textOf(r, "role");
  a.salt = textOf(r, "salt");
  a.passwordHash = textOf(r, "passwordHash");
  if (const json::value* v = r.if_contains("chatTermsAccepted"); v && v->is_bool()) a.chatTermsAccepted = v->as_bool();
  if (const json::value* v = r.if_contains("blockedNames"); v && v->is_array())
    for (const auto& n : v->as_array())
      if (n.is_string()) a.blockedNames.emplace_back(n.as_string());
  // Only a JSON integer counts: 250 loads as 250, while 250.0 parses as a double and leaves the
  // balance at 0.
  if (const json::value* v = r.if_contains("vyreCoins"); v && v->is_int64()) a.vyreCoins = v->as_int64();
  if (const json::value* v = r.if_contains("characters"); v && v->is_array()) a.characters = v->as_array();
  if (const json::value* v = r.if_contains("spends"); v && v->is_object())
    for (const auto& [key, receipt] : v->as_object())
      if (receipt.is_object()) a.spends[std::string(key)] = receipt.as_object();
  if (std::string at = textOf(r, "deletionScheduledAt"); !at.empty()) a.deletionScheduledAt = at;
  return a;
}

// All kinds share one counter. With _nextId at 7, "acc-" gives "acc-7", or "acc-ab-7" under the
// tag "ab", and the next "chr-" id gets 8.
std::string AccountServiceFake::newId(const char* kind) {
  const std::string n = std::to_string(_nextId++);
  return std::string(kind) + (_idTag.empty() ? n : _idTag + "-" + n);
}

// Everything is loaded and parsed into locals before the lock is taken, so a damaged record throws
// while the service still has its old accounts, tokens and store.
void AccountServiceFake::keepAccountsIn(const std::string& path) {
  auto store = std::make_unique<AccountStoreFile>(path);
  AccountStoreState state = store->load();
  std::map<std::string, Account> accounts;
  for (const auto& [id, record] : state.accounts) {
    boost::system::error_code ec;
    json::value v = json::parse(record, ec);
    if (ec || !v.is_object()) throw AccountStoreError("account store: the record of " + id + " is damaged");
    accounts[id] = accountFromRecord(id, v.as_object());
  }
  std::lock_guard lock(_m);
  _accounts = std::move(accounts);
  _tokenHashes = std::move(state.tokenHashes);
  // The counter and tag must come from the same store as the accounts, or newId could repeat an id
  // already there.
  _nextId = state.nextId;
  _idTag = state.idTag;
  _store = std::move(store);
}

// Hands the store the whole state each time, not just what changed. It takes no lock itself, so
// the caller must hold _m.
void AccountServiceFake::keep() {
  if (!_store) return;
  AccountStoreState state;
  for (const auto& [id, a] : _accounts) state.accounts[id] = json::serialize(accountRecord(a));
  state.tokenHashes = _tokenHashes;
  state.nextId = _nextId;
  state.idTag = _idTag;
  _store->save(state);
}

}  // namespace fakes
