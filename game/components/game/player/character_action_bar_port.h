#pragma once
// The action bar as the hero's keys reach it: a slot key's press and
// release, R and E, and the redraw of its potion and rune cooldowns. The
// bar itself implements it (ActionBarState); a hero bound to none presses
// nothing, so a test or a half-built world leaves it out.
#include <cstdint>
#include <functional>

#include "components/game/player/character_input_rules.h"

namespace vorthune {

class CharacterActionBarPort {
 public:
  virtual ~CharacterActionBarPort() = default;
  // A slot key went down; `stillHeld` tells the bar's auto-cast whether the
  // key is still held (it recovers a lost key-up).
  virtual void pressSlot(int64_t slot, std::function<bool()> stillHeld) = 0;
  virtual void endSlot(int64_t slot) = 0;
  virtual void endAllSlots() = 0;
  virtual void drinkPotion(character_rules::PotionKey key) = 0;
  virtual void redrawCooldowns() = 0;
};

}  // namespace vorthune
