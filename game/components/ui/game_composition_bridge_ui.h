#pragma once
// The composition's part of the solo world's panel ports: the simulation's
// answers that reach the panels (game_composition_bridge_ui.cpp).
namespace vorthune {

struct SoloWorldPanelPorts;

void fillSoloWorldBridgeUi(SoloWorldPanelPorts& p);

}  // namespace vorthune
