/*
 * Hands all callers one shared set of ports, built on first call.
 */
#include "components/game/world/solo_world_panels.h"

namespace vorthune {

SoloWorldPanelPorts& soloWorldPanelPorts() {
  static SoloWorldPanelPorts ports;
  return ports;
}

}  // namespace vorthune
