#pragma once
// The client state of the account stash view: open or not, a request in
// flight, the last error and snapshot, the active tab and the stash tile it
// was opened at. Every action is one stash intent; the stash itself changes
// only through the simulation's StashUpdatedEvent.
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/runtime/future.h"
#include "sim/client_runtime.h"
#include "sim/protocol/event.h"
#include "sim/protocol/event_payloads.h"
#include "sim/protocol/intent.h"
#include "sim/protocol/intent_records.h"
#include "sim/shops/stash_authority.h"
#include "sim/protocol/inventory_entry.h"
#include "utils/change_notifier.h"

namespace vorthune {

// One tab of a stash snapshot, read out of its JSON form.
struct StashTabSnapshot {
  int64_t tabId = 0;
  int64_t width = 10, height = 10;
  std::vector<std::optional<HeadlessInventoryEntry>> slots;
};
// The tabs of a snapshot in order; unreadable tabs and rows are skipped.
std::vector<StashTabSnapshot> stashTabsOf(const AccountStashSnapshot& stash);
std::optional<StashTabSnapshot> stashTabById(const AccountStashSnapshot& stash, int64_t tabId);
int64_t stashGoldOf(const AccountStashSnapshot& stash);

// The stash rules the panels need to pick a slot and an amount (the stash
// authority's own, so that what the panel offers is what the rules allow).
// How many units of a stash stack fit into the bag (or into one bag row):
// potions keep their carry cap; a stack needs a row of its class or a free row.
int64_t maxWithdrawCount(const std::vector<HeadlessInventoryEntry>& bag, int64_t inventorySize,
                         const HeadlessInventoryEntry& entry, std::optional<int64_t> inventoryIndex = std::nullopt);
// The gold price of the next tab by the tab count; none at six tabs.
std::optional<int64_t> nextStashExpansionCost(const AccountStashSnapshot& stash);
std::string stashExpansionButtonLabel(int64_t cost);  // "Expand for 50k"
// The first stack a stackable entry can join, the preferred tab first.
std::optional<StashSlotRef> findStackTarget(const HeadlessInventoryEntry& entry, const AccountStashSnapshot& stash,
                                            std::optional<int64_t> preferredTabId = std::nullopt);

class StashStateManager : public ChangeNotifier {
 public:
  using AmountResolver = std::function<engine::Future<std::optional<int64_t>>(
      const HeadlessInventoryEntry& entry, int64_t maxCount, std::optional<int64_t> inventoryIndex)>;

  bool isOpen = false;
  bool isLoading = false;
  std::optional<std::string> error;
  std::optional<AccountStashSnapshot> snapshot;
  std::optional<int64_t> tileX, tileY;
  int64_t requestSeq = 0;
  // The world's intent door, handed in by the screen that shows the panel.
  const ClientRuntime* runtime = nullptr;
  AmountResolver withdrawAmountResolver;
  // The panel that installed the resolver, so that a panel going away
  // removes only its own.
  const void* providersOwner = nullptr;

  void openAt(int64_t floorId, int64_t tileX, int64_t tileY);
  void deposit(int64_t inventoryIndex, std::optional<std::string> itemInstanceId, int64_t stashSlot);
  void withdraw(std::optional<int64_t> count, std::optional<int64_t> inventoryIndex, int64_t stashSlot);
  // A withdrawal into the bag the panel shows (its entries and size): a
  // stack asks the resolver how many of what fits.
  engine::Future<void> withdrawFromUi(int64_t stashSlot, std::vector<HeadlessInventoryEntry> bagEntries,
                                      std::optional<int64_t> inventoryIndex, int64_t inventorySize);
  void moveWithinStash(int64_t fromSlot, int64_t toSlot);
  void depositAll(ItemCategory category);
  void withdrawAll(ItemCategory category);
  void depositGold(int64_t amount);
  void withdrawGold(int64_t amount);
  void expandNextTab();
  void close();
  void applyEvent(const SimEvent& event);

  std::optional<StashTabSnapshot> activeTab() const;
  int64_t activeTabId() const { return _activeTabId; }
  void setActiveTabId(int64_t id);
  std::optional<HeadlessInventoryEntry> entryForStashSlot(int64_t slot) const;
  std::optional<int64_t> floorId() const { return _floorId; }

 private:
  std::string nextRequestId();
  bool placeKnown() const { return _floorId && tileX && tileY; }
  template <class T>
  T placed();
  void send(std::shared_ptr<const StashIntent> intent);
  void beginRequest();

  int64_t _activeTabId = 0;
  std::optional<int64_t> _floorId;
};

StashStateManager& stashStateManager();

}  // namespace vorthune
