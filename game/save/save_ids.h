#pragma once
// Character ids: "chr-" marks a character of the account service, which is
// never stored locally; every other id is a local save.
#include <string_view>

namespace vorthune {

inline constexpr std::string_view kServerCharacterIdPrefix = "chr-";

inline bool isServerCharacterId(std::string_view id) { return id.starts_with(kServerCharacterIdPrefix); }

}  // namespace vorthune
