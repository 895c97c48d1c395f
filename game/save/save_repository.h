#pragma once
// The local characters of this device: each save is one AES-256-GCM sealed
// record in the preferences ("save_v1_" + id) and the index lists their ids.
// The key is made once per device and lives only in the desktop keyring.
//
// Reading never loses a save: a record that does not open stays on disk and
// in the index and is reported with its reason; only `deleteSave` removes
// one. When the preferences file was damaged and moved aside, the records
// that still read in that copy are put back (the copy itself is kept). A record and its index entry are written in one atomic replace of the
// preferences file, off the UI thread.
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/crypto/crypto.h"
#include "platform/embed/plugins/secure_storage.h"
#include "platform/runtime/future.h"
#include "platform/store/preferences.h"
#include "save/character_save.h"
#include "save/character_name.h"
#include "save/local_stores.h"
#include "save/save_envelope.h"

namespace vorthune {

// The device key could not be had: no keyring, or a stored key that does not
// decode to 32 bytes (never replaced: the saves it seals would be lost).
struct SaveKeyError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct UnreadableSave {
  std::string id;
  std::string reason;
};

struct SaveListing {
  std::vector<CharacterSave> saves;  // latest lastPlayedAt first
  std::vector<UnreadableSave> unreadable;
  // Set when the preferences file did not parse at start and was moved aside.
  std::optional<std::string> preferencesSetAside;
  // The saves of that copy that still open: each is back in the store (a
  // newer record of the same id is kept instead); the copy stays untouched.
  int64_t recoveredFromSetAside = 0;
};

class SaveRepository {
 public:
  static constexpr const char* kIndexKey = "save_index_v1";
  static constexpr const char* kRecordPrefix = "save_v1_";
  static constexpr const char* kKeyName = "local_save_encryption_key_v2";

  SaveRepository(engine::Preferences& prefs, engine::SecureStorageBackend& keyring, HotbarLocalStore& hotbars,
                 NameAllowed nameAllowed = {})
      : _prefs(prefs), _keyring(keyring), _hotbars(hotbars), _nameAllowed(std::move(nameAllowed)) {}

  // Server characters ("chr-") are refused: nothing is written.
  engine::Future<void> upsertSave(const CharacterSave& save);
  engine::Future<std::vector<CharacterSave>> listSaves();
  engine::Future<SaveListing> listSavesReport();
  // Fails with std::invalid_argument carrying the name check's text.
  engine::Future<CharacterSave> createSave(std::string_view name, const CharacterSave::NewOptions& options);
  engine::Future<void> deleteSave(std::string id);
  // Reads the device key, or makes it, without touching a save: fails with
  // SaveKeyError (its text says how to mend it) when the keyring cannot be
  // had. A failure is not kept here, the next call asks the keyring again;
  // it is noted on the keyring (`foundMissing`) for the sign-ins of the run.
  engine::Future<void> ensureKey();

  static std::string _saveKey(const std::string& id) { return kRecordPrefix + id; }

 private:
  engine::Future<engine::crypto::Bytes> _loadOrCreateKey();
  engine::Future<engine::crypto::Bytes> _loadKeyNow();
  std::vector<std::string> readIndex() const;
  // Puts the records of the set-aside copy that open back into the store.
  engine::Future<int64_t> recoverSetAside(const std::filesystem::path& copy);

  engine::Preferences& _prefs;
  engine::SecureStorageBackend& _keyring;
  HotbarLocalStore& _hotbars;
  NameAllowed _nameAllowed;
  std::optional<engine::Future<engine::crypto::Bytes>> _key;
  // The set-aside copy is read once: a recovered save deleted afterwards
  // stays deleted.
  std::optional<std::filesystem::path> _setAsideRead;
  int64_t _setAsideRecovered = 0;
};

}  // namespace vorthune
