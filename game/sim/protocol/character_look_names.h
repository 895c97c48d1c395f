#pragma once
// The look of a character that has none stored: one reserved name has a look
// of its own (matched in any case, blanks around it ignored); every other
// name gets the fallback.
#include <string_view>

#include "sim/protocol/event_records.h"

namespace vorthune {

inline CharacterPieceAppearance appearanceForCharacterName(std::string_view name,
                                                           const CharacterPieceAppearance& fallback = {}) {
  static constexpr std::string_view kReservedName = "zivuz38";
  const auto b = name.find_first_not_of(" \t\r\n\f\v");
  if (b == std::string_view::npos) return fallback;
  const auto e = name.find_last_not_of(" \t\r\n\f\v");
  const std::string_view trimmed = name.substr(b, e - b + 1);
  if (trimmed.size() != kReservedName.size()) return fallback;
  for (size_t i = 0; i < trimmed.size(); ++i) {
    const char c = trimmed[i] >= 'A' && trimmed[i] <= 'Z' ? char(trimmed[i] - 'A' + 'a') : trimmed[i];
    if (c != kReservedName[i]) return fallback;
  }
  CharacterPieceAppearance reserved;
  reserved.bodyId = reserved.faceId = reserved.hairId = "necromancer_epic";
  return reserved;
}

}  // namespace vorthune
