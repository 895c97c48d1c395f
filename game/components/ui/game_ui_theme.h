#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace vorthune {

// The game's gold accent, as 0xAARRGGBB.
inline constexpr uint32_t kAccentGold = 0xFFD4A84B;
// The parchment of body text on the dark panels, and its muted shade.
inline constexpr uint32_t kParchmentText = 0xFFEDE3D0;
inline constexpr uint32_t kMutedText = 0xFFC4B49A;

struct GameUiTheme {
  // Replaces the typographic symbols the game font cannot draw (× · — – … → ← ★ •).
  static std::string sanitizeDisplayText(std::string_view text);
};

}  // namespace vorthune
