/*
 * Ties the chest panel to the state behind it, in both directions. Opening a chest fills the
 * container state first and then raises the overlay's flag; the panel is built while that state is
 * open and a character is bound. A host view wraps the panel, and its disposal closes the state
 * again, whichever way the panel was hidden.
 */
#include "components/ui/inventory/inventory_overlays.h"

#include <algorithm>
#include <map>

#include "components/game/items/container_transfer_state.h"
#include "components/game/items/equipment_state_manager.h"
#include "components/game/items/item_factory.h"
#include "components/game/map/world_manager.h"
#include "components/game/scheduler/world_states.h"
#include "components/ui/game_ui_settings.h"
#include "components/ui/inventory/inventory_transfer_state.h"
#include "components/ui/inventory/container_transfer_view.h"
#include "platform/runtime/executor.h"

namespace vorthune::inventory_ui {

using namespace engine::ui;

bool openGivingChestOverlay(std::shared_ptr<vorthune::Inventory> container, std::function<bool(int64_t)> take) {
  // The flag is raised after the container state has accepted the chest; a refusal returns before
  // it, so no overlay opens without content.
  if (!containerTransferStateManager().openGiving(std::move(container), std::move(take))) return false;
  inventoryTransferStateManager().open();
  return true;
}

namespace {

// Whatever hides the panel (its own close, Escape, another panel) leaves
// the feature state closed too, after the frame that removed the panel.
class InventoryOverlayHostView : public StatefulView {
 public:
  InventoryOverlayHostView(V child, std::function<void()> closeState)
      : child(std::move(child)), closeState(std::move(closeState)) {}
  V child;
  std::function<void()> closeState;
  std::unique_ptr<ViewStateBase> createState() const override;
};

class InventoryOverlayHostState : public ViewState<InventoryOverlayHostView> {
 public:
  V build(BuildContext&) override { return view().child; }
  void dispose() override {
    // The callback is copied out because this state and its view may be gone when the frame ends.
    // Waiting until then keeps the state change from reaching the tree while it is being taken
    // apart.
    if (auto close = view().closeState)
      engine::Executor::current().addPostFrameCallback([close](engine::Duration) { close(); });
  }
};

std::unique_ptr<ViewStateBase> InventoryOverlayHostView::createState() const {
  return std::make_unique<InventoryOverlayHostState>();
}

}  // namespace

bool inventoryOverlayMobile() { return gameUiSettings().scheme == ControlScheme::mobile; }

V inventoryOverlayHost(V panel, std::function<void()> closeState) {
  return make<InventoryOverlayHostView>(std::move(panel), std::move(closeState));
}

V containerTransferOverlayPanel(std::function<void()> onClosed) {
  InventoryTransferStateManager& transfer = containerTransferStateManager();
  if (!equipmentStateManager().bound() || !transfer.isOpen()) return nullptr;
  // The host closes the container state by itself, so `onClosed` is left to the panel.
  return inventoryOverlayHost(
      make<InventoryTransfer>(transfer, equipmentStateManager(), std::move(onClosed), inventoryOverlayMobile()),
      [] { containerTransferStateManager().close(); });
}

}  // namespace vorthune::inventory_ui
