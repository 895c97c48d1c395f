#pragma once
// The sealed form of one local save: {"version":2,"ciphertext":<base64url>}
// where the ciphertext is nonce (12) | AES-256-GCM ciphertext | tag (16) of
// the save's JSON, with the save id as associated data, so a record opens
// only under the id it was written for.
#include <optional>
#include <string>

#include "platform/crypto/crypto.h"
#include "save/character_save.h"

namespace vorthune {

inline constexpr int64_t kSaveEnvelopeVersion = 2;

// A fresh nonce from the secure source when none is given.
std::string sealSaveEnvelope(const std::string& id, const std::string& plainJson, const engine::crypto::Bytes& key,
                             std::optional<engine::crypto::Bytes> nonce = std::nullopt);

// The save, or the reason it cannot be used; never throws.
struct OpenedSave {
  std::optional<CharacterSave> save;
  std::string reason;
};
OpenedSave openSaveEnvelope(const std::string& id, const std::string& envelope, const engine::crypto::Bytes& key);

}  // namespace vorthune
