#pragma once
// Strict UTF-8: no overlong forms, no UTF-16 surrogates, nothing past U+10FFFF.
#include <string_view>

namespace engine {

bool isValidUtf8(std::string_view s);

}  // namespace engine
