#pragma once
// The elemental shards' ids: which element and tier a regular shard id is,
// the empty socket, and what socketing one costs by item group. A plain
// table, so salvage and sales read it without the shards' combat effects.
#include <cstdint>
#include <optional>
#include <vector>

#include "imports/item_services.h"

namespace vorthune {

struct ElementalShardCatalog {
  static constexpr int64_t kFirstRegularId = 9600;
  static constexpr int64_t kLastRegularId = 9617;
  static constexpr int64_t kEmptySocketId = 9599;

  static std::optional<DamageElement> elementForRegularId(int64_t id);
  static int64_t tierIndexForRegularId(int64_t id);
  static std::optional<int64_t> regularIdFor(DamageElement element, int64_t tier);
  static bool isSalvageableShardId(int64_t id) { return id >= kFirstRegularId && id <= kLastRegularId; }
  static bool targetKindAcceptsShards(ItemKind kind);
  static bool isEmptySocket(int64_t id) { return id == kEmptySocketId; }
  static std::vector<int64_t> withShardSocketed(const std::vector<int64_t>& sockets, int64_t shardId);
  static std::optional<int64_t> socketCostCapForGroup(int64_t group);
  static int64_t applyGoldCostForGroupAndShardTier(int64_t group, int64_t tier);
  static int64_t applyGoldCostForRegularShard(int64_t shardId, int64_t group);
  static double iceSlowFactorForPercent(double percent);
};

}  // namespace vorthune
