#pragma once
// Between the simulation's inventory rows and client items: a new item from
// a row, a row onto an item, an item back to a row, the rule that keeps an
// item on screen for an incoming row, and the repair of missing or repeated
// instance ids.
#include <optional>
#include <string>
#include <vector>

#include "components/game/items/item.h"
#include "sim/protocol/inventory_entry.h"

namespace vorthune {

// What the reuse rule compares of a client item.
struct InventorySnapshotItemView {
  std::optional<std::string> instanceId;
  int64_t classId = 0;
  int64_t enhanceLevel = 0;
  int64_t materialTier = 0;
  std::optional<std::string> attackElement;
  std::vector<int64_t> appliedShardClassIds;
  static InventorySnapshotItemView of(const Item& item);
};

// A new item for the row; none when it could not be made.
ItemPtr itemFromInventorySnapshot(const InventoryEntrySnapshot& entry);
void applyInventorySnapshotToItem(Item& item, const InventoryEntrySnapshot& entry);
HeadlessInventoryEntry headlessInventoryEntryFromItem(const Item& item);
// An id in the row (trimmed) decides alone; without one the instance fields
// must all agree, shard order included. Counts are never compared.
bool matchesInventorySnapshotView(const InventorySnapshotItemView& view, const InventoryEntrySnapshot& entry);
bool matchesInventorySnapshotForReuse(const Item& item, const InventoryEntrySnapshot& entry);
// Takes the pool item the row may keep (by id, else by fields) out of the
// pool, refreshed from the row; none when no pool item fits.
ItemPtr takeReusableItem(std::vector<ItemPtr>& pool, const InventoryEntrySnapshot& entry);
// The first holder of an id keeps it; later holders and malformed ids get
// fresh ones. True when any id was written.
bool backfillItemInstanceIds(const std::vector<ItemPtr>& items);

}  // namespace vorthune
