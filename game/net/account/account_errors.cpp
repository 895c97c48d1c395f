/*
 * Turns failed account replies into sentences for the player. accountClientError takes the decoded
 * body, the headers and the status, handles rate limits and server failures itself, and leaves
 * other codes to friendlyAccountError. It returns the exception for the caller to throw, but
 * itself throws AccountReplyTypeError when a field it reads has the wrong type.
 */
#include "net/account/account_errors.h"

#include <boost/json.hpp>
#include <cctype>
#include <charconv>

#include "core/codec/wire_text.h"
#include "core/numbers.h"

namespace vorthune {

namespace {

// Reads the wait from the first Retry-After header, whatever its letter case.
std::optional<int64_t> headerSeconds(const AccountHeaders& headers) {
  for (const auto& [name, value] : headers) {
    // 11 is the length of "retry-after"; the check also keeps the index into that literal in
    // range.
    if (name.size() != 11) continue;
    bool match = true;
    for (size_t i = 0; i < name.size(); ++i) {
      if (std::tolower(static_cast<unsigned char>(name[i])) != "retry-after"[i]) match = false;
    }
    if (!match) continue;
    std::string_view v = codec::trimWhiteSpace(value);
    int64_t n = 0;
    auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
    // The header's date form is not a plain number and so gives no wait.
    if (ec != std::errc() || end != v.data() + v.size()) return std::nullopt;
    return n;
  }
  return std::nullopt;
}

}  // namespace

// A body that is not valid JSON, or not an object, becomes an empty object, so accountClientError
// sees it as a reply without an error code.
boost::json::object decodeAccountBody(std::string_view body) {
  boost::system::error_code ec;
  boost::json::value v = boost::json::parse(body, ec);
  if (ec || !v.is_object()) return {};
  return std::move(v.as_object());
}

std::string tooManyAttemptsMessage(std::optional<int64_t> seconds) {
  if (!seconds || *seconds <= 0) return "Too many attempts. Please wait a while and try again.";
  if (*seconds < 90) return "Too many attempts. Try again in " + std::to_string(*seconds) + " seconds.";
  // Rounds up so the player is not sent back too early: 90 seconds give 1 + 1 = 2 minutes, 120
  // give 2. From 90 on the result is at least 2, which suits the plural.
  const int64_t minutes = *seconds / 60 + (*seconds % 60 != 0 ? 1 : 0);
  return "Too many attempts. Try again in " + std::to_string(minutes) + " minutes.";
}

std::string accountServerErrorMessage(int status) {
  return "The account server ran into a problem (error " + std::to_string(status) +
         "). Please try again in a few minutes.";
}

std::string accountServerUnreachableMessage(std::string_view host) {
  std::string out = "Can't reach the account server";
  if (!host.empty()) out += " (" + std::string(host) + ")";
  return out + ". Check your connection and try again.";
}

// The fallback serves only a missing or blank code. An unknown code is returned trimmed, so the
// server's own wording reaches the player.
std::string friendlyAccountError(std::optional<std::string_view> rawCode, std::string_view fallback) {
  static const std::pair<std::string_view, std::string_view> kTexts[] = {
      {"invalid username", "Username must be 6\u201332 characters using letters, numbers, _ or -."},
      {"invalid password", "Password must be 7\u2013128 characters."},
      {"username taken", "That username is already taken."},
      {"name taken", "That name is already taken. Choose another."},
      {"name not allowed", "That name is not allowed. Choose another."},
      {"invalid email", "Enter a valid email address."},
      {"email taken", "That email is already used by another account."},
      {"invalid account details", "Account name or email is incorrect."},
      {"invalid credentials", "Username or password is incorrect."},
      {"invalid request", "Some details are missing. Fill in every field."},
      {"password reset required", "This account needs a password reset before it can log in."},
      {"session revoked", kSessionExpiredText},
      {"unauthorized", kSessionExpiredText},
      {"account suspended", "This account is suspended for breaking the chat rules."},
      {"too many attempts", "Too many attempts. Please wait a while and try again."},
      {"server error", "The account server ran into a problem (error 500). Please try again in a few minutes."},
  };
  if (!rawCode) return std::string(fallback);
  const std::string_view code = codec::trimWhiteSpace(*rawCode);
  if (code.empty()) return std::string(fallback);
  for (const auto& [key, text] : kTexts) {
    // The comparison is exact and case-sensitive; only surrounding white space is forgiven.
    if (key == code) return std::string(text);
  }
  return std::string(code);
}

AccountClientException accountClientError(int status, const AccountHeaders& headers, const boost::json::object& body,
                                          std::string_view fallback) {
  std::optional<std::string_view> code;
  if (const boost::json::value* e = body.if_contains("error")) {
    if (!e->is_string()) throw AccountReplyTypeError("account reply \"error\" is not text");
    // This view points into `body`; the messages below are built as strings of their own before
    // the method returns.
    code = std::string_view(e->as_string());
  }
  // Decided before the code is looked at, so a 429 talks about waiting whatever its "error" says.
  if (status == 429) {
    std::optional<int64_t> seconds;
    // The body's field takes precedence; the header is read only when the field is absent.
    if (const boost::json::value* r = body.if_contains("retryAfterSeconds")) {
      // Boost.JSON stores a number as int64, as uint64 when it is too large for that, or as double
      // when written with a fraction or exponent, so all three kinds are handled.
      if (r->is_int64()) seconds = r->as_int64();
      else if (r->is_uint64()) seconds = clampToInt(r->as_uint64());
      else if (r->is_double()) seconds = truncateToInt(r->as_double());
      else throw AccountReplyTypeError("account reply \"retryAfterSeconds\" is not a number");
    } else {
      seconds = headerSeconds(headers);
    }
    return AccountClientException(tooManyAttemptsMessage(seconds));
  }
  const std::string_view trimmed = code ? codec::trimWhiteSpace(*code) : std::string_view();
  // A missing or generic code on a 5xx gives the message with the real status, such as 502. A
  // specific code such as "name taken" still gets its own text below.
  if (status >= 500 && (!code || trimmed == "registration failed" || trimmed == "authentication failed" ||
                        trimmed == "server error")) {
    return AccountClientException(accountServerErrorMessage(status));
  }
  std::string withStatus(fallback);
  // With status 400 the fallback "Login failed" becomes "Login failed (error 400)"; a 401 leaves
  // it bare. It is shown only when the code is missing or blank.
  if (status != 401) withStatus += " (error " + std::to_string(status) + ")";
  return AccountClientException(friendlyAccountError(code, withStatus));
}

}  // namespace vorthune
