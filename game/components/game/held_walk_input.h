#pragma once
// Held direction keys to a walk direction (arrows and WASD; opposite keys cancel).
#include <cstdint>
#include <optional>

#include "core/tile_geometry.h"

namespace vorthune {

enum class HeldWalkEnqueueSkip { none, noDirection, dying, stunned, snared, leaping, traveling, queueFull, blockedStep };

namespace held_walk_input {
std::optional<TileXY> heldWalkVectorFromKeys(bool arrowDown, bool arrowLeft, bool arrowRight, bool arrowUp, bool keyA,
                                             bool keyD, bool keyS, bool keyW);
// Nothing while a panel holds the keyboard or a text field has focus.
std::optional<TileXY> recoverKeyboardWalkFromPhysicalKeys(bool arrowDown, bool arrowLeft, bool arrowRight,
                                                          bool arrowUp, bool keyA, bool keyD, bool keyS, bool keyW,
                                                          bool uiHoldsKeyboard, bool textInputFocused);
}  // namespace held_walk_input

}  // namespace vorthune
