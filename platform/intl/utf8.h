#pragma once
// Strict UTF-8: no overlong forms, no UTF-16 surrogates, nothing past U+10FFFF.
#include <string>
#include <string_view>

namespace engine {

bool isValidUtf8(std::string_view s);
// The text with every malformed sequence (its longest valid-looking start, or
// one byte) replaced by U+FFFD; valid text comes back unchanged.
std::string utf8WithReplacement(std::string_view s);

}  // namespace engine
