/*
 * Pure helpers that turn counts, latencies and queue places into colours or text, and compare two
 * typed addresses; they keep no state.
 */
#include "components/ui/character_select/selection_rules.h"

#include <algorithm>
#include <cctype>

#include "core/codec/wire_text.h"

namespace vorthune {

// Both limits are exclusive: 85 of 100 players is still amber and 86 is red, 50 is parchment and
// 51 amber.
engine::ui::Color capacityColor(int64_t players, int64_t maxPlayers) {
  const double ratio = maxPlayers > 0 ? double(players) / double(maxPlayers) : 0;
  if (ratio > 0.85) return engine::ui::Color(kSelectionRedAccent);
  if (ratio > 0.5) return engine::ui::Color(kSelectionAmberAccent);
  return engine::ui::Color(kSelectionParchment);
}

engine::ui::Color worldPingColor(int64_t milliseconds) {
  if (milliseconds < 100) return engine::ui::Color(0xFF7CDB7C);
  if (milliseconds < 200) return engine::ui::Color(0xFFF2C94C);
  return engine::ui::Color(0xFFC45C5C);
}

std::string loginQueuePositionLabel(const LoginQueueStatus& status) {
  return "Position " + std::to_string(status.queuePosition) + " of " + std::to_string(status.queueLength);
}

bool registrationEmailsMatch(std::string_view email, std::string_view retyped) {
  auto fold = [](std::string_view s) {
    std::string out(codec::trimWhiteSpace(s));
    // The unsigned char parameter matters, since std::tolower is undefined for negative char
    // values such as UTF-8 bytes.
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return out;
  };
  const std::string a = fold(email);
  return !a.empty() && a == fold(retyped);
}

}  // namespace vorthune
