#pragma once
// The chest a player has opened and the moves between its container and the
// local bag. A simulation never takes a client's bag, so free moves change
// the client models only in a detached world (no intent hook on the world
// manager); with a hook `open` refuses, and a chest the simulation holds
// opens as a giving chest whose items are asked for one by one. A move checks the receiving side's room before it takes the item
// out of the giving side, so a full side leaves the item where it was.
#include <functional>
#include <memory>

#include "components/game/items/client_bag.h"
#include "components/game/scheduler/inventory_notifier.h"

namespace vorthune {

class EquipmentStateManager;
class InventoryHolder;
class WorldManager;

class InventoryTransferStateManager {
 public:
  InventoryTransferStateManager() = default;
  InventoryTransferStateManager(const InventoryTransferStateManager&) = delete;
  InventoryTransferStateManager& operator=(const InventoryTransferStateManager&) = delete;

  // One coalesced notification after the frame; the view notifies after each gesture.
  InventoryNotifier notifier;
  // The bag's character is the other side; a move refused for room ("Inventory
  // is full", "The chest is full") shows on the bag's banner.
  void initState(WorldManager& worldManager, const EquipmentStateManager& bag);
  void clear();
  InventoryHolder* character() const { return _character; }
  // Opens the container; false (and nothing changes) in a connected world.
  bool open(std::shared_ptr<Inventory> container);
  // A chest whose items the simulation hands out: a move into the bag asks
  // `take` with the chest position (true when the item was handed over, and
  // `take` then empties that position); nothing goes back into the chest.
  bool openGiving(std::shared_ptr<Inventory> container, std::function<bool(int64_t position)> take);
  bool giving() const { return static_cast<bool>(_take); }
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
  void refused(const std::string& text) const;
  const EquipmentStateManager* _bag = nullptr;
  InventoryHolder* _character = nullptr;
  WorldManager* _worldManager = nullptr;
  std::shared_ptr<Inventory> _current;
  std::function<bool(int64_t)> _take;
  bool _open = false;
};

// The running world's manager (see world_states.h).
InventoryTransferStateManager& containerTransferStateManager();

}  // namespace vorthune
