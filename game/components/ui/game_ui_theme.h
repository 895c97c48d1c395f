#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace vorthune {

// The game's gold accent, as 0xAARRGGBB.
inline constexpr uint32_t kAccentGold = 0xFFD4A84B;

struct GameUiTheme {
  // Replaces the typographic symbols the game font cannot draw (× · — – … → ← ★ •).
  static std::string sanitizeDisplayText(std::string_view text);
  // The gold accent 0xFFD4A84B at an opacity, as 0xAARRGGBB.
  static uint32_t accentWash(double opacity = 0.14);
};

}  // namespace vorthune
