#pragma once
// The secure credential store behind the "vorthune/secure_storage" channel.
// The desktop backend is the Secret Service (libsecret); tests install the
// in-memory backend. There is deliberately no plain-file fallback.
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace engine {

class SecureStorageBackend {
 public:
  virtual ~SecureStorageBackend() = default;
  virtual std::optional<std::string> read(const std::string& key) = 0;
  virtual void write(const std::string& key, const std::string& value) = 0;
  virtual void remove(const std::string& key) = 0;
  virtual std::map<std::string, std::string> readAll() = 0;
  virtual void removeAll() = 0;
};

class MemorySecureStorage final : public SecureStorageBackend {
 public:
  std::optional<std::string> read(const std::string& key) override;
  void write(const std::string& key, const std::string& value) override { _values[key] = value; }
  void remove(const std::string& key) override { _values.erase(key); }
  std::map<std::string, std::string> readAll() override { return _values; }
  void removeAll() override { _values.clear(); }

 private:
  std::map<std::string, std::string> _values;
};

// The backend the plug-in uses; $VORTHUNE_SECURE_STORAGE=memory picks the
// in-memory one (headless runs without a keyring).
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
