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

bool openChestOverlay(std::shared_ptr<vorthune::Inventory> container) {
  if (!containerTransferStateManager().open(std::move(container))) return false;
  inventoryTransferStateManager().open();
  return true;
}

bool openGivingChestOverlay(std::shared_ptr<vorthune::Inventory> container, std::function<bool(int64_t)> take) {
  if (!containerTransferStateManager().openGiving(std::move(container), std::move(take))) return false;
  inventoryTransferStateManager().open();
  return true;
}

namespace {

// The bag of each map chest of the loaded floor, made from its class ids on
// the first open, so that what was taken stays taken while the floor lives.
struct MapChestBag {
  std::weak_ptr<ClientItem> chest;
  std::shared_ptr<vorthune::Inventory> bag;
};
std::map<const ClientItem*, MapChestBag>& mapChestBags() {
  static const WorldStateSlot<std::map<const ClientItem*, MapChestBag>> slot;
  return slot.get();
}

}  // namespace

bool openMapChest(const std::shared_ptr<ClientItem>& chest) {
  if (!chest) return false;
  auto& bags = mapChestBags();
  std::erase_if(bags, [](const auto& e) { return e.second.chest.expired(); });
  MapChestBag& entry = bags[chest.get()];
  if (!entry.bag || entry.chest.lock() != chest) {
    auto bag = std::make_shared<vorthune::Inventory>(std::max<int64_t>(10, int64_t(chest->inventory.size())));
    bag->id = "Chest";
    for (int64_t classId : chest->inventory)
      if (ItemPtr item = ItemFactory::create(classId, false)) bag->addItem(item);
    entry = MapChestBag{chest, std::move(bag)};
  }
  return openChestOverlay(entry.bag);
}

void bindChestTaps(WorldManager& world) {
  for (auto& [tile, item] : world.groundItems) {
    if (!item || !item->isChest) continue;
    std::weak_ptr<ClientItem> weak = item;
    item->onTapped = [weak] { openMapChest(weak.lock()); };
  }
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
  return inventoryOverlayHost(
      make<InventoryTransfer>(transfer, equipmentStateManager(), std::move(onClosed), inventoryOverlayMobile()),
      [] { containerTransferStateManager().close(); });
}

}  // namespace vorthune::inventory_ui
