/*
 * Checks the crypto helpers against published vectors, round trips and altered inputs. Decryption
 * and Base64 decoding return an optional, so bad input shows as an empty result rather than an
 * exception.
 */
#include <gtest/gtest.h>

#include "platform/crypto/crypto.h"

using namespace engine::crypto;

TEST(Crypto, KnownAnswerVectors) {
  EXPECT_EQ(hex(sha256(std::string_view("abc"))), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(hex(sha256(std::string_view(""))), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  // RFC 4231 test case 2.
  EXPECT_EQ(hex(hmacSha256(toBytes("Jefe"), toBytes("what do ya want for nothing?"))),
            "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
}

TEST(Crypto, AesGcmRoundTripAndTamperDetection) {
  Bytes key = secureRandomBytes(kAesKeySize);
  Bytes nonce = secureRandomBytes(kGcmNonceSize);
  Bytes plain = toBytes(R"({"version":2,"characters":[]})");
  // The sealed data is longer than the plain text by the tag, which sits at the end. Changing byte
  // 3 therefore damages the ciphertext, and changing the last byte damages the tag.
  Bytes sealed = aesGcmEncrypt(key, nonce, plain, toBytes("save"));
  ASSERT_EQ(sealed.size(), plain.size() + kGcmTagSize);
  EXPECT_EQ(aesGcmDecrypt(key, nonce, sealed, toBytes("save")), plain);

  // The cases each spoil one argument and keep the rest good, so a rejection can be put down to
  // that argument.
  struct Case { const char* what; Bytes k, n, data, aad; };
  Bytes flipped = sealed;
  flipped[3] ^= 1;
  Bytes badTag = sealed;
  badTag.back() ^= 0x80;
  Bytes otherKey = secureRandomBytes(kAesKeySize);
  for (const Case& c : {Case{"flipped byte", key, nonce, flipped, toBytes("save")},
                        Case{"bad tag", key, nonce, badTag, toBytes("save")},
                        Case{"wrong key", otherKey, nonce, sealed, toBytes("save")},
                        Case{"wrong aad", key, nonce, sealed, toBytes("other")},
                        Case{"short key", Bytes(16), nonce, sealed, toBytes("save")},
                        Case{"truncated", key, nonce, Bytes(sealed.begin(), sealed.begin() + 10), toBytes("save")}}) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(aesGcmDecrypt(c.k, c.n, c.data, c.aad).has_value());
  }
  // Sealing nothing leaves just the tag. Opening it must give a present but empty value, which
  // differs from the empty optional of a failure.
  EXPECT_EQ(aesGcmDecrypt(key, nonce, aesGcmEncrypt(key, nonce, {})), Bytes{});
}

TEST(Crypto, Base64AndConstantTimeCompare) {
  struct Case { const char* plain; const char* b64; };
  for (Case c : {Case{"", ""}, Case{"f", "Zg=="}, Case{"fo", "Zm8="}, Case{"foo", "Zm9v"}, Case{"foobar", "Zm9vYmFy"}}) {
    EXPECT_EQ(base64Encode(toBytes(c.plain)), c.b64);
    EXPECT_EQ(base64Decode(c.b64), toBytes(c.plain));
  }
  EXPECT_FALSE(base64Decode("Zm9v!").has_value());
  // One Base64 character carries 6 bits, too few for a byte.
  EXPECT_FALSE(base64Decode("Z").has_value());
  EXPECT_TRUE(constantTimeEquals(toBytes("abc"), toBytes("abc")));
  EXPECT_FALSE(constantTimeEquals(toBytes("abc"), toBytes("abd")));
  EXPECT_FALSE(constantTimeEquals(toBytes("abc"), toBytes("ab")));
  EXPECT_NE(secureRandomHex(16), secureRandomHex(16));
  // Sixteen random bytes print as two hex digits apiece, 32 characters.
  EXPECT_EQ(secureRandomHex(16).size(), 32u);
}
