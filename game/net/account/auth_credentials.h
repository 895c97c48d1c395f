#pragma once
// The account login (bearer token, account id, user name) survives restarts
// only in the desktop keyring, never in the preferences; the password is
// never stored at all. A login an older client kept in the preferences moves
// to the keyring once and leaves the preferences.
#include <optional>
#include <string>

#include "platform/embed/plugins/secure_storage.h"
#include "platform/runtime/future.h"
#include "platform/store/preferences.h"

namespace vorthune {

struct AuthCredentials {
  std::optional<std::string> token;
  std::optional<std::string> accountId;
  std::optional<std::string> username;
  bool isLoggedIn() const;
};

class AuthCredentialStorage {
 public:
  virtual ~AuthCredentialStorage() = default;
  virtual engine::Future<AuthCredentials> read() = 0;
  virtual engine::Future<void> write(AuthCredentials credentials) = 0;
  virtual engine::Future<void> clear() = 0;
  // The keyring behind the store, when there is one.
  virtual engine::SecureStorageBackend* keyring() { return nullptr; }
};

class SecureAuthCredentialStorage final : public AuthCredentialStorage {
 public:
  static constexpr const char* kTokenKey = "account_token_v2";
  static constexpr const char* kAccountIdKey = "account_id_v2";
  static constexpr const char* kUsernameKey = "account_username_v2";

  explicit SecureAuthCredentialStorage(engine::SecureStorageBackend& keyring) : _keyring(keyring) {}
  engine::Future<AuthCredentials> read() override;
  engine::Future<void> write(AuthCredentials credentials) override;
  engine::Future<void> clear() override;
  engine::SecureStorageBackend* keyring() override { return &_keyring; }

 private:
  engine::SecureStorageBackend& _keyring;
};

inline constexpr const char* kLegacyTokenKey = "account_token_v1";
inline constexpr const char* kLegacyAccountIdKey = "account_id_v1";
inline constexpr const char* kLegacyUsernameKey = "account_username_v1";

engine::Future<void> migrateLegacyAuthFromSharedPreferences(engine::Preferences& prefs, AuthCredentialStorage& store);

// Trimmed; empty or absent gives none.
std::optional<std::string> _emptyToNull(const std::optional<std::string>& value);

}  // namespace vorthune
