// The solo world's panel ports, defined by the composition over the panels:
// the world tells them what happened and includes none.
#include <utility>

#include "components/game/world/solo_world_panels.h"
#include "components/ui/guild/guild_state.h"
#include "components/ui/ingame/hud_info_popup.h"
#include "components/ui/ship/ship_voyage_panel.h"
#include "components/ui/ship/ship_voyage_state.h"
#include "components/ui/travel/altar_overlays.h"
#include "components/ui/travel/travel_overlay.h"
#include "sim/quests/lore_catalog.h"

namespace vorthune {

namespace {

void fillSoloWorldPanels(SoloWorldPanelPorts& p) {
  p.showInfoPopup = [](const std::string& text, engine::Duration shown) { hudInfoPopupState().show(text, shown); };
  p.travelBegan = [](const std::string& floorName) { travelState().begin(floorName); };
  p.travelEnded = [] { travelState().end(); };
  p.offerAltarAnswered = [](const OfferAltairResultEvent& e) { offerAltairOverlayState().applyResult(e); };
  p.summonAltarAnswered = [](const SummonAltairResultEvent& e) { summonAltairOverlayState().apply(e); };
  p.teleportStoneUnlocked = [](const std::string& stoneId) { showTeleportStoneUnlockFor(stoneId); };
  // The captain's chart follows the simulation's answers to its voyage.
  p.voyageSailed = [] { shipVoyageOverlayState().reportSailed(); };
  p.voyageRejected = [](const std::string& reason) { shipVoyageOverlayState().reportRejected(reason); };
  p.openChart = [](int64_t chartItemId, bool legible) {
    for (const HeartbornEntry& h : HeartbornCatalog::entries())
      if (h.chartItemId == chartItemId) return shipVoyageOverlayState().openChart(h, legible);
  };
  p.openCaptain = [](std::optional<std::string> captainName) {
    shipVoyageOverlayState().openCaptain(std::move(captainName));
  };
  p.bindVoyage = [](SoloVoyageWorld world) {
    ShipVoyagePorts& ship = shipVoyagePorts();
    ship.gold = std::move(world.gold);
    ship.hasFlag = std::move(world.hasFlag);
    // Only the guild that holds Crown Isle this week may sail there.
    ship.mayVisitGuildIsle = [] { return guildState().holdsIsle(); };
    ship.sail = std::move(world.sail);
  };
  p.unbindVoyage = [] { shipVoyagePorts() = {}; };
}

}  // namespace

SoloWorldPanelPorts& soloWorldPanelPorts() {
  static SoloWorldPanelPorts ports = [] {
    SoloWorldPanelPorts p;
    fillSoloWorldPanels(p);
    return p;
  }();
  return ports;
}

}  // namespace vorthune
