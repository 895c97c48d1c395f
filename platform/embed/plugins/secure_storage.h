#pragma once
// The secure credential store behind the "vorthune/secure_storage" channel.
// The desktop backend is the Secret Service (libsecret); tests install the
// in-memory backend. There is deliberately no plain-file fallback.
//
// Every call is asynchronous: the keyring is another process, and one that
// holds the bus name but never answers must not freeze the game. A call that
// gets no answer within the time limit fails like a missing keyring, with
// PlatformException "secure_storage_unavailable".
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/runtime/future.h"

namespace engine {

inline constexpr const char* kSecureStorageUnavailable = "secure_storage_unavailable";
inline constexpr Duration kSecretServiceTimeLimit = milliseconds(5000);

class SecureStorageBackend {
 public:
  virtual ~SecureStorageBackend() = default;
  // Why a caller last found the keyring missing (none, or none that answered
  // in time), kept for the process: a sign-in then does not wait on it
  // again. Callers set it on such a failure and clear it on a success.
  std::optional<std::string> foundMissing;
  virtual Future<std::optional<std::string>> read(const std::string& key) = 0;
  virtual Future<void> write(const std::string& key, const std::string& value) = 0;
  virtual Future<void> remove(const std::string& key) = 0;
  virtual Future<std::map<std::string, std::string>> readAll() = 0;
  virtual Future<void> removeAll() = 0;
};

class MemorySecureStorage final : public SecureStorageBackend {
 public:
  Future<std::optional<std::string>> read(const std::string& key) override;
  Future<void> write(const std::string& key, const std::string& value) override;
  Future<void> remove(const std::string& key) override;
  Future<std::map<std::string, std::string>> readAll() override;
  Future<void> removeAll() override;

 private:
  std::map<std::string, std::string> _values;
};

// The Secret Service on the session bus; answers arrive through the GLib main
// loop. `timeLimit` bounds each call.
std::unique_ptr<SecureStorageBackend> makeSecretServiceStorage(Duration timeLimit = kSecretServiceTimeLimit);
// Tests: drop libsecret's cached connection (before their private bus goes).
void disconnectSecretService();

// The backend the plug-in uses; in debug builds $VORTHUNE_SECURE_STORAGE=memory
// picks the in-memory one (headless test runs without a keyring).
SecureStorageBackend& secureStorageBackend();
void setSecureStorageBackend(std::unique_ptr<SecureStorageBackend> backend);

inline constexpr const char* kSecureStorageChannel = "vorthune/secure_storage";
inline constexpr const char* kUrlLauncherChannel = "vorthune/url_launcher";
inline constexpr const char* kWebRtcChannel = "vorthune/webrtc";

// Installs the channel handler (what the registrar does); exposed for tests.
void installSecureStorageChannel();
void installUrlLauncherChannel();
void installWebRtcChannel();

// URLs the launcher accepts: only web and mail links leave the game.
bool isLaunchableUrl(const std::string& url);

}  // namespace engine
