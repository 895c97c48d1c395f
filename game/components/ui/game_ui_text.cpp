#include "components/ui/game_ui_text.h"

#include <cstdint>

namespace vorthune {

bool containsMarkedScript(std::string_view s) {
  // Both ranges encode as three bytes: E0 A4..A5 xx (Devanagari), E0 B8..B9 xx (Thai).
  for (size_t i = 0; i + 2 < s.size(); ++i) {
    if (static_cast<uint8_t>(s[i]) != 0xE0) continue;
    uint8_t b = static_cast<uint8_t>(s[i + 1]);
    if (b == 0xA4 || b == 0xA5 || b == 0xB8 || b == 0xB9) return true;
  }
  return false;
}

size_t pickFirstFit(const std::vector<std::string>& candidates, double maxWidth,
                    const std::function<double(const std::string&)>& measureWidth) {
  if (candidates.empty() || !std::isfinite(maxWidth)) return 0;
  for (size_t i = 0; i + 1 < candidates.size(); ++i) {
    if (measureWidth(candidates[i]) <= maxWidth) return i;
  }
  return candidates.size() - 1;
}

}  // namespace vorthune
