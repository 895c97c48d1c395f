#pragma once
// Session tokens: signed claims naming an account and a session, valid for
// seven days. "<payload>.<signature>", both base64url without "=": the
// payload is the claims' JSON, the signature HMAC-SHA256 over the payload
// text exactly as received. The secret is a text whose UTF-8 bytes are the
// key; it lives only in the memory of whoever made it and is never logged.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <boost/json/fwd.hpp>

namespace vorthune {

struct AccountTokenClaims {
  static constexpr const char* kIssuer = "vorthune-game-account";
  static constexpr const char* kAudience = "vorthune-game-client";
  static constexpr int64_t kLifetimeSeconds = 604800;

  int64_t version = 2;
  std::optional<std::string> subject;
  std::string accountId;
  std::optional<std::string> sessionId;
  std::optional<int64_t> sessionVersion;
  std::optional<std::string> issuer;
  std::optional<std::string> audience;
  std::optional<int64_t> issuedAt;
  int64_t expiresAt = 0;

  boost::json::object toJson() const;
  // Nothing for a non-empty-account-less, exp-less or mistyped object.
  static std::optional<AccountTokenClaims> fromJson(const boost::json::object& o);
};

class AccountAuth {
 public:
  using Clock = std::function<int64_t()>;  // seconds since the epoch
  explicit AccountAuth(std::string secret, Clock nowSeconds = nullptr);
  // A signing secret an operator keeps in a file (the account service and
  // its world servers share it): the file's text without surrounding blanks.
  // Fails with std::runtime_error naming the path, never the content, when
  // the file cannot be read, holds more than 4 KiB or fewer than 32 bytes (a
  // short secret can be searched for offline from any player's token).
  static std::string secretFromFile(const std::string& path);
  static constexpr size_t kMaxSecretFileBytes = 4096;
  static constexpr size_t kMinSecretBytes = 32;
  // How far ahead of this clock a signer's clock may run.
  static constexpr int64_t kClockSkewSeconds = 300;
  AccountAuth(const AccountAuth&) = delete;
  AccountAuth& operator=(const AccountAuth&) = delete;

  std::string issueToken(const std::string& accountId, const std::string& sessionId) const;
  // The claims of a genuine, acceptable token; nothing otherwise. Never throws.
  std::optional<AccountTokenClaims> validateClaims(std::string_view token) const;
  int64_t nowSeconds() const;

  // The seal a world server puts on a sheet it hands to the account service
  // (the sheet's JSON text exactly as sent, since a JSON reader may round a
  // real number), and the check of one: only a holder of the secret makes a
  // seal that passes, and a seal binds the text to its account and character.
  std::string sheetSeal(std::string_view accountId, std::string_view characterId, std::string_view sheetText) const;
  bool sheetSealed(std::string_view accountId, std::string_view characterId, std::string_view sheetText,
                   std::string_view seal) const;

  // The claims' checks alone (expiry, account, subject, issuer, audience,
  // and an issue time neither ahead of `now` nor further from the expiry
  // than a token's lifetime).
  static bool claimsAcceptable(const AccountTokenClaims& claims, int64_t now);

 private:
  std::string signatureOf(std::string_view payload) const;
  std::string _secret;
  Clock _clock;
};

// The shard's session check, over the same auth.
class LocalAccountSessionValidator {
 public:
  explicit LocalAccountSessionValidator(const AccountAuth& auth) : _auth(auth) {}
  bool validateSession(std::string_view token) const { return _auth.validateClaims(token).has_value(); }

 private:
  const AccountAuth& _auth;
};

struct SimAuthMessages {
  // The server refused the session itself (not just this connection).
  static bool isRejection(std::string_view errorText);
};

namespace auth_text {
std::string base64UrlEncode(std::string_view bytes);
std::optional<std::string> base64UrlDecode(std::string_view text);
// `length` characters of a-z, A-Z, 0-9 from the secure random source, each
// equally likely (bytes of 248 and above are redrawn).
std::string randomAlphanumeric(size_t length);
}  // namespace auth_text

}  // namespace vorthune
