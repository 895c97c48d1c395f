#pragma once
// Cryptography over OpenSSL: hashes, MACs, AES-256-GCM and the secure random
// source. Byte strings are std::vector<uint8_t>.
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace engine::crypto {

using Bytes = std::vector<uint8_t>;

struct CryptoError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

Bytes toBytes(std::string_view s);
std::string toString(const Bytes& b);

Bytes sha256(const Bytes& data);
Bytes sha256(std::string_view data);
Bytes hmacSha256(const Bytes& key, const Bytes& data);
// Compares in constant time (MACs, tokens).
bool constantTimeEquals(const Bytes& a, const Bytes& b);

// Bytes from the OS's secure random source; throws CryptoError if it fails.
Bytes secureRandomBytes(size_t n);
// n random bytes as lowercase hex (ids, tokens).
std::string secureRandomHex(size_t nBytes);

inline constexpr size_t kAesKeySize = 32;
inline constexpr size_t kGcmNonceSize = 12;
inline constexpr size_t kGcmTagSize = 16;

// Returns ciphertext followed by the 16-byte tag.
Bytes aesGcmEncrypt(const Bytes& key, const Bytes& nonce, const Bytes& plaintext, const Bytes& aad = {});
// nullopt when the key, nonce, tag or data do not match (tampering or wrong key).
std::optional<Bytes> aesGcmDecrypt(const Bytes& key, const Bytes& nonce, const Bytes& ciphertextAndTag,
                                   const Bytes& aad = {});

std::string hex(const Bytes& b);
std::string base64Encode(const Bytes& b);
// The URL- and file-safe alphabet ("-" and "_"), with "=" padding.
std::string base64UrlEncode(const Bytes& b);
// nullopt on malformed input.
std::optional<Bytes> base64Decode(std::string_view s);

}  // namespace engine::crypto
