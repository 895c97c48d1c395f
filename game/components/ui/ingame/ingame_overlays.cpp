#include "components/ui/ingame/ingame_overlays.h"

#include <algorithm>

#include "components/ui/game_ui_settings.h"
#include "components/ui/ingame/arena_panel.h"
#include "components/ui/ingame/celebration_cards.h"
#include "components/ui/ingame/death_overlay.h"
#include "components/ui/ingame/hud_info_popup.h"
#include "components/ui/ingame/ingame_states.h"
#include "components/ui/ingame/reconnect_screen.h"
#include "components/ui/ingame/status_chips.h"
#include "platform/ui/layout.h"

namespace vorthune {

using namespace engine::ui;

GameScreenOverlayLayers gameScreenOverlayLayers(const GameScreenLayout& layout) {
  GameScreenOverlayLayers out;
  const Rect& w = layout.worldWindow;
  const double top = std::max(w.top, gameTopBarHeight().value());
  const double left = layout.leftPaneRect ? layout.leftPaneRect->right : 0;
  // The chips sit in the top-right HUD row while no pane is docked on the right.
  if (!layout.rightPaneRect)
    out.belowBanner.push_back(positioned({NAN, top + 8, layout.screenSize.width - w.right + 8, NAN, NAN, NAN},
                                         hudStatusChipRow()));
  out.belowBanner.push_back(positioned({w.left + 8, top + 30, NAN, NAN, NAN, NAN}, ammoHud()));
  out.belowBanner.push_back(positioned({w.left, top + 3, layout.screenSize.width - w.right, NAN, NAN, 40},
                                       ignorePointer(arenaTimerHud())));
  out.belowBanner.push_back(positioned({w.left, top + 43, layout.screenSize.width - w.right, NAN, NAN, 40},
                                       ignorePointer(dungeonTimerHud())));
  const auto& settings = gameUiSettings();
  HudInfoPopupPlacement place;
  place.touchScheme = settings.scheme == ControlScheme::mobile;
  place.portrait = layout.screenSize.height > layout.screenSize.width;
  place.hudScale = double(settings.hudScalePercent) / 100;
  const double popupBottom = layout.rightPaneRect ? 12 : hudInfoPopupBottomOffset(place);
  out.belowBanner.push_back(positioned({left + 6, NAN, NAN, popupBottom, 360, NAN}, hudInfoPopupCorner()));
  for (V v : {deathOverlay(), arenaVictoryOverlay(), upgradeSuccessOverlay(), rebirthRewardOverlay(),
              spellUnlockOverlay(), classUnlockOverlay(), dungeonCompletionOverlay()})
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
}

}  // namespace vorthune
