/*
 * Wraps OpenSSL's digest, HMAC, random and AES-256-GCM calls in functions over byte vectors, and
 * builds the hex and base64 text forms by hand. The functions share no mutable state: each works
 * from its arguments and returns a new value. Encryption appends the tag to the ciphertext and
 * decryption splits it off again, so the output of one is the input of the other, given the same
 * key, nonce and additional data. Failures in encryption, HMAC and the random source throw
 * CryptoError, while decryption and base64 decoding answer nullopt.
 */
#include "platform/crypto/crypto.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <memory>

namespace engine::crypto {
namespace {
// Frees the context on return and on throw, so the early exits below need no cleanup.
struct CtxFree {
  void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
using Ctx = std::unique_ptr<EVP_CIPHER_CTX, CtxFree>;
}  // namespace

Bytes toBytes(std::string_view s) { return Bytes(s.begin(), s.end()); }
std::string toString(const Bytes& b) { return std::string(b.begin(), b.end()); }

Bytes sha256(const Bytes& data) {
  Bytes out(SHA256_DIGEST_LENGTH);
  SHA256(data.data(), data.size(), out.data());
  return out;
}

Bytes sha256(std::string_view data) {
  Bytes out(SHA256_DIGEST_LENGTH);
  SHA256(reinterpret_cast<const unsigned char*>(data.data()), data.size(), out.data());
  return out;
}

Bytes hmacSha256(const Bytes& key, const Bytes& data) {
  Bytes out(EVP_MAX_MD_SIZE);
  unsigned int len = 0;
  // An empty vector's data() may be null, so a real address is passed in its place, with length 0.
  static const unsigned char empty = 0;
  if (!HMAC(EVP_sha256(), key.empty() ? &empty : key.data(), int(key.size()), data.empty() ? &empty : data.data(),
            data.size(), out.data(), &len)) {
    throw CryptoError("HMAC-SHA256 failed");
  }
  out.resize(len);
  return out;
}

bool constantTimeEquals(const Bytes& a, const Bytes& b) {
  // Only contents of equal length are compared in constant time; a length mismatch returns at
  // once.
  if (a.size() != b.size()) return false;
  if (a.empty()) return true;
  return CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

Bytes secureRandomBytes(size_t n) {
  Bytes out(n);
  if (n > 0 && RAND_bytes(out.data(), int(n)) != 1) throw CryptoError("secure random source failed");
  return out;
}

std::string secureRandomHex(size_t nBytes) { return hex(secureRandomBytes(nBytes)); }

// The nonce is not part of the result: the caller must keep it for decryption and must not use it
// twice with one key, or GCM loses its protection. A 5-byte plaintext gives 21 bytes.
Bytes aesGcmEncrypt(const Bytes& key, const Bytes& nonce, const Bytes& plaintext, const Bytes& aad) {
  if (key.size() != kAesKeySize) throw CryptoError("AES-256-GCM needs a 32-byte key");
  if (nonce.size() != kGcmNonceSize) throw CryptoError("AES-GCM needs a 12-byte nonce");
  Ctx ctx(EVP_CIPHER_CTX_new());
  if (!ctx) throw CryptoError("cipher context");
  int len = 0;
  Bytes out(plaintext.size() + kGcmTagSize);
  if (EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.data(), nonce.data()) != 1)
    throw CryptoError("AES-GCM init failed");
  // The null output pointer marks this input as additional data, authenticated but not encrypted;
  // it has to go in before the plaintext.
  if (!aad.empty() && EVP_EncryptUpdate(ctx.get(), nullptr, &len, aad.data(), int(aad.size())) != 1)
    throw CryptoError("AES-GCM aad failed");
  int total = 0;
  if (!plaintext.empty()) {
    if (EVP_EncryptUpdate(ctx.get(), out.data(), &len, plaintext.data(), int(plaintext.size())) != 1)
      throw CryptoError("AES-GCM encrypt failed");
    total = len;
  }
  if (EVP_EncryptFinal_ex(ctx.get(), out.data() + total, &len) != 1) throw CryptoError("AES-GCM final failed");
  total += len;
  // The tag can be read only after the final call.
  if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, int(kGcmTagSize), out.data() + total) != 1)
    throw CryptoError("AES-GCM tag failed");
  out.resize(size_t(total) + kGcmTagSize);
  return out;
}

std::optional<Bytes> aesGcmDecrypt(const Bytes& key, const Bytes& nonce, const Bytes& data, const Bytes& aad) {
  if (key.size() != kAesKeySize || nonce.size() != kGcmNonceSize || data.size() < kGcmTagSize) return std::nullopt;
  Ctx ctx(EVP_CIPHER_CTX_new());
  if (!ctx) return std::nullopt;
  size_t ctLen = data.size() - kGcmTagSize;
  Bytes out(ctLen + 16);
  int len = 0;
  if (EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.data(), nonce.data()) != 1) return std::nullopt;
  if (!aad.empty() && EVP_DecryptUpdate(ctx.get(), nullptr, &len, aad.data(), int(aad.size())) != 1)
    return std::nullopt;
  int total = 0;
  if (ctLen > 0) {
    if (EVP_DecryptUpdate(ctx.get(), out.data(), &len, data.data(), int(ctLen)) != 1) return std::nullopt;
    total = len;
  }
  Bytes tag(data.end() - kGcmTagSize, data.end());
  if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, int(kGcmTagSize), tag.data()) != 1) return std::nullopt;
  // This call checks the tag set just above. Until it succeeds, `out` holds unauthenticated
  // plaintext, which must not reach the caller.
  if (EVP_DecryptFinal_ex(ctx.get(), out.data() + total, &len) != 1) return std::nullopt;
  total += len;
  out.resize(size_t(total));
  return out;
}

std::string hex(const Bytes& b) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  out.reserve(b.size() * 2);
  for (uint8_t c : b) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

std::string base64Encode(const Bytes& b) {
  static const char* t = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((b.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 2 < b.size(); i += 3) {
    uint32_t v = (uint32_t(b[i]) << 16) | (uint32_t(b[i + 1]) << 8) | b[i + 2];
    out += t[v >> 18];
    out += t[(v >> 12) & 63];
    out += t[(v >> 6) & 63];
    out += t[v & 63];
  }
  // One byte left over gives two digits and two pads: 0x4D becomes 0x4D0000, whose top sextets are
  // 19 and 16, so "TQ==".
  if (i + 1 == b.size()) {
    uint32_t v = uint32_t(b[i]) << 16;
    out += t[v >> 18];
    out += t[(v >> 12) & 63];
    out += "==";
  } else if (i + 2 == b.size()) {
    uint32_t v = (uint32_t(b[i]) << 16) | (uint32_t(b[i + 1]) << 8);
    out += t[v >> 18];
    out += t[(v >> 12) & 63];
    out += t[(v >> 6) & 63];
    out += '=';
  }
  return out;
}

std::string base64UrlEncode(const Bytes& b) {
  std::string out = base64Encode(b);
  for (char& c : out) {
    if (c == '+') c = '-';
    else if (c == '/') c = '_';
  }
  return out;
}

std::optional<Bytes> base64Decode(std::string_view s) {
  auto val = [](char c) -> int {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+' || c == '-') return 62;  // also accept the URL-safe alphabet
    if (c == '/' || c == '_') return 63;
    return -1;
  };
  while (!s.empty() && s.back() == '=') s.remove_suffix(1);
  // Four digits carry three bytes, so a remainder of one digit holds 6 bits, too few for a byte.
  if (s.size() % 4 == 1) return std::nullopt;
  Bytes out;
  out.reserve(s.size() * 3 / 4);
  uint32_t acc = 0;
  int bits = 0;
  for (char c : s) {
    int v = val(c);
    if (v < 0) return std::nullopt;
    acc = (acc << 6) | uint32_t(v);
    bits += 6;
    // For "TQ", 12 bits are gathered: the upper 8 give 0x4D and the 4 left over are dropped. Bits
    // already emitted stay in `acc` but are masked off or shifted out.
    if (bits >= 8) {
      bits -= 8;
      out.push_back(uint8_t((acc >> bits) & 0xFF));
    }
  }
  return out;
}

}  // namespace engine::crypto
