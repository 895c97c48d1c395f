#pragma once
// The exchange desk window: what the desk takes (with the player's counts),
// what it gives for the chosen item, and the amount controls with a preview
// of rate x amount for the amount. It only calls `exchangeOverlayState`.
#include <cstdint>
#include <functional>

#include "platform/ui/element.h"

namespace vorthune {

// Nothing while the state holds no desk; `close` closes the panel.
engine::ui::V exchangePanel(std::function<void()> close);

// The sum of the stacks of one item class in the local bag; 0 unbound.
int64_t exchangeHeld(int64_t itemClassId);

}  // namespace vorthune
