#pragma once
// The pile record's conversions: a copy moved or freed, the pile an event
// announces and the event that announces a pile, and the pile made from a
// bag or equipment entry.
#include <cstdint>
#include <optional>
#include <string>

#include <boost/json/object.hpp>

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
// The event that tells where a pile moved (a closed instance's, to the city).
GroundLootRelocatedEvent toRelocatedEvent(const RelocatedPile& moved);
// An item pile of `count` pieces of the entry (its instance id, wear and shards kept).
GroundLootSnapshot fromInventoryEntry(const HeadlessInventoryEntry& entry, int64_t count, int64_t floorId,
                                      const std::string& lootKey, int64_t tileX, int64_t tileY);

// A pile as a server keeps it across a restart: the announced pile, its age
// and what is left of its ownership window, so that a restarted world (whose
// clock starts again at 0) gives it the same time to lie there.
struct KeptPile {
  GroundLootSnapshot pile;
  bool playerDropped = false;
};
boost::json::object keptPileToJson(const GroundLootSnapshot& pile, bool playerDropped, double nowSimSeconds);
// Throws std::invalid_argument (or the wire codec's error) for a pile that
// does not read.
KeptPile keptPileFromJson(const boost::json::object& kept, double nowSimSeconds);

}  // namespace vorthune::items
