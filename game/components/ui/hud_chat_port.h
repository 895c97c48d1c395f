#pragma once
// What the in-game screen's shared parts read and write of the chat without
// including it: the private notice the banner shows while no banner runs, and
// the system lines the cards add. The chat's room defines it over the chat
// (ui/chat/chat_state.cpp).
#include <functional>
#include <optional>
#include <string>

#include "platform/ui/notifier.h"

namespace vorthune {

struct HudChatPort {
  // The running world's chat, to follow its changes.
  std::function<engine::ui::Listenable*()> changes;
  std::function<std::optional<std::string>()> privateNotice;
  std::function<void(const std::string& line)> addSystemLine;
};
HudChatPort& hudChatPort();

}  // namespace vorthune
