#pragma once
// Account service replies as the one short text the player sees. Every
// failed account request raises AccountClientException with a finished text;
// pages show it unchanged.
#include <boost/json/object.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vorthune {

class AccountClientException : public std::runtime_error {
 public:
  explicit AccountClientException(std::string message) : std::runtime_error(message), _message(std::move(message)) {}
  const std::string& message() const { return _message; }

 private:
  std::string _message;
};

inline constexpr const char* kSessionExpiredText = "Your session expired. Please log in again.";

class AccountSessionExpiredException : public AccountClientException {
 public:
  AccountSessionExpiredException() : AccountClientException(kSessionExpiredText) {}
};

class CharacterNameTakenException : public std::runtime_error {
 public:
  CharacterNameTakenException() : std::runtime_error("That name is already taken. Choose another.") {}
};

// A reply's "error" or "retryAfterSeconds" held the wrong JSON type.
struct AccountReplyTypeError : std::invalid_argument {
  using std::invalid_argument::invalid_argument;
};

using AccountHeaders = std::vector<std::pair<std::string, std::string>>;

// Not JSON, or JSON that is not an object: an empty object.
boost::json::object decodeAccountBody(std::string_view body);
AccountClientException accountClientError(int status, const AccountHeaders& headers, const boost::json::object& body,
                                          std::string_view fallback);
std::string friendlyAccountError(std::optional<std::string_view> code, std::string_view fallback);
std::string tooManyAttemptsMessage(std::optional<int64_t> seconds);
std::string accountServerErrorMessage(int status);
std::string accountServerUnreachableMessage(std::string_view host);

}  // namespace vorthune
