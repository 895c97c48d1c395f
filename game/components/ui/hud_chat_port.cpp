/*
 * Holds the one HudChatPort, built on the first call.
 */
#include "components/ui/hud_chat_port.h"

namespace vorthune {

HudChatPort& hudChatPort() {
  static HudChatPort port;
  return port;
}

}  // namespace vorthune
