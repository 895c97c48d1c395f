/*
 * Signs and checks account session tokens and seals character sheets with one HMAC-SHA256 secret.
 * A token is a base64url JSON payload, a dot and the signature of that encoded payload. Checking
 * goes from the signature to decoding, parsing, reading the claims and finally judging them
 * against the clock, and a failure at any step yields no claims. The secret can be loaded from a
 * file, which is refused when it is too large, too short or seen to be open to other users.
 */
#include "sim/server/account_auth.h"

#include <boost/json.hpp>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "core/ascii_text.h"
#include "core/json.h"
#include "platform/crypto/crypto.h"

namespace vorthune {

namespace bj = boost::json;
namespace crypto = engine::crypto;

namespace {

std::string trimmedAuth(std::string_view s) { return std::string(ascii_text::trimBlanks(s)); }

// A JSON number truncated; false for any other kind.
bool authNumber(const bj::value& v, int64_t& out) {
  if (v.is_int64()) {
    out = v.get_int64();
    return true;
  }
  if (v.is_uint64()) {
    // Unsigned values beyond the int64 range are capped, since a plain cast would turn them
    // negative.
    out = v.get_uint64() > uint64_t(INT64_MAX) ? INT64_MAX : int64_t(v.get_uint64());
    return true;
  }
  if (v.is_double()) {
    const double d = v.get_double();
    if (!std::isfinite(d)) return false;
    // Casting a double outside the int64 range is undefined, so large values are cut off a little
    // inside the limits of about 9.22e18. In between, the fraction is dropped: 1.9 becomes 1.
    out = d >= 9.2e18 ? INT64_MAX : d <= -9.2e18 ? INT64_MIN : static_cast<int64_t>(d);
    return true;
  }
  return false;
}

}  // namespace

bj::object AccountTokenClaims::toJson() const {
  bj::object o;
  o["ver"] = version;
  o["sub"] = subject.value_or(accountId);
  o["accountId"] = accountId;
  // Version 1 tokens carry just the version, subject, account and expiry; the session fields
  // belong to version 2.
  if (version < 2) {
    o["exp"] = expiresAt;
    return o;
  }
  // An absent value is written as null, and fromJson reads null as absent, so the claims survive a
  // round trip.
  auto textOrNull = [](const std::optional<std::string>& s) { return s ? bj::value(*s) : bj::value(nullptr); };
  auto intOrNull = [](const std::optional<int64_t>& v) { return v ? bj::value(*v) : bj::value(nullptr); };
  o["sid"] = textOrNull(sessionId);
  o["sv"] = intOrNull(sessionVersion);
  o["iss"] = textOrNull(issuer);
  o["aud"] = textOrNull(audience);
  o["iat"] = intOrNull(issuedAt);
  o["exp"] = expiresAt;
  return o;
}

// Checks only presence and kind. Account and expiry are required, the rest may be missing, but a
// field of the wrong kind refuses the whole object. Whether the values are acceptable is left to
// claimsAcceptable.
std::optional<AccountTokenClaims> AccountTokenClaims::fromJson(const bj::object& o) {
  AccountTokenClaims c;
  const auto* account = o.if_contains("accountId");
  if (!account || !account->is_string() || account->get_string().empty()) return std::nullopt;
  c.accountId = std::string(account->get_string());
  const auto* exp = o.if_contains("exp");
  if (!exp || !authNumber(*exp, c.expiresAt)) return std::nullopt;
  // True means that the field was read or is absent; false is kept for a value of the wrong kind.
  auto optInt = [&](const char* key, std::optional<int64_t>& out) {
    const auto* v = o.if_contains(key);
    if (!v || v->is_null()) return true;
    int64_t n = 0;
    if (!authNumber(*v, n)) return false;
    out = n;
    return true;
  };
  auto optText = [&](const char* key, std::optional<std::string>& out) {
    const auto* v = o.if_contains(key);
    if (!v || v->is_null()) return true;
    if (!v->is_string()) return false;
    out = std::string(v->get_string());
    return true;
  };
  std::optional<int64_t> ver;
  if (!optInt("ver", ver) || !optInt("sv", c.sessionVersion) || !optInt("iat", c.issuedAt)) return std::nullopt;
  // A payload without a version counts as version 1 and is judged by that version's looser rules.
  c.version = ver.value_or(1);
  if (!optText("sub", c.subject) || !optText("sid", c.sessionId) || !optText("iss", c.issuer) ||
      !optText("aud", c.audience)) {
    return std::nullopt;
  }
  return c;
}

AccountAuth::AccountAuth(std::string secret, Clock nowSeconds)
    : _secret(std::move(secret)), _clock(std::move(nowSeconds)) {}

std::string AccountAuth::secretFromFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read the secret file " + path);
  // Anyone who reads the secret can sign sessions for every account.
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::perms mode = fs::status(path, ec).permissions();
  // Covers reading and writing by group and others: mode 600 passes, while 640 is refused for its
  // group read bit.
  const fs::perms shared = fs::perms::group_read | fs::perms::group_write | fs::perms::others_read |
                           fs::perms::others_write;
  if (!ec && (mode & shared) != fs::perms::none) {
    throw std::runtime_error("the secret file " + path + " is open to other users (chmod 600 " + path + ")");
  }
  std::string text;
  // One byte more than allowed is requested, so a file over the limit shows itself without being
  // read in full.
  text.resize(kMaxSecretFileBytes + 1);
  in.read(text.data(), std::streamsize(text.size()));
  // Reaching the end early is the normal case and sets only the fail and end bits, so testing the
  // stream itself here would refuse every file within the limit.
  if (in.bad()) throw std::runtime_error("cannot read the secret file " + path);
  text.resize(size_t(in.gcount()));
  if (text.size() > kMaxSecretFileBytes) throw std::runtime_error("the secret file " + path + " is too large");
  // Trimmed before the length checks, so a line break at the end of the file neither becomes part
  // of the key nor counts towards the minimum.
  const std::string secret = trimmedAuth(text);
  if (secret.empty()) throw std::runtime_error("the secret file " + path + " is empty");
  if (secret.size() < kMinSecretBytes) {
    throw std::runtime_error("the secret file " + path + " holds fewer than " + std::to_string(kMinSecretBytes) +
                             " bytes (make one with: head -c 32 /dev/urandom | od -An -tx1 | tr -d ' \\n')");
  }
  return secret;
}

int64_t AccountAuth::nowSeconds() const {
  // A clock given to the constructor replaces system time for both issuing and checking.
  if (_clock) return _clock();
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count() / 1000;
}

// Tokens and sheet seals share this function and key, so a new secret invalidates both at once.
std::string AccountAuth::signatureOf(std::string_view payload) const {
  const auto mac = crypto::hmacSha256(crypto::toBytes(_secret), crypto::toBytes(payload));
  return auth_text::base64UrlEncode(crypto::toString(mac));
}

namespace {

// The text a sheet's seal covers. Its line feeds keep it apart from a token's
// payload (base64url), so no seal ever passes as a token's signature.
std::string sealedText(std::string_view accountId, std::string_view characterId, std::string_view sheetText) {
  // Each part is covered in a fixed order, which ties a seal to one account and one character.
  // Changing the prefix or the order makes earlier seals fail.
  std::string text = "world-sheet\n";
  text.append(accountId).append("\n").append(characterId).append("\n").append(sheetText);
  return text;
}

}  // namespace

std::string AccountAuth::sheetSeal(std::string_view accountId, std::string_view characterId,
                                   std::string_view sheetText) const {
  return signatureOf(sealedText(accountId, characterId, sheetText));
}

bool AccountAuth::sheetSealed(std::string_view accountId, std::string_view characterId, std::string_view sheetText,
                              std::string_view seal) const {
  // The seal is computed again and compared as text, so nothing needs to be decoded.
  return crypto::constantTimeEquals(crypto::toBytes(sheetSeal(accountId, characterId, sheetText)),
                                    crypto::toBytes(seal));
}

// The account and session ids must not be blank: a token is still produced for them, but
// validateClaims refuses it.
std::string AccountAuth::issueToken(const std::string& accountId, const std::string& sessionId) const {
  AccountTokenClaims c;
  // The clock is read once for both times, so the token lives exactly the lifetime that
  // claimsAcceptable allows; a second reading could exceed it by a second.
  const int64_t now = nowSeconds();
  c.version = 2;
  c.accountId = trimmedAuth(accountId);
  c.subject = c.accountId;
  c.sessionId = sessionId;
  c.sessionVersion = 1;
  c.issuer = AccountTokenClaims::kIssuer;
  c.audience = AccountTokenClaims::kAudience;
  c.issuedAt = now;
  c.expiresAt = now + AccountTokenClaims::kLifetimeSeconds;
  const std::string payload = auth_text::base64UrlEncode(vorthune::json::serialize(c.toJson()));
  return payload + "." + signatureOf(payload);
}

std::optional<AccountTokenClaims> AccountAuth::validateClaims(std::string_view token) const {
  try {
    const size_t dot = token.find('.');
    // Exactly one dot is accepted, so payload and signature split in only one way.
    if (dot == std::string_view::npos || token.find('.', dot + 1) != std::string_view::npos) return std::nullopt;
    const std::string_view payload = token.substr(0, dot);
    const std::string_view signature = token.substr(dot + 1);
    // Constant time: how much of a forged signature matched never leaks.
    if (!crypto::constantTimeEquals(crypto::toBytes(signatureOf(payload)), crypto::toBytes(signature))) {
      return std::nullopt;
    }
    // Decoding and parsing come after the signature check, so the JSON parser sees only payloads
    // signed with this secret.
    auto text = auth_text::base64UrlDecode(payload);
    if (!text) return std::nullopt;
    bj::error_code ec;
    bj::value doc = bj::parse(*text, ec);
    if (ec || !doc.is_object()) return std::nullopt;
    auto claims = AccountTokenClaims::fromJson(doc.as_object());
    if (!claims || !claimsAcceptable(*claims, nowSeconds())) return std::nullopt;
    return claims;
  } catch (...) {
    // An exception is reported like any other refusal; the caller cannot tell the reasons apart.
    return std::nullopt;
  }
}

bool AccountAuth::claimsAcceptable(const AccountTokenClaims& c, int64_t now) {
  // The expiry second itself still counts as valid.
  if (c.expiresAt < now) return false;
  // No signer issues a token that ends further out than its lifetime.
  if (c.expiresAt > now + AccountTokenClaims::kLifetimeSeconds + AccountAuth::kClockSkewSeconds) return false;
  const std::string account = trimmedAuth(c.accountId);
  if (account.empty()) return false;
  // A missing or empty subject is tolerated, but one that names another account is not.
  if (c.subject && !c.subject->empty() && trimmedAuth(*c.subject) != account) return false;
  // Version 1 tokens may leave out issuer and audience, yet a value that is present must match.
  if (c.version < 2) {
    if (c.issuer && *c.issuer != AccountTokenClaims::kIssuer) return false;
    if (c.audience && *c.audience != AccountTokenClaims::kAudience) return false;
    return true;
  }
  if (!c.sessionId || trimmedAuth(*c.sessionId).empty()) return false;
  if (!c.sessionVersion || *c.sessionVersion < 1) return false;
  // Issue time at least 1 and no later than the expiry: this also keeps the subtraction further
  // down from overflowing or going negative.
  if (!c.issuedAt || *c.issuedAt < 1 || *c.issuedAt > c.expiresAt) return false;
  // A token from the future, or one living longer than the signer issues
  // them, comes from a faulty signer or a leaked secret.
  if (*c.issuedAt > now + AccountAuth::kClockSkewSeconds) return false;
  if (c.expiresAt - *c.issuedAt > AccountTokenClaims::kLifetimeSeconds) return false;
  if (!c.issuer || *c.issuer != AccountTokenClaims::kIssuer) return false;
  if (!c.audience || *c.audience != AccountTokenClaims::kAudience) return false;
  return true;
}

// Matches only the end of the text, ignoring case, so "Login failed: Invalid token" counts while
// "invalid token." with a full stop does not.
bool SimAuthMessages::isRejection(std::string_view errorText) {
  std::string t = trimmedAuth(errorText);
  for (char& ch : t) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  auto endsWith = [&](std::string_view tail) {
    // The length is compared first, as the unsigned subtraction would wrap for a text shorter than
    // the tail.
    return t.size() >= tail.size() && t.compare(t.size() - tail.size(), tail.size(), tail) == 0;
  };
  return endsWith("invalid token") || endsWith("signed in on another device or session expired");
}

namespace auth_text {

// Swaps the two characters that are special in URLs and drops the padding: the bytes FB FF are
// "+/8=" in plain base64 and "-_8" here.
std::string base64UrlEncode(std::string_view bytes) {
  std::string s = crypto::base64Encode(crypto::toBytes(bytes));
  while (!s.empty() && s.back() == '=') s.pop_back();
  for (char& ch : s) {
    if (ch == '+') ch = '-';
    else if (ch == '/') ch = '_';
  }
  return s;
}

std::optional<std::string> base64UrlDecode(std::string_view text) {
  for (char ch : text) {
    if (ch == '+' || ch == '/') return std::nullopt;  // the URL-safe alphabet only
  }
  // Puts back the padding that the encoder strips, so three characters gain one equals sign.
  std::string padded(text);
  while (padded.size() % 4 != 0) padded.push_back('=');
  auto bytes = crypto::base64Decode(padded);
  if (!bytes) return std::nullopt;
  return crypto::toString(*bytes);
}

std::string randomAlphanumeric(size_t length) {
  static constexpr char kAlphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::string out;
  out.reserve(length);
  while (out.size() < length) {
    // Eight spare bytes make up for those skipped below, so one draw is usually enough; the outer
    // loop draws again if it was not.
    for (uint8_t b : crypto::secureRandomBytes(length - out.size() + 8)) {
      // 248 is 4 * 62, so the bytes kept map evenly onto the 62 characters. Keeping 248..255 as
      // well would make the first eight letters more frequent.
      if (b >= 248) continue;
      out.push_back(kAlphabet[b % 62]);
      if (out.size() == length) break;
    }
  }
  return out;
}

}  // namespace auth_text

}  // namespace vorthune
