/*
 * Walks UTF-8 text forward one character at a time for both functions, which share one decoder. A
 * malformed or truncated sequence advances by a single byte, so each loop makes progress on broken
 * input and never reads past the end.
 */
#include "core/codec/wire_text.h"

#include <cstdint>

namespace vorthune::codec {
namespace {

// Decodes one character at `i`; returns its byte length (1 for an invalid byte)
// and stores the code point (or the byte) in `cp`.
size_t decodeAt(std::string_view s, size_t i, uint32_t& cp) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  size_t len = b0 < 0x80 ? 1 : (b0 >> 5) == 0x6 ? 2 : (b0 >> 4) == 0xE ? 3 : (b0 >> 3) == 0x1E ? 4 : 0;
  if (len == 0 || i + len > s.size()) {
    cp = b0;
    return 1;
  }
  uint32_t v = len == 1 ? b0 : len == 2 ? (b0 & 0x1F) : len == 3 ? (b0 & 0x0F) : (b0 & 0x07);
  for (size_t k = 1; k < len; ++k) {
    const auto b = static_cast<unsigned char>(s[i + k]);
    if ((b & 0xC0) != 0x80) {
      cp = b0;
      return 1;
    }
    v = (v << 6) | (b & 0x3F);
  }
  cp = v;
  return len;
}

bool isWhiteSpace(uint32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000 || c == 0xFEFF;
}

}  // namespace

std::string cutToUtf16Units(std::string_view s, size_t maxUnits) {
  size_t units = 0;
  size_t i = 0;
  while (i < s.size()) {
    uint32_t cp = 0;
    const size_t len = decodeAt(s, i, cp);
    // Code points from 0x10000 up take a surrogate pair in UTF-16, hence two units. With a limit
    // of 2, "a" followed by an emoji needs 1 + 2 = 3 units, so only "a" is kept.
    const size_t u = cp >= 0x10000 && len == 4 ? 2 : 1;
    if (units + u > maxUnits) break;
    units += u;
    i += len;
  }
  return std::string(s.substr(0, i));
}

std::string_view trimWhiteSpace(std::string_view s) {
  size_t start = 0;
  while (start < s.size()) {
    uint32_t cp = 0;
    const size_t len = decodeAt(s, start, cp);
    if (!isWhiteSpace(cp)) break;
    start += len;
  }
  size_t end = start;
  // Marks the end of the last character that is not white space, so inner blanks survive and
  // trailing ones drop off. All-blank input gives an empty view. The result points into the
  // caller's text.
  size_t lastKept = start;
  while (end < s.size()) {
    uint32_t cp = 0;
    const size_t len = decodeAt(s, end, cp);
    end += len;
    if (!isWhiteSpace(cp)) lastKept = end;
  }
  return s.substr(start, lastKept - start);
}

}  // namespace vorthune::codec
