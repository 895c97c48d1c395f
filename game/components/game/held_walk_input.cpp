/*
 * Turns the direction keys held now into a single tile step. The recovery entry first rules out
 * keys that belong to the interface, then uses the same mapping as the plain one.
 */
#include "components/game/held_walk_input.h"

namespace vorthune {

std::optional<TileXY> held_walk_input::heldWalkVectorFromKeys(bool arrowDown, bool arrowLeft, bool arrowRight,
                                                              bool arrowUp, bool keyA, bool keyD, bool keyS,
                                                              bool keyW) {
  const bool left = arrowLeft || keyA, right = arrowRight || keyD, up = arrowUp || keyW, down = arrowDown || keyS;
  // Each axis is -1, 0 or 1, with y growing downwards: D and the down arrow give {1, 1}, while A,
  // D and W give {0, -1}.
  const int64_t dx = (right ? 1 : 0) - (left ? 1 : 0);
  const int64_t dy = (down ? 1 : 0) - (up ? 1 : 0);
  // No keys and fully cancelled keys both end as no direction, so callers get no {0, 0} step.
  if (dx == 0 && dy == 0) return std::nullopt;
  return TileXY{dx, dy};
}

std::optional<TileXY> held_walk_input::recoverKeyboardWalkFromPhysicalKeys(bool arrowDown, bool arrowLeft,
                                                                           bool arrowRight, bool arrowUp, bool keyA,
                                                                           bool keyD, bool keyS, bool keyW,
                                                                           bool uiHoldsKeyboard, bool textInputFocused) {
  if (uiHoldsKeyboard || textInputFocused) return std::nullopt;
  return heldWalkVectorFromKeys(arrowDown, arrowLeft, arrowRight, arrowUp, keyA, keyD, keyS, keyW);
}

}  // namespace vorthune
