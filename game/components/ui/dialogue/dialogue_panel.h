#pragma once
// The conversation window over the world: the NPC's line (or a lore page)
// and the player's answers as buttons. A tap on the dimmed world around it
// or its close control ends the talk.
#include <functional>

#include "platform/ui/element.h"

namespace vorthune {

// `onClose` ends the conversation the way the game screen closes a panel.
engine::ui::V dialoguePanel(std::function<void()> onClose);

}  // namespace vorthune
