/*
 * Moves items between an opened container and the bag of the local character, in one of two modes.
 * A free container, allowed only without a client runtime, is changed directly in both directions.
 * A giving container only passes requests to its callback, and that callback's presence is what
 * marks the mode. initState must come before either way of opening, and clear drops all the
 * references again.
 */
#include "components/game/items/container_transfer_state.h"

#include "components/game/items/equipment_state_manager.h"
#include "components/game/map/world_manager.h"
#include "components/game/scheduler/world_states.h"

namespace vorthune {

InventoryTransferStateManager& containerTransferStateManager() {
  // The slot is created once, but the manager is fetched through it on each call.
  static const WorldStateSlot<InventoryTransferStateManager> slot;
  return slot.get();
}

// Only addresses are kept, so the world manager and the bag have to stay alive until clear or the
// next initState.
void InventoryTransferStateManager::initState(WorldManager& worldManager, const EquipmentStateManager& bag) {
  _worldManager = &worldManager;
  _bag = &bag;
  _character = &bag.character();
  notifier.notify();
}

void InventoryTransferStateManager::clear() {
  _bag = nullptr;
  _character = nullptr;
  _worldManager = nullptr;
  _open = false;
  _current.reset();
  _take = nullptr;
  notifier.notify();
}

bool InventoryTransferStateManager::open(std::shared_ptr<Inventory> container) {
  if (!container) return false;
  if (!detached()) return false;
  _open = true;
  _current = std::move(container);
  // Drops the callback of an earlier giving chest, which close leaves set; otherwise this
  // container would be treated as giving too.
  _take = nullptr;
  notifier.notify();
  return true;
}

bool InventoryTransferStateManager::openGiving(std::shared_ptr<Inventory> container,
                                               std::function<bool(int64_t)> take) {
  if (!container || !take || !_character) return false;
  _open = true;
  _current = std::move(container);
  _take = std::move(take);
  notifier.notify();
  return true;
}

void InventoryTransferStateManager::close() {
  if (!_open) return;
  _open = false;
  notifier.notify();
}

bool InventoryTransferStateManager::detached() const {
  return _worldManager && _character && !_worldManager->clientRuntime;
}

// These are the two conditions under which addItemAt succeeds, so a change to one must be made in
// the other.
bool InventoryTransferStateManager::hasRoomFor(const Inventory& to, const Item& item) {
  return to.canMerge(item) || to.len() < to.capacity;
}

void InventoryTransferStateManager::refused(const std::string& text) const {
  if (_bag) _bag->showBanner(text);
}

bool InventoryTransferStateManager::moveAcross(Inventory& from, int64_t position, Inventory& to,
                                               const char* fullText) {
  // This pointer keeps the item alive between leaving one side and entering the other.
  ItemPtr item = from.at(position);
  if (!item) return false;
  if (!hasRoomFor(to, *item)) {
    refused(fullText);
    return false;
  }
  from.removeItemAt(position);
  if (to.addItem(item)) return true;
  // The room check above and addItem agree; should they ever not, the item
  // goes back where it was rather than vanish.
  from.addItemAt(item, position);
  return false;
}

bool InventoryTransferStateManager::exportItem(int64_t containerPosition) {
  if (_open && _current && _take) {
    ItemPtr item = _current->at(containerPosition);
    if (!item) return false;
    // Room is checked before asking, so no item is requested that the bag could not take.
    if (!hasRoomFor(_character->inventory(), *item)) {
      refused("Inventory is full");
      return false;
    }
    const bool taken = _take(containerPosition);
    // Sent even when the request was turned down.
    notifier.notify();
    return taken;
  }
  if (!_open || !_current || !detached()) return false;
  return moveAcross(*_current, containerPosition, _character->inventory(), "Inventory is full");
}

bool InventoryTransferStateManager::importItem(int64_t bagPosition) {
  if (!_open || !_current || _take || !detached()) return false;
  return moveAcross(_character->inventory(), bagPosition, *_current, "The chest is full");
}

void InventoryTransferStateManager::moveTransferItem(const ItemPtr& item, int64_t from, int64_t to) {
  if (!_current || !item) return;
  _current->moveItem(item, from, to);
}

}  // namespace vorthune
