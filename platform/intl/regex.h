#pragma once
// Regular expressions over ICU (never std::regex: it recurses per character
// and its '.' never matches a line feed). Texts and offsets are UTF-8.
#include <cstddef>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace engine::intl {

struct RegexError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct RegexMatch {
  size_t begin = 0;  // byte offsets of the whole match in the searched text
  size_t end = 0;
  // groups[0] is the whole match; a group that took no part is empty.
  std::vector<std::optional<std::string>> groups;
};

class Regex {
 public:
  enum Flags : unsigned {
    none = 0,
    caseInsensitive = 1u << 0,
    dotAll = 1u << 1,     // '.' matches line feeds too
    multiline = 1u << 2,  // '^' and '$' match at line breaks
  };

  // Throws RegexError for a malformed pattern.
  explicit Regex(std::string_view pattern, unsigned flags = none);
  ~Regex();
  Regex(const Regex&);
  Regex& operator=(const Regex&);
  Regex(Regex&&) noexcept;
  Regex& operator=(Regex&&) noexcept;

  // The first match at or after byte offset `from`; none when there is none
  // or the match ran past its work limit (runaway backtracking).
  std::optional<RegexMatch> find(std::string_view text, size_t from = 0) const;
  // A match that covers the whole text.
  std::optional<RegexMatch> matchWhole(std::string_view text) const;
  bool contains(std::string_view text) const { return find(text).has_value(); }
  // Every non-overlapping match, left to right.
  std::vector<RegexMatch> findAll(std::string_view text) const;

  size_t groupCount() const;
  const std::string& pattern() const { return _pattern; }

  // The literal text escaped so that it matches itself.
  static std::string escape(std::string_view literal);

 private:
  struct Impl;
  std::optional<RegexMatch> run(std::string_view text, size_t from, bool whole) const;
  std::string _pattern;
  std::shared_ptr<const Impl> _impl;  // compiled patterns are immutable and shared
};

}  // namespace engine::intl
