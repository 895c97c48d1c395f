#include "components/ui/game_ui_theme.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace vorthune {

std::string GameUiTheme::sanitizeDisplayText(std::string_view text) {
  static constexpr std::pair<std::string_view, std::string_view> kReplacements[] = {
      {"×", "x"}, {"·", "-"}, {"—", "-"}, {"–", "-"}, {"…", "..."},
      {"→", "->"}, {"←", "<-"}, {"★", "*"}, {"•", "-"},
  };
  // Every symbol is a non-ASCII sequence, so a plain ASCII text is returned as is.
  if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    return std::string(text);
  }
  std::string out(text);
  for (const auto& [from, to] : kReplacements) {
    size_t pos = 0;
    while ((pos = out.find(from, pos)) != std::string::npos) {
      out.replace(pos, from.size(), to);
      pos += to.size();
    }
  }
  return out;
}

}  // namespace vorthune
