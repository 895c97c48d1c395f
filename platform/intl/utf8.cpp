#include "platform/intl/utf8.h"

#include <cstddef>
#include <cstdint>

namespace engine {
namespace {

// The length of the well-formed sequence at s[i], or 0 with `bad` set to how
// many bytes the malformed start covers (at least one).
size_t sequenceAt(std::string_view s, size_t i, size_t& bad) {
  const auto c = static_cast<unsigned char>(s[i]);
  if (c < 0x80) return 1;
  size_t len;
  uint32_t cp;
  if (c >= 0xC2 && c <= 0xDF) { len = 2; cp = c & 0x1F; }
  else if (c >= 0xE0 && c <= 0xEF) { len = 3; cp = c & 0x0F; }
  else if (c >= 0xF0 && c <= 0xF4) { len = 4; cp = c & 0x07; }
  else { bad = 1; return 0; }
  size_t k = 1;
  for (; k < len && i + k < s.size(); ++k) {
    const auto cc = static_cast<unsigned char>(s[i + k]);
    if ((cc & 0xC0) != 0x80) break;
    cp = (cp << 6) | (cc & 0x3F);
  }
  if (k < len) { bad = k; return 0; }
  // Overlong forms, UTF-16 surrogates and code points past U+10FFFF.
  if ((len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    bad = 1;
    return 0;
  }
  return len;
}

}  // namespace

bool isValidUtf8(std::string_view s) {
  size_t bad = 0;
  for (size_t i = 0; i < s.size();) {
    const size_t len = sequenceAt(s, i, bad);
    if (len == 0) return false;
    i += len;
  }
  return true;
}

std::string utf8WithReplacement(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  size_t bad = 0;
  for (size_t i = 0; i < s.size();) {
    const size_t len = sequenceAt(s, i, bad);
    if (len) {
      out.append(s.substr(i, len));
      i += len;
    } else {
      out.append("\xEF\xBF\xBD");
      i += bad;
    }
  }
  return out;
}

}  // namespace engine
