#pragma once
// A player's bag and equipment to and from the character sheet: item rows,
// the legacy parallel arrays that old readers still expect and old sheets
// still hold, the snapshot form of events, and the payload of a shard's
// snapshot. Rows are read by the item row readers (item_row.h).
#include <boost/json/object.hpp>
#include <boost/json/value.hpp>
#include <optional>
#include <vector>

#include "sim/protocol/inventory_entry.h"

namespace vorthune::items {

InventoryEntrySnapshot inventoryEntryToSnapshot(const HeadlessInventoryEntry& e);
boost::json::array inventoryToSheet(const std::vector<HeadlessInventoryEntry>& bag);

struct LegacyBagFields {
  boost::json::array itemIds, counts, enhanceLevels, materialTiers, attackElements, appliedShardClassIds;
};
struct LegacyEquipmentFields {
  boost::json::object itemIds, counts, enhanceLevels, materialTiers, attackElements, appliedShardClassIds;
};
LegacyBagFields inventoryLegacyFields(const std::vector<HeadlessInventoryEntry>& bag);
LegacyEquipmentFields equipmentLegacyFields(const EquipmentMap& equipment);

// Whole-sheet readers; throw ItemRowTypeError on a value of the wrong kind.
std::vector<HeadlessInventoryEntry> inventoryFromSheet(const boost::json::object& sheet);
EquipmentMap equipmentFromSheet(const boost::json::object& sheet);
boost::json::array legacyInventoryRows(const boost::json::object& sheet);
std::optional<boost::json::object> legacyEquipmentMap(const boost::json::object& sheet);

// {"inventory": rows, "equipment": rows by slot}.
boost::json::object snapshotInventoryPayload(const std::vector<HeadlessInventoryEntry>& bag,
                                             const EquipmentMap& equipment);

}  // namespace vorthune::items
