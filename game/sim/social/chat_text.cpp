/*
 * Stateless helpers for UTF-8 text: clean and utf16Length decode whole code points with ICU, while
 * lowerAscii and words work byte by byte.
 */
#include "sim/social/chat_text.h"

#include <cctype>

#include <unicode/uchar.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

namespace vorthune::chat_text {

std::string clean(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  const auto* s = reinterpret_cast<const uint8_t*>(text.data());
  const int32_t n = static_cast<int32_t>(text.size());
  int32_t i = 0;
  while (i < n) {
    const int32_t start = i;
    UChar32 c = 0;
    // Moves i past the bytes it read, also for a malformed sequence, which gives a negative c; so
    // the loop always gets on.
    U8_NEXT(s, i, n, c);
    if (c < 0) {
      out += "\xEF\xBF\xBD";
      continue;
    }
    const int8_t type = u_charType(c);
    if (type == U_CONTROL_CHAR) {
      out.push_back(' ');
    } else if (type != U_FORMAT_CHAR) {
      out.append(text.data() + start, static_cast<size_t>(i - start));
    }
  }
  return out;
}

size_t utf16Length(std::string_view text) {
  const auto* s = reinterpret_cast<const uint8_t*>(text.data());
  const int32_t n = static_cast<int32_t>(text.size());
  int32_t i = 0;
  size_t units = 0;
  while (i < n) {
    UChar32 c = 0;
    U8_NEXT(s, i, n, c);
    // An emoji such as U+1F600 counts as 2. A malformed sequence counts as 1, the same as the
    // U+FFFD that clean puts in its place.
    units += c < 0 ? 1 : static_cast<size_t>(U16_LENGTH(c));
  }
  return units;
}

std::string lowerAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// The views point into the given text, which must outlive them.
std::vector<std::string_view> words(std::string_view text) {
  std::vector<std::string_view> out;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    size_t j = i;
    while (j < text.size() && !std::isspace(static_cast<unsigned char>(text[j]))) ++j;
    // White space at the end leaves j equal to i, so no empty word is added.
    if (j > i) out.push_back(text.substr(i, j - i));
    i = j;
  }
  return out;
}

}  // namespace vorthune::chat_text
