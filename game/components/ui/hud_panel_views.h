#pragma once
// The one way a panel's own code shows it in the game screen: the view of a
// panel, given the close that goes through the panel manager. A panel opens
// by its overlay state (stashOverlayState().open() and the like) or by
// TopOverlayStateManager::open; set an empty view to take the panel back.
#include <functional>

#include "components/ui/top_overlay_state.h"
#include "platform/ui/element.h"

namespace vorthune {

using HudPanelView = std::function<engine::ui::V(engine::ui::BuildContext& c, std::function<void()> close)>;
void setHudPanelView(GamePanel panel, HudPanelView view);
bool hasHudPanelView(GamePanel panel);
// The panel's view; an empty one when none is set.
const HudPanelView& hudPanelView(GamePanel panel);

}  // namespace vorthune
