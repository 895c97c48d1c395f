#pragma once
// The small rules of the online entry pages: how full a cluster or world
// looks, how near a world answers, the queue line and the e-mail check of
// the registration form.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/ui/painting.h"
#include "sim/server/login_queue.h"

namespace vorthune {

inline constexpr uint32_t kSelectionRedAccent = 0xFFFF5252;
inline constexpr uint32_t kSelectionAmberAccent = 0xFFFFD740;
inline constexpr uint32_t kSelectionParchment = 0xFFEDE3D0;

// Above 85 % full red, above 50 % amber, else parchment (no maximum: parchment).
engine::ui::Color capacityColor(int64_t players, int64_t maxPlayers);
// Green below 100 ms, yellow to 199 ms, red from 200 ms.
engine::ui::Color worldPingColor(int64_t milliseconds);
// "Position 3 of 12".
std::string loginQueuePositionLabel(const LoginQueueStatus& status);
// Trimmed and case-blind; an empty first address never matches.
bool registrationEmailsMatch(std::string_view email, std::string_view retyped);

}  // namespace vorthune
