#pragma once
// What the in-game screen gives the controls that plug into it, and what
// they give it back; the HUD leaves a slot free until its control fills it.
#include <functional>
#include <memory>
#include <optional>

#include "platform/ui/element.h"

namespace vorthune {

namespace inventory_ui {
class InventorySelection;
}
// Where the minimap looks; its room defines it.
struct MinimapFocus;

// What the controls of the action bar, spellbook and touch layout give the
// game screen. Each slot stays empty until those controls plug in; the HUD
// then leaves the place free.
struct HudControlPorts {
  // The action bar over the world, given its left and right insets.
  std::function<engine::ui::V(double left, double right)> actionBar;
  // The spells grid of the right pane: columns, slot size, gap.
  std::function<engine::ui::V(int columns, double slot, double gap)> spellsGrid;
  std::function<engine::ui::V()> touchControls;
  // The bag of the left pane and the gear of the right pane.
  std::function<engine::ui::V()> dockedBag;
  std::function<engine::ui::V(double slotSize)> dockedGear;  // cells of that size
  // The character's offense card under the gear of the right pane.
  std::function<engine::ui::V()> dockedOffense;
  // The automation toggles beside the action bar.
  std::function<engine::ui::V()> automationToggles;
  // Where the minimap looks (the floor on view and the hero's tile).
  std::function<std::optional<MinimapFocus>()> minimapFocus;
  // Plans the hero's walk to a tile of its floor; false when there is no way.
  std::function<bool(int64_t x, int64_t y)> walkToTile;
  // Digit, potion and walk keys do nothing while this is set; change it
  // through setHotkeysSuspended so the action bar's held keys follow.
  bool hotkeysSuspended = false;
  std::function<void(bool suspended)> onHotkeysSuspended;
  void setHotkeysSuspended(bool suspended) {
    hotkeysSuspended = suspended;
    if (onHotkeysSuspended) onHotkeysSuspended(suspended);
  }
  std::function<void()> clearLaunchMode;
  // A game panel is open over the world (not the chat input).
  bool panelOpen = false;
  // The bag's selection of the mounted HUD, shared by the docked bag, the
  // gear and the bag panel (Escape closes its details).
  inventory_ui::InventorySelection* bagSelection = nullptr;
  // The HUD's context while it is mounted: where the controls open dialogs.
  engine::ui::BuildContext* dialogContext = nullptr;
  std::shared_ptr<const bool> dialogContextAlive;
  // The character's space action; false when no character takes it.
  std::function<bool()> handleSpaceAction;
};
HudControlPorts& hudControlPorts();

}  // namespace vorthune
