#pragma once
// What the in-game screen's shared parts read and write of the chat without
// including it: the private notice the banner shows while no banner runs, and
// the system lines the cards add. The chat's room defines these over the
// running world's chat (ui/chat/chat_state.cpp).
#include <optional>
#include <string>

#include "platform/ui/notifier.h"

namespace vorthune {

// The running world's chat, to follow its changes.
engine::ui::Listenable& hudChatChanges();
std::optional<std::string> hudChatPrivateNotice();
void hudChatAddSystemLine(const std::string& line);

}  // namespace vorthune
