#pragma once
// The texts of elemental crystal shards: the blessing a shard gives a weapon
// or an armour piece, the lines of an item's sockets on its card, the
// crucible's one-line preview of a binding and the two messages of a refused
// binding.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "imports/item_services.h"

namespace vorthune {

struct ShardPassiveDisplay {
  std::string label;  // small heading
  std::string title;  // blessing name with its tier numeral
  std::string text;   // the effect sentence
  bool operator==(const ShardPassiveDisplay&) const = default;
};

struct ShardPassiveCopy {
  static std::vector<ShardPassiveDisplay> linesFor(const std::vector<int64_t>& sockets, int64_t itemClassId,
                                                   std::optional<ItemKind> kind);
  static std::optional<ShardPassiveDisplay> weaponBlessing(int64_t shardId, bool awakened);
  static std::optional<ShardPassiveDisplay> armorBlessing(int64_t shardId, bool awakened);
  static std::string title(const std::string& name, int64_t tierIndex);
  static std::string pct(double v);
};

struct ShardForgeUi {
  // Without a kind, the item table's kind of the class.
  static std::vector<ShardPassiveDisplay> passiveLinesFor(const std::vector<int64_t>& sockets, int64_t itemClassId,
                                                          std::optional<ItemKind> kind = std::nullopt);
  static bool isRegularShard(int64_t itemClassId) { return itemClassId >= 9600 && itemClassId <= 9617; }
  static bool isClusterShard(int64_t itemClassId) { return itemClassId >= 9618 && itemClassId <= 9635; }
  static std::string effectPreviewForShardId(int64_t shardId);
  static std::string insufficientGoldMessage(int64_t goldHeld, int64_t goldNeeded);
  static std::string priceChangedMessage(int64_t goldAsked);
};

}  // namespace vorthune
