#pragma once
// What one forging asks of a bag: gold, Soul Shards and materials by item
// class. Materials keep their insertion order, which is the order in which a
// cost is checked, shown and spent. Arithmetic saturates: a cost read from a
// catalogue never wraps into a refund.
#include <cstdint>
#include <limits>

#include "core/ordered_map.h"

namespace vorthune {

struct ForgeCost {
  static constexpr int64_t kSoulShardItemId = 8536;

  int64_t gold = 0;
  int64_t soulShards = 0;
  InsertionOrderedMap<int64_t, int64_t> materials;

  // The materials, then the Soul Shards as item 8536 when there are any.
  InsertionOrderedMap<int64_t, int64_t> items() const {
    InsertionOrderedMap<int64_t, int64_t> out = materials;
    if (soulShards > 0) out.set(kSoulShardItemId, soulShards);
    return out;
  }
  // Everything n times (n items of one kind).
  ForgeCost times(int64_t n) const {
    if (n == 1) return *this;
    ForgeCost out = withMaterialsTimes(n);
    out.gold = scaled(gold, n);
    out.soulShards = scaled(soulShards, n);
    return out;
  }
  // Materials n times; gold and Soul Shards as they are (a two-handed weapon).
  ForgeCost withMaterialsTimes(int64_t n) const {
    if (n == 1) return *this;
    ForgeCost out;
    out.gold = gold;
    out.soulShards = soulShards;
    for (const auto& [id, count] : materials) out.materials.set(id, scaled(count, n));
    return out;
  }

  bool operator==(const ForgeCost& o) const {
    if (gold != o.gold || soulShards != o.soulShards || materials.size() != o.materials.size()) return false;
    auto a = materials.begin();
    for (auto b = o.materials.begin(); b != o.materials.end(); ++a, ++b) {
      if (a.key() != b.key() || a.value() != b.value()) return false;
    }
    return true;
  }

 private:
  static int64_t scaled(int64_t v, int64_t n) {
    __int128 r = static_cast<__int128>(v) * n;
    if (r > std::numeric_limits<int64_t>::max()) return std::numeric_limits<int64_t>::max();
    if (r < std::numeric_limits<int64_t>::min()) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(r);
  }
};

}  // namespace vorthune
