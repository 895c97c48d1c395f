#pragma once
// The way into the stash panel of the running game: the hero's tap on a
// stash tile reaches `openStashOverlayAt` through the game controls; it
// opens the stash state and raises the in-game overlay's flag. The overlay
// builds the panel with `stashOverlayPanel` and hides it through `onClosed`.
#include <cstdint>
#include <functional>

#include "platform/ui/element.h"

namespace vorthune::inventory_ui {

void openStashOverlayAt(int64_t floorId, int64_t tileX, int64_t tileY);
// Null while the stash is closed or no world character is bound.
engine::ui::V stashOverlayPanel(std::function<void()> onClosed);

}  // namespace vorthune::inventory_ui
