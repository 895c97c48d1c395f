#pragma once
// The shell's account session served by the account service client: the
// stored login is restored from the keyring at start, and sign-out and the
// account deletion go to the service over HTTPS. The shell's fields mirror
// the client's after every change of the login.
#include <memory>
#include <optional>
#include <string>

#include "components/ui/shell_services.h"

namespace engine {
class HttpClient;
class Preferences;
class SecureStorageBackend;
}  // namespace engine

namespace vorthune {

class AccountSession;
class AccountSessionHost;

class AccountServiceShellSession final : public ShellAccountSession {
 public:
  // The session keeps `host`, the program around it, as long as it lives.
  AccountServiceShellSession(engine::Preferences& prefs, engine::SecureStorageBackend& keyring,
                             std::shared_ptr<engine::HttpClient> http, std::unique_ptr<AccountSessionHost> host);
  ~AccountServiceShellSession() override;

  engine::Future<void> ready() override;
  engine::Future<void> logout(bool leaveGame = true) override;
  engine::Future<int64_t> deleteAccount(std::string password) override;

  AccountSession& service() { return *_service; }

 private:
  struct Parts;
  void mirror();
  std::unique_ptr<Parts> _parts;
  AccountSession* _service = nullptr;
};

}  // namespace vorthune
