// The solo world's panel ports, defined by the composition over the panels:
// the world tells them what happened and includes none.
#include <iostream>
#include <utility>

#include "components/game/world/solo_world_panels.h"
#include "components/ui/game_composition_bridge_ui.h"
#include "components/ui/arena/arena_panel.h"
#include "components/ui/boss_chest/boss_chest_state.h"
#include "components/ui/character/combat_display_state.h"
#include "components/ui/celebration_cards.h"
#include "components/ui/chat/chat_state.h"
#include "components/ui/guild/guild_state.h"
#include "components/ui/ingame/hud_info_popup.h"
#include "components/ui/inventory/inventory_overlays.h"
#include "components/ui/marketplace/marketplace_overlay_state.h"
#include "components/ui/minimap/quest_map_markers.h"
#include "components/ui/night_reign/night_reign_client.h"
#include "components/ui/party/party_states.h"
#include "components/ui/ship/ship_voyage_panel.h"
#include "components/ui/ship/ship_voyage_state.h"
#include "components/ui/shop/shop_states.h"
#include "components/ui/travel/altar_overlays.h"
#include "components/ui/travel/travel_overlay.h"
#include "components/ui/shell_services.h"
#include "imports/dungeon_class_import.h"
#include "platform/runtime/executor.h"
#include "sim/protocol/event_items.h"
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
  p.bossChests = []() -> BossChestSource& { return bossChestState(); };
  p.chatSystemLine = [](const std::string& line) { chatState().addSystem(line); };
  p.speechBubbles = []() -> SpeechBubbles& { return chatState().bubbles(); };
  p.arenaCountdownRunning = [] {
    const auto& r = arenaTimerState().remainingSeconds;
    return r && *r > 0;
  };
  p.arenaCountdownEnded = [] { arenaTimerState().clear(); };
  p.bindArenaStart = [](std::function<bool()> start) { arenaStartMatchSubmit() = std::move(start); };
  p.combatDisplayCleared = [] { authoritativeCombatDisplay().clear(); };
  p.partySocialReset = [] { resetPartySocialStates(); };
  p.loadQuestMarkers = [](std::function<std::optional<std::string>(const std::string&)> zoneText,
                          std::function<void(const std::string&)> diagnostic) {
    loadQuestMarkerAtlas(zoneText, diagnostic);
  };
  p.nightReignLightCap = [](int64_t floorId) { return nightReignLightRadiusCapFor(floorId); };
  p.openGivingChest = [](std::shared_ptr<Inventory> bag, std::function<bool(int64_t)> take) {
    return inventory_ui::openGivingChestOverlay(std::move(bag), std::move(take));
  };
  p.marketAnswered = [](const SimEvent& ev) { marketplaceOverlayStateManager().deliverMarketEvent(ev); };
  p.shopSaleAnswered = [](int64_t gold) { shopOverlayStateManager().deliverSale(gold); };
  p.showBanner = [](const std::string& text, std::optional<engine::Duration> shown) {
    gameBannerState().show(text, shown.value_or(GameBannerState::kDefaultDuration));
  };
  p.dungeonRewardGranted = [](const SimEvent& ev) {
    if (ev.kind() != DungeonRewardGrantedEvent::kKind) return;
    const auto& e = static_cast<const DungeonRewardGrantedEvent&>(ev);
    const DungeonClassDef* def = DungeonClasses::byId(e.classId);
    DungeonCompletionReward r{def ? def->name : e.classId, e.gainedExperience, e.itemClassIds};
    // The card holds the screen until it is claimed: a driver of the real
    // window waits on this line to claim it.
    std::cerr << "[play] card dungeon " << e.classId << " xp " << e.gainedExperience << " items "
              << e.itemClassIds.size() << "\n";
    // One turn later, as the world shows it.
    engine::Executor::current().post([r] { showDungeonCompletionReward(r); });
  };
  fillSoloWorldBridgeUi(p);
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
