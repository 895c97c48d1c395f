#pragma once
// A store's refusal: a message and an optional integer code (409 marks a
// revision or version conflict). Its text form names the store's error:
// "<Kind>(<code or null>): <message>".
#include <optional>
#include <stdexcept>
#include <string>

namespace vorthune {

class CodedStoreError : public std::runtime_error {
 public:
  CodedStoreError(const char* kind, std::string message, std::optional<int> code)
      : std::runtime_error(std::string(kind) + "(" + (code ? std::to_string(*code) : std::string("null")) +
                           "): " + message),
        _message(std::move(message)),
        _code(code) {}
  const std::string& message() const { return _message; }
  std::optional<int> code() const { return _code; }

 private:
  std::string _message;
  std::optional<int> _code;
};

}  // namespace vorthune
