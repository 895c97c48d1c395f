/*
 * Presents the account service client to the shell as its session. Calls are passed to the client,
 * and mirror() then copies the token, account id and name into the shell's fields and tells the
 * listeners. It runs both on the client's own login changes and after each awaited call that
 * succeeds, so listeners may be told more than once about one change.
 */
#include "components/ui/account_service_session.h"

#include <iostream>

#include "net/account/account_http_transport.h"
#include "net/account/account_session.h"
#include "net/account/auth_credentials.h"

namespace vorthune {

// Member order matters: `session` is built from the three members above it, so it is declared
// last, constructed last and destroyed first.
struct AccountServiceShellSession::Parts {
  Parts(engine::Preferences& prefs, engine::SecureStorageBackend& keyring, std::shared_ptr<engine::HttpClient> http,
        std::unique_ptr<AccountSessionHost> h)
      : host(std::move(h)),
        credentials(keyring),
        transport(std::move(http)),
        session(prefs, credentials, transport, *host) {}
  std::unique_ptr<AccountSessionHost> host;
  SecureAuthCredentialStorage credentials;
  HttpsAccountTransport transport;
  AccountSession session;
};

AccountServiceShellSession::AccountServiceShellSession(engine::Preferences& prefs,
                                                       engine::SecureStorageBackend& keyring,
                                                       std::shared_ptr<engine::HttpClient> http,
                                                       std::unique_ptr<AccountSessionHost> host)
    : _parts(std::make_unique<Parts>(prefs, keyring, std::move(http), std::move(host))), _service(&_parts->session) {
  _service->authChanges.push_back([this] { mirror(); });
}

// Defined here because destroying the unique_ptr needs the complete `Parts`, which the header only
// declares.
AccountServiceShellSession::~AccountServiceShellSession() = default;

void AccountServiceShellSession::mirror() {
  token = _service->token;
  accountId = _service->accountId;
  userName = _service->username;
  signInChanges().notifyListeners();
}

engine::Future<void> AccountServiceShellSession::ready() {
  // A keyring that cannot be read leaves the player signed out; signing in
  // then fails with the keyring's own clear error.
  try {
    co_await _service->ready();
  } catch (const std::exception& e) {
    std::cerr << "account: the stored login could not be read: " << e.what() << "\n";
  }
  // Reached after a failed read as well, so listeners still hear that the restore has ended.
  mirror();
}

engine::Future<void> AccountServiceShellSession::logout(bool leaveGame) {
  co_await _service->logout(leaveGame);
  mirror();
}

engine::Future<int64_t> AccountServiceShellSession::deleteAccount(std::string password) {
  if (!_service->isSignedIn()) throw AccountError("Account login required.");
  // If the deletion throws, the mirror below is skipped and the shell's fields are not refreshed
  // here.
  const codec::WireTime at = co_await _service->deleteAccount(std::move(password));
  mirror();
  co_return at.epochMs();
}

}  // namespace vorthune
