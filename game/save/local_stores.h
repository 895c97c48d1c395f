#pragma once
// Two small per-character stores in the preferences, keyed by the save id
// (local and server characters alike): the hotbar, and the auto-hunt
// settings with two display flags. Unreadable records never fail a load;
// write failures reach the caller as SaveWriteError.
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/runtime/future.h"
#include "platform/store/preferences.h"
#include "sim/protocol/auto_hunt_settings.h"

namespace vorthune {

// The preferences file could not be written.
struct SaveWriteError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct HotbarLocalSnapshot {
  std::vector<std::optional<int64_t>> slots;
  std::optional<int64_t> healthPotionItemId;
  std::optional<int64_t> manaPotionItemId;
  bool hasPotionBinds = false;
  bool operator==(const HotbarLocalSnapshot&) const = default;
};

struct AutoHuntLocalSnapshot {
  std::optional<AutoHuntSettings> settings;
  bool setupOffered = false;
  bool showExpPerHour = false;
  bool operator==(const AutoHuntLocalSnapshot&) const = default;
};

class HotbarLocalStore {
 public:
  static constexpr const char* kPrefix = "hotbar_v1_";
  explicit HotbarLocalStore(engine::Preferences& prefs) : _prefs(prefs) {}

  static std::string keyFor(const std::string& saveId) { return kPrefix + saveId; }
  engine::Future<void> saveSnapshot(const std::string& saveId, const HotbarLocalSnapshot& snapshot);
  // Saves under the character in play; nothing without one.
  engine::Future<void> saveActive(const HotbarLocalSnapshot& snapshot);
  engine::Future<std::optional<HotbarLocalSnapshot>> loadSnapshot(const std::string& saveId) const;
  engine::Future<void> remove(const std::string& saveId);

  // The save id of the character in play (set and cleared by the save session).
  std::optional<std::string> activeCharacterId;

  // The pure forms the futures wrap.
  static std::string encode(const HotbarLocalSnapshot& snapshot);
  static std::optional<HotbarLocalSnapshot> decode(const std::string& text);

 private:
  engine::Preferences& _prefs;
};

class AutoHuntLocalStore {
 public:
  static constexpr const char* kPrefix = "auto_hunt_v1_";
  explicit AutoHuntLocalStore(engine::Preferences& prefs) : _prefs(prefs) {}

  static std::string keyFor(const std::string& saveId) { return kPrefix + saveId; }
  engine::Future<void> save(const std::string& saveId, const AutoHuntLocalSnapshot& snapshot);
  engine::Future<AutoHuntLocalSnapshot> load(const std::string& saveId) const;

  static std::string encode(const AutoHuntLocalSnapshot& snapshot);
  static AutoHuntLocalSnapshot decode(const std::string& text);

 private:
  engine::Preferences& _prefs;
};

// Awaits a preferences write and turns a failed one into SaveWriteError.
engine::Future<void> requireWritten(engine::Future<bool> written, std::string what);

}  // namespace vorthune
