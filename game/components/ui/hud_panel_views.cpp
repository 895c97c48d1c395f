#include "components/ui/hud_panel_views.h"

#include <array>

#include "components/game/scheduler/world_states.h"

namespace vorthune {

namespace {
// The running world's: a panel view points into that world's controls.
std::array<HudPanelView, kGamePanelCount>& hudPanelViews() {
  static const WorldStateSlot<std::array<HudPanelView, kGamePanelCount>> slot;
  return slot.get();
}
}  // namespace

void setHudPanelView(GamePanel panel, HudPanelView view) { hudPanelViews()[size_t(panel)] = std::move(view); }
bool hasHudPanelView(GamePanel panel) { return bool(hudPanelViews()[size_t(panel)]); }
const HudPanelView& hudPanelView(GamePanel panel) { return hudPanelViews()[size_t(panel)]; }

}  // namespace vorthune
