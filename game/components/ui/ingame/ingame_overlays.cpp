#include "components/ui/ingame/ingame_overlays.h"

#include <algorithm>

#include "components/game/creatures/net_player_proxy.h"
#include "components/ui/ingame/arena_panel.h"
#include "components/ui/ingame/celebration_cards.h"
#include "components/ui/ingame/death_overlay.h"
#include "components/ui/ingame/hud_info_popup.h"
#include "components/ui/ingame/ingame_states.h"
#include "components/ui/ingame/npc_service_card.h"
#include "components/ui/ingame/overlay_frame.h"
#include "components/ui/ingame/world_map_overlay.h"
#include "components/ui/ingame/reconnect_screen.h"
#include "components/ui/quest/quest_complete.h"
#include "components/ui/social/party_hud.h"
#include "components/ui/social/party_states.h"
#include "components/ui/social/player_inspect.h"
#include "components/ui/social/player_trade.h"
#include "components/ui/social/player_trade_panel.h"
#include "components/game/items/equipment_state_manager.h"
#include "platform/ui/notifier.h"
#include "platform/ui/painting.h"
#include "components/ui/travel/altar_overlays.h"
#include "components/ui/travel/travel_overlay.h"
#include "platform/ui/layout.h"

namespace vorthune {

using namespace engine::ui;

// Another player's card, opened by a long press on its figure. Each row
// closes the card and hands its work to the state that owns it; Inspect is
// dimmed while the local player may not inspect, yet still runs (its
// refusal says why).
V playerActionCard() {
  auto& menu = playerActionMenuState();
  auto sources = std::make_shared<MergedListenable>(
      std::vector<Listenable*>{&menu, &partyState(), &equipmentStateManager().statusNotifier});
  return listenableBuilder(sources.get(), [&menu, sources](BuildContext&) -> V {
    const auto& t = menu.target();
    if (!t) return emptyBox();
    auto act = [&menu](std::function<void()> f) {
      return [&menu, f] {
        menu.close();
        if (f) f();
      };
    };
    std::vector<V> rows{overlayText(t->name, 22, 800, kOverlayGold, false), sizedBox(0, 12),
                        overlayButton("Attack", act(t->attack), "player-card-attack"), sizedBox(0, 8),
                        overlayButton("Follow", act(t->follow), "player-card-follow"), sizedBox(0, 8),
                        overlayButton("Invite to party", act([id = t->actorId, name = t->name] { partyState().invite(name, id); }),
                                      "player-card-invite"),
                        sizedBox(0, 8)};
    if (partyState().contains(t->actorId)) {
      rows.push_back(overlayButton("Teleport to party member",
                                   act([id = t->actorId] { partyState().teleportTo(id); }), "player-card-teleport"));
      rows.push_back(sizedBox(0, 8));
    }
    rows.push_back(overlayButton("Message", act([name = t->name] { chatState().beginPrivateMessage(name); }),
                                 "player-card-message"));
    rows.push_back(sizedBox(0, 8));
    // Offline the trade state itself says that trading needs a connection.
    rows.push_back(overlayButton("Trade", act([id = t->actorId] { playerTradeState().requestTrade(id); }),
                                 "player-card-trade"));
    rows.push_back(sizedBox(0, 8));
    const bool canInspect = playerInspectState().localCheck() == PlayerInspectResult::ok;
    rows.push_back(opacity(canInspect ? 1 : 0.45,
                           overlayButton("Inspect", act([id = t->actorId, name = t->name, moving = t->isMoving] {
                             playerInspectState().request(id, moving && moving(), name);
                           }), "player-card-inspect")));
    rows.push_back(sizedBox(0, 12));
    rows.push_back(overlayButton("Close", [&menu] { menu.close(); }, "player-card-close"));
    return keyed("player-card", overlayScrim(overlayPopupScroll(overlayCard(rows, "player-card-card"), 320)));
  });
}

GameScreenOverlayLayers gameScreenOverlayLayers(const GameScreenLayout&) {
  GameScreenOverlayLayers out;
  // Bottom to top, as the game screen stacks them.
  for (V v : {worldMapOverlay(), deathOverlay(), classUnlockOverlay(), teleportStoneUnlockOverlay(),
              offerAltairOverlay(), summonAltairOverlay(),
              arenaVictoryOverlay(), spellUnlockOverlay(), upgradeSuccessOverlay(), rebirthRewardOverlay(),
              dungeonCompletionOverlay(), npcServiceCardOverlay(), questCompleteOverlay(), playerActionCard(),
              partyInviteOverlay(), activitySummonOverlay(), friendTeleportOverlay(), playerTradeInviteOverlay(), playerInspectPanel()})
    out.belowBanner.push_back(positionedFill(v));
  out.top.push_back(positionedFill(connectionLostOverlay()));
  return out;
}

void resetOverlayStates() {
  playerDeath().clear();
  upgradeSuccessState().reset();
  classUnlockState().dismiss();
  rebirthRewardState().reset();
  while (!dungeonCompletionDialogs().open.empty()) dungeonCompletionDialogs().claimTop();
  arenaTimerState().clear();
  dungeonTimerState().show(0);
  arenaVictoryState().dismiss();
  auto& arena = arenaOverlayStateManager();
  arena.rejectReason.reset();
  arena.cooldownRemainingSeconds = 0;
  hudInfoPopupState().reset();
  npcServiceCardState().close();
  questCompleteState().dismiss();
  playerActionMenuState().close();
}

}  // namespace vorthune
