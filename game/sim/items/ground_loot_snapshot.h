#pragma once
// The pile record's conversions: a copy moved or freed, the pile an event
// announces and the event that announces a pile, and the pile made from a
// bag or equipment entry.
#include <cstdint>
#include <optional>
#include <string>

#include "sim/items/ground_loot.h"
#include "sim/protocol/event_items.h"
#include "sim/protocol/inventory_entry.h"

namespace vorthune::items {

struct GroundLootCopy {
  std::optional<int64_t> floorId, tileX, tileY;
  std::optional<double> placedAtSimSeconds;
  bool clearOwners = false;
};
GroundLootSnapshot copyWith(const GroundLootSnapshot& pile, const GroundLootCopy& changes);
GroundLootSnapshot fromSpawnedEvent(const GroundLootSpawnedEvent& e, std::optional<double> ownedUntilSimSeconds,
                                    std::optional<double> placedAtSimSeconds);
GroundLootSpawnedEvent toSpawnedEvent(const GroundLootSnapshot& pile);
// An item pile of `count` pieces of the entry (its instance id, wear and shards kept).
GroundLootSnapshot fromInventoryEntry(const HeadlessInventoryEntry& entry, int64_t count, int64_t floorId,
                                      const std::string& lootKey, int64_t tileX, int64_t tileY);

}  // namespace vorthune::items
