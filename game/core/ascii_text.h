#pragma once
// Trimming by the six ASCII blanks (space, tab, line feed, carriage return,
// form feed, vertical tab) for texts whose rules are ASCII: account ids,
// settings values, character names. Wire texts trim Unicode white space
// instead (codec::trimWhiteSpace).
#include <string_view>

namespace vorthune::ascii_text {

constexpr bool isBlank(unsigned char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

constexpr std::string_view trimBlanks(std::string_view s) {
  while (!s.empty() && isBlank(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && isBlank(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

}  // namespace vorthune::ascii_text
