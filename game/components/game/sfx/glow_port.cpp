/*
 * Keeps the gate flag in one function-local static, initially false and shared by all callers.
 */
#include "components/game/sfx/glow_port.h"

namespace vorthune {

bool& UnclippedFxGate::_flag() {
  static bool gate = false;
  return gate;
}

}  // namespace vorthune
