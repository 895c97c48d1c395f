/*
 * Wraps ICU's regex engine so that patterns, texts and offsets stay in UTF-8 bytes. The
 * constructor compiles the pattern once; find and matchWhole both go through run, which makes a
 * new matcher for each call, and findAll repeats find from a moving offset. Copies of a Regex
 * share the compiled pattern, while match state lives only inside a call.
 */
#include "platform/intl/regex.h"

#include <unicode/regex.h>
#include <unicode/utext.h>

#include <climits>

namespace engine::intl {
namespace {
// ICU's unit of match work (roughly milliseconds); bounds hostile inputs.
constexpr int32_t kTimeLimit = 2000;
}  // namespace

struct Regex::Impl {
  std::unique_ptr<icu::RegexPattern> pattern;
};

Regex::Regex(std::string_view pattern, unsigned flags) : _pattern(pattern) {
  if (pattern.size() > size_t(INT32_MAX)) throw RegexError("regex pattern too long");
  uint32_t f = 0;
  if (flags & caseInsensitive) f |= UREGEX_CASE_INSENSITIVE;
  if (flags & dotAll) f |= UREGEX_DOTALL;
  if (flags & multiline) f |= UREGEX_MULTILINE;
  UErrorCode st = U_ZERO_ERROR;
  // Zeroed so that the error message has a defined offset even when opening the text fails and
  // compile never runs.
  UParseError pe{};
  UText* ut = utext_openUTF8(nullptr, pattern.data(), int64_t(pattern.size()), &st);
  auto impl = std::make_shared<Impl>();
  if (U_SUCCESS(st)) impl->pattern.reset(icu::RegexPattern::compile(ut, f, pe, st));
  // Closed before the error check, so the throw below can't leak it.
  utext_close(ut);
  if (U_FAILURE(st) || !impl->pattern) {
    throw RegexError("bad regex '" + _pattern + "': " + u_errorName(st) + " at offset " +
                     std::to_string(pe.offset));
  }
  _impl = std::move(impl);
}

Regex::~Regex() = default;
Regex::Regex(const Regex&) = default;
Regex& Regex::operator=(const Regex&) = default;
Regex::Regex(Regex&&) noexcept = default;
Regex& Regex::operator=(Regex&&) noexcept = default;

// Capturing groups only, without the whole match: "(a)(b)" gives 2. ICU is asked through a
// temporary matcher.
size_t Regex::groupCount() const {
  UErrorCode st = U_ZERO_ERROR;
  std::unique_ptr<icu::RegexMatcher> m(_impl->pattern->matcher(st));
  return U_SUCCESS(st) && m ? size_t(m->groupCount()) : 0;
}

std::optional<RegexMatch> Regex::run(std::string_view text, size_t from, bool whole) const {
  // An offset equal to the size is allowed, since an empty match can sit at the very end.
  if (from > text.size()) return std::nullopt;
  UErrorCode st = U_ZERO_ERROR;
  std::unique_ptr<icu::RegexMatcher> m(_impl->pattern->matcher(st));
  if (U_FAILURE(st) || !m) return std::nullopt;
  UText* ut = utext_openUTF8(nullptr, text.data(), int64_t(text.size()), &st);
  if (U_FAILURE(st)) {
    utext_close(ut);
    return std::nullopt;
  }
  m->reset(ut);
  m->setTimeLimit(kTimeLimit, st);
  bool found = false;
  if (whole) {
    found = m->matches(st);
  } else {
    // The matcher holds the whole text, so lookbehind can see bytes before `from`, and a plain "^"
    // still matches only at offset 0.
    found = m->find(int64_t(from), st);
  }
  std::optional<RegexMatch> out;
  // Running past the time limit sets a failure status, which ends here as no match.
  if (found && U_SUCCESS(st)) {
    RegexMatch r;
    // With UTF-8 input ICU reports native (byte) indices.
    r.begin = size_t(m->start64(0, st));
    r.end = size_t(m->end64(0, st));
    int32_t n = m->groupCount();
    r.groups.reserve(size_t(n) + 1);
    for (int32_t g = 0; g <= n && U_SUCCESS(st); ++g) {
      int64_t s = m->start64(g, st);
      int64_t e = m->end64(g, st);
      // ICU gives -1 for a group that took no part: "(a)|(b)" on "b" leaves group 1 empty and sets
      // group 2 to "b".
      if (s < 0 || e < s) r.groups.emplace_back(std::nullopt);
      else r.groups.emplace_back(std::string(text.substr(size_t(s), size_t(e - s))));
    }
    if (U_SUCCESS(st)) out = std::move(r);
  }
  utext_close(ut);
  return out;
}

std::optional<RegexMatch> Regex::find(std::string_view text, size_t from) const { return run(text, from, false); }

std::optional<RegexMatch> Regex::matchWhole(std::string_view text) const { return run(text, 0, true); }

std::vector<RegexMatch> Regex::findAll(std::string_view text) const {
  std::vector<RegexMatch> out;
  size_t pos = 0;
  while (pos <= text.size()) {
    auto m = find(text, pos);
    if (!m) break;
    size_t next = m->end;
    // Without this step an empty match would be found at the same place forever. "a*" on "bab"
    // gives [0,0), [1,2), [2,2) and [3,3); then the offset becomes 4, past the size, and the loop
    // ends.
    if (m->end == m->begin) {
      // An empty match: step over one whole UTF-8 character.
      next = m->end + 1;
      while (next < text.size() && (static_cast<unsigned char>(text[next]) & 0xC0) == 0x80) ++next;
    }
    out.push_back(std::move(*m));
    pos = next;
  }
  return out;
}

std::string Regex::escape(std::string_view literal) {
  // Escaping any non-alphanumeric ASCII character is always allowed in ICU.
  static constexpr std::string_view kSpecial = "\\^$.|?*+()[]{}-/#&~";
  std::string out;
  out.reserve(literal.size() * 2);
  for (char c : literal) {
    // The listed characters are all ASCII, so the bytes of a multi-byte character pass through
    // unsplit; "a.b" becomes "a\.b".
    if (kSpecial.find(c) != std::string_view::npos) out += '\\';
    out += c;
  }
  return out;
}

}  // namespace engine::intl
