#pragma once
// One item instance: a bag stack, an equipped item or a stash slot. The world
// model keeps it, the item rules change it and events carry it (the event
// codec's row snapshot is this record), so a new item field is added here once.
#include <boost/json/fwd.hpp>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "sim/protocol/crafted_item_data.h"

namespace vorthune {

struct HeadlessInventoryEntry {
  std::optional<std::string> itemInstanceId;
  int64_t itemClassId = 0;
  int64_t count = 1;
  int64_t enhanceLevel = 0;
  int64_t materialTier = 0;
  std::optional<double> wearRemainingSeconds;
  std::optional<std::string> attackElement;
  std::vector<int64_t> appliedShardClassIds;
  std::optional<std::string> boundPlayerName;
  std::optional<items::CraftedItemData> craft;

  HeadlessInventoryEntry copy() const { return *this; }
  friend bool operator==(const HeadlessInventoryEntry&, const HeadlessInventoryEntry&) = default;

  struct Init {
    std::optional<std::string> itemInstanceId;
    int64_t count = 1;
    int64_t enhanceLevel = 0;
    int64_t materialTier = 0;
    std::optional<std::string> attackElement;
    std::optional<std::string> boundPlayerName;
    std::optional<items::CraftedItemData> craft;
    std::optional<double> wearRemainingSeconds;
  };
  // A fresh row: the fields as given, a missing instance id from the secure
  // source (never a seeded generator: ids must not be guessable or repeat
  // across worlds), a missing element the class's own (sim/items/item_row.cpp).
  static HeadlessInventoryEntry instantiate(int64_t itemClassId, Init init);

  // The event row ("boundPlayerName" only when not empty); the reader takes a
  // map and throws codec::WireError on a present value of the wrong kind.
  boost::json::value toWire() const;
  static std::optional<HeadlessInventoryEntry> fromWire(const boost::json::value* v);
};

// Equipment slot number (0 necklace .. 11 wings) to the stack worn there.
using EquipmentMap = std::map<int64_t, HeadlessInventoryEntry>;

// The names events use for the same records.
using InventoryEntrySnapshot = HeadlessInventoryEntry;
using EquipmentSnapshots = EquipmentMap;

}  // namespace vorthune
