// What the solo world tells its panels, defined over the panels: the world
// calls these and includes none of them.
#include <iostream>
#include <utility>

#include "components/game/world/solo_world_panels.h"
#include "components/ui/arena/arena_panel.h"
#include "components/ui/boss_chest/boss_chest_state.h"
#include "components/ui/character/combat_display_state.h"
#include "components/ui/celebration_cards.h"
#include "components/ui/chat/chat_state.h"
#include "components/ui/ingame/hud_info_popup.h"
#include "components/ui/inventory/inventory_overlays.h"
#include "components/ui/marketplace/marketplace_overlay_state.h"
#include "components/ui/minimap/quest_map_markers.h"
#include "components/ui/night_reign/night_reign_client.h"
#include "components/ui/party/party_states.h"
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

namespace solo_panels {

void showInfoPopup(const std::string& text, engine::Duration shown) { hudInfoPopupState().show(text, shown); }
void travelBegan(const std::string& floorName) { travelState().begin(floorName); }
void travelEnded() { travelState().end(); }
void offerAltarAnswered(const OfferAltairResultEvent& e) { offerAltairOverlayState().applyResult(e); }
void summonAltarAnswered(const SummonAltairResultEvent& e) { summonAltairOverlayState().apply(e); }
void teleportStoneUnlocked(const std::string& stoneId) { showTeleportStoneUnlockFor(stoneId); }
// The captain's chart follows the simulation's answers to its voyage.
void voyageSailed() { shipVoyageOverlayState().reportSailed(); }
void voyageRejected(const std::string& reason) { shipVoyageOverlayState().reportRejected(reason); }
// Scans the catalog for the entry whose chartItemId matches and opens the overlay on the first
// hit. An id that no entry carries falls out of the loop and opens nothing, with no message to the
// caller.
void openChart(int64_t chartItemId, bool legible) {
  for (const HeartbornEntry& h : HeartbornCatalog::entries())
    if (h.chartItemId == chartItemId) return shipVoyageOverlayState().openChart(h, legible);
}
BossChestSource& bossChests() { return bossChestState(); }
void chatSystemLine(const std::string& line) { chatState().addSystem(line); }
SpeechBubbles& speechBubbles() { return chatState().bubbles(); }
// True only while a remaining time is set and above zero. No countdown at all and one that has run
// down to 0 both answer false, so the optional has to be tested before it is read.
bool arenaCountdownRunning() {
  const auto& r = arenaTimerState().remainingSeconds;
  return r && *r > 0;
}
void arenaCountdownEnded() { arenaTimerState().clear(); }
// Assigns into the slot that the arena panel submits through, so a later bind replaces the earlier
// one.
void bindArenaStart(std::function<bool()> start) { arenaStartMatchSubmit() = std::move(start); }
void combatDisplayCleared() { authoritativeCombatDisplay().clear(); }
void partySocialReset() { resetPartySocialStates(); }
void loadQuestMarkers(const std::function<std::optional<std::string>(const std::string&)>& zoneText,
                      const std::function<void(const std::string&)>& diagnostic) {
  loadQuestMarkerAtlas(zoneText, diagnostic);
}
std::optional<double> nightReignLightCap(int64_t floorId) { return nightReignLightRadiusCapFor(floorId); }
// Both arguments are moved on, so the overlay receives this call's share of the bag, and the
// result is the overlay's own answer.
bool openGivingChest(std::shared_ptr<Inventory> bag, std::function<bool(int64_t)> take) {
  return inventory_ui::openGivingChestOverlay(std::move(bag), std::move(take));
}
void marketAnswered(const SimEvent& ev) { marketplaceOverlayStateManager().deliverMarketEvent(ev); }
void shopSaleAnswered(int64_t gold) { shopOverlayStateManager().deliverSale(gold); }
// The default duration stands in only when no duration is given. An explicit zero counts as given
// and is passed on as zero.
void showBanner(const std::string& text, std::optional<engine::Duration> shown) {
  gameBannerState().show(text, shown.value_or(GameBannerState::kDefaultDuration));
}
// Takes the general event type, so the kind test must come before the static_cast, which checks
// nothing at run time. Events of another kind are ignored without a trace.
void dungeonRewardGranted(const SimEvent& ev) {
  if (ev.kind() != DungeonRewardGrantedEvent::kKind) return;
  const auto& e = static_cast<const DungeonRewardGrantedEvent&>(ev);
  // The lookup can come back null for a class id, and the card then shows the raw id in place of a
  // name.
  const DungeonClassDef* def = DungeonClasses::byId(e.classId);
  // Copies what the card needs out of the event. The posted task captures this copy by value
  // because it runs after this call has returned, when the event reference may no longer be valid.
  DungeonCompletionReward r{def ? def->name : e.classId, e.gainedExperience, e.itemClassIds};
  // The card holds the screen until it is claimed: a driver of the real
  // window waits on this line to claim it.
  std::cerr << "[play] card dungeon " << e.classId << " xp " << e.gainedExperience << " items " << e.itemClassIds.size()
            << "\n";
  // One turn later, as the world shows it.
  engine::Executor::current().post([r] { showDungeonCompletionReward(r); });
}

}  // namespace solo_panels

}  // namespace vorthune
