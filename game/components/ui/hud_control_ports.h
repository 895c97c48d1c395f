#pragma once
// What the in-game screen gives the controls that plug into it, and what
// they give it back; the HUD leaves a slot free until its control fills it.
#include <cstdint>
#include <memory>
#include <optional>

#include "platform/ui/element.h"

namespace vorthune {

namespace inventory_ui {
class InventorySelection;
}
// Where the minimap looks; its room defines it.
struct MinimapFocus;

// The controls of the action bar, spellbook and touch layout, as the game
// screen asks them: the controls' mount answers over the running hero in
// every way the game runs (`GameControlsMount::HudOfHero`). A view given
// as null leaves its place free.
class HudControls {
 public:
  virtual ~HudControls() = default;
  // The action bar over the world, given its left and right insets.
  virtual engine::ui::V actionBar(double left, double right) = 0;
  // The spells grid of the right pane: columns, slot size, gap.
  virtual engine::ui::V spellsGrid(int columns, double slot, double gap) = 0;
  virtual engine::ui::V touchControls() = 0;
  // The bag of the left pane and the gear of the right pane (cells of that size).
  virtual engine::ui::V dockedBag() = 0;
  virtual engine::ui::V dockedGear(double slotSize) = 0;
  // The character's offense card under the gear of the right pane.
  virtual engine::ui::V dockedOffense() = 0;
  // The automation toggles beside the action bar.
  virtual engine::ui::V automationToggles() = 0;
  // Where the minimap looks (the floor on view and the hero's tile); none
  // while no hero stands in a running world.
  virtual std::optional<MinimapFocus> minimapFocus() const = 0;
  // Plans the hero's walk to a tile of its floor; false when there is no way.
  virtual bool walkToTile(int64_t x, int64_t y) = 0;
  // The hotkeys were suspended or given back: the action bar's held keys follow.
  virtual void hotkeysSuspendedChanged(bool suspended) = 0;
  // An armed ground spell is let go (a panel opened over the world).
  virtual void clearLaunchMode() = 0;
  // The character's space action; false when no character takes it.
  virtual bool handleSpaceAction() = 0;
};

// What the game screen shares with its controls while it runs.
struct HudControlPorts {
  // The controls plugged in; none: the HUD leaves their places free.
  HudControls* controls = nullptr;
  // Digit, potion and walk keys do nothing while this is set; change it
  // through setHotkeysSuspended so the action bar's held keys follow.
  bool hotkeysSuspended = false;
  void setHotkeysSuspended(bool suspended) {
    hotkeysSuspended = suspended;
    if (controls) controls->hotkeysSuspendedChanged(suspended);
  }
  // A game panel is open over the world (not the chat input).
  bool panelOpen = false;
  // The bag's selection of the mounted HUD, shared by the docked bag, the
  // gear and the bag panel (Escape closes its details).
  inventory_ui::InventorySelection* bagSelection = nullptr;
  // The HUD's context while it is mounted: where the controls open dialogs.
  engine::ui::BuildContext* dialogContext = nullptr;
  std::shared_ptr<const bool> dialogContextAlive;
};
HudControlPorts& hudControlPorts();

}  // namespace vorthune
