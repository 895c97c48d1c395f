#pragma once
// The chest a player has opened and the moves between its container and the
// local bag. No intent carries such a move and a simulation never takes a
// client's bag, so the moves change the client models only in a detached
// world (no intent hook on the world manager); with a hook `open` refuses. A move checks the receiving side's room before it takes the item
// out of the giving side, so a full side leaves the item where it was.
#include <functional>
#include <memory>

#include "components/game/items/client_bag.h"
#include "components/ui/inventory_notifier.h"

namespace vorthune {

class InventoryHolder;
class WorldManager;

class InventoryTransferStateManager {
 public:
  InventoryTransferStateManager() = default;
  InventoryTransferStateManager(const InventoryTransferStateManager&) = delete;
  InventoryTransferStateManager& operator=(const InventoryTransferStateManager&) = delete;

  // One coalesced notification after the frame; the view notifies after each gesture.
  InventoryNotifier notifier;
  // Told when a move was refused ("Inventory is full", "The chest is full").
  std::function<void(const std::string&)> onRefused;

  void initState(WorldManager& worldManager, InventoryHolder& character);
  void clear();
  InventoryHolder* character() const { return _character; }
  // Opens the container; false (and nothing changes) in a connected world.
  bool open(std::shared_ptr<Inventory> container);
  void close();
  bool isOpen() const { return _open; }
  // The last container opened; it stays after closing until the next open.
  Inventory* currentInventory() const { return _current.get(); }

  // Container position to the bag, and bag position to the container; a
  // position without an item, or a side without room, moves nothing.
  bool exportItem(int64_t containerPosition);
  bool importItem(int64_t bagPosition);
  void moveTransferItem(const ItemPtr& item, int64_t from, int64_t to);

  // Whether `to` takes `item`: it merges into a stack there or a row is free.
  static bool hasRoomFor(const Inventory& to, const Item& item);

 private:
  bool detached() const;
  bool moveAcross(Inventory& from, int64_t position, Inventory& to, const char* fullText);
  InventoryHolder* _character = nullptr;
  WorldManager* _worldManager = nullptr;
  std::shared_ptr<Inventory> _current;
  bool _open = false;
};

// The process-wide manager of the running game.
InventoryTransferStateManager& containerTransferStateManager();

}  // namespace vorthune
