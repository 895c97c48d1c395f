#pragma once
// Who closes the bag's panel when an item used from it takes the player
// elsewhere (a dungeon scroll that opened its instance).
namespace vorthune {

class InventoryPanelCloser {
 public:
  virtual ~InventoryPanelCloser() = default;
  virtual void closeInventory() = 0;
};

}  // namespace vorthune
