#include "save/save_repository.h"

#include <algorithm>
#include <boost/json.hpp>
#include <fstream>
#include <set>
#include <sstream>

#include "core/json.h"
#include "platform/store/preferences_document.h"
#include "save/save_envelope.h"
#include "save/save_ids.h"

namespace vorthune {

namespace crypto = engine::crypto;

namespace {

constexpr const char* kNoKeyring =
    "Local saves need the desktop keyring, which is not available. Unlock or start the keyring (a login keyring, "
    "as a desktop session has) and try again.";

}  // namespace

std::vector<std::string> SaveRepository::readIndex() const {
  return _prefs.getStringList(kIndexKey).value_or(std::vector<std::string>{});
}

engine::Future<crypto::Bytes> SaveRepository::_loadOrCreateKey() {
  // A failed load is not kept: once the keyring is unlocked the next use
  // succeeds without a restart.
  if (_key && !_key->hasError()) return *_key;
  _key = _loadKeyNow();
  return *_key;
}

engine::Future<void> SaveRepository::ensureKey() {
  auto key = _loadOrCreateKey();
  co_await key;
}

engine::Future<crypto::Bytes> SaveRepository::_loadKeyNow() {
  // Asked here at every press (a keyring may be started meanwhile); what is
  // found is kept on the keyring for the sign-ins of this run.
  std::optional<std::string> text;
  try {
    text = co_await _keyring.read(kKeyName);
  } catch (const std::exception& e) {
    _keyring.foundMissing = e.what();
    throw SaveKeyError(kNoKeyring);
  }
  _keyring.foundMissing.reset();
  if (!text) {
    // A device that kept its key beside the records moves it, once.
    if (auto legacy = _prefs.getString(kKeyName)) {
      try {
        co_await _keyring.write(kKeyName, *legacy);
      } catch (const std::exception& e) {
        _keyring.foundMissing = e.what();
        throw SaveKeyError(kNoKeyring);
      }
      co_await requireWritten(_prefs.remove(kKeyName), "the settings");
      text = std::move(legacy);
    }
  }
  if (text) {
    auto key = crypto::base64Decode(*text);
    if (!key || key->size() != crypto::kAesKeySize) {
      throw SaveKeyError("The local save key in the desktop keyring is damaged; saves cannot be opened.");
    }
    co_return *key;
  }
  crypto::Bytes key = crypto::secureRandomBytes(crypto::kAesKeySize);
  try {
    co_await _keyring.write(kKeyName, crypto::base64UrlEncode(key));
  } catch (const std::exception& e) {
    _keyring.foundMissing = e.what();
    throw SaveKeyError(kNoKeyring);
  }
  co_return key;
}

engine::Future<void> SaveRepository::upsertSave(const CharacterSave& save) {
  if (isServerCharacterId(save.id)) co_return;
  // The caller's save may change (or go) while the key loads: what is stored
  // is the save as it was at the call.
  const std::string id = save.id;
  const std::string plain = vorthune::json::serialize(save.toJson());
  const crypto::Bytes key = co_await _loadOrCreateKey();
  const std::string envelope = sealSaveEnvelope(id, plain, key);
  // Record and index entry are staged together and reach the disk in one
  // atomic replace, so a crash leaves either both or neither.
  std::vector<std::string> index = readIndex();
  const bool indexed = std::find(index.begin(), index.end(), id) != index.end();
  if (!_prefs.stage(_saveKey(id), engine::Preferences::Value(envelope))) {
    throw SaveWriteError("The save could not be stored.");
  }
  if (!indexed) {
    index.push_back(id);
    _prefs.stage(kIndexKey, engine::Preferences::Value(std::move(index)));
  }
  co_await requireWritten(_prefs.commit(), "the save");
}

engine::Future<int64_t> SaveRepository::recoverSetAside(const std::filesystem::path& copy) {
  std::string text;
  {
    std::ifstream in(copy, std::ios::binary);
    if (!in) co_return 0;
    std::stringstream ss;
    ss << in.rdbuf();
    text = ss.str();
  }
  const auto records = engine::prefs::salvageTextEntries(text, kRecordPrefix);
  if (records.empty()) co_return 0;
  const crypto::Bytes key = co_await _loadOrCreateKey();
  const auto hotbars = engine::prefs::salvageTextEntries(text, HotbarLocalStore::kPrefix);
  std::vector<std::string> index = readIndex();
  std::set<std::string> recovered;
  bool staged = false;
  // A later copy of a key in the file is the one a reader would have kept.
  for (auto it = records.rbegin(); it != records.rend(); ++it) {
    const std::string id = it->first.substr(std::string_view(kRecordPrefix).size());
    if (isServerCharacterId(id) || recovered.count(id) || !openSaveEnvelope(id, it->second, key).save) continue;
    recovered.insert(id);
    // The player may have played it since: the store's own record is newer.
    if (_prefs.containsKey(_saveKey(id))) continue;
    staged |= _prefs.stage(_saveKey(id), engine::Preferences::Value(it->second));
    if (std::find(index.begin(), index.end(), id) == index.end()) index.push_back(id);
    const std::string bar = HotbarLocalStore::keyFor(id);
    for (auto h = hotbars.rbegin(); h != hotbars.rend(); ++h) {
      if (h->first != bar) continue;
      if (!_prefs.containsKey(bar) && HotbarLocalStore::decode(h->second))
        _prefs.stage(bar, engine::Preferences::Value(h->second));
      break;
    }
  }
  if (staged) {
    _prefs.stage(kIndexKey, engine::Preferences::Value(std::move(index)));
    // A failed write keeps them staged in memory, to go out with the next
    // one; the set-aside copy still holds them meanwhile.
    co_await _prefs.commit();
  }
  co_return int64_t(recovered.size());
}

engine::Future<SaveListing> SaveRepository::listSavesReport() {
  SaveListing out;
  if (_prefs.quarantined()) {
    out.preferencesSetAside = _prefs.quarantined()->string();
    if (_setAsideRead != *_prefs.quarantined()) {
      const std::filesystem::path copy = *_prefs.quarantined();
      _setAsideRecovered = co_await recoverSetAside(copy);
      _setAsideRead = copy;
    }
    out.recoveredFromSetAside = _setAsideRecovered;
  }
  const std::vector<std::string> index = readIndex();
  if (index.empty()) co_return out;
  const crypto::Bytes key = co_await _loadOrCreateKey();
  for (const std::string& id : index) {
    if (isServerCharacterId(id)) continue;  // never a local character; left alone
    auto text = _prefs.getString(_saveKey(id));
    if (!text) continue;
    OpenedSave d = openSaveEnvelope(id, *text, key);
    if (d.save) out.saves.push_back(std::move(*d.save));
    else out.unreadable.push_back({id, std::move(d.reason)});
  }
  std::stable_sort(out.saves.begin(), out.saves.end(),
                   [](const CharacterSave& a, const CharacterSave& b) { return a.lastPlayedAt > b.lastPlayedAt; });
  co_return out;
}

engine::Future<std::vector<CharacterSave>> SaveRepository::listSaves() {
  SaveListing listing = co_await listSavesReport();
  co_return std::move(listing.saves);
}

engine::Future<CharacterSave> SaveRepository::createSave(std::string_view name,
                                                         const CharacterSave::NewOptions& options) {
  CharacterNameParse parsed = CharacterName::parse(name, _nameAllowed);
  if (!parsed.name) throw std::invalid_argument(parsed.error.value_or("invalid name"));
  CharacterSave save = CharacterSave::createNew(*parsed.name, options);
  co_await upsertSave(save);
  co_return save;
}

engine::Future<void> SaveRepository::deleteSave(std::string id) {
  std::vector<std::string> index = readIndex();
  if (auto it = std::find(index.begin(), index.end(), id); it != index.end()) index.erase(it);
  _prefs.stage(kIndexKey, engine::Preferences::Value(std::move(index)));
  _prefs.stageRemove(_saveKey(id));
  co_await requireWritten(_prefs.commit(), "the save list");
  co_await _hotbars.remove(id);
}

}  // namespace vorthune
