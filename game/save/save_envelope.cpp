/*
 * Turns a save's JSON into a small versioned JSON envelope, encrypted with AES-GCM, and back.
 * Sealing binds the record's id as associated data, so opening needs the same key and the same id.
 * Opening checks from the outside in, and the first check that fails gives the reason returned in
 * place of a save.
 */
#include "save/save_envelope.h"

#include <boost/json.hpp>

#include "core/json.h"
#include "platform/store/preferences_document.h"

namespace vorthune {

namespace crypto = engine::crypto;

std::string sealSaveEnvelope(const std::string& id, const std::string& plainJson,
                                         const crypto::Bytes& key, std::optional<crypto::Bytes> nonce) {
  // A nonce passed in must be kGcmNonceSize bytes long, because opening cuts the box at that
  // offset, and must not repeat under one key, or GCM loses its protection.
  const crypto::Bytes n = nonce ? *nonce : crypto::secureRandomBytes(crypto::kGcmNonceSize);
  crypto::Bytes box = n;
  const crypto::Bytes sealed = crypto::aesGcmEncrypt(key, n, crypto::toBytes(plainJson), crypto::toBytes(id));
  box.insert(box.end(), sealed.begin(), sealed.end());
  boost::json::object envelope;
  envelope["version"] = kSaveEnvelopeVersion;
  envelope["ciphertext"] = crypto::base64UrlEncode(box);
  return vorthune::json::serialize(envelope);
}

OpenedSave openSaveEnvelope(const std::string& id, const std::string& text,
                                                    const crypto::Bytes& key) {
  auto fail = [](std::string reason) { return OpenedSave{std::nullopt, std::move(reason)}; };
  boost::system::error_code ec;
  boost::json::value v = boost::json::parse(text, ec);
  if (ec || !v.is_object()) return fail("the record is not a JSON object");
  const boost::json::object& envelope = v.as_object();
  const boost::json::value* version = envelope.if_contains("version");
  if (!version || !version->is_int64() || version->as_int64() != kSaveEnvelopeVersion) {
    return fail("the record has an unknown version");
  }
  const boost::json::value* cipher = envelope.if_contains("ciphertext");
  if (!cipher || !cipher->is_string()) return fail("the record has no ciphertext");
  auto box = crypto::base64Decode(std::string_view(cipher->as_string()));
  // Keeps both slices below in range. A box of exactly nonce plus tag passes as an empty plaintext
  // and is refused further down.
  if (!box || box->size() < crypto::kGcmNonceSize + crypto::kGcmTagSize) return fail("the ciphertext is damaged");
  const crypto::Bytes nonce(box->begin(), box->begin() + crypto::kGcmNonceSize);
  const crypto::Bytes sealed(box->begin() + crypto::kGcmNonceSize, box->end());
  auto plain = crypto::aesGcmDecrypt(key, nonce, sealed, crypto::toBytes(id));
  if (!plain) return fail("the record does not open with this device's key under this id");
  const std::string json = crypto::toString(*plain);
  if (!engine::prefs::isValidUtf8(json)) return fail("the save is not UTF-8");
  boost::json::value save = boost::json::parse(json, ec);
  if (ec || !save.is_object()) return fail("the save is not a JSON object");
  try {
    CharacterSave s = CharacterSave::fromJson(save.as_object());
    // Decryption proved only the id the record was sealed under; sealing never compares it with
    // the id inside the JSON.
    if (s.id != id) return fail("the save belongs to another id");
    return OpenedSave{std::move(s), {}};
  } catch (const std::exception& e) {
    return fail(std::string("the save does not read: ") + e.what());
  }
}

}  // namespace vorthune
