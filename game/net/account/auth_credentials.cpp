/*
 * Keeps the account login as three separate keyring entries and moves an older login there from
 * the preferences. Reads and the migration pass their values through _emptyToNull, so a blank
 * entry counts as absent.
 */
#include "net/account/auth_credentials.h"

#include <cctype>

#include "save/local_stores.h"

namespace vorthune {

// "  ab " gives "ab" and "   " gives none. The cast matters because std::isspace is undefined for
// a negative char.
std::optional<std::string> _emptyToNull(const std::optional<std::string>& value) {
  if (!value) return std::nullopt;
  std::string_view s = *value;
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  if (s.empty()) return std::nullopt;
  return std::string(s);
}

bool AuthCredentials::isLoggedIn() const { return _emptyToNull(token) && _emptyToNull(accountId); }

engine::Future<AuthCredentials> SecureAuthCredentialStorage::read() {
  AuthCredentials c;
  c.token = _emptyToNull(co_await _keyring.read(kTokenKey));
  c.accountId = _emptyToNull(co_await _keyring.read(kAccountIdKey));
  c.username = _emptyToNull(co_await _keyring.read(kUsernameKey));
  co_return c;
}

engine::Future<void> SecureAuthCredentialStorage::write(AuthCredentials c) {
  if (!c.token) {
    co_await clear();
    co_return;
  }
  co_await _keyring.write(kTokenKey, *c.token);
  // An absent id or name is written as "", which replaces the value of an earlier login; read()
  // turns it back into none.
  co_await _keyring.write(kAccountIdKey, c.accountId.value_or(""));
  co_await _keyring.write(kUsernameKey, c.username.value_or(""));
}

engine::Future<void> SecureAuthCredentialStorage::clear() {
  co_await _keyring.remove(kTokenKey);
  co_await _keyring.remove(kAccountIdKey);
  co_await _keyring.remove(kUsernameKey);
}

engine::Future<void> migrateLegacyAuthFromSharedPreferences(engine::Preferences& prefs, AuthCredentialStorage& store) {
  if (auto token = _emptyToNull(prefs.getString(kLegacyTokenKey))) {
    AuthCredentials c;
    c.token = token;
    c.accountId = _emptyToNull(prefs.getString(kLegacyAccountIdKey));
    c.username = _emptyToNull(prefs.getString(kLegacyUsernameKey));
    // The keyring write comes first: if it throws, the removals below are not reached and the old
    // login is still there for another attempt.
    co_await store.write(std::move(c));
  }
  // Removed in every case, in one write: no copy of a login stays in the clear.
  prefs.stageRemove(kLegacyTokenKey);
  prefs.stageRemove(kLegacyAccountIdKey);
  prefs.stageRemove(kLegacyUsernameKey);
  co_await requireWritten(prefs.commit(), "the settings");
}

}  // namespace vorthune
