#pragma once
// The chest view: the bag and the open container side by side; a tap passes
// an item across, a drag moves it across or (within one grid) to a place.
#include <functional>

#include "components/game/items/container_transfer_state.h"
#include "components/game/items/equipment_state_manager.h"
#include "platform/ui/element.h"

namespace vorthune::inventory_ui {

class InventoryTransfer : public engine::ui::StatefulView {
 public:
  InventoryTransfer(InventoryTransferStateManager& transfer, EquipmentStateManager& equipment,
                    std::function<void()> onClose, bool mobileScheme = false)
      : transfer(&transfer), equipment(&equipment), onClose(std::move(onClose)), mobileScheme(mobileScheme) {}
  InventoryTransferStateManager* transfer;
  EquipmentStateManager* equipment;
  // After the view closed itself: the overlay hides it.
  std::function<void()> onClose;
  bool mobileScheme;
  std::unique_ptr<engine::ui::ViewStateBase> createState() const override;
};

}  // namespace vorthune::inventory_ui
