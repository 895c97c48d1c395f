#include "save/save_repository.h"

#include <algorithm>
#include <boost/json.hpp>

#include "save/save_ids.h"

namespace vorthune {

namespace crypto = engine::crypto;

namespace {

constexpr const char* kNoKeyring =
    "Local saves need the desktop keyring, which is not available. Unlock or start the keyring and try again.";

std::string utf8Problem(const std::string& s) {
  // Strict UTF-8: no overlongs, no surrogates, nothing past U+10FFFF.
  size_t i = 0;
  const auto* b = reinterpret_cast<const unsigned char*>(s.data());
  while (i < s.size()) {
    unsigned char c = b[i];
    size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + n > s.size()) return "not UTF-8";
    uint32_t cp = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
    for (size_t k = 1; k < n; ++k) {
      if ((b[i + k] & 0xC0) != 0x80) return "not UTF-8";
      cp = (cp << 6) | (b[i + k] & 0x3F);
    }
    const uint32_t min[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < min[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return "not UTF-8";
    i += n;
  }
  return {};
}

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

engine::Future<crypto::Bytes> SaveRepository::_loadKeyNow() {
  std::optional<std::string> text;
  try {
    text = co_await _keyring.read(kKeyName);
  } catch (const std::exception&) {
    throw SaveKeyError(kNoKeyring);
  }
  if (!text) {
    // A device that kept its key beside the records moves it, once.
    if (auto legacy = _prefs.getString(kKeyName)) {
      try {
        co_await _keyring.write(kKeyName, *legacy);
      } catch (const std::exception&) {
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
  } catch (const std::exception&) {
    throw SaveKeyError(kNoKeyring);
  }
  co_return key;
}

std::string SaveRepository::_encodeSave(const CharacterSave& save, const crypto::Bytes& key,
                                        std::optional<crypto::Bytes> nonce) {
  return sealEnvelope(save.id, boost::json::serialize(save.toJson()), key, std::move(nonce));
}

std::string SaveRepository::sealEnvelope(const std::string& id, const std::string& plainJson,
                                         const crypto::Bytes& key, std::optional<crypto::Bytes> nonce) {
  const crypto::Bytes n = nonce ? *nonce : crypto::secureRandomBytes(crypto::kGcmNonceSize);
  crypto::Bytes box = n;
  const crypto::Bytes sealed = crypto::aesGcmEncrypt(key, n, crypto::toBytes(plainJson), crypto::toBytes(id));
  box.insert(box.end(), sealed.begin(), sealed.end());
  boost::json::object envelope;
  envelope["version"] = kEnvelopeVersion;
  envelope["ciphertext"] = crypto::base64UrlEncode(box);
  return boost::json::serialize(envelope);
}

SaveRepository::Decoded SaveRepository::_decodeSave(const std::string& id, const std::string& text,
                                                    const crypto::Bytes& key) {
  auto fail = [](std::string reason) { return Decoded{std::nullopt, std::move(reason)}; };
  boost::system::error_code ec;
  boost::json::value v = boost::json::parse(text, ec);
  if (ec || !v.is_object()) return fail("the record is not a JSON object");
  const boost::json::object& envelope = v.as_object();
  const boost::json::value* version = envelope.if_contains("version");
  if (!version || !version->is_int64() || version->as_int64() != kEnvelopeVersion) {
    return fail("the record has an unknown version");
  }
  const boost::json::value* cipher = envelope.if_contains("ciphertext");
  if (!cipher || !cipher->is_string()) return fail("the record has no ciphertext");
  auto box = crypto::base64Decode(std::string_view(cipher->as_string()));
  if (!box || box->size() < crypto::kGcmNonceSize + crypto::kGcmTagSize) return fail("the ciphertext is damaged");
  const crypto::Bytes nonce(box->begin(), box->begin() + crypto::kGcmNonceSize);
  const crypto::Bytes sealed(box->begin() + crypto::kGcmNonceSize, box->end());
  auto plain = crypto::aesGcmDecrypt(key, nonce, sealed, crypto::toBytes(id));
  if (!plain) return fail("the record does not open with this device's key under this id");
  const std::string json = crypto::toString(*plain);
  if (auto problem = utf8Problem(json); !problem.empty()) return fail("the save is " + problem);
  boost::json::value save = boost::json::parse(json, ec);
  if (ec || !save.is_object()) return fail("the save is not a JSON object");
  try {
    CharacterSave s = CharacterSave::fromJson(save.as_object());
    if (s.id != id) return fail("the save belongs to another id");
    return Decoded{std::move(s), {}};
  } catch (const std::exception& e) {
    return fail(std::string("the save does not read: ") + e.what());
  }
}

engine::Future<void> SaveRepository::upsertSave(const CharacterSave& save) {
  if (isServerCharacterId(save.id)) co_return;
  // The caller's save may change (or go) while the key loads: what is stored
  // is the save as it was at the call.
  const std::string id = save.id;
  const std::string plain = boost::json::serialize(save.toJson());
  const crypto::Bytes key = co_await _loadOrCreateKey();
  const std::string envelope = sealEnvelope(id, plain, key);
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

engine::Future<SaveListing> SaveRepository::listSavesReport() {
  SaveListing out;
  if (_prefs.quarantined()) out.preferencesSetAside = _prefs.quarantined()->string();
  const std::vector<std::string> index = readIndex();
  if (index.empty()) co_return out;
  const crypto::Bytes key = co_await _loadOrCreateKey();
  for (const std::string& id : index) {
    if (isServerCharacterId(id)) continue;  // never a local character; left alone
    auto text = _prefs.getString(_saveKey(id));
    if (!text) continue;
    Decoded d = _decodeSave(id, *text, key);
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
